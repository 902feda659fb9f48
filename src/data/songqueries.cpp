/*
 * Reads and writes the library's songs, each function passing onLibrary a lambda that works on the
 * connection. Reads put a where clause and an order behind songSelect, whose aliases are a for the
 * song and b for its local state, and turn the rows into LibrarySong records. Saves go through
 * writeSong, which replaces the song's row and touches local_song only for a record that carries
 * local state. The artists' list and the search index may be set aside by large writes, so
 * getArtistSongs checks for its table, and searchSongs has its condition made on the same
 * connection.
 */
#include "songqueries.h"

#include "encodings.h"
#include "queryhelpers.h"
#include "schema.h"
#include "songrecords.h"
#include "songsearchindex.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

const QString kSongTable = u"song"_s;
const QString kLocalSongTable = u"local_song"_s;
// From this many songs on, a save sets the search index aside rather than
// keeping it in step row by row.
constexpr qsizetype kSearchIndexAsideBatch = 1000;

QList<LibrarySong> selectSongs(SqliteConnection &c, const QString &sql,
                               const QVariantList &values = {})
{
    StatementUse use(c, sql, values);
    return readLibrarySongs(use);
}

QString orderBy(SortType sort)
{
    // Starts with a space so that it can follow any clause directly, and ends without a direction
    // or limit of its own, so callers may append further terms.
    return u" order by a."_s + songSortOrder(sort);
}

// Replaces the song's row, then its local state when it carries one.
qint64 writeSong(SqliteConnection &c, const LibrarySong &song)
{
    static const QString songSql =
        insertStatement(u"INSERT OR REPLACE"_s, kSongTable, librarySongColumnNames());
    static const QString localSql =
        insertStatement(u"INSERT OR REPLACE"_s, kLocalSongTable, localSongColumnNames());
    // The row id is that of the song, taken before the second write. A record without local state
    // leaves a stored local_song row as it is, which saveRefreshedSong relies on.
    const qint64 rowId = c.insert(songSql, librarySongToRow(song).values());
    if (song.localSong)
        c.execute(localSql, localSongToRow(*song.localSong).values());
    return rowId;
}

} // namespace

QString songSortOrder(SortType sort)
{
    return sortOrderTerm(SortedTable::song, sort);
}

QCoro::Task<std::optional<LibrarySong>> getLibrarySongById(QString id)
{
    return onLibrary(u"getLibrarySongById"_s, [id](SqliteConnection &c) {
        // An unknown id gives an empty list, from which first makes an empty optional.
        return first(selectSongs(c, songSelect() + u" where a._id = ? limit 1"_s, {id}));
    });
}

QCoro::Task<QList<LibrarySong>> getLibrarySongsByIds(QStringList ids)
{
    return onLibrary(u"getLibrarySongsByIds"_s, [ids](SqliteConnection &c) {
        QList<LibrarySong> songs;
        // The result follows the creation time and not the order of the given ids, and ids that
        // are not stored are simply left out.
        const QList<QStringList> chunks = idChunks(ids);
        for (const QStringList &chunk : chunks)
            songs +=
                selectSongs(c,
                            songSelect() + u" where a._id in ("_s + placeholders(chunk.size()) +
                                u") order by a.create_time desc"_s,
                            idValues(chunk));
        if (chunks.size() > 1) {
            // Each chunk came sorted; put them together in the same order, NULLs last.
            std::stable_sort(
                songs.begin(), songs.end(), [](const LibrarySong &x, const LibrarySong &y) {
                    // A missing time becomes an empty string, which is less than any time text and
                    // so ends up last in this descending order, where SQLite also puts NULL. The
                    // stable sort leaves songs with equal times in the order their chunks gave.
                    const QString a = x.createTime ? timeText(*x.createTime) : QString();
                    const QString b = y.createTime ? timeText(*y.createTime) : QString();
                    return a > b;
                });
        }
        return songs;
    });
}

QCoro::Task<QList<LibrarySong>> getAllLibrarySongs(SortType sort)
{
    return onLibrary(u"getAllLibrarySongs"_s, [sort](SqliteConnection &c) {
        const qint64 count = c.selectInteger(u"select count(*) from song"_s);
        StatementUse use(c, songSelect() + orderBy(sort), {});
        return readLibrarySongs(use, count);
    });
}

QCoro::Task<QList<LibrarySong>> getStarredSongs(SortType sort)
{
    return onLibrary(u"getStarredSongs"_s, [sort](SqliteConnection &c) {
        return selectSongs(c, songSelect() + u" where a.starred is not null"_s + orderBy(sort));
    });
}

