/*
 * Hands out one stored copy of equal texts, so repeated names and ids share a single QString
 * buffer. A lookup tries the entry last found in the slot, then the hash map, and adds an entry on
 * a miss. UTF-16 and UTF-8 input have separate maps and slots, so a text that arrives both ways is
 * held once in each. Lists and sort keys are put into an entry when first asked for.
 */
#include "sharedtexts.h"

#include "encodings.h"
#include "serverrecords.h"

SharedTexts::Entry *SharedTexts::entry(QStringView value, int slot)
{
    if (value.isEmpty())
        return nullptr;
    // The slot indexes through at(), so one outside 0 to kSlots - 1 throws.
    Entry *&last = m_last.at(std::size_t(slot));
    if (last && QStringView(last->text) == value)
        return last;
    auto found = m_entries.find(value);
    if (found == m_entries.end()) {
        Entry made;
        made.text = value.toString();
        // Moving the QString hands its heap buffer over, so this view stays valid as the key
        // inside the map.
        const QStringView key(made.text);
        found = m_entries.emplace(key, std::move(made)).first;
    }
    last = &found->second;
    return last;
}

SharedTexts::Entry *SharedTexts::entry(std::string_view utf8, int slot)
{
    if (utf8.empty())
        return nullptr;
    Entry *&last = m_lastUtf8.at(std::size_t(slot));
    if (last && last->utf8 == utf8)
        return last;
    auto found = m_utf8Entries.find(utf8);
    if (found == m_utf8Entries.end()) {
        Entry made;
        made.utf8 = utf8;
        made.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        found = m_utf8Entries.emplace(utf8, std::move(made)).first;
    }
    last = &found->second;
    return last;
}

QStringList SharedTexts::listOf(Entry &entry)
{
    // An empty list means not made yet, since a made one holds exactly one item.
    if (entry.list.isEmpty())
        entry.list = QStringList{entry.text};
    return entry.list;
}

QString SharedTexts::text(std::string_view utf8, int slot)
{
    const Entry *found = entry(utf8, slot);
    return found ? found->text : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QStringList SharedTexts::list(std::string_view utf8, int slot)
{
    Entry *found = entry(utf8, slot);
    return found ? listOf(*found)
                 : QStringList{QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))};
}

QString SharedTexts::text(QStringView value, int slot)
{
    const Entry *found = entry(value, slot);
    return found ? found->text : value.toString();
}

QStringList SharedTexts::list(QStringView value, int slot)
{
    Entry *found = entry(value, slot);
    return found ? listOf(*found) : QStringList{value.toString()};
}

QString SharedTexts::sortKey(const QString &text, int slot)
{
    Entry *found = entry(text, slot);
    if (!found)
        return ::sortKey(text, false);
    // The flag, not an empty key, marks what is still to be made.
    if (!found->hasSortKey) {
        found->sortKey = ::sortKey(found->text, false);
        found->hasSortKey = true;
    }
    return found->sortKey;
}

void computeSongAlphaKeys(Song &song, SharedTexts &texts, int artistSlot, int albumSlot)
{
    // The title's key is made with true, while the keys in `texts` are made with false, so it
    // can't come from there.
    song.titleAlpha = sortKey(song.title, true);
    // One artist is by far the most common: its key is shared; the key of
    // several is made as everywhere else.
    song.artistAlpha = song.artists.size() == 1
                           ? texts.sortKey(song.artists.constFirst(), artistSlot)
                           : artistsSortKey(song.artists);
    song.albumAlpha = texts.sortKey(song.album, albumSlot);
}
