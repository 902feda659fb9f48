/*
 * Reads and writes playlists and their entries, with each public function passing a lambda to
 * onLibrary or onLibraryOr, which gives it the connection. The onLibraryOr calls also name the
 * value to give when the database is not open. Lists and entries are separate tables joined by
 * song_list_id, and most functions here touch only one of them. Long id lists are split by
 * idChunks, with one statement per chunk and the results put together afterwards. The joined reads
 * at the end follow the entries to the song table and take their order from one shared helper.
 */
#include "songlistqueries.h"

#include "listrecords.h"
#include "queryhelpers.h"
#include "songqueries.h"
#include "songrecords.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

const QString kListTable = u"song_list"_s;
const QString kRelationTable = u"song_list_relation"_s;

QList<SongList> selectSongLists(SqliteConnection &c, const QString &sql,
                                const QVariantList &values = {})
{
    StatementUse use(c, sql, values);
    return readSongLists(use);
}

QList<SongListRelation> selectRelations(SqliteConnection &c, const QString &sql,
                                        const QVariantList &values)
{
    StatementUse use(c, sql, values);
    return readSongListRelations(use);
}

} // namespace

QCoro::Task<QList<SongList>> getAllSongLists()
{
    return onLibrary(u"getAllSongLists"_s, [](SqliteConnection &c) {
        return selectSongLists(c, u"select * from song_list order by create_time desc"_s);
    });
}

QCoro::Task<std::optional<SongList>> getSongListById(QString id)
{
    return onLibraryOr(std::optional<SongList>(), [id](SqliteConnection &c) {
        return first(selectSongLists(c, u"select * from song_list where _id = ? limit 1"_s, {id}));
    });
}

QCoro::Task<qint64> saveSongList(SongList songList)
{
    return onLibrary(u"saveSongList"_s, [songList](SqliteConnection &c) {
        // Built on the first call and reused after that, which works because the table and its
        // columns don't change while the program runs.
        static const QString sql =
            insertStatement(u"INSERT OR REPLACE"_s, kListTable, songListColumnNames());
        return c.insert(sql, songListToRow(songList).values());
    });
}

QCoro::Task<int> updateSongList(SongList songList)
{
    return onLibrary(u"updateSongList"_s, [songList](SqliteConnection &c) {
        static const QString sql = updateByIdStatement(kListTable, songListColumnNames());
        QVariantList values = songListToRow(songList).values();
        // The row's values fill the columns in the order of songListColumnNames; the id comes once
        // more at the end, for the placeholder that picks the row.
        values.append(songList.id);
        return c.execute(sql, values);
    });
}

QCoro::Task<int> deleteSongList(QString id)
{
    return onLibrary(u"deleteSongList"_s, [id](SqliteConnection &c) {
        // Names song_list alone. A caller that wants the entries gone as well uses
        // deleteSongListRelationsOfList.
        return c.execute(u"delete from song_list where _id = ?"_s, {id});
    });
}

QCoro::Task<int> deleteStaleSongLists(QString syncId)
{
    return onLibrary(u"deleteStaleSongLists"_s, [syncId](SqliteConnection &c) {
        // A list that goes takes its entries along, or they would linger unseen.
        SqlTransaction transaction(c);
        // The entries must go first: the inner select finds them through the stale lists, which
        // are gone after the next statement. The null test is needed because null != ? is not true
        // in SQL. With syncId "B", lists marked "A" or null go and those marked "B" stay.
        c.execute(u"delete from song_list_relation where song_list_id in (select _id from "
                  "song_list where sync_id is null or sync_id != ?)"_s,
                  {syncId});
        const int deleted =
            c.execute(u"delete from song_list where sync_id is null or sync_id != ?"_s, {syncId});
        transaction.commit();
        return deleted;
    });
}

QCoro::Task<int> clearSongLists()
{
    return onLibrary(u"clearSongLists"_s,
                     [](SqliteConnection &c) { return c.execute(u"delete from song_list"_s); });
}

QCoro::Task<> saveSongListRelations(QList<SongListRelation> relations)
{
    return onLibrary(u"saveSongListRelations"_s, [relations](SqliteConnection &c) {
        static const QString sql =
            insertStatement(u"INSERT OR REPLACE"_s, kRelationTable, songListRelationColumnNames());
        // A single transaction spares a commit per entry and keeps a reader from seeing half of a
        // list.
        SqlTransaction transaction(c);
        for (const SongListRelation &relation : relations)
            c.execute(sql, songListRelationToRow(relation).values());
        transaction.commit();
    });
}