QCoro::Task<QList<LibrarySong>> getMostPlayedSongs()
{
    return onLibrary(u"getMostPlayedSongs"_s, [](SqliteConnection &c) {
        // Songs never played are left out even when fewer than 20 others exist, so the list can be
        // shorter or empty.
        return selectSongs(c, songSelect() +
                                  u" where a.play_count > 0 order by a.play_count desc limit 20"_s);
    });
}

QCoro::Task<QList<LibrarySong>> getRecentlyPlayedSongs()
{
    return onLibrary(u"getRecentlyPlayedSongs"_s, [](SqliteConnection &c) {
        return selectSongs(c, songSelect() + u" where a.last_play_time is not null "
                                             "order by a.last_play_time desc limit 20"_s);
    });
}

QCoro::Task<QList<LibrarySong>> getRandomShortSongs(int count, int maxDuration)
{
    return onLibrary(u"getRandomShortSongs"_s, [count, maxDuration](SqliteConnection &c) {
        // SQLite reads a negative limit as no limit at all.
        return selectSongs(c, songSelect() + u" where a.duration < ? order by random() limit ?"_s,
                           {maxDuration, std::max(count, 0)});
    });
}

QCoro::Task<QList<LibrarySong>> getSuggestedSongs(QString suggestionKey, SortType sort)
{
    return onLibrary(u"getSuggestedSongs"_s, [suggestionKey, sort](SqliteConnection &c) {
        // A song without local state has null in recommend_date, and null = ? is not true, so only
        // songs marked with this very key come back.
        return selectSongs(c, songSelect(true) + u" where b.recommend_date = ?"_s + orderBy(sort),
                           {suggestionKey});
    });
}

QCoro::Task<QList<LibrarySong>> getAlbumSongs(QString albumId, SortType sort,
                                              std::optional<QString> artist)
{
    return onLibrary(u"getAlbumSongs"_s, [albumId, sort, artist](SqliteConnection &c) {
        QString sql = songSelect() + u" where a.album_id = ?"_s;
        QVariantList values{albumId};
        if (artist) {
            // The brackets are needed because "and" binds tighter than "or": without them, songs
            // of other albums would match through album_artist. The pattern finds the name
            // anywhere in either column, so it is bound twice.
            sql += u" and (a.artist like ? or a.album_artist like ?)"_s;
            const QString pattern = u'%' + *artist + u'%';
            values << pattern << pattern;
        }
        // Disc and track only settle ties left by the chosen order, so songs equal in it come in
        // album order.
        return selectSongs(c, sql + orderBy(sort) + u", a.disc_number, a.track"_s, values);
    });
}

QCoro::Task<QList<LibrarySong>> getFolderSongs(QString folderId, SortType sort)
{
    return onLibrary(u"getFolderSongs"_s, [folderId, sort](SqliteConnection &c) {
        return selectSongs(c, songSelect() + u" where a.folder_id = ?"_s + orderBy(sort),
                           {folderId});
    });
}

QCoro::Task<QList<LibrarySong>> getArtistSongs(QString artistId)
{
    return onLibrary(u"getArtistSongs"_s, [artistId](SqliteConnection &c) {
        // With the artists' list in place, the inner select finds the songs by artist id, and "in"
        // gives a song once even if several rows name it. While the list is set aside, the song
        // table itself is searched.
        if (hasArtistIndex(c))
            return selectSongs(c,
                               songSelect() + u" where a._id in (select song_id from "
                                              "idx_song_artist where artist_id = ?) "
                                              "order by a.create_time desc"_s,
                               {artistId});
        // The same pattern is bound twice, once for the song's artists and once for the album's,
        // so either is enough for a match.
        const QString pattern = slashIdPattern(artistId);
        return selectSongs(c,
                           songSelect() + u" where "_s + slashIdCondition(u"a.artist_id"_s) +
                               u" or "_s + slashIdCondition(u"a.album_artist_id"_s) +
                               u" order by a.create_time desc"_s,
                           {pattern, pattern});
    });
}

QCoro::Task<QList<LibrarySong>> searchSongs(QString text)
{
    return onLibrary(u"searchSongs"_s, [text](SqliteConnection &c) {
        // The condition's text brings its own where, and its values fill that text's placeholders,
        // so the two must be used together.
        const SongSearchCondition condition = songSearchCondition(c, text);
        return selectSongs(c, songSelect() + condition.where + u" order by a.create_time desc"_s,
                           condition.values);
    });
}

QCoro::Task<QList<LibrarySong>> getCachedSongs()
{
    return onLibrary(u"getCachedSongs"_s, [](SqliteConnection &c) {
        return selectSongs(c, songSelect(true) + u" where b.cached_file_path is not null "
                                                 "order by a.create_time desc"_s);
    });
}

