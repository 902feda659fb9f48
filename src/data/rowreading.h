#pragma once

// Reading rows into records, shared by the row maps. Internal to src/data.
//
// A Row is either an SqlRow or an SqlStatement positioned on a row; both offer
// columnIndex, type, integer, real and text. Column positions are looked up once
// per result (a Layout) and then read by index, which keeps large reads fast.

#include "databaseerror.h"
#include "encodings.h"
#include "sqlite.h"
#include "sqlrow.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QString>
#include <QStringView>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace RowReading {

[[noreturn]] void failRead(QStringView table, QStringView column, const QString &problem);
QString typeName(SqlType type);

// Where each named column stands in a result; -1 when the result lacks it.
template <size_t N> struct Layout {
    std::array<int, N> index{};

    template <typename Row> static Layout resolve(const Row &row, const QStringView (&names)[N])
    {
        Layout layout;
        for (size_t i = 0; i < N; ++i)
            layout.index[i] = row.columnIndex(names[i]);
        return layout;
    }
};

// Values that repeat from row to row of one read (album titles, artist lists,
// content types, sync ids) are made once from their stored text and then shared
// by every record that holds them: Qt's implicit sharing makes the copies free,
// and a large read allocates a fraction of what it would. A column whose texts
// turn out not to repeat stops being cached, so unique texts cost no more than
// before.
template <typename T> class RepeatCache {
public:
    template <typename Make> T get(std::string_view key, Make make)
    {
        if (m_off)
            return make();
        ++m_lookups;
        if (auto it = m_items.find(key); it != m_items.end()) {
            ++m_hits;
            return it->second;
        }
        if (m_lookups >= kTrial && m_hits * 4 < m_lookups) {
            m_off = true;
            m_items.clear();
            return make();
        }
        return m_items.emplace(std::string(key), make()).first->second;
    }

private:
    static constexpr qsizetype kTrial = 512;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, T, Hash, std::equal_to<>> m_items;
    qsizetype m_lookups = 0;
    qsizetype m_hits = 0;
    bool m_off = false;
};

template <typename Row>
concept HasUtf8 = requires(const Row &row)
{
    row.utf8(0);
};

// Reads the columns of one table; every failure names the table and the column.
template <typename Row, size_t N> class Reader {
public:
    Reader(const Row &row, const Layout<N> &layout, QStringView table,
           const QStringView (&names)[N])
        : m_row(row), m_layout(layout), m_table(table), m_names(names)
    {
    }

    bool present(size_t c) const { return m_layout.index[c] >= 0; }
    bool isNull(size_t c) const { return !present(c) || type(c) == SqlType::null; }

    std::optional<QString> text(size_t c) const
    {
        if (isNull(c))
            return std::nullopt;
        expect(c, SqlType::text);
        return m_row.text(m_layout.index[c]);
    }

    QString requiredText(size_t c) const
    {
        requireValue(c);
        expect(c, SqlType::text);
        return m_row.text(m_layout.index[c]);
    }

    // A text column's value through `cache`: `make` turns the text (or none for
    // NULL) into the value, once per distinct text of the read.
    template <typename T, typename Make>
    T shared(size_t c, RepeatCache<T> &cache, Make make, bool required = false) const
    {
        if (required)
            requireValue(c);
        else if (isNull(c))
            return make(std::optional<QString>());
        expect(c, SqlType::text);
        const int at = m_layout.index[c];
        if constexpr (HasUtf8<Row>) {
            return cache.get(m_row.utf8(at), [&] {
                const std::string_view bytes = m_row.utf8(at);
                return make(std::optional<QString>(
                    QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))));
            });
        } else {
            return make(std::optional<QString>(m_row.text(at)));
        }
    }

    // The QString-typed ids of the server records: NULL reads as a null text.
    QString textOrNullText(size_t c) const { return text(c).value_or(QString()); }

    template <typename Int = qint64> std::optional<Int> integer(size_t c) const
    {
        if (isNull(c))
            return std::nullopt;
        return checked<Int>(c);
    }

    template <typename Int = qint64> Int requiredInteger(size_t c) const
    {
        requireValue(c);
        return checked<Int>(c);
    }

    std::optional<double> real(size_t c) const
    {
        if (isNull(c))
            return std::nullopt;
        const SqlType t = type(c);
        if (t == SqlType::integer)
            return double(m_row.integer(m_layout.index[c]));
        expect(c, SqlType::real);
        return m_row.real(m_layout.index[c]);
    }

    // Stored times: NULL, "" or text that is not a time give none.
    std::optional<QDateTime> time(size_t c) const
    {
        const std::optional<QString> value = text(c);
        if (!value || value->isEmpty())
            return std::nullopt;
        return parseTimeText(*value);
    }

    // The boolean column: true only for the integer 1, whatever else is stored.
    bool isOne(size_t c) const
    {
        return !isNull(c) && type(c) == SqlType::integer && m_row.integer(m_layout.index[c]) == 1;
    }

    [[noreturn]] void fail(size_t c, const QString &problem) const
    {
        failRead(m_table, m_names[c], problem);
    }

private:
    SqlType type(size_t c) const { return m_row.type(m_layout.index[c]); }

    void requireValue(size_t c) const
    {
        if (!present(c))
            fail(c, QStringLiteral("the column is missing"));
        if (type(c) == SqlType::null)
            fail(c, QStringLiteral("NULL in a required column"));
    }

    void expect(size_t c, SqlType wanted) const
    {
        const SqlType found = type(c);
        if (found != wanted)
            fail(c, QStringLiteral("expected %1, found %2").arg(typeName(wanted), typeName(found)));
    }

    template <typename Int> Int checked(size_t c) const
    {
        expect(c, SqlType::integer);
        const qint64 value = m_row.integer(m_layout.index[c]);
        if (value < qint64(std::numeric_limits<Int>::min()) ||
            value > qint64(std::numeric_limits<Int>::max()))
            fail(c, QStringLiteral("integer %1 out of range").arg(value));
        return Int(value);
    }

    const Row &m_row;
    const Layout<N> &m_layout;
    QStringView m_table;
    const QStringView (&m_names)[N];
};

// Writing helpers: unset values go in as NULL.
inline QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// The QString-typed ids of the server records: a null text is unset.
inline QVariant textOrNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

template <typename T> QVariant valueOrNull(const std::optional<T> &value)
{
    if (!value)
        return {};
    if constexpr (std::is_integral_v<T>)
        return QVariant(qint64(*value));
    else
        return QVariant(*value);
}

inline QStringList namesOf(const QStringView *names, size_t count)
{
    QStringList list;
    for (size_t i = 0; i < count; ++i)
        list.append(names[i].toString());
    return list;
}

// Every remaining row of a running statement, read with one layout.
template <typename T, size_t N, typename Read>
QList<T> readAll(StatementUse &use, const QStringView (&names)[N], Read read)
{
    QList<T> items;
    if (!use.step())
        return items;
    const SqlStatement &row = use.row();
    const auto layout = Layout<N>::resolve(row, names);
    do {
        items.append(read(row, layout));
    } while (use.step());
    return items;
}

} // namespace RowReading
