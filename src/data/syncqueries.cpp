/*
 * Carries a library sync's results into the song, local_song, folder and playlist tables. Each
 * public function hands one lambda to onLibrary, which opens a SqlTransaction, does its writes and
 * commits as the last write step. The SQL is built from the column-name functions, and the row
 * functions must give their values in that same order. The helpers insertFolders and
 * replaceEntriesOf open no transaction and rely on the caller's.
 */
#include "syncqueries.h"

#include "albumrecords.h"
#include "listrecords.h"
#include "queryhelpers.h"
#include "schema.h"
#include "songrecords.h"

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

// If the list names the same folder id twice, the first one is kept, because OR IGNORE skips the
// second.
void insertFolders(SqliteConnection &c, const QList<LibraryFolder> &folders)
{
    static const QString sql =
        insertStatement(u"INSERT OR IGNORE"_s, u"folder"_s, libraryFolderColumnNames());
    const auto statement = c.prepare(sql);
    for (const LibraryFolder &folder : folders)
        c.execute(statement, libraryFolderToRow(folder).values());
}

} // namespace

// The batch writers move their lists into the work: the caller's arguments
// live until its await ends, and a copy left there would have the rows freed
// on the caller's thread instead of the worker.

QCoro::Task<> restoreSongIndexesAfterSync()
{
    return onLibrary(u"restoreSongIndexesAfterSync"_s, [](SqliteConnection &c) {
        SqlTransaction transaction(c);
        restoreSongIndexes(c);
        transaction.commit();
    });
}

QCoro::Task<> saveSyncedSongs(QList<LibrarySong> songs, QList<LibraryFolder> folders,
                              bool setIndexesAside)
{
    return onLibrary(u"saveSyncedSongs"_s, [songs = std::move(songs), folders = std::move(folders),
                                            setIndexesAside](SqliteConnection &c) {
        static const QString songSql =
            insertStatement(u"INSERT OR REPLACE"_s, u"song"_s, librarySongColumnNames());
        static const QString localSql =
            insertStatement(u"INSERT OR REPLACE"_s, u"local_song"_s, localSongColumnNames());
        SqlTransaction transaction(c);
        // Must come before the inserts below, which then run without having to keep the indexes up
        // to date.
        if (setIndexesAside)
            setSongIndexesAside(c);
        insertFolders(c, folders);
        const auto songStatement = c.prepare(songSql);
        const auto localStatement = c.prepare(localSql);
        for (const LibrarySong &song : songs) {
            bindLibrarySongRow(*songStatement, song);
            songStatement->runBound();
            // A song that carries no local state writes nothing to local_song here.
            if (song.localSong)
                c.execute(localStatement, localSongToRow(*song.localSong).values());
        }
        transaction.commit();
    });
}

QCoro::Task<int> replaceSongsOfOtherSyncs(QString syncId, QList<LibraryFolder> folders)
{
    return onLibrary(
        u"replaceSongsOfOtherSyncs"_s, [syncId, folders = std::move(folders)](SqliteConnection &c) {
            SqlTransaction transaction(c);
            // The null test is needed because in SQL a null sync_id compared with != gives null,
            // not true. With syncId "b", rows marked "a" and rows without a mark go, and rows
            // marked "b" stay.
            const int removed =
                c.execute(u"delete from song where sync_id is null or sync_id != ?"_s, {syncId});
            // Emptied first, since insertFolders skips ids already stored and would leave old rows
            // in place.
            c.execute(u"delete from folder"_s);
            insertFolders(c, folders);
            transaction.commit();
            return removed;
        });
}

namespace {

void replaceEntriesOf(SqliteConnection &c, const SongList &songList,
                      const QList<SongListRelation> &relations)
{
    static const QString listSql =
        insertStatement(u"INSERT OR REPLACE"_s, u"song_list"_s, songListColumnNames());
    static const QString entrySql = insertStatement(u"INSERT OR REPLACE"_s, u"song_list_relation"_s,
                                                    songListRelationColumnNames());
    c.execute(listSql, songListToRow(songList).values());
    // REPLACE only overwrites entries that come again, so the old ones are deleted first. With A,
    // B and C stored and A and C given, B would otherwise remain. An empty list of relations
    // leaves the playlist without entries.
    c.execute(u"delete from song_list_relation where song_list_id = ?"_s, {songList.id});
    const auto entryStatement = c.prepare(entrySql);
    for (const SongListRelation &relation : relations)
        c.execute(entryStatement, songListRelationToRow(relation).values());
}

} // namespace

QCoro::Task<> replaceSongListEntries(SongList songList, QList<SongListRelation> relations)
{
    return onLibrary(u"replaceSongListEntries"_s,
                     [songList, relations = std::move(relations)](SqliteConnection &c) {
                         SqlTransaction transaction(c);
                         replaceEntriesOf(c, songList, relations);
                         transaction.commit();
                     });
}

QCoro::Task<> replaceSongListsEntries(QList<SongListWithEntries> lists)
{
    return onLibrary(u"replaceSongListsEntries"_s, [lists = std::move(lists)](SqliteConnection &c) {
        SqlTransaction transaction(c);
        // A failure in one playlist keeps the whole batch from being committed. If a playlist
        // appears twice, the later one wins.
        for (const SongListWithEntries &list : lists)
            replaceEntriesOf(c, list.songList, list.relations);
        transaction.commit();
    });
}
