/*
 * Turns positions in a FakeLibrary into the JSON objects a Navidrome server sends for songs,
 * albums, artists and playlists, plus the shorter song entry of the Subsonic side. Each builder
 * takes an index, looks up the related album and artist by the positions stored in the record, and
 * returns a finished object without changing the library. Songs, albums and artists go through one
 * Writer, whose flag decides whether empty values are dropped or written out. Playlists and
 * Subsonic entries are built directly, so that flag does not reach them. Times and durations pass
 * through shared helpers, which keeps totals in step with the single songs.
 */
#include "fakenavidromejson.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace FakeNavidromeJson {

// Converts to UTC first, so a time of 10:00 at UTC+2 becomes "08:00:00Z" with the same instant.
// Qt::ISODate drops milliseconds. An invalid time gives an empty string, so callers with an
// optional time must test it before calling.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// Adds a fixed fraction so the value is not a whole number: 180 becomes 180.37. Album and playlist
// totals add up this result, so three songs of 180 give 541.11. The Subsonic entry uses the plain
// durationSeconds instead.
double durationOf(const FakeSong &song)
{
    return song.durationSeconds + 0.37;
}

namespace {

// Writes a key as the server does: an "omitempty" key is left out while its
// value is empty.
class Writer {
public:
    explicit Writer(bool omitEmpty) : m_omitEmpty(omitEmpty) {}

    // Inserts whatever the flag says, so empty strings, zeros and nulls stay visible. A second
    // insert under the same key replaces the first value. The returned reference is what lets the
    // builders chain their calls.
    Writer &always(const QString &key, const QJsonValue &value)
    {
        m_object.insert(key, value);
        return *this;
    }
    Writer &omitEmpty(const QString &key, const QJsonValue &value)
    {
        // Each JSON type has its own empty value: null, false, 0, "", [] and {}. The type test
        // comes first because the to...() conversions return a default for other types; without it
        // a string would also pass as the number 0.
        const bool empty = value.isNull() || (value.isBool() && !value.toBool()) ||
                           (value.isDouble() && value.toDouble() == 0) ||
                           (value.isString() && value.toString().isEmpty()) ||
                           (value.isArray() && value.toArray().isEmpty()) ||
                           (value.isObject() && value.toObject().isEmpty());
        // Only the combination of flag and empty value skips the key. With the flag off, a rating
        // of 0 is written as 0; with it on, the key is missing, while a rating of 3 is written
        // either way.
        if (!(m_omitEmpty && empty))
            m_object.insert(key, value);
        return *this;
    }
    // A time the server keeps as a pointer: null or left out without one.
    Writer &omitEmptyTime(const QString &key, const QDateTime &time)
    {
        // Validity is tested here because iso() would turn a missing time into "", which
        // omitEmpty() would then write as a string in the full form where null is expected.
        if (time.isValid())
            m_object.insert(key, iso(time));
        else if (!m_omitEmpty)
            m_object.insert(key, QJsonValue::Null);
        return *this;
    }
    // The user's marks of an item, left out while unset.
    Writer &annotations(int playCount, const QDateTime &playDate, int rating, bool starred,
                        const QDateTime &starredAt)
    {
        // Each date depends on its mark: with a playCount of 0 the given playDate is swapped for
        // an invalid QDateTime, so omitEmptyTime() writes null or nothing. Callers can therefore
        // pass a date without checking the mark themselves.
        omitEmpty(u"playCount"_s, playCount);
        omitEmptyTime(u"playDate"_s, playCount > 0 ? playDate : QDateTime());
        omitEmpty(u"rating"_s, rating);
        omitEmptyTime(u"ratedAt"_s, rating > 0 ? playDate : QDateTime());
        omitEmpty(u"starred"_s, starred);
        omitEmptyTime(u"starredAt"_s, starred ? starredAt : QDateTime());
        // The value is fixed at 0, so this key shows up only when empty keys are written.
        omitEmpty(u"averageRating"_s, 0);
        return *this;
    }
    QJsonObject object() const { return m_object; }

private:
    bool m_omitEmpty;
    QJsonObject m_object;
};

// Lists the one artist under both roles, each as an array with a single id and name pair, matching
// the artist and albumArtist keys that the callers write.
QJsonObject participants(const FakeArtist &artist)
{
    const QJsonArray one{QJsonObject{{u"id"_s, artist.id}, {u"name"_s, artist.name}}};
    return QJsonObject{{u"artist"_s, one}, {u"albumartist"_s, one}};
}

} // namespace

