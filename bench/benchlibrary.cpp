/*
 * Generates library records from a passed-in random generator and stores some of them in the
 * database. Records refer to each other by ids built from a number, such as al-12 or artist-7;
 * songs, albums and artists are made apart but match because they number within the same kAlbums
 * and kArtists. The saving step stores albums, artists and playlists but not the songs it is
 * given, which it only uses to fill the playlists.
 */
#include "benchlibrary.h"

#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/listrecords.h"
#include "data/songlistqueries.h"
#include "data/songrecords.h"

using namespace Qt::StringLiterals;

namespace BenchLibrary {

namespace {

const QStringList kWords = {u"love"_s, u"night"_s, u"blue"_s, u"river"_s, u"dream"_s,
                            u"fire"_s, u"home"_s,  u"rain"_s, u"star"_s,  u"road"_s};
const QStringList kChinese = {u"春风"_s, u"大海"_s, u"月光"_s, u"故乡"_s, u"青春"_s,
                              u"夜空"_s, u"花开"_s, u"远方"_s, u"时光"_s, u"晴天"_s};

// About a third of the titles are two Chinese words, the others two English ones. The bound of 10
// is the length of both word lists, so they must change together.
QString title(QRandomGenerator &random, int i)
{
    QString text;
    if (random.bounded(3) == 0)
        text = kChinese[random.bounded(10)] + kChinese[random.bounded(10)];
    else
        text = kWords[random.bounded(10)] + u' ' + kWords[random.bounded(10)];
    if (i % 7 == 0)
        text += u" "_s + QString::number(random.bounded(30));
    return text;
}

QString artistName(int i)
{
    // Depends on the number alone, so songs, albums and the artist record with the same id carry
    // the same name: 3 gives "故乡3", 4 gives "Artist 4".
    return i % 3 == 0 ? kChinese[i % 10] + QString::number(i) : u"Artist "_s + QString::number(i);
}

} // namespace

QList<LibrarySong> makeSongs(QRandomGenerator &random, int count)
{
    const QDateTime start(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    QList<LibrarySong> songs;
    songs.reserve(count);
    for (int i = 0; i < count; ++i) {
        Song s;
        s.id = u"song-"_s + QString::number(i);
        // Each draw moves the generator on, so adding or moving one changes all later values for
        // the same seed.
        s.title = title(random, i);
        const int album = random.bounded(kAlbums);
        s.album = u"Album "_s + QString::number(album);
        const int artist = random.bounded(kArtists);
        s.artists = {artistName(artist)};
        s.artistIds = {u"artist-"_s + QString::number(artist)};
        // Every fifth song gets a second artist, the next by number, with 2999 wrapping to 0.
        // Names and ids are appended together so that equal positions mean the same artist.
        if (i % 5 == 0) {
            s.artists.append(artistName((artist + 1) % kArtists));
            s.artistIds.append(u"artist-"_s + QString::number((artist + 1) % kArtists));
        }
        s.albumArtists = {s.artists.first()};
        s.albumArtistIds = {s.artistIds.first()};
        s.discNumber = 1;
        s.track = i % 15 + 1;
        s.year = 1970 + random.bounded(55);
        s.coverArtId = u"al-"_s + QString::number(album);
        s.size = 3'000'000 + random.bounded(9'000'000);
        s.contentType = u"audio/flac"_s;
        s.suffix = u"flac"_s;
        if (i % 10 == 0)
            s.starred = start.addSecs(random.bounded(300'000'000));
        s.duration = 120 + random.bounded(300);
        s.bitRate = 900;
        s.path = u"Music/"_s + s.artists.first() + u'/' + s.album + u'/' + s.title + u".flac"_s;
        // Each song has its own 600-second slot, so creation times rise with the index: song 0
        // falls within seconds 0 to 599, song 1 within 600 to 1199.
        s.createTime = start.addSecs(i * 600 + random.bounded(600));
        s.albumId = u"al-"_s + QString::number(album);
        s.type = u"music"_s;
        computeSongAlphaKeys(s);
        LibrarySong song(s, u"sync-1"_s, u"Music/"_s + s.artists.first());
        songs.append(song);
    }
    return songs;
}

QList<LibraryAlbum> makeAlbums(QRandomGenerator &random)
{
    QList<LibraryAlbum> albums;
    for (int i = 0; i < kAlbums; ++i) {
        Album a;
        a.id = u"al-"_s + QString::number(i);
        a.title = title(random, i);
        const int artist = random.bounded(kArtists);
        a.artists = {artistName(artist)};
        a.artistIds = {u"artist-"_s + QString::number(artist)};
        a.year = 1970 + random.bounded(55);
        a.coverArtId = a.id;
        a.duration = 3000;
        a.createdTime = QDateTime(QDate(2015, 1, 1), QTime(0, 0)).addSecs(i * 3600);
        // A fixed number, not a count of the generated songs; 100,000 songs over 8,000 albums
        // average 12.5.
        a.songCount = 12;
        computeAlbumAlphaKeys(a);
        albums.append(LibraryAlbum(a, u"sync-1"_s));
    }
    return albums;
}

QList<LibraryArtist> makeArtists()
{
    QList<LibraryArtist> artists;
    for (int i = 0; i < kArtists; ++i) {
        Artist a;
        a.id = u"artist-"_s + QString::number(i);
        a.name = artistName(i);
        a.albumCount = 3;
        // The letter follows the number, not the name: artist 25 gets Z and artist 26 gets A
        // again.
        a.indexType = QString(QChar(u'A' + i % 26));
        artists.append(LibraryArtist(a, u"sync-1"_s));
    }
    return artists;
}

void saveAlbumsArtistsAndPlaylists(QRandomGenerator &random, const QList<LibrarySong> &songs)
{
    awaitVoid(saveLibraryAlbums(makeAlbums(random)));
    awaitVoid(saveLibraryArtists(makeArtists()));
    // Playlist entries are drawn from the songs, so an empty list leaves nothing to pick from.
    if (songs.isEmpty())
        return;
    for (int p = 0; p < kPlaylists; ++p) {
        SongList list;
        list.id = u"pl-"_s + QString::number(p);
        list.name = u"Playlist "_s + QString::number(p);
        list.songCount = kEntriesPerPlaylist;
        list.owner = u"me"_s;
        list.createTime = QDateTime::currentDateTime();
        list.updateTime = list.createTime;
        await(saveSongList(list));
        QList<SongListRelation> entries;
        for (int e = 0; e < kEntriesPerPlaylist; ++e) {
            // Draws are independent, so a playlist may hold the same song twice; the position e
            // tells the entries apart.
            const LibrarySong &song = songs[random.bounded(int(songs.size()))];
            entries.append({list.id, list.name, song.id, song.title, e, QString::number(e)});
        }
        awaitVoid(saveSongListRelations(entries));
    }
}

} // namespace BenchLibrary
