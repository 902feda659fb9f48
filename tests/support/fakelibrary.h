#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A generated music library for the fake servers: the same for the same size,
// so runs can be compared. Titles mix plain, Chinese and reserved URL
// characters, so every reader and every URL builder meets them.
struct FakeArtist {
    QString id;
    QString name;
};

struct FakeAlbum {
    QString id;
    QString title;
    int artist = 0; // index into artists
    int year = 2000;
    QDateTime created;
    QList<int> songs; // indexes into songs, in track order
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
    QString suffix = QStringLiteral("wav");
    QString contentType = QStringLiteral("audio/wav");
};

struct FakePlaylist {
    QString id;
    QString name;
    QList<int> songs; // indexes into songs, in playlist order
};

class FakeLibrary {
public:
    // Ten songs an album, five albums an artist, a playlist per fifty songs.
    explicit FakeLibrary(int songCount);

    QList<FakeSong> songs;
    QList<FakeAlbum> albums;
    QList<FakeArtist> artists;
    QList<FakePlaylist> playlists;

    // One second of a tone particular to the song, as a 16-bit mono WAV file.
    QByteArray audioFor(int song) const;
    qint64 audioSize() const;
};
