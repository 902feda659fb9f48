#include "servers/jellyfin/jellyfinmapping.h"

#include "core/clock.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/songrecords.h"
#include "servers/serverdates.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw MediaItemError(QStringLiteral("media item: \"%1\" is not %2")
                             .arg(key, QString::fromLatin1(expected))
                             .toStdString());
}

// Servers leave keys out or send null for "no value"; both read as missing.
bool present(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

std::optional<double> number(const QJsonObject &object, const QString &key)
{
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        fail(key, "a number");
    return value.toDouble();
}

// A number that must fit the record's field; anything beyond it is as unusable
// as a text in its place.
template <typename T> std::optional<T> whole(const QJsonObject &object, const QString &key)
{
    const std::optional<double> value = number(object, key);
    if (!value)
        return std::nullopt;
    const double truncated = std::trunc(*value);
    if (truncated < double(std::numeric_limits<T>::min()) ||
        truncated > double(std::numeric_limits<T>::max()))
        fail(key, "a number in range");
    return T(truncated);
}

// Rounded up, as the servers count in finer units than the records keep.
int roundedUp(const QJsonObject &object, const QString &key, double divisor)
{
    const std::optional<double> value = number(object, key);
    if (!value)
        return 0;
    const double result = std::ceil(*value / divisor);
    if (result < double(std::numeric_limits<int>::min()) ||
        result > double(std::numeric_limits<int>::max()))
        fail(key, "a number in range");
    return int(result);
}

// "Id" and "Name" must be text when given; other texts are read leniently.
std::optional<QString> strictText(const QJsonObject &object, const QString &key)
{
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(key, "text");
    return value.toString();
}

std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Entries of "ArtistItems" or "AlbumArtists": names and ids, in list order.
void readReferences(const QJsonObject &item, const QString &key, QStringList &names,
                    QStringList &ids)
{
    const QJsonArray list = item.value(key).toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject reference = entry.toObject();
        names.append(strictText(reference, u"Name"_s).value_or(QString()));
        ids.append(strictText(reference, u"Id"_s).value_or(QString()));
    }
}

QJsonObject userData(const QJsonObject &item)
{
    return item.value(u"UserData"_s).toObject();
}

// The reply carries no favourite date, so a favourite counts from the moment it is read.
std::optional<QDateTime> starredNow(const QJsonObject &item)
{
    if (userData(item).value(u"IsFavorite"_s).toBool())
        return appClock().now();
    return std::nullopt;
}

QDateTime dateOrNow(const QJsonObject &item, const QString &key)
{
    return parseServerDate(text(item, key)).value_or(appClock().now());
}

std::optional<QString> lyricOf(const QJsonObject &source)
{
    const QJsonArray streams = source.value(u"MediaStreams"_s).toArray();
    for (const QJsonValue &entry : streams) {
        const QJsonObject stream = entry.toObject();
        if (stream.value(u"Type"_s).toString() == u"Subtitle"_s &&
            stream.value(u"Title"_s).toString() == u"Lyrics"_s)
            return text(stream, u"Extradata"_s);
    }
    return std::nullopt;
}

} // namespace

bool hasItemId(const QJsonObject &item)
{
    const QJsonValue id = item.value(u"Id"_s);
    return present(item, u"Id"_s) && !(id.isString() && id.toString().isEmpty());
}