QCoro::Task<> deleteSongListRelationsOfList(QString songListId)
{
    return onLibrary(u"deleteSongListRelationsOfList"_s, [songListId](SqliteConnection &c) {
        c.execute(u"delete from song_list_relation where song_list_id = ?"_s, {songListId});
    });
}

QCoro::Task<> deleteSongListRelationsOfSongs(QString songListId, QStringList songIds)
{
    return onLibrary(u"deleteSongListRelationsOfSongs"_s,
                     [songListId, songIds](SqliteConnection &c) {
                         SqlTransaction transaction(c);
                         // Each chunk's statement binds the list id first and the song ids after
                         // it, in the order of the placeholders, so it uses one parameter more
                         // than the chunk has ids.
                         for (const QStringList &chunk : idChunks(songIds))
                             c.execute(u"delete from song_list_relation where song_list_id = ? "
                                       "and song_id in ("_s +
                                           placeholders(chunk.size()) + u')',
                                       QVariantList{songListId} + idValues(chunk));
                         transaction.commit();
                     });
}

QCoro::Task<int> deleteSongListRelationsBySongIds(QStringList songIds)
{
    return onLibrary(u"deleteSongListRelationsBySongIds"_s, [songIds](SqliteConnection &c) {
        SqlTransaction transaction(c);
        // Each statement reports only its own chunk's rows, so the counts are added up. A song
        // held by three lists adds 3.
        int deleted = 0;
        for (const QStringList &chunk : idChunks(songIds))
            deleted += c.execute(u"delete from song_list_relation where song_id in ("_s +
                                     placeholders(chunk.size()) + u')',
                                 idValues(chunk));
        transaction.commit();
        return deleted;
    });
}

QCoro::Task<int> clearSongListRelations()
{
    return onLibrary(u"clearSongListRelations"_s, [](SqliteConnection &c) {
        return c.execute(u"delete from song_list_relation"_s);
    });
}

QCoro::Task<bool> isSongInSongList(QString songListId, QString songId)
{
    return onLibraryOr(false, [songListId, songId](SqliteConnection &c) {
        // The constant and the limit let the search stop at the first entry found, however often
        // the list holds the song.
        return !c.select(u"select 1 from song_list_relation where song_list_id = ? and "
                         "song_id = ? limit 1"_s,
                         {songListId, songId})
                    .isEmpty();
    });
}

namespace {

QStringList songIdsOfSongList(SqliteConnection &c, const QString &songListId)
{
    // A list may hold a song twice, and distinct reduces that to one id. The order of the ids is
    // not fixed.
    const QList<SqlRow> rows = c.select(
        u"select distinct song_id from song_list_relation where song_list_id = ?"_s, {songListId});
    QStringList ids;
    ids.reserve(rows.size());
    for (const SqlRow &row : rows)
        ids.append(row.value(u"song_id").toString());
    return ids;
}

} // namespace

QCoro::Task<QStringList> getSongIdsOfSongList(QString songListId)
{
    return onLibraryOr(QStringList(), [songListId](SqliteConnection &c) {
        return songIdsOfSongList(c, songListId);
    });
}

QCoro::Task<QStringList> getSongIdsNotInSongList(QString songListId, QStringList songIds)
{
    return onLibraryOr(QStringList(), [songListId, songIds](SqliteConnection &c) {
        const QStringList held = songIdsOfSongList(c, songListId);
        // The set makes each test below a hash lookup instead of a walk through the list. Order
        // and repeats of the given ids are kept: with "a" held, asking for b, a, b gives b, b. A
        // list without entries gives back all the ids.
        const QSet<QString> heldSet(held.cbegin(), held.cend());
        QStringList missing;
        for (const QString &id : songIds)
            if (!heldSet.contains(id))
                missing.append(id);
        return missing;
    });
}

QCoro::Task<qint64> countSongListsOfSong(QString songId)
{
    return onLibraryOr(qint64(0), [songId](SqliteConnection &c) {
        // Counts lists, not entries: a song that one list holds twice counts as 1.
        return c.selectInteger(u"select count(distinct song_list_id) from song_list_relation "
                               "where song_id = ?"_s,
                               {songId});
    });
}