// Builds the full song entry. The index is a position in library.songs, not an id, and must be in
// range, as must the album and artist positions stored in the song.
QJsonObject songJson(const FakeLibrary &library, int index, bool omitEmpty)
{
    const FakeSong &song = library.songs.at(index);
    const FakeAlbum &album = library.albums.at(song.album);
    const FakeArtist &artist = library.artists.at(song.artist);
    Writer json(omitEmpty);
    // Keys given a constant empty value through omitEmpty() appear only in the full form; those
    // given through always() are present in both forms even when empty. The path is put together
    // as artist/album/title.suffix, and size is the same library-wide audioSize() for every song.
    json.always(u"id"_s, song.id)
        .always(u"libraryId"_s, 1)
        .always(u"folderId"_s, QString(album.id + u"-folder"_s))
        .always(u"path"_s,
                QString(artist.name + u'/' + album.title + u'/' + song.title + u'.' + song.suffix))
        .always(u"title"_s, song.title)
        .always(u"album"_s, album.title)
        .always(u"artistId"_s, artist.id)
        .always(u"artist"_s, artist.name)
        .always(u"albumArtistId"_s, artist.id)
        .always(u"albumArtist"_s, artist.name)
        .always(u"albumId"_s, album.id)
        .always(u"hasCoverArt"_s, true)
        .always(u"trackNumber"_s, song.track)
        .always(u"discNumber"_s, song.disc)
        .omitEmpty(u"discSubtitle"_s, QString())
        .always(u"year"_s, album.year)
        .omitEmpty(u"date"_s, QString())
        .always(u"originalYear"_s, 0)
        .omitEmpty(u"originalDate"_s, QString())
        .always(u"releaseYear"_s, 0)
        .omitEmpty(u"releaseDate"_s, QString())
        .always(u"size"_s, library.audioSize())
        .always(u"suffix"_s, song.suffix)
        .always(u"duration"_s, durationOf(song))
        .always(u"bitRate"_s, song.bitRate)
        .always(u"sampleRate"_s, 8000)
        .omitEmpty(u"bitDepth"_s, 0)
        .always(u"channels"_s, 1)
        .always(u"genre"_s, QString())
        .omitEmpty(u"genres"_s, QJsonArray())
        .omitEmpty(u"sortTitle"_s, QString())
        .omitEmpty(u"orderTitle"_s, QString())
        .omitEmpty(u"orderAlbumName"_s, QString())
        .omitEmpty(u"orderArtistName"_s, QString())
        .always(u"compilation"_s, false)
        .omitEmpty(u"comment"_s, QString())
        .always(u"lyrics"_s, u"[]"_s)
        .omitEmpty(u"bpm"_s, 0)
        .always(u"explicitStatus"_s, QString())
        .omitEmpty(u"catalogNum"_s, QString())
        .omitEmpty(u"mbzRecordingID"_s, QString())
        .omitEmpty(u"mbzAlbumID"_s, QString())
        .omitEmpty(u"mbzArtistID"_s, QString())
        .always(u"rgAlbumGain"_s, QJsonValue::Null)
        .always(u"rgAlbumPeak"_s, QJsonValue::Null)
        .always(u"rgTrackGain"_s, -6.5)
        .always(u"rgTrackPeak"_s, 0.9)
        .omitEmpty(u"tags"_s, QJsonArray())
        .always(u"participants"_s, participants(artist))
        .always(u"missing"_s, false)
        .always(u"bookmarkPosition"_s, 0)
        .always(u"birthTime"_s, iso(song.created))
        .always(u"createdAt"_s, iso(song.created))
        .always(u"updatedAt"_s, iso(song.created))
        .annotations(song.playCount, song.created.addDays(10), song.rating, song.starred,
                     song.created.addDays(1));
    return json.object();
}

// Builds an album entry, working out songCount, duration and size from the album's list of song
// positions. An album without songs gets 0 for all three, and those keys are still written.
QJsonObject albumJson(const FakeLibrary &library, int index, bool omitEmpty)
{
    const FakeAlbum &album = library.albums.at(index);
    const FakeArtist &artist = library.artists.at(album.artist);
    double duration = 0;
    for (int s : album.songs)
        duration += durationOf(library.songs.at(s));
    Writer json(omitEmpty);
    json.always(u"id"_s, album.id).always(u"libraryId"_s, 1).always(u"name"_s, album.title);
    // Current servers name an album's artists as its album artists only.
    if (!omitEmpty)
        json.always(u"artistId"_s, artist.id).always(u"artist"_s, artist.name);
    json.always(u"albumArtistId"_s, artist.id)
        .always(u"albumArtist"_s, artist.name)
        .always(u"maxYear"_s, album.year)
        .always(u"minYear"_s, album.year)
        .omitEmpty(u"date"_s, QString())
        .always(u"maxOriginalYear"_s, 0)
        .always(u"minOriginalYear"_s, 0)
        .omitEmpty(u"originalDate"_s, QString())
        .omitEmpty(u"releaseDate"_s, QString())
        .always(u"compilation"_s, false)
        .omitEmpty(u"comment"_s, QString())
        .always(u"songCount"_s, int(album.songs.size()))
        .always(u"duration"_s, duration)
        .always(u"size"_s, double(album.songs.size() * library.audioSize()))
        .omitEmpty(u"discs"_s, QJsonObject())
        .omitEmpty(u"sortAlbumName"_s, QString())
        .always(u"orderAlbumName"_s, album.title.toLower())
        .always(u"orderAlbumArtistName"_s, artist.name.toLower())
        .omitEmpty(u"catalogNum"_s, QString())
        .omitEmpty(u"mbzAlbumId"_s, QString())
        .always(u"genre"_s, QString())
        .always(u"genres"_s, QJsonArray())
        .omitEmpty(u"tags"_s, QJsonArray())
        .always(u"participants"_s, participants(artist))
        .always(u"missing"_s, false)
        .always(u"importedAt"_s, iso(album.created))
        .always(u"createdAt"_s, iso(album.created))
        .always(u"updatedAt"_s, iso(album.created))
        .annotations(0, QDateTime(), album.rating, album.starred, album.created.addDays(2));
    return json.object();
}

