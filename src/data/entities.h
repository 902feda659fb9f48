#pragma once

#include "core/enums.h"
#include "data/serverrecords.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The library's records as the database stores them.

// What the device knows of a song that the server does not (table local_song).
struct LocalSong {
    LocalSong() = default;
    // The state of a song that has none yet: only its id.
    explicit LocalSong(QString songId) : id(std::move(songId)) {}

    QString id;
    std::optional<QString> cachedFilePath;
    std::optional<QString> sizeText;      // set by the cached-songs listing; never stored
    std::optional<QString> recommendDate; // "yyyy-MM-dd" of the daily suggestion
    std::optional<int> lastQueueOrder;
    std::optional<int> lyricOffset; // milliseconds
    std::optional<QString> savedLyrics;
    std::optional<int> lastPlayProgress; // seconds

    bool operator==(const LocalSong &) const = default;
};

// A song of the library: the server's record with its local state.
struct LibrarySong : Song {
    LibrarySong() = default;
    explicit LibrarySong(Song song, std::optional<QString> sync = std::nullopt,
                         std::optional<QString> folder = std::nullopt)
        : Song(std::move(song)), syncId(std::move(sync)), folderId(std::move(folder))
    {
    }

    std::optional<LocalSong> localSong;
    std::optional<QString> cachedFilePath;   // transient: the file in the audio cache
    std::optional<QString> cachedFileSuffix; // transient
    std::optional<QString> syncId;
    std::optional<QString> folderId;

    // Equal to another library song with the same id, never to a plain Song.
    bool operator==(const LibrarySong &other) const { return id == other.id; }
    bool operator==(const Song &) const { return false; }
};

// A record of about a kilobyte, read by the ten thousand into lists of unknown
// length: relocatable, a growing list moves it with one memcpy, not member by
// member. Its members are Qt's implicitly shared values, numbers and optionals
// of these; none points into the record itself.
Q_DECLARE_TYPEINFO(LibrarySong, Q_RELOCATABLE_TYPE);

inline size_t qHash(const LibrarySong &song, size_t seed = 0) noexcept
{
    return qHash(song.id, seed);
}

struct LibraryAlbum : Album {
    LibraryAlbum() = default;
    explicit LibraryAlbum(Album album, std::optional<QString> sync = std::nullopt)
        : Album(std::move(album)), syncId(std::move(sync))
    {
    }

    std::optional<QString> cachedCoverArtPath;
    std::optional<QString> cachedCoverArtMd5;
    std::optional<QString> syncId;
};

struct LibraryArtist : Artist {
    LibraryArtist() = default;
    explicit LibraryArtist(Artist artist, std::optional<QString> sync = std::nullopt)
        : Artist(std::move(artist)), syncId(std::move(sync))
    {
    }

    // "top" or "bottom" on the two entries the artists page adds around the A-Z
    // list; never stored.
    std::optional<QString> listTag;
    std::optional<QString> syncId;
};

struct LibraryFolder {
    std::optional<QString> id;
    QString folderName;
    std::optional<QString> folderNameAlpha;
    QString folderPath;
    std::optional<QString> parentId; // none for a top folder
    // Filled by the folder queries; never stored.
    std::optional<QList<LibrarySong>> songs;
    std::optional<QList<LibraryFolder>> children;
};

struct SongList : Playlist {
    SongList() = default;
    explicit SongList(Playlist playlist, std::optional<QString> sync = std::nullopt)
        : Playlist(std::move(playlist)), syncId(std::move(sync))
    {
    }

    std::optional<QString> syncId;
    QList<LibrarySong> songs; // filled by callers; never stored
    // The ids of its songs in the list's order, where a caller needs no more
    // of them than that; never stored.
    QStringList songIds;
};

// One entry of a playlist; a song may stand in a list more than once.
struct SongListRelation {
    QString songListId;
    QString songListName;
    QString songId;
    QString songTitle;
    int listIndex = 0;
    // What the server needs to remove this entry (its position, or its own id).
    QString removeId;

    bool operator==(const SongListRelation &) const = default;
};

struct DownloadTask {
    std::optional<QString> id; // the song id
    QString title;             // the base name of the file to write
    AudioQuality quality = AudioQuality::standard;
    QString downloadUrl;
    QString suffix;
    QDateTime createTime;
    qint64 downloadedBytes = 0;
    qint64 totalBytes = 0;
    DownloadStatus status = DownloadStatus::pending;
};
