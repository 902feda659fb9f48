#include "sharedtexts.h"

#include "encodings.h"
#include "serverrecords.h"

SharedTexts::Entry *SharedTexts::entry(QStringView value, int slot)
{
    if (value.isEmpty())
        return nullptr;
    Entry *&last = m_last.at(std::size_t(slot));
    if (last && QStringView(last->text) == value)
        return last;
    auto found = m_entries.find(value);
    if (found == m_entries.end()) {
        Entry made;
        made.text = value.toString();
        const QStringView key(made.text);
        found = m_entries.emplace(key, std::move(made)).first;
    }
    last = &found->second;
    return last;
}

QString SharedTexts::text(QStringView value, int slot)
{
    const Entry *found = entry(value, slot);
    return found ? found->text : value.toString();
}

QStringList SharedTexts::list(QStringView value, int slot)
{
    Entry *found = entry(value, slot);
    if (!found)
        return QStringList{value.toString()};
    if (found->list.isEmpty())
        found->list = QStringList{found->text};
    return found->list;
}

QString SharedTexts::sortKey(const QString &text, int slot)
{
    Entry *found = entry(text, slot);
    if (!found)
        return ::sortKey(text, false);
    if (!found->hasSortKey) {
        found->sortKey = ::sortKey(found->text, false);
        found->hasSortKey = true;
    }
    return found->sortKey;
}

void computeSongAlphaKeys(Song &song, SharedTexts &texts, int artistSlot, int albumSlot)
{
    song.titleAlpha = sortKey(song.title, true);
    // One artist is by far the most common; others are joined as the plain form does.
    song.artistAlpha = song.artists.size() == 1
                           ? texts.sortKey(song.artists.constFirst(), artistSlot)
                           : ::sortKey(song.artists.join(QString()), false);
    song.albumAlpha = texts.sortKey(song.album, albumSlot);
}
