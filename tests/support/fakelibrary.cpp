/*
 * Generates the library that the fake servers hand out, and the WAV audio for its songs. Both
 * constructors work out the counts and two index mappings, song to album and album to artist, and
 * pass them to build, which fills the lists by arithmetic on the indexes, with no randomness.
 * Items refer to one another by position in those lists, so reordering them afterwards would break
 * the links. Audio isn't stored: audioFor computes it from the song index and audioSeconds.
 */
#include "fakelibrary.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSampleRate = 8000;
constexpr int kSongsPerAlbum = 10;
constexpr int kAlbumsPerArtist = 5;
constexpr int kSongsPerPlaylist = 50;

// The forms take turns by index: with "Song", 1 gives "歌曲 1", 2 gives "Song & Co / 2?" and 3 gives
// "Song 3". The second form drops the word, so album 1 and song 1 share a title.
QString titleFor(const QString &word, int index)
{
    switch (index % 3) {
    case 0:
        return word + u' ' + QString::number(index);
    case 1:
        return u"歌曲 "_s + QString::number(index);
    default:
        return word + u" & Co / "_s + QString::number(index) + u"?"_s;
    }
}

void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
} // namespace

// Albums and artists are rounded up, playlists down: 23 songs make 3 albums, 1 artist and no
// playlist. With no songs there is still one album and one artist.
FakeLibrary::FakeLibrary(int songCount)
{
    const int count = qMax(songCount, 0);
    const int albumCount = qMax(1, (count + kSongsPerAlbum - 1) / kSongsPerAlbum);
    const int artistCount = qMax(1, (albumCount + kAlbumsPerArtist - 1) / kAlbumsPerArtist);
    build(
        count, albumCount, artistCount, count / kSongsPerPlaylist, kSongsPerPlaylist,
        [](int s) { return s / kSongsPerAlbum; }, [](int a) { return a / kAlbumsPerArtist; });
}

// The mappings multiply in 64 bits so that large counts don't overflow before the division. Ten
// songs over four albums land in albums 0, 0, 0, 1, 1, 2, 2, 2, 3, 3. Without songs there are no
// playlists, because build takes playlist positions modulo the song count.
FakeLibrary::FakeLibrary(const FakeLibraryShape &shape)
{
    const int count = qMax(shape.songs, 0);
    const int albumCount = qMax(1, shape.albums);
    const int artistCount = qBound(1, shape.artists, albumCount);
    // Songs and albums spread evenly, so no album and no artist is left empty.
    build(
        count, albumCount, artistCount, count > 0 ? qMax(shape.playlists, 0) : 0,
        qMax(shape.songsPerPlaylist, 0),
        [count, albumCount](int s) { return int(qint64(s) * albumCount / qMax(count, 1)); },
        [albumCount, artistCount](int a) { return int(qint64(a) * artistCount / albumCount); });
}

void FakeLibrary::build(int count, int albumCount, int artistCount, int playlistCount,
                        int songsPerPlaylist, const std::function<int(int)> &albumOfSong,
                        const std::function<int(int)> &artistOfAlbum)
{
    const QDateTime epoch(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    // Favourites, ratings and plays on a few of each, so readers meet both the
    // values and their absence.
    for (int a = 0; a < artistCount; ++a)
        artists.append(
            {u"ar"_s + QString::number(a + 1), titleFor(u"Artist"_s, a + 1), a % 4 == 3});
    for (int a = 0; a < albumCount; ++a) {
        FakeAlbum album;
        album.id = u"al"_s + QString::number(a + 1);
        album.title = titleFor(u"Album"_s, a + 1);
        album.artist = artistOfAlbum(a);
        album.year = 1990 + a % 35;
        album.created = epoch.addDays(a);
        album.starred = a % 6 == 2;
        album.rating = a % 5 == 1 ? 4 : 0;
        albums.append(album);
    }
    // Albums have to be filled by now: a song copies its artist from its album, and its track
    // number is the album's song count before the song is added, plus one.
    for (int s = 0; s < count; ++s) {
        FakeSong song;
        song.id = u"s"_s + QString::number(s + 1);
        song.title = titleFor(u"Song"_s, s + 1);
        song.album = albumOfSong(s);
        song.artist = albums[song.album].artist;
        song.track = int(albums[song.album].songs.size()) + 1;
        song.created = albums[song.album].created.addSecs(song.track);
        song.starred = s % 9 == 0;
        song.rating = s % 7 == 3 ? 1 + s % 5 : 0;
        song.playCount = s % 4 == 1 ? 1 + s % 11 : 0;
        song.bitRate = kSampleRate * 16 / 1000;
        albums[song.album].songs.append(s);
        songs.append(song);
    }
    for (int p = 0; p < playlistCount; ++p) {
        FakePlaylist playlist;
        playlist.id = u"pl"_s + QString::number(p + 1);
        playlist.name = titleFor(u"Playlist"_s, p + 1);
        // Every playlist draws from the whole library, in an order of its own.
        for (int i = 0; i < songsPerPlaylist; ++i)
            playlist.songs.append((p + i * (p + 7)) % count);
        playlists.append(playlist);
    }
}

void FakeLibrary::setAudioSeconds(int seconds)
{
    audioSeconds = std::max(1, seconds);
    for (FakeSong &song : songs)
        song.durationSeconds = audioSeconds;
}

qint64 FakeLibrary::audioSize() const
{
    // The header takes 44 bytes and each second 16000, so one second makes 16044.
    return 44 + qint64(kSampleRate) * 2 * audioSeconds;
}

QByteArray FakeLibrary::audioFor(int song) const
{
    const quint32 dataSize = quint32(kSampleRate) * 2 * quint32(audioSeconds);
    QByteArray out;
    out.reserve(int(audioSize()));
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36.
    appendLe32(out, 36 + dataSize);
    out += "WAVEfmt ";
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, kSampleRate);
    appendLe32(out, kSampleRate * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out += "data";
    appendLe32(out, dataSize);
    // Tones run from 220 to 710 Hz; songs 50 indexes apart sound the same.
    const double frequency = 220.0 + 10.0 * (song % 50);
    for (int i = 0; i < kSampleRate * audioSeconds; ++i) {
        const double sample = 0.3 * std::sin(2.0 * M_PI * frequency * i / kSampleRate);
        appendLe16(out, quint16(qint16(sample * 32767)));
    }
    return out;
}