QCoro::Task<QList<LibrarySong>>
findSongsForPlaylistEntry(QString path, std::optional<QString> artist, QString title)
{
    return onLibrary(u"findSongsForPlaylistEntry"_s, [path, artist, title](SqliteConnection &c) {
        // Without an artist the title alone is enough; with one, a title match must also have that
        // artist, while a path match never needs it. The slashes in the pattern make it a whole
        // name: "Ann" matches "/Ann/Bob/" but not "/Joanna/". Only the song table is read, so no
        // local state is joined.
        if (!artist)
            return selectSongs(c, u"select a.* from song a where (a.path = ? or a.title = ?)"_s,
                               {path, title});
        return selectSongs(
            c, u"select a.* from song a where (a.path = ? or (a.artist like ? and a.title = ?))"_s,
            {path, QString(u"%/"_s + *artist + u"/%"_s), title});
    });
}

// Gives one result per entry, in the order of the entries, and an empty optional where no song
// matches. The steps are to fill the temporary table, join the songs against it, and keep the best
// candidate for each entry.
QCoro::Task<QList<std::optional<QString>>> matchPlaylistEntries(QList<PlaylistEntryQuery> entries)
{
    return onLibrary(u"matchPlaylistEntries"_s, [entries =
                                                     std::move(entries)](SqliteConnection &c) {
        // The entries go into a temporary table with its own indexes, so the
        // songs are read once against all of them and the song table needs
        // no index (which every full save would pay for).
        c.execute(u"create temp table if not exists playlist_entry (entry integer primary key, "
                  "path text, title text not null, artist_pattern text)"_s);
        c.execute(u"create index if not exists temp.playlist_entry_path "
                  "on playlist_entry (path)"_s);
        c.execute(u"create index if not exists temp.playlist_entry_title "
                  "on playlist_entry (title)"_s);
        // The table lives as long as the connection, so rows left by a call that ended early must
        // go first. They would clash with the entry numbers below, which start at 0 again.
        c.execute(u"delete from temp.playlist_entry"_s);
        {
            SqlTransaction transaction(c);
            const std::shared_ptr<SqlStatement> insert =
                c.prepare(u"insert into temp.playlist_entry values (?, ?, ?, ?)"_s);
            for (qsizetype i = 0; i < entries.size(); ++i) {
                const PlaylistEntryQuery &entry = entries.at(i);
                // The entry's position is its key, which is how a joined row finds its way back
                // into `best`.
                insert->bindInteger(0, i);
                // Null equals nothing in SQL, so an entry without a path can only match by title.
                if (entry.path)
                    insert->bindText(1, *entry.path);
                else
                    insert->bindNull(1);
                insert->bindText(2, entry.title);
                // A null pattern means that any artist will do; the second half of the join tests
                // for it.
                if (entry.artist)
                    insert->bindText(3, QString(u"%/"_s + *entry.artist + u"/%"_s));
                else
                    insert->bindNull(3);
                insert->runBound();
            }
            transaction.commit();
        }
        struct Best {
            bool byPath = false;
            qint64 rowId = 0;
            QString id;
        };
        // Starts with every entry unmatched; the rows below fill in what they find.
        QList<std::optional<Best>> best(entries.size());
        {
            // CROSS JOIN keeps song the outer loop: one scan, an index probe per song.
            StatementUse use(
                c,
                u"select e.entry, s.rowid, s._id, 1 from song s cross join temp.playlist_entry e "
                "on e.path = s.path "
                "union all "
                "select e.entry, s.rowid, s._id, 0 from song s cross join temp.playlist_entry e "
                "on e.title = s.title "
                "where e.artist_pattern is null or s.artist like e.artist_pattern"_s,
                {});
            // Rows arrive in no order to rely on, and a song that matches by both path and title
            // comes twice, so each row is weighed against the best so far.
            while (use.step()) {
                const SqlStatement &row = use.row();
                const qsizetype entry = row.integer(0);
                if (entry < 0 || entry >= best.size())
                    continue;
                Best candidate{row.integer(3) != 0, row.integer(1), row.text(2)};
                std::optional<Best> &current = best[entry];
                // A path match beats a title match, and between two of a kind the lower row id
                // wins. A title match at row 3 gives way to a path match at row 9, and that to a
                // path match at row 5. The outcome is the same in whatever order the rows come.
                if (!current || (candidate.byPath && !current->byPath) ||
                    (candidate.byPath == current->byPath && candidate.rowId < current->rowId))
                    current = std::move(candidate);
            }
        }
        // The reading statement ended with the block above, so the table can be emptied; the table
        // and its indexes stay for the next call.
        c.execute(u"delete from temp.playlist_entry"_s);
        QList<std::optional<QString>> ids;
        ids.reserve(best.size());
        for (const std::optional<Best> &match : best)
            ids.append(match ? std::optional<QString>(match->id) : std::nullopt);
        return ids;
    });
}