Song songFromMediaItem(const QJsonObject &item)
{
    Song song;
    song.id = strictText(item, u"Id"_s).value_or(QString());
    song.title = strictText(item, u"Name"_s).value_or(QString());
    song.album = text(item, u"Album"_s).value_or(QString());
    readReferences(item, u"ArtistItems"_s, song.artists, song.artistIds);
    readReferences(item, u"AlbumArtists"_s, song.albumArtists, song.albumArtistIds);
    song.discNumber = whole<int>(item, u"ParentIndexNumber"_s).value_or(1);
    song.track = whole<int>(item, u"IndexNumber"_s).value_or(1);
    song.year = whole<int>(item, u"ProductionYear"_s).value_or(1970);
    song.coverArtId = text(item, u"AlbumPrimaryImageTag"_s);
    song.contentType = text(item, u"Type"_s);
    song.starred = starredNow(item);
    song.duration = roundedUp(item, u"RunTimeTicks"_s, 10'000'000.0);
    song.createTime = parseServerDate(text(item, u"DateCreated"_s));
    song.albumId = text(item, u"AlbumId"_s).value_or(QString());
    song.type = text(item, u"Type"_s).value_or(QString());
    song.removeId = text(item, u"PlaylistItemId"_s);

    const QJsonObject data = userData(item);
    song.playCount = whole<int>(data, u"PlayCount"_s).value_or(0);
    song.lastPlayTime = parseServerDate(text(data, u"LastPlayedDate"_s));

    song.suffix = QString();
    const QJsonArray sources = item.value(u"MediaSources"_s).toArray();
    if (!sources.isEmpty()) {
        const QJsonObject source = sources.first().toObject();
        song.size = whole<qint64>(source, u"Size"_s).value_or(0);
        song.suffix = text(source, u"Container"_s).value_or(QString());
        song.bitRate = roundedUp(source, u"Bitrate"_s, 1000.0);
        song.path = text(source, u"Path"_s);
        song.lyric = lyricOf(source);
        song.mediaSourceId = text(source, u"Id"_s);
    }

    computeSongAlphaKeys(song);
    return song;
}

Album albumFromMediaItem(const QJsonObject &item, MusicServerType kind)
{
    Album album;
    album.id = strictText(item, u"Id"_s).value_or(QString());
    album.title = strictText(item, u"Name"_s).value_or(QString());
    readReferences(item, u"ArtistItems"_s, album.artists, album.artistIds);
    readReferences(item, u"AlbumArtists"_s, album.albumArtists, album.albumArtistIds);
    album.year = whole<int>(item, u"ProductionYear"_s).value_or(1970);
    album.coverArtId = album.id;
    if (kind == MusicServerType::emby)
        album.coverArtId = strictText(item, u"PrimaryImageItemId"_s).value_or(album.id);
    album.duration = roundedUp(item, u"RunTimeTicks"_s, 10'000'000.0);
    album.createdTime = dateOrNow(item, u"DateCreated"_s);
    album.songCount = whole<int>(item, u"ChildCount"_s).value_or(0);
    album.rating = 0;
    album.starred = starredNow(item);
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromMediaItem(const QJsonObject &item)
{
    Artist artist;
    artist.id = strictText(item, u"Id"_s).value_or(QString());
    artist.name = strictText(item, u"Name"_s).value_or(QString());
    artist.biography = text(item, u"Overview"_s);
    artist.albumCount = whole<int>(item, u"AlbumCount"_s).value_or(0);
    artist.songCount = whole<int>(item, u"SongCount"_s).value_or(0);
    artist.playCount = 0;
    artist.indexType = nameIndexLetter(artist.name);
    artist.starred = starredNow(item);
    return artist;
}

Playlist playlistFromMediaItem(const QJsonObject &item, const QString &owner)
{
    Playlist playlist;
    playlist.id = strictText(item, u"Id"_s).value_or(QString());
    playlist.name = strictText(item, u"Name"_s).value_or(QString());
    playlist.songCount = whole<int>(item, u"ChildCount"_s).value_or(0);
    playlist.duration = roundedUp(item, u"RunTimeTicks"_s, 10'000'000.0);
    playlist.isPublic = false;
    playlist.owner = owner;
    playlist.createTime = dateOrNow(item, u"DateCreated"_s);
    playlist.updateTime = dateOrNow(item, u"DateLastSaved"_s);
    return playlist;
}

QString trackEventsToLrc(const QJsonArray &events)
{
    QStringList lines;
    lines.reserve(events.size());
    for (const QJsonValue &entry : events) {
        const QJsonObject event = entry.toObject();
        const qint64 ms =
            std::max<qint64>(0, whole<qint64>(event, u"StartPositionTicks"_s).value_or(0) / 10'000);
        // Total minutes, so a tag past the first hour still orders after the ones before it;
        // the rest is read from UTC so no zone offset can shift it.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms % 60'000, Qt::UTC);
        const QString minutes = QString::number(ms / 60'000).rightJustified(2, u'0');
        lines.append(u"["_s + minutes + u':' + formatDatePattern(at, u"ss.SSS"_s) + u"] "_s +
                     text(event, u"Text"_s).value_or(QString()));
    }
    return lines.join(u'\n');
}
