/*
 * Reads and writes the local_song table, plus the saved play queue that lives in its
 * last_queue_order column. The query functions capture their arguments by value in a lambda and
 * pass it to onLibrary, which runs it on the database's worker thread and delivers the result or
 * exception through the task. Whole-row saves replace everything stored for a song, while the
 * narrower updates touch a single column. batchUpdateLocalSong runs nothing itself: it adds a
 * statement to a batch that its caller must run inside a transaction.
 */
#include "localsongqueries.h"

#include "queryhelpers.h"
#include "songrecords.h"

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

// Used by insertSql and createLocalSongs only; the other statements spell the table name out, so
// changing it here alone is not enough.
const QString kTable = u"local_song"_s;

// The column list comes from localSongColumnNames(), so the values of localSongToRow must have the
// same order. On a conflict REPLACE removes the old row and inserts the new one, so nothing of the
// old row survives.
QString insertSql()
{
    static const QString sql =
        insertStatement(u"INSERT OR REPLACE"_s, kTable, localSongColumnNames());
    return sql;
}

QList<LocalSong> selectLocalSongs(SqliteConnection &c, const QString &sql,
                                  const QVariantList &values = {})
{
    StatementUse use(c, sql, values);
    return readLocalSongs(use);
}

} // namespace

QCoro::Task<qint64> saveLocalSong(LocalSong localSong)
{
    return onLibrary(u"saveLocalSong"_s, [localSong](SqliteConnection &c) {
        return c.insert(insertSql(), localSongToRow(localSong).values());
    });
}

QCoro::Task<> saveLocalSongs(QList<LocalSong> localSongs)
{
    return onLibrary(u"saveLocalSongs"_s, [localSongs](SqliteConnection &c) {
        // One transaction for the whole list spares SQLite a commit per row, and an exception in
        // the loop skips commit(). If an id occurs twice, the later record replaces the earlier.
        SqlTransaction transaction(c);
        for (const LocalSong &local : localSongs)
            c.execute(insertSql(), localSongToRow(local).values());
        transaction.commit();
    });
}

QCoro::Task<> createLocalSongs(QStringList songIds)
{
    return onLibrary(u"createLocalSongs"_s, [songIds](SqliteConnection &c) {
        // Every other column of a new row is NULL, as LocalSong(id) has it.
        static const QString sql = u"INSERT OR IGNORE INTO "_s + kTable + u" (_id) VALUES (?)"_s;
        SqlTransaction transaction(c);
        // IGNORE also covers an id listed twice: its second insert finds the row and does nothing.
        for (const QString &id : songIds)
            c.execute(sql, {id});
        transaction.commit();
    });
}

QCoro::Task<std::optional<LocalSong>> getLocalSong(QString songId)
{
    return onLibrary(u"getLocalSong"_s, [songId](SqliteConnection &c) {
        return first(
            selectLocalSongs(c, u"select * from local_song where _id = ? limit 1"_s, {songId}));
    });
}

QCoro::Task<QList<LocalSong>> getLocalSongsByIds(QStringList songIds)
{
    return onLibrary(u"getLocalSongsByIds"_s, [songIds](SqliteConnection &c) {
        QList<LocalSong> rows;
        // The result follows the chunks, not the order of songIds, and ids without a row are
        // simply absent. An empty list yields no chunk, so no statement runs.
        for (const QStringList &chunk : idChunks(songIds))
            rows += selectLocalSongs(
                c, u"select * from local_song where _id in ("_s + placeholders(chunk.size()) + u')',
                idValues(chunk));
        return rows;
    });
}

QCoro::Task<QList<LocalSong>> getCachedLocalSongs()
{
    return onLibrary(u"getCachedLocalSongs"_s, [](SqliteConnection &c) {
        return selectLocalSongs(c,
                                u"select * from local_song where cached_file_path is not null"_s);
    });
}

QCoro::Task<> setLyricOffset(QString songId, int offset)
{
    return onLibrary(u"setLyricOffset"_s, [songId, offset](SqliteConnection &c) {
        // Without a row for the song the update matches nothing and the task still succeeds.
        c.execute(u"update local_song set lyric_offset = ? where _id = ?"_s, {offset, songId});
    });
}

