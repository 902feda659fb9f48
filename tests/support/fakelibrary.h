#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A generated music library for the fake servers: the same for the same size,
// so runs can be compared. Titles mix plain, Chinese and reserved URL
// characters, so every reader and every URL builder meets them.
struct FakeArtist {
    QString id;
    QString name;
    bool starred = false;
};

struct FakeAlbum {
    QString id;
    QString title;
    int artist = 0; // index into artists
    int year = 2000;
    QDateTime created;
    QList<int> songs; // indexes into songs, in track order
    bool starred = false;
    int rating = 0; // 0 to 5; 0 for none
};

struct FakeSong {
    QString id;
    QString title;
    int album = 0;  // index into albums
    int artist = 0; // index into artists
    int track = 1;
    int disc = 1;
    int durationSeconds = 1;
    int bitRate = 128;
    QDateTime created;
    bool starred = false;
    int rating = 0; // 0 to 5; 0 for none
    int playCount = 0;
    QString suffix = QStringLiteral("wav");
    QString contentType = QStringLiteral("audio/wav");
};

struct FakePlaylist {
    QString id;
    QString name;
    QList<int> songs; // indexes into songs, in playlist order
};

// A library of a chosen size in every part.
struct FakeLibraryShape {
    int songs = 0;
    int albums = 1;
    int artists = 1;
    int playlists = 0;
    int songsPerPlaylist = 50;
};

class FakeLibrary {
public:
    // Ten songs an album, five albums an artist, a playlist per fifty songs.
    explicit FakeLibrary(int songCount);
    explicit FakeLibrary(const FakeLibraryShape &shape);

    QList<FakeSong> songs;
    QList<FakeAlbum> albums;
    QList<FakeArtist> artists;
    QList<FakePlaylist> playlists;

    // How long each song's audio runs.
    int audioSeconds = 1;
    // Sets audioSeconds and every song's duration to it.
    void setAudioSeconds(int seconds);

    // audioSeconds of a tone particular to the song, as a 16-bit mono WAV file.
    QByteArray audioFor(int song) const;
    qint64 audioSize() const;

private:
    void build(int count, int albumCount, int artistCount, int playlistCount, int songsPerPlaylist,
               const std::function<int(int)> &albumOfSong,
               const std::function<int(int)> &artistOfAlbum);
};
