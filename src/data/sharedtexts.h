#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <string_view>
#include <unordered_map>

struct Song;

// The songs of one album or artist carry the same names, ids and types. A
// reader of one reply keeps one copy of each such text and hands it out
// shared: that spares an allocation where it is read and a free where the
// song is dropped, about a million of each in a 100,000-song sync. It lives as
// long as the reply's reading, so what it holds is never more than the reply.
// Not shared between threads.
class SharedTexts {
public:
    // Where in a row a text stands. The text last found in a slot is compared
    // first, as neighbouring rows (the songs of one album) often share it.
    static constexpr int kSlots = 16;

    QString text(QStringView value, int slot);
    // The one-item list of `value`, shared as well.
    QStringList list(QStringView value, int slot);
    // The same for a text that arrived as UTF-8, looked up before it is
    // decoded. The bytes are not copied: they must outlive this (they stand
    // in the reply being read).
    QString text(std::string_view utf8, int slot);
    QStringList list(std::string_view utf8, int slot);
    // sortKey(text, false), made once per text.
    QString sortKey(const QString &text, int slot);

private:
    struct Entry {
        std::string_view utf8; // the key of an entry found by its UTF-8
        QString text;
        QStringList list;
        QString sortKey;
        bool hasSortKey = false;
    };
    struct Hash {
        std::size_t operator()(QStringView view) const noexcept { return qHash(view); }
        std::size_t operator()(std::string_view view) const noexcept
        {
            return qHash(QByteArrayView(view.data(), qsizetype(view.size())));
        }
    };

    // None for an empty text, so that an empty one and a missing one stay apart.
    Entry *entry(QStringView value, int slot);
    Entry *entry(std::string_view utf8, int slot);
    static QStringList listOf(Entry &entry);

    // The keys view into their own entry's text, whose buffer never changes,
    // or into the reply; the nodes never move, so the slots may point at them.
    std::unordered_map<QStringView, Entry, Hash> m_entries;
    std::array<Entry *, kSlots> m_last{};
    std::unordered_map<std::string_view, Entry, Hash> m_utf8Entries;
    std::array<Entry *, kSlots> m_lastUtf8{};
};

// As computeSongAlphaKeys, with the artist and album keys through `texts`.
void computeSongAlphaKeys(Song &song, SharedTexts &texts, int artistSlot, int albumSlot);