QCoro::Task<qint64> countStarredSongs()
{
    return onLibrary(u"countStarredSongs"_s, [](SqliteConnection &c) {
        return c.selectInteger(u"select count(*) a from song where starred is not null"_s);
    });
}

QCoro::Task<qint64> countLocalSongs()
{
    return onLibrary(u"countLocalSongs"_s, [](SqliteConnection &c) {
        // Counts all rows of the song table, whether or not a song has a local_song row.
        return c.selectInteger(u"select count(*) a from song"_s);
    });
}

QCoro::Task<qint64> saveLibrarySong(LibrarySong song)
{
    return onLibrary(u"saveLibrarySong"_s,
                     [song](SqliteConnection &c) { return writeSong(c, song); });
}

QCoro::Task<> saveLibrarySongs(QList<LibrarySong> songs)
{
    // Moved in, so the rows are freed on the worker (see saveSyncedSongs).
    return onLibrary(u"saveLibrarySongs"_s, [songs = std::move(songs)](SqliteConnection &c) {
        // The index is dropped inside the transaction that writes the songs, so both take effect
        // at the commit. A batch of 999 songs still keeps the index in step; one of 1000 drops it.
        SqlTransaction transaction(c);
        // The search index costs each row far more than the song itself: a
        // large batch sets it aside, and the next search makes it again.
        if (songs.size() >= kSearchIndexAsideBatch)
            dropSongSearchIndex(c);
        for (const LibrarySong &song : songs)
            writeSong(c, song);
        transaction.commit();
    });
}

QCoro::Task<> updateLibrarySong(LibrarySong song)
{
    return onLibrary(u"updateLibrarySong"_s, [song](SqliteConnection &c) {
        static const QString sql = updateByIdStatement(kSongTable, librarySongColumnNames());
        // The id is appended after the column values for the placeholder that picks the row.
        // Unlike a save, this adds nothing when the id is not stored, and it leaves the local
        // state alone.
        QVariantList values = librarySongToRow(song).values();
        values.append(song.id);
        c.execute(sql, values);
    });
}

QCoro::Task<LibrarySong> saveRefreshedSong(LibrarySong stored, Song fresh)
{
    LibrarySong song = librarySongFromSong(fresh);
    // The sync and folder ids are carried over from the stored record, because the write replaces
    // the whole row and would otherwise lose them.
    song.syncId = stored.syncId;
    song.folderId = stored.folderId;
    return onLibrary(u"saveRefreshedSong"_s, [song](SqliteConnection &c) {
        // Only the written copy loses its local state, so the stored local_song row survives. The
        // returned record is built from `fresh` and does not take over the local state in
        // `stored`.
        LibrarySong withoutLocalState = song;
        withoutLocalState.localSong.reset();
        writeSong(c, withoutLocalState);
        return song;
    });
}

QCoro::Task<> setSongStar(QString songId)
{
    // Taken at the call and not in the lambda, so the star bears the time it was asked for, even
    // if the write has to wait.
    const QString now = timeText(QDateTime::currentDateTime());
    return onLibrary(u"setSongStar"_s, [songId, now](SqliteConnection &c) {
        c.execute(u"update song set starred = ? where _id = ?"_s, {now, songId});
    });
}

QCoro::Task<> clearSongStar(QString songId)
{
    return onLibrary(u"clearSongStar"_s, [songId](SqliteConnection &c) {
        // Null is what marks a song as not starred: getStarredSongs and countStarredSongs test for
        // exactly that.
        c.execute(u"update song set starred = NULL where _id = ?"_s, {songId});
    });
}

QCoro::Task<> clearAllSongStars()
{
    return onLibrary(u"clearAllSongStars"_s,
                     [](SqliteConnection &c) { c.execute(u"update song set starred = NULL"_s); });
}

QCoro::Task<int> deleteSongsByIds(QStringList ids)
{
    return onLibrary(u"deleteSongsByIds"_s, [ids](SqliteConnection &c) {
        // Returns before a transaction is opened, as there is nothing to delete.
        if (ids.isEmpty())
            return 0;
        SqlTransaction transaction(c);
        int deleted = 0;
        // The chunks share one transaction, so the ids go together, and the total is the number of
        // songs that were really stored.
        for (const QStringList &chunk : idChunks(ids))
            deleted +=
                c.execute(u"delete from song where _id in ("_s + placeholders(chunk.size()) + u')',
                          idValues(chunk));
        transaction.commit();
        return deleted;
    });
}

QCoro::Task<int> clearSongs()
{
    return onLibrary(u"clearSongs"_s,
                     [](SqliteConnection &c) { return c.execute(u"delete from song"_s); });
}
