#include "fakenavidromejson.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace FakeNavidromeJson {

QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

double durationOf(const FakeSong &song)
{
    return song.durationSeconds + 0.37;
}

QJsonObject songJson(const FakeLibrary &library, int index)
{
    const FakeSong &song = library.songs.at(index);
    const FakeAlbum &album = library.albums.at(song.album);
    const FakeArtist &artist = library.artists.at(song.artist);
    QJsonObject json{
        {u"id"_s, song.id},
        {u"title"_s, song.title},
        {u"album"_s, album.title},
        {u"albumId"_s, album.id},
        {u"artist"_s, artist.name},
        {u"artistId"_s, artist.id},
        {u"albumArtist"_s, artist.name},
        {u"albumArtistId"_s, artist.id},
        {u"hasCoverArt"_s, true},
        {u"trackNumber"_s, song.track},
        {u"discNumber"_s, song.disc},
        {u"year"_s, album.year},
        {u"size"_s, library.audioSize()},
        {u"suffix"_s, song.suffix},
        {u"duration"_s, durationOf(song)},
        {u"bitRate"_s, song.bitRate},
        {u"path"_s,
         QString(artist.name + u'/' + album.title + u'/' + song.title + u'.' + song.suffix)},
        {u"playCount"_s, 0},
        {u"starred"_s, song.starred},
        {u"createdAt"_s, iso(song.created)},
        {u"updatedAt"_s, iso(song.created)},
        {u"rating"_s, 0},
        {u"rgTrackGain"_s, -6.5},
        {u"rgTrackPeak"_s, 0.9},
    };
    if (song.starred)
        json.insert(u"starredAt"_s, iso(song.created.addDays(1)));
    return json;
}

QJsonObject albumJson(const FakeLibrary &library, int index)
{
    const FakeAlbum &album = library.albums.at(index);
    const FakeArtist &artist = library.artists.at(album.artist);
    double duration = 0;
    for (int s : album.songs)
        duration += durationOf(library.songs.at(s));
    return QJsonObject{
        {u"id"_s, album.id},
        {u"name"_s, album.title},
        {u"artist"_s, artist.name},
        {u"artistId"_s, artist.id},
        {u"albumArtist"_s, artist.name},
        {u"albumArtistId"_s, artist.id},
        {u"maxYear"_s, album.year},
        {u"songCount"_s, int(album.songs.size())},
        {u"duration"_s, duration},
        {u"createdAt"_s, iso(album.created)},
        {u"starred"_s, false},
        {u"rating"_s, 0},
    };
}

QJsonObject artistJson(const FakeLibrary &library, int index)
{
    const FakeArtist &artist = library.artists.at(index);
    int albums = 0;
    int songs = 0;
    for (const FakeAlbum &album : library.albums) {
        if (album.artist == index) {
            ++albums;
            songs += int(album.songs.size());
        }
    }
    return QJsonObject{
        {u"id"_s, artist.id},
        {u"name"_s, artist.name},
        {u"albumCount"_s, albums},
        {u"songCount"_s, songs},
        {u"size"_s, double(songs * library.audioSize())},
        {u"starred"_s, false},
    };
}

QJsonObject playlistJson(const FakeLibrary &library, int index, const QString &owner)
{
    const FakePlaylist &playlist = library.playlists.at(index);
    double duration = 0;
    for (int s : playlist.songs)
        duration += durationOf(library.songs.at(s));
    const QDateTime created(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    return QJsonObject{
        {u"id"_s, playlist.id},
        {u"name"_s, playlist.name},
        {u"songCount"_s, int(playlist.songs.size())},
        {u"duration"_s, duration},
        {u"ownerName"_s, owner},
        {u"public"_s, index % 2 == 0},
        {u"createdAt"_s, iso(created.addDays(index))},
        {u"updatedAt"_s, iso(created.addDays(index + 1))},
    };
}

QJsonObject subsonicSongJson(const FakeLibrary &library, int index)
{
    const FakeSong &song = library.songs.at(index);
    const FakeAlbum &album = library.albums.at(song.album);
    const FakeArtist &artist = library.artists.at(song.artist);
    return QJsonObject{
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
}

} // namespace FakeNavidromeJson