// Builds an artist entry. An artist holds no list of albums here, so the counts come from a scan
// over all albums on each call.
QJsonObject artistJson(const FakeLibrary &library, int index, bool omitEmpty)
{
    const FakeArtist &artist = library.artists.at(index);
    int albums = 0;
    int songs = 0;
    for (const FakeAlbum &album : library.albums) {
        // album.artist is a position in library.artists, so it is compared with the index and not
        // with the artist's id. Songs are counted through their album: two albums with 3 and 4
        // songs give albumCount 2 and songCount 7.
        if (album.artist == index) {
            ++albums;
            songs += int(album.songs.size());
        }
    }
    Writer json(omitEmpty);
    // An artist without albums has size, albumCount and songCount of 0, so all three keys vanish
    // in the short form and a reader must take a missing key as 0. The starred time moves one day
    // per position: index 3 gives 2024-02-04T10:00:00Z.
    json.always(u"id"_s, artist.id)
        .always(u"name"_s, artist.name)
        .omitEmpty(u"sortArtistName"_s, QString())
        .omitEmpty(u"orderArtistName"_s, artist.name.toLower())
        .omitEmpty(u"mbzArtistId"_s, QString())
        .omitEmpty(u"size"_s, double(songs * library.audioSize()))
        .omitEmpty(u"albumCount"_s, albums)
        .omitEmpty(u"songCount"_s, songs)
        .omitEmpty(u"biography"_s, QString())
        .omitEmpty(u"smallImageUrl"_s, QString())
        .omitEmpty(u"mediumImageUrl"_s, QString())
        .omitEmpty(u"largeImageUrl"_s, QString())
        .omitEmpty(u"externalUrl"_s, QString())
        .always(u"missing"_s, false)
        .annotations(0, QDateTime(), 0, artist.starred,
                     QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC).addDays(index));
    return json.object();
}

QJsonObject playlistJson(const FakeLibrary &library, int index, const QString &owner)
{
    const FakePlaylist &playlist = library.playlists.at(index);
    // A song listed twice counts twice, in the duration as well as in songCount and size.
    double duration = 0;
    for (int s : playlist.songs)
        duration += durationOf(library.songs.at(s));
    // Base time for all playlists, shifted by position so that they sort in a known order. Index 2
    // is created on 2024-01-03, updated on 2024-01-04 and public, since even positions are public.
    const QDateTime created(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    // A playlist has no "omitempty" key but its tracks, which lists leave out.
    return QJsonObject{
        {u"id"_s, playlist.id},
        {u"name"_s, playlist.name},
        {u"comment"_s, QString()},
        {u"duration"_s, duration},
        {u"size"_s, double(playlist.songs.size() * library.audioSize())},
        {u"songCount"_s, int(playlist.songs.size())},
        {u"ownerName"_s, owner},
        {u"ownerId"_s, u"3f1a2b4c"_s},
        {u"public"_s, index % 2 == 0},
        {u"path"_s, QString()},
        {u"sync"_s, false},
        {u"createdAt"_s, iso(created.addDays(index))},
        {u"updatedAt"_s, iso(created.addDays(index + 1))},
        {u"rules"_s, QJsonValue::Null},
        {u"evaluatedAt"_s, QJsonValue::Null},
    };
}

QJsonObject subsonicSongJson(const FakeLibrary &library, int index)
{
    const FakeSong &song = library.songs.at(index);
    const FakeAlbum &album = library.albums.at(song.album);
    const FakeArtist &artist = library.artists.at(song.artist);
    // The key names differ from the native entry, such as track for trackNumber, and the cover is
    // named by the song id with "mf-" before it. The starred mark is a time here and not a bool,
    // one day after creation, the same instant songJson() gives as starredAt.
    QJsonObject json{
        {u"id"_s, song.id},
        {u"title"_s, song.title},
        {u"album"_s, album.title},
        {u"albumId"_s, album.id},
        {u"artist"_s, artist.name},
        {u"artistId"_s, artist.id},
        {u"track"_s, song.track},
        {u"year"_s, album.year},
        {u"coverArt"_s, QString(u"mf-"_s + song.id)},
        {u"duration"_s, song.durationSeconds},
        {u"created"_s, iso(song.created)},
        {u"type"_s, u"music"_s},
    };
    // Like the native side, the Subsonic side leaves unset marks out.
    if (song.starred)
        json.insert(u"starred"_s, iso(song.created.addDays(1)));
    if (song.rating > 0)
        json.insert(u"userRating"_s, song.rating);
    if (song.playCount > 0)
        json.insert(u"playCount"_s, song.playCount);
    return json;
}

} // namespace FakeNavidromeJson
