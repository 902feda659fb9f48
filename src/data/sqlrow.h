#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The storage class of one value as SQLite reports it.
enum class SqlType { null, integer, real, text, blob };

// An ordered map of column names (or JSON keys) to values: what the row maps
// write and what generic reads return. NULL is an invalid QVariant; integers are
// qint64, reals double, texts QString.
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(QStringList names, QVariantList values);
    // Builds a row from pairs in order: {{u"_id"_s, id}, {u"title"_s, title}}.
    SqlRow(std::initializer_list<std::pair<QString, QVariant>> pairs);

    void insert(const QString &name, const QVariant &value);
    bool contains(QStringView name) const { return columnIndex(name) >= 0; }
    QVariant value(QStringView name) const;

    const QStringList &names() const { return m_names; }
    const QVariantList &values() const { return m_values; }
    qsizetype size() const { return m_names.size(); }
    QVariantMap toVariantMap() const;

    bool operator==(const SqlRow &other) const = default;

    // The reading interface shared with rows read straight from a statement.
    int columnIndex(QStringView name) const;
    SqlType type(int index) const;
    qint64 integer(int index) const { return m_values.at(index).toLongLong(); }
    double real(int index) const { return m_values.at(index).toDouble(); }
    QString text(int index) const { return m_values.at(index).toString(); }

private:
    QStringList m_names;
    QVariantList m_values;
};

// The storage class a bound value takes (bool counts as an integer).
SqlType sqlTypeOf(const QVariant &value);
