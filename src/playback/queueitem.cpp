/*
 * Builds queue items from full library records or narrow list rows, compares them, and manages the
 * optional block that holds an item's details. Reading details never creates the block, while
 * writing through the non-const details() does. queueItemFromSong collects the details in a local
 * value and hands them over in one step; queueItemFromRow touches the block only for a downloaded
 * song.
 */
#include "queueitem.h"

#include "lyricstext/lyricbounds.h"

#include "core/utils.h"
#include "data/entities.h"
#include "data/songrows.h"

using namespace Qt::StringLiterals;

const QueueItemDetails &QueueItemData::details() const
{
    // One default object serves every item without a block, so a read costs no allocation.
    static const QueueItemDetails none;
    return m_details ? static_cast<const QueueItemDetails &>(*m_details) : none;
}

QueueItemDetails &QueueItemData::details()
{
    if (!m_details)
        m_details = new SharedDetails;
    // The non-const dereference detaches a block that other copies share, so the change stays in
    // this item. Even a mere read through this overload can allocate.
    return *m_details;
}

void QueueItemData::setDetails(QueueItemDetails details)
{
    // A new block replaces the old one instead of being written into, so copies that share the old
    // one keep their values.
    if (details == QueueItemDetails())
        m_details.reset();
    else
        m_details = new SharedDetails(std::move(details));
}

QueueItem::QueueItem() : d(new Shared)
{
}

QueueItem::QueueItem(QueueItemData data) : d(new Shared(std::move(data)))
{
}

bool QueueItem::operator==(const QueueItem &other) const
{
    // Copies that still share their fields are equal without comparing any.
    if (d == other.d)
        return true;
    const QueueItemData &a = *d;
    const QueueItemData &b = *other.d;
    const QueueItemDetails &x = a.details();
    const QueueItemDetails &y = b.details();
    // Because partial takes part, a row's item differs from its completed form even when all other
    // fields match.
    return a.id == b.id && a.title == b.title && a.artist == b.artist && x.artistId == y.artistId &&
           a.album == b.album && x.albumId == y.albumId && a.duration == b.duration &&
           a.suffix == b.suffix && a.starred == b.starred && a.year == b.year && x.path == y.path &&
           a.size == b.size && x.lyricOffset == y.lyricOffset && x.coverImage == y.coverImage &&
           x.palette == y.palette && x.parsedLyrics == y.parsedLyrics &&
           x.cachedFilePath == y.cachedFilePath && x.artUri == y.artUri &&
           x.albumGain == y.albumGain && x.trackGain == y.trackGain && a.partial == b.partial;
}

QueueItem queueItemFromSong(const LibrarySong &song)
{
    QueueItemData data;
    QueueItemDetails details;
    data.id = song.id;
    data.title = song.title;
    data.artist = song.artists.join(u'/');
    details.artistId = song.artistIds.join(u'/');
    data.album = song.album;
    details.albumId = song.albumId;
    data.duration = song.duration;
    // With no suffix, or an empty one, the default "mp3" stays.
    if (song.suffix && !song.suffix->isEmpty())
        data.suffix = *song.suffix;
    data.year = song.year.value_or(1970);
    data.starred = song.starred.has_value();
    const std::optional<QString> saved =
        song.localSong ? song.localSong->savedLyrics : std::optional<QString>();
    // Saved lyrics win over the song's own unless they are blank.
    details.lyrics = isBlank(saved) ? song.lyric : saved;
    if (details.lyrics)
        details.lyrics = boundedLyricText(*details.lyrics, u"歌曲 "_s + song.id);
    data.size = song.size;
    details.path = song.path.value_or(QString());
    details.cachedFilePath = song.localSong ? song.localSong->cachedFilePath : std::nullopt;
    details.albumGain = song.albumGain;
    details.trackGain = song.trackGain;
    // The song's id stands in for a missing or empty cover id.
    details.coverArtId =
        song.coverArtId && !song.coverArtId->isEmpty() ? *song.coverArtId : song.id;
    details.mediaSourceId = song.mediaSourceId;
    data.setDetails(std::move(details));
    return QueueItem(std::move(data));
}

QueueItem queueItemFromRow(const SongRow &row)
{
    QueueItemData data;
    data.id = row.id;
    data.title = row.title;
    data.artist = row.artists;
    data.album = row.album;
    data.duration = row.duration;
    if (row.suffix && !row.suffix->isEmpty())
        data.suffix = *row.suffix;
    data.year = row.year.value_or(1970);
    data.starred = row.starred;
    data.size = row.size;
    // A download is the one detail a row knows; most rows have none.
    if (row.cachedFilePath)
        data.details().cachedFilePath = row.cachedFilePath;
    data.partial = true;
    return QueueItem(std::move(data));
}
