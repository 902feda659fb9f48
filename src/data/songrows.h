#pragma once

#include "core/enums.h"
#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What a song list shows of one song, and what its search and filter read: a
// narrow record, so that a list of every song of a large library stays small
// and reads fast. The texts that repeat from song to song (artists, albums,
// suffixes) share one copy within a read, and the lower-cased texts the
// search compares are made once, beside them. The full record is read on
// demand (to play the list).
struct SongRow {
    QString id;
    QString title;
    QString artists; // the artist names joined with "/"
    QString album;
    QString titleLower;
    QString artistsLower;
    QString albumLower;
    std::optional<QString> suffix;         // the cached file's suffix when listed from the cache
    std::optional<QString> cachedFilePath; // the download, from the song's local state
    std::optional<QString> sizeText;       // the cached size, when listed from the cache
    qint64 size = 0;
    int bitRate = 0;
    int duration = 0;
    int playCount = 0;
    int rating = 0;
    std::optional<int> year;
    std::optional<int> track;
    std::optional<int> discNumber;
    bool starred = false;

    bool operator==(const SongRow &) const = default;
};
Q_DECLARE_TYPEINFO(SongRow, Q_RELOCATABLE_TYPE);

// The row of a full record (lists read whole, and owners that hold songs).
SongRow songRowFromSong(const LibrarySong &song);
QList<SongRow> songRowsFromSongs(const QList<LibrarySong> &songs);

// Every song in the order of `sort`, as getAllLibrarySongs lists them; only
// the first `limit` when it is not negative.
QCoro::Task<QList<SongRow>> getAllSongRows(SortType sort, int limit = -1);
// The starred songs, as getStarredSongs lists them.
QCoro::Task<QList<SongRow>> getStarredSongRows(SortType sort, int limit = -1);
// The songs searchSongs finds, in its order (newest first); only the first
// `limit` when it is not negative.
QCoro::Task<QList<SongRow>> searchSongRows(QString text, int limit = -1);