QCoro::Task<QHash<QString, qint64>> countSongListsOfSongs(QStringList songIds)
{
    using Counts = QHash<QString, qint64>;
    return onLibraryOr(Counts(), [songIds](SqliteConnection &c) {
        Counts counts;
        for (const QStringList &chunk : idChunks(songIds)) {
            const QList<SqlRow> rows =
                c.select(u"select song_id, count(distinct song_list_id) from song_list_relation "
                         "where song_id in ("_s +
                             placeholders(chunk.size()) + u") group by song_id"_s,
                         idValues(chunk));
            // Column 0 is the song id and column 1 its count. Should an id turn up in two chunks,
            // each statement counts its lists in full, so the insert writes the same number again
            // and must not add to it.
            for (const SqlRow &row : rows)
                counts.insert(row.text(0), row.integer(1));
        }
        return counts;
    });
}

QCoro::Task<QStringList> getRemoveIdsOfSongs(QString songListId, QStringList songIds)
{
    return onLibraryOr(QStringList(), [songListId, songIds](SqliteConnection &c) {
        QStringList ids;
        for (const QStringList &chunk : idChunks(songIds)) {
            StatementUse use(c,
                             u"select remove_id from song_list_relation where song_list_id = ? "
                             "and song_id in ("_s +
                                 placeholders(chunk.size()) + u") order by remove_id asc"_s,
                             QVariantList{songListId} + idValues(chunk));
            ids += readRemoveIds(use);
        }
        // Each statement sorts only its own chunk, so joined chunks need sorting again, by text as
        // in the SQL. From "1", "9" and "10" in two chunks comes "1", "10", "9".
        if (songIds.size() > kIdsPerStatement)
            std::sort(ids.begin(), ids.end());
        return ids;
    });
}

QCoro::Task<QList<SongListRelation>> getSongListRelationsInRange(QString songListId, qint64 lowest,
                                                                 qint64 highest)
{
    return onLibraryOr(
        QList<SongListRelation>(), [songListId, lowest, highest](SqliteConnection &c) {
            // Adding 0 makes SQLite compare the remove id as a number, while the order by still
            // uses the stored text. Bounds of 2 and 10 take both "9" and "10", and "10" comes
            // first. A null remove id stays null and is left out, and a lowest above highest
            // matches nothing.
            return selectRelations(c,
                                   u"select * from song_list_relation where song_list_id = ? and "
                                   "remove_id + 0 between ? and ? order by remove_id asc"_s,
                                   {songListId, lowest, highest});
        });
}

namespace {

// The order of a list's songs (song table "a", entry table "b").
QString songListSongOrder(SortType sort)
{
    // The two add-time orders use the entry's place in the list, from table b, and not the time
    // the song was added to the library.
    if (sort == SortType::addTimeAsc)
        return u"b.list_index"_s;
    if (sort == SortType::addTimeDesc)
        return u"b.list_index desc"_s;
    // The alias is put in front as plain text, so the term from songSortOrder has to begin with a
    // column of the song table.
    return u"a."_s + songSortOrder(sort);
}

} // namespace

QCoro::Task<QList<LibrarySong>> getSongListSongs(QString songListId, SortType sort)
{
    return onLibrary(u"getSongListSongs"_s, [songListId, sort](SqliteConnection &c) {
        // The inner join drops entries whose song is not in the song table, so the result can be
        // shorter than the list. The left join keeps songs that have no local_song row, with nulls
        // in those columns.
        StatementUse use(c,
                         u"select a.*, "_s + localSongColumns(u"c"_s) +
                             u", b.song_list_id, b.remove_id from song a "
                             "inner join song_list_relation b on a._id = b.song_id "
                             "left join local_song c on a._id = c._id "
                             "where b.song_list_id = ? order by "_s +
                             songListSongOrder(sort),
                         {songListId});
        return readLibrarySongs(use);
    });
}

QCoro::Task<QStringList> getSongListSongIds(QString songListId, SortType sort)
{
    return onLibrary(u"getSongListSongIds"_s, [songListId, sort](SqliteConnection &c) {
        // The song table is joined although only ids are read: it leaves out entries without a
        // stored song and supplies the columns to sort by. Both must match getSongListSongs, or
        // the ids would no longer line up with its songs.
        const QList<SqlRow> rows = c.select(u"select a._id from song a "
                                            "inner join song_list_relation b on a._id = b.song_id "
                                            "where b.song_list_id = ? order by "_s +
                                                songListSongOrder(sort),
                                            {songListId});
        QStringList ids;
        ids.reserve(rows.size());
        for (const SqlRow &row : rows)
            ids.append(row.text(0));
        return ids;
    });
}
