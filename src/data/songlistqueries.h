#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Playlists (table song_list) and their entries (table song_list_relation).
// Entries have no key: a list's entries are replaced as a whole, by deleting
// them and saving the new ones.

// Newest first.
QCoro::Task<QList<SongList>> getAllSongLists();
// None also when the database is not open.
QCoro::Task<std::optional<SongList>> getSongListById(QString id);
// Returns the row id (0 when the insert reports none).
QCoro::Task<qint64> saveSongList(SongList songList);
QCoro::Task<int> updateSongList(SongList songList);
QCoro::Task<int> deleteSongList(QString id);
// Deletes the lists another sync wrote (or none did), with their entries;
// returns the number of lists deleted.
QCoro::Task<int> deleteStaleSongLists(QString syncId);
QCoro::Task<int> clearSongLists();

// Adds every entry, in one transaction; saving the same entries twice lists them twice.
QCoro::Task<> saveSongListRelations(QList<SongListRelation> relations);
QCoro::Task<> deleteSongListRelationsOfList(QString songListId);
QCoro::Task<> deleteSongListRelationsOfSongs(QString songListId, QStringList songIds);
// From every list; returns the number of entries deleted.
QCoro::Task<int> deleteSongListRelationsBySongIds(QStringList songIds);
QCoro::Task<int> clearSongListRelations();
// These give false, 0 or nothing when the database is not open.
QCoro::Task<bool> isSongInSongList(QString songListId, QString songId);
// The ids of every song the list holds, each once.
QCoro::Task<QStringList> getSongIdsOfSongList(QString songListId);
// The given songs the list does not hold, in the given order, from one read
// of the list: asking song by song costs a query each when thousands are
// added at once.
QCoro::Task<QStringList> getSongIdsNotInSongList(QString songListId, QStringList songIds);
QCoro::Task<qint64> countSongListsOfSong(QString songId);
// The number of lists holding each of the songs, read in one statement (the
// entries have no index by song, so every statement scans them all); a song
// in no list is missing from the result.
QCoro::Task<QHash<QString, qint64>> countSongListsOfSongs(QStringList songIds);
// Remove ids order as text: "10" before "9".
QCoro::Task<QStringList> getRemoveIdsOfSongs(QString songListId, QStringList songIds);
// Entries whose remove id, as a number (text that is none counts as 0), lies
// within the bounds, both included.
QCoro::Task<QList<SongListRelation>> getSongListRelationsInRange(QString songListId, qint64 lowest,
                                                                 qint64 highest);

// A list's songs, each with its entry's remove id; a song the list holds twice
// comes twice. addTimeAsc and addTimeDesc follow the list's own order.
QCoro::Task<QList<LibrarySong>> getSongListSongs(QString songListId, SortType sort);
// The ids of the same songs in the same order, without reading their records.
QCoro::Task<QStringList> getSongListSongIds(QString songListId, SortType sort);
