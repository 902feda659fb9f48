#include "queueitem.h"

#include "lyricstext/lyricbounds.h"

#include "core/utils.h"
#include "data/entities.h"
#include "data/songrows.h"

using namespace Qt::StringLiterals;

QueueItem::QueueItem() : d(new Shared)
{
}

QueueItem::QueueItem(QueueItemData data) : d(new Shared(std::move(data)))
{
}

bool QueueItem::operator==(const QueueItem &other) const
{
    if (d == other.d)
        return true;
    const QueueItemData &a = *d;
    const QueueItemData &b = *other.d;
    return a.id == b.id && a.title == b.title && a.artist == b.artist && a.artistId == b.artistId &&
           a.album == b.album && a.albumId == b.albumId && a.duration == b.duration &&
           a.suffix == b.suffix && a.starred == b.starred && a.year == b.year && a.path == b.path &&
           a.size == b.size && a.lyricOffset == b.lyricOffset && a.coverImage == b.coverImage &&
           a.palette == b.palette && a.parsedLyrics == b.parsedLyrics &&
           a.cachedFilePath == b.cachedFilePath && a.artUri == b.artUri &&
           a.albumGain == b.albumGain && a.trackGain == b.trackGain && a.partial == b.partial;
}

QueueItem queueItemFromSong(const LibrarySong &song)
{
    QueueItemData data;
    data.id = song.id;
    data.title = song.title;
    data.artist = song.artists.join(u'/');
    data.artistId = song.artistIds.join(u'/');
    data.album = song.album;
    data.albumId = song.albumId;
    data.duration = song.duration;
    if (song.suffix && !song.suffix->isEmpty())
        data.suffix = *song.suffix;
    data.year = song.year.value_or(1970);
    data.starred = song.starred.has_value();
    const std::optional<QString> saved =
        song.localSong ? song.localSong->savedLyrics : std::optional<QString>();
    data.lyrics = isBlank(saved) ? song.lyric : saved;
    if (data.lyrics)
        data.lyrics = boundedLyricText(*data.lyrics, u"歌曲 "_s + song.id);
    data.size = song.size;
    data.path = song.path.value_or(QString());
    data.cachedFilePath = song.localSong ? song.localSong->cachedFilePath : std::nullopt;
    data.albumGain = song.albumGain;
    data.trackGain = song.trackGain;
    data.coverArtId = song.coverArtId && !song.coverArtId->isEmpty() ? *song.coverArtId : song.id;
    data.mediaSourceId = song.mediaSourceId;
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
    data.cachedFilePath = row.cachedFilePath;
    data.coverArtId = row.id;
    data.partial = true;
    return QueueItem(std::move(data));
}
