#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The song half of the library's queries (table song, read with its local state).
// Every one runs on libraryDatabase() and fails with a DatabaseError when it is
// not open.

// The ORDER BY term of a sort type for songs ("title_alpha ASC").
QString songSortOrder(SortType sort);

QCoro::Task<std::optional<LibrarySong>> getLibrarySongById(QString id);
// Newest first.
QCoro::Task<QList<LibrarySong>> getLibrarySongsByIds(QStringList ids);
QCoro::Task<QList<LibrarySong>> getAllLibrarySongs(SortType sort);
QCoro::Task<QList<LibrarySong>> getStarredSongs(SortType sort);
// At most 20 each.
QCoro::Task<QList<LibrarySong>> getMostPlayedSongs();
QCoro::Task<QList<LibrarySong>> getRecentlyPlayedSongs();
// Up to `count` songs shorter than `maxDuration` seconds, in random order.
QCoro::Task<QList<LibrarySong>> getRandomShortSongs(int count, int maxDuration);
// The songs suggested on the day `suggestionKey` ("yyyy-MM-dd").
QCoro::Task<QList<LibrarySong>> getSuggestedSongs(QString suggestionKey, SortType sort);
// Sorted, then by disc and track. With `artist`, only songs whose artists or
// album artists contain that text.
QCoro::Task<QList<LibrarySong>> getAlbumSongs(QString albumId, SortType sort,
                                              std::optional<QString> artist = std::nullopt);
QCoro::Task<QList<LibrarySong>> getFolderSongs(QString folderId, SortType sort);
// Songs by the artist or with the artist among their album artists; newest first.
QCoro::Task<QList<LibrarySong>> getArtistSongs(QString artistId);
// Title, artists or album containing the text; "%" and "_" in it are wildcards.
QCoro::Task<QList<LibrarySong>> searchSongs(QString text);
QCoro::Task<QList<LibrarySong>> getCachedSongs();
// The songs an imported playlist entry may mean: the same path, or the same
// title (by the artist, when one is given). Without local state.
QCoro::Task<QList<LibrarySong>>
findSongsForPlaylistEntry(QString path, std::optional<QString> artist, QString title);
// One entry of an imported playlist file.
struct PlaylistEntryQuery {
    std::optional<QString> path;
    std::optional<QString> artist;
    QString title;
};
// The song each entry means, or none: a song with the entry's path, else one
// with its title (and, given an artist, that artist among the song's under
// LIKE's rules). A path match comes first, then the oldest row. One pass over
// the songs for all entries, however many.
QCoro::Task<QList<std::optional<QString>>> matchPlaylistEntries(QList<PlaylistEntryQuery> entries);
QCoro::Task<qint64> countStarredSongs();
QCoro::Task<qint64> countLocalSongs();

// Replaces the song row, then its local state when it carries one; returns the row id.
QCoro::Task<qint64> saveLibrarySong(LibrarySong song);
// One transaction: all of them or none.
QCoro::Task<> saveLibrarySongs(QList<LibrarySong> songs);
QCoro::Task<> updateLibrarySong(LibrarySong song);
// Stores the server's fresh copy of a stored song (the second half of a refresh,
// once the server has answered). The song keeps its folder and the sync that
// wrote it, which the server's record does not know; its local state is left alone.
QCoro::Task<LibrarySong> saveRefreshedSong(LibrarySong stored, Song fresh);
QCoro::Task<> setSongStar(QString songId);
QCoro::Task<> clearSongStar(QString songId);
QCoro::Task<> clearAllSongStars();
// Return the number of rows deleted; local state is kept.
QCoro::Task<int> deleteSongsByIds(QStringList ids);
QCoro::Task<int> clearSongs();