QCoro::Task<> setSavedLyrics(QString songId, QString lyrics)
{
    return onLibrary(u"setSavedLyrics"_s, [songId, lyrics](SqliteConnection &c) {
        // `excluded` is the row the insert tried to add, so the conflict branch takes the new
        // lyrics from there. The upsert needs _id to be unique.
        c.execute(u"insert into local_song (_id, saved_lyrics) values (?, ?) "
                  "on conflict(_id) do update set saved_lyrics = excluded.saved_lyrics"_s,
                  {songId, lyrics});
    });
}

QCoro::Task<> clearRecommendDates()
{
    return onLibrary(u"clearRecommendDates"_s, [](SqliteConnection &c) {
        // The condition keeps rows without a date from being written needlessly.
        c.execute(
            u"update local_song set recommend_date = NULL where recommend_date is not null"_s);
    });
}

QCoro::Task<> setRecommendDates(QStringList songIds, QString key)
{
    return onLibrary(u"setRecommendDates"_s, [songIds, key](SqliteConnection &c) {
        SqlTransaction transaction(c);
        for (const QString &id : songIds)
            c.execute(u"insert into local_song (_id, recommend_date) values (?, ?) "
                      "on conflict(_id) do update set recommend_date = excluded.recommend_date"_s,
                      {id, key});
        transaction.commit();
    });
}

void batchUpdateLocalSong(SqlBatch &batch, const QStringList &columns, const QVariantList &values,
                          const std::optional<LocalSongCondition> &condition)
{
    // Both checks come before batch.add, so a call that throws leaves the batch as it was.
    if (columns.isEmpty() || columns.size() != values.size())
        throw DatabaseError(u"An update of local_song needs one value per column"_s);
    // Column names cannot be bound as values and become part of the SQL text, so each must be one
    // the table is known to have.
    for (const QString &column : columns)
        if (!localSongColumnNames().contains(column))
            throw DatabaseError(u"local_song has no column "_s + column);
    // Two columns a and b give "a = ?, b = ?": the join supplies every placeholder but the last.
    QString sql = u"update local_song set "_s + columns.join(u" = ?, "_s) + u" = ?"_s;
    QVariantList bound = values;
    if (condition) {
        sql += u" where "_s + condition->where;
        // Placeholders are filled from left to right, so the condition's values go after the SET
        // values. The number of "?" in condition->where must equal the number of its values.
        bound += condition->values;
    }
    batch.add(sql, bound);
}

// The clearing update has to come first, or it would wipe the new positions. For the ids A, B, A
// the updates set A to 0, B to 1 and then A to 2, so the queue reads back as B, A. A song without
// a local_song row gets no position and leaves a gap, and an empty list just clears the queue.
QCoro::Task<> saveQueueOrder(QStringList songIds)
{
    SqlBatch batch;
    // Only the rows of the last queue hold an order; the save runs at every
    // play, pause and minute, so it must not rewrite the whole table.
    batchUpdateLocalSong(batch, {u"last_queue_order"_s}, {QVariant()},
                         LocalSongCondition{u"last_queue_order IS NOT NULL"_s, {}});
    for (qsizetype i = 0; i < songIds.size(); ++i)
        batchUpdateLocalSong(batch, {u"last_queue_order"_s}, {qint64(i)},
                             LocalSongCondition{u"_id = ?"_s, {songIds.at(i)}});
    return onLibrary(u"saveQueueOrder"_s, [batch](SqliteConnection &c) {
        SqlTransaction transaction(c);
        batch.runOn(c);
        transaction.commit();
    });
}

QCoro::Task<QList<LibrarySong>> getQueueSongs()
{
    return onLibrary(u"getQueueSongs"_s, [](SqliteConnection &c) {
        // Only the order of the positions counts, so gaps in the numbering do no harm. The inner
        // join loses nothing, since a song without a local row has no position.
        StatementUse use(c,
                         songSelect(true) + u" where b.last_queue_order is not null "
                                            "order by b.last_queue_order asc"_s,
                         {});
        return readLibrarySongs(use);
    });
}
