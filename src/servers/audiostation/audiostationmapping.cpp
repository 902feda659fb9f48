/*
 * Turns entries of Audio Station's JSON lists into the program's own song, album, artist and
 * playlist records. Missing text mostly becomes an empty or default value, whereas a number of the
 * wrong type, or a playlist without a name, fails the mapping with an MSError. Where an entry's id
 * is not read, ids are made from names, and for albums and artists also from the position in the
 * answer. Times that are not read from the entry are filled from the clock or the position.
 */
#include "audiostationmapping.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/utils.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/songrecords.h"
#include "servers/httptypes.h"
#include "servers/mserror.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failMapping(const QString &why)
{
    throw MSError(MSErrorInfo(MSExceptionType::responseParseError),
                  msExceptionText(MSExceptionType::responseParseError) + u": "_s + why);
}

// Absent or null gives the fallback; any other non-integer fails.
qint64 integerOr(const QJsonObject &object, const QString &key, qint64 fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        failMapping(u"\"%1\" is not an integer"_s.arg(key));
    // Catches fractions: 3.5 has no integer form, so toInteger() gives 0, which differs from 3.5
    // and fails. 2020.0 passes as 2020.
    const double number = value.toDouble();
    const qint64 whole = value.toInteger();
    if (double(whole) != number)
        failMapping(u"\"%1\" is not an integer"_s.arg(key));
    return whole;
}

// More lenient than integerOr(): a value of the wrong type counts as missing instead of failing.
// An empty string is still returned as a value, so value_or() does not replace it.
std::optional<QString> textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QStringList oneNameOrNone(const QJsonObject &object, const QString &key)
{
    const auto name = textOf(object, key);
    return name ? QStringList{*name} : QStringList{};
}

} // namespace

// False for a missing, non-string or empty id. songFromAudioStationJson() does not check this
// itself and would return a song with an empty id.
bool hasAudioStationId(const QJsonObject &entry)
{
    return !textOf(entry, u"id"_s).value_or(QString()).isEmpty();
}

Song songFromAudioStationJson(const QJsonObject &entry, int position)
{
    // The details sit in nested objects. An absent one reads as an empty object, so its fields
    // take their defaults rather than failing.
    const QJsonObject additional = entry.value(u"additional"_s).toObject();
    const QJsonObject tag = additional.value(u"song_tag"_s).toObject();
    const QJsonObject audio = additional.value(u"song_audio"_s).toObject();
    const QJsonObject ratingEntry = additional.value(u"song_rating"_s).toObject();

    Song song;
    song.id = textOf(entry, u"id"_s).value_or(QString());
    song.title = textOf(entry, u"title"_s).value_or(QString());
    song.album = textOf(tag, u"album"_s).value_or(QString());
    song.artists = oneNameOrNone(tag, u"artist"_s);
    song.albumArtists = oneNameOrNone(tag, u"album_artist"_s);
    // Names stand in for the album and artist ids, so two albums with the same title share one
    // albumId here.
    song.albumId = song.album;
    song.artistIds = song.artists;
    song.albumArtistIds = song.albumArtists;
    song.type = textOf(entry, u"type"_s).value_or(QString());
    song.path = textOf(entry, u"path"_s);
    song.discNumber = int(integerOr(tag, u"disc"_s, 0));
    song.track = int(integerOr(tag, u"track"_s, 0));
    song.year = int(integerOr(tag, u"year"_s, 1970));
    song.size = integerOr(audio, u"filesize"_s, 0);
    song.suffix = textOf(audio, u"container"_s).value_or(u"mp3"_s);
    song.duration = int(integerOr(audio, u"duration"_s, 0));
    // Divided by 1000 with the rest cut off: 256500 becomes 256. It is read as a double, so a
    // fraction does not fail as it would in integerOr().
    song.bitRate = int(audio.value(u"bitrate"_s).toDouble(0) / 1000);
    song.rating = int(integerOr(ratingEntry, u"rating"_s, 0));
    // The top rating doubles as the favourite mark. The time is that of this mapping, so it
    // differs each time the song is read.
    if (song.rating == 5)
        song.starred = appClock().now();
    // The server has no add time; the position keeps the order of one answer.
    song.createTime = QDateTime(QDate(1970, 1, 1), QTime(0, 0)).addSecs(qint64(position) * 60);
    computeSongAlphaKeys(song);
    return song;
}

Album albumFromAudioStationJson(const QJsonObject &entry, int position)
{
    const QString name = textOf(entry, u"name"_s).value_or(QString());
    // "display_artist" is used only when "album_artist" is not a string; an empty "album_artist"
    // still wins.
    const QString artist = textOf(entry, u"album_artist"_s)
                               .value_or(textOf(entry, u"display_artist"_s).value_or(QString()));
    Album album;
    // The position keeps albums of the same name apart: "Live" at position 4 becomes "Live 4". The
    // id therefore changes when the album moves within the list; coverArtId keeps the bare name.
    album.id = name + u' ' + QString::number(position);
    album.title = name;
    album.artists = {artist};
    album.artistIds = {artist};
    album.year = int(integerOr(entry, u"year"_s, 1970));
    album.coverArtId = name;
    album.createdTime = appClock().now();
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromAudioStationJson(const QJsonObject &entry, int position)
{
    const QString name = textOf(entry, u"name"_s).value_or(QString());
    Artist artist;
    // Built like the album ids, so it too depends on the position. A blank name is replaced only
    // in the displayed name; the id and the index letter still come from the original.
    artist.id = name + u' ' + QString::number(position);
    artist.name = isBlank(name) ? u"[Unknown]"_s : name;
    artist.indexType = nameIndexLetter(name);
    return artist;
}

Playlist playlistFromAudioStationJson(const QJsonObject &entry, const QString &owner)
{
    // The name is the one required text among these mappings, and its absence fails the call
    // instead of giving an empty title.
    const auto name = textOf(entry, u"name"_s);
    if (!name)
        failMapping(u"a playlist has no \"name\""_s);
    Playlist playlist;
    playlist.id = textOf(entry, u"id"_s).value_or(QString());
    // The server's reserved name for shared songs is swapped for a readable title; the id stays as
    // sent.
    playlist.name = *name == u"__SYNO_AUDIO_SHARED_SONGS__"_s ? u"共享歌曲"_s : *name;
    playlist.isPublic = true;
    playlist.owner = owner;
    playlist.createTime = appClock().now();
    playlist.updateTime = playlist.createTime;
    return playlist;
}

void printAudioStationConsoleLine(const QString &prefix, const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for other exceptions, which then print their
    // what() text, read as UTF-8.
    const auto *http = dynamic_cast<const HttpError *>(&error);
    const QString detail = http ? http->toString() : QString::fromUtf8(error.what());
    printToConsole(prefix + detail);
}
