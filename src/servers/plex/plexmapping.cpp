/*
 * Maps the media server's XML elements to song, album, artist and playlist records, and timed
 * lyric lines to LRC text. Each record takes its id from ratingKey, which plexItemHasKey can check
 * beforehand. A song also needs a Media child with a Part inside; plexTrackMissingPart reports
 * what is lacking, and songFromPlexTrack throws if the media or part is absent. Song, album and
 * artist ratings come from userRating, where exactly 10 marks a favourite and leads to the starred
 * time.
 */
#include "servers/plex/plexmapping.h"

#include "core/clock.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/songrecords.h"
#include "servers/plex/plextime.h"
#include "servers/plex/plexxml.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kFavouriteRating = u"10"_s;

std::optional<double> realValue(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double realOr(const XmlElement *element, const QString &attribute, double fallback)
{
    // A missing element is treated like a missing attribute, so a song without an audio stream
    // gets the fallback for its gain and peak values.
    if (!element)
        return fallback;
    return realValue(element->attribute(attribute)).value_or(fallback);
}

// Lenient integer: absent and unreadable both give the fallback.
qint64 looseInteger(const XmlElement &element, const QString &attribute, qint64 fallback)
{
    const auto text = element.attribute(attribute);
    if (!text)
        return fallback;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? value : fallback;
}

// Absent gives the fallback, unreadable gives none.
std::optional<int> optionalInteger(const XmlElement &element, const QString &attribute,
                                   int fallback)
{
    const auto text = element.attribute(attribute);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Absent and unreadable ratings both become 0, the same as a rating of zero.
double userRating(const XmlElement &element)
{
    return realValue(element.attribute(u"userRating"_s)).value_or(0.0);
}

// Song and artist ratings drop the fraction; a wild value must not overflow.
int wholeRating(double rating)
{
    // The clamp must come before the cast, since converting a double outside int's range is
    // undefined. 7.5 gives 7, and 1e12 gives 1000000000.
    return int(std::clamp(rating, -1e9, 1e9));
}

// An exact comparison works because a double holds 10 exactly, and "10" and "10.0" both parse to
// it. It needs the rating before the fraction is dropped: 10.5 is no favourite, though wholeRating
// makes it 10.
bool isFavourite(double rating)
{
    return rating == 10.0;
}

// Gives one entry at most. An attribute that is present but empty still gives a list with one
// empty string.
QStringList listOf(const XmlElement &element, const QString &attribute)
{
    const auto value = element.attribute(attribute);
    return value ? QStringList{*value} : QStringList();
}

int millisToSeconds(const XmlElement &element, const QString &attribute)
{
    // Whole-number division drops the rest: 215999 ms gives 215 seconds.
    return int(plexInteger(element, attribute, 0) / 1000);
}

} // namespace

bool plexItemHasKey(const XmlElement &item)
{
    return !plexText(item, u"ratingKey"_s).isEmpty();
}

// Names the first piece found missing, in the order key, media, part. It looks at the first Media
// and that one's first Part, the same elements songFromPlexTrack reads, so the two must change
// together.
std::optional<QString> plexTrackMissingPart(const XmlElement &track)
{
    if (!plexItemHasKey(track))
        return u"ratingKey"_s;
    const XmlElement *media = track.firstChild(u"Media"_s);
    if (!media)
        return u"Media"_s;
    if (!media->firstChild(u"Part"_s))
        return u"Part"_s;
    return std::nullopt;
}

Song songFromPlexTrack(const XmlElement &track)
{
    const XmlElement *media = track.firstChild(u"Media"_s);
    const XmlElement *part = media ? media->firstChild(u"Part"_s) : nullptr;
    // The key is not checked here: a track that has a part but no key becomes a song with an empty
    // id.
    if (!media || !part)
        throw XmlParseError(
            u"track %1 has no media part"_s.arg(plexText(track, u"ratingKey"_s)).toStdString());

    const XmlElement *audioStream = nullptr;
    // The part's key is the first entry, and stream ids follow in document order. Key
    // "/library/parts/7/file.mp3" with type 4 streams 31 and 32 ends up as
    // "/library/parts/7/file.mp3,31,32" in mediaSourceId.
    QStringList sourceIds{plexText(*part, u"key"_s)};
    for (const XmlElement *stream : plexChildrenNamed(*part, u"Stream"_s)) {
        const QString type = plexText(*stream, u"streamType"_s);
        // The first type 2 stream supplies the gain and peak values; later ones match neither
        // branch and are ignored. A type 4 stream without an id is skipped, as it would add an
        // empty entry.
        if (type == u"2"_s && !audioStream)
            audioStream = stream;
        else if (type == u"4"_s && stream->hasAttribute(u"id"))
            sourceIds.append(plexText(*stream, u"id"_s));
    }

    Song song;
    song.id = plexText(track, u"ratingKey"_s);
    song.title = plexText(track, u"title"_s);
    song.album = plexText(track, u"parentTitle"_s);
    song.artists = listOf(track, u"grandparentTitle"_s);
    song.albumArtists = song.artists;
    // An absent disc or track number is stored as 0, while an unreadable one leaves the field
    // unset.
    song.discNumber = optionalInteger(track, u"parentIndex"_s, 0);
    song.track = optionalInteger(track, u"index"_s, 0);
    song.year = int(looseInteger(track, u"parentYear"_s, 1970));
    song.coverArtId = track.attribute(u"parentThumb"_s);
    song.size = looseInteger(*part, u"size"_s, 0);
    song.suffix = media->attribute(u"container"_s);
    const double rating = userRating(track);
    // starred holds a time and not a flag, so a favourite without a rating time gets the current
    // one; otherwise it would have no mark at all.
    if (isFavourite(rating))
        song.starred = plexSeconds(track, u"lastRatedAt"_s).value_or(appClock().now());
    song.duration = millisToSeconds(track, u"duration"_s);
    song.bitRate = int(looseInteger(*media, u"bitrate"_s, 0));
    song.path = part->attribute(u"file"_s);
    song.playCount = int(plexInteger(track, u"viewCount"_s, 0));
    song.createTime = plexSeconds(track, u"addedAt"_s);
    song.albumId = plexText(track, u"parentRatingKey"_s, u"unknown"_s);
    song.artistIds = listOf(track, u"grandparentRatingKey"_s);
    song.albumArtistIds = song.artistIds;
    song.type = plexText(track, u"type"_s, u"track"_s);
    song.lastPlayTime = plexSeconds(track, u"lastViewedAt"_s);
    song.rating = wholeRating(rating);
    song.removeId = track.attribute(u"ratingKey"_s);
    song.trackGain = realOr(audioStream, u"gain"_s, 0.0);
    song.trackPeak = realOr(audioStream, u"peak"_s, 0.0);
    song.albumGain = realOr(audioStream, u"albumGain"_s, 0.0);
    song.albumPeak = realOr(audioStream, u"albumPeak"_s, 0.0);
    song.mediaSourceId = sourceIds.join(u',');
    // Works on the record as filled so far, so it has to follow the field assignments.
    computeSongAlphaKeys(song);
    return song;
}

Album albumFromPlexDirectory(const XmlElement &directory)
{
    Album album;
    album.id = plexText(directory, u"ratingKey"_s);
    album.title = plexText(directory, u"title"_s, u"unknown"_s);
    album.artists = listOf(directory, u"parentTitle"_s);
    album.albumArtists = album.artists;
    album.year = int(plexInteger(directory, u"year"_s, 1970));
    album.coverArtId = plexText(directory, u"thumb"_s);
    // The album keeps the fraction of its rating, where songs and artists store a whole number.
    album.rating = userRating(directory);
    if (isFavourite(album.rating))
        album.starred = plexSeconds(directory, u"lastRatedAt"_s);
    album.duration = 0;
    album.createdTime = plexSeconds(directory, u"addedAt"_s).value_or(appClock().now());
    album.artistIds = listOf(directory, u"parentRatingKey"_s);
    album.albumArtistIds = album.artistIds;
    album.songCount = int(plexInteger(directory, u"leafCount"_s, 0));
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromPlexDirectory(const XmlElement &directory)
{
    Artist artist;
    artist.id = plexText(directory, u"ratingKey"_s);
    artist.name = plexText(directory, u"title"_s);
    artist.biography = directory.attribute(u"summary"_s);
    artist.albumCount = 0;
    const double rating = userRating(directory);
    artist.rating = wholeRating(rating);
    artist.artistImageUrl = directory.attribute(u"thumb"_s);
    // Derived from the name, which must therefore be set first.
    artist.indexType = nameIndexLetter(artist.name);
    if (isFavourite(rating))
        artist.starred = plexSeconds(directory, u"lastRatedAt"_s);
    return artist;
}

// The owner comes from the caller and is not read from the element; isPublic is false for each
// playlist.
Playlist playlistFromPlexPlaylist(const XmlElement &playlist, const QString &owner)
{
    Playlist result;
    result.id = plexText(playlist, u"ratingKey"_s);
    result.name = plexText(playlist, u"title"_s);
    result.songCount = int(plexInteger(playlist, u"leafCount"_s, 0));
    result.duration = millisToSeconds(playlist, u"duration"_s);
    result.isPublic = false;
    result.owner = owner;
    result.createTime = plexSeconds(playlist, u"addedAt"_s).value_or(appClock().now());
    result.updateTime = plexSeconds(playlist, u"updatedAt"_s).value_or(appClock().now());
    return result;
}

// Each line becomes a time tag, a space and its spans joined without a gap: spans "Hel" and "lo"
// give "Hello" after the tag. A line without spans keeps its tag with empty text, and one without
// a start offset is timed at 0.
QString plexLyricToLrc(const QList<XmlElement> &lines)
{
    QStringList out;
    out.reserve(qsizetype(lines.size()));
    for (const XmlElement &line : lines) {
        const qint64 offset = plexInteger(line, u"startOffset"_s, 0);
        QString text;
        for (const XmlElement &span : line.children)
            text += plexText(span, u"text"_s);
        out.append(u'[' + plexLyricTimeTag(offset) + u"] "_s + text);
    }
    // Line breaks go between the lines, with none at the end; an empty list gives an empty string.
    return out.join(u'\n');
}
