/*
 * Answers questions about the album and artist tables and writes their rows, each function
 * wrapping one piece of work for the library connection in a lambda given to onLibrary. Reads go
 * through selectAlbums or selectArtists, which run the SQL and let the record readers turn rows
 * into objects. Writes take the opposite path: a record becomes a row of values, bound to an
 * insert statement built from the same column list. The functions are not coroutines themselves,
 * so their parameters end at the return; the lambdas therefore hold their own copies or moved
 * values.
 */
#include "albumqueries.h"

#include "albumrecords.h"
#include "queryhelpers.h"

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

const QString kAlbumTable = u"album"_s;
const QString kArtistTable = u"artist"_s;

// The rows are read while the StatementUse is still alive, and the finished list no longer depends
// on it. A row that does not read as an album throws, so the caller gets the full list or an
// error.
QList<LibraryAlbum> selectAlbums(SqliteConnection &c, const QString &sql,
                                 const QVariantList &values = {})
{
    StatementUse use(c, sql, values);
    return readLibraryAlbums(use);
}

QList<LibraryArtist> selectArtists(SqliteConnection &c, const QString &sql,
                                   const QVariantList &values = {})
{
    StatementUse use(c, sql, values);
    return readLibraryArtists(use);
}

// The cover cache counts as missing when unset or empty.
bool isBlankPath(const std::optional<QString> &value)
{
    return !value || value->isEmpty();
}

// Built on first use and then shared. The placeholders follow libraryAlbumColumnNames(), the order
// in which libraryAlbumToRow() gives its values. OR REPLACE drops the conflicting row and writes a
// new one, so columns are not merged: whatever must survive has to be in the album beforehand.
const QString &albumInsert()
{
    static const QString sql =
        insertStatement(u"INSERT OR REPLACE"_s, kAlbumTable, libraryAlbumColumnNames());
    return sql;
}

const QString &artistInsert()
{
    static const QString sql =
        insertStatement(u"INSERT OR REPLACE"_s, kArtistTable, libraryArtistColumnNames());
    return sql;
}

// Each half needs its own bound value, so callers pass the same pattern twice. There are no
// parentheses round the whole: AND binds tighter than OR, so a caller that adds another condition
// must wrap this one first.
QString artistCondition()
{
    return slashIdCondition(u"artist_id"_s) + u" OR "_s + slashIdCondition(u"album_artist_id"_s);
}

// The album rows joined with the song groups that `aggregate` ranks.
QString playedAlbumsSql(std::optional<MusicServerType> serverType, const QString &aggregate,
                        const QString &alias)
{
    // An unset server type compares unequal to audioStation and so joins by _id.
    const QString albumColumn = serverType == MusicServerType::audioStation ? u"title"_s : u"_id"_s;
    // The inner query ranks the groups and cuts them to 20; the outer one sorts again because a
    // join does not keep the order of its subquery. Groups without a matching album drop out after
    // the cut, so 20 groups of which 3 match nothing leave the albums of 17. When joining by
    // title, albums that share a title all match the same group. The aggregate and alias become
    // part of the SQL, so they must be fixed text and never user input.
    return u"select a.* from album a inner join (select album_id, "_s + aggregate + u" as "_s +
           alias + u" from song where last_play_time is not null group by album_id order by "_s +
           alias + u" desc LIMIT 0, 20) b on a."_s + albumColumn + u" = b.album_id order by b."_s +
           alias + u" desc"_s;
}

} // namespace

QString albumSortOrder(SortType sort)
{
    return sortOrderTerm(SortedTable::album, sort);
}

QCoro::Task<std::optional<LibraryAlbum>> getLibraryAlbumById(QString id)
{
    return onLibrary(u"getLibraryAlbumById"_s, [id](SqliteConnection &c) {
        return first(selectAlbums(c, u"select * from album where _id = ? limit 1"_s, {id}));
    });
}

QCoro::Task<QList<LibraryAlbum>> queryAlbums(SortType sort, std::optional<int> limit)
{
    return onLibrary(u"queryAlbums"_s, [sort, limit](SqliteConnection &c) {
        const QString sql = u"select * from album order by "_s + albumSortOrder(sort);
        if (!limit)
            return selectAlbums(c, sql);
        // SQLite takes a negative LIMIT as no limit at all, so -1 would return the whole table;
        // raised to 0 it returns no rows.
        return selectAlbums(c, sql + u" limit ?"_s, {std::max(*limit, 0)});
    });
}

QCoro::Task<QList<LibraryAlbum>> getAlbumsByKind(Sort sort, std::optional<QString> artistId,
                                                 int limit)
{
    // Random is tested first and wins even when an artist is given. With any other sort, just the
    // presence of an artist id decides, and the sort value has no further effect.
    if (sort == Sort::random)
        return getRandomAlbums(limit);
    if (!artistId)
        return queryAlbums(SortType::addTimeDesc, limit);
    return getAlbumsOfArtist(*artistId);
}

QCoro::Task<QList<LibraryAlbum>> getRandomAlbums(int limit)
{
    return onLibrary(u"getRandomAlbums"_s, [limit](SqliteConnection &c) {
        return selectAlbums(c, u"select * from album order by RANDOM() limit ?"_s,
                            {std::max(limit, 0)});
    });
}

QCoro::Task<QList<LibraryAlbum>> getAlbumsOfArtist(QString artistId)
{
    return onLibrary(u"getAlbumsOfArtist"_s, [artistId](SqliteConnection &c) {
        const QString pattern = slashIdPattern(artistId);
        return selectAlbums(
            c, u"select * from album where "_s + artistCondition() + u" order by year DESC"_s,
            {pattern, pattern});
    });
}

QCoro::Task<qint64> countAlbumsOfArtist(QString artistId)
{
    return onLibrary(u"countAlbumsOfArtist"_s, [artistId](SqliteConnection &c) {
        const QString pattern = slashIdPattern(artistId);
        // Uses the condition of getAlbumsOfArtist(), so the count agrees with the length of that
        // list as long as both change together.
        return c.selectInteger(u"select count(*) from album where "_s + artistCondition(),
                               {pattern, pattern});
    });
}

QCoro::Task<QList<LibraryAlbum>> searchAlbums(QString text)
{
    return onLibrary(u"searchAlbums"_s, [text](SqliteConnection &c) {
        // The text may stand anywhere in the column: "live" becomes "%live%". Empty text becomes
        // "%%", which matches every title that is not null.
        const QString pattern = u'%' + text + u'%';
        return selectAlbums(c, u"select * from album where title LIKE ? OR artist LIKE ?"_s,
                            {pattern, pattern});
    });
}

QCoro::Task<QList<LibraryAlbum>> getMostPlayedAlbums(std::optional<MusicServerType> serverType)
{
    return onLibrary(u"getMostPlayedAlbums"_s, [serverType](SqliteConnection &c) {
        // A group ranks by its most played song, not by the sum: songs played 3 and 9 times count
        // as 9, not 12.
        return selectAlbums(c, playedAlbumsSql(serverType, u"max(play_count)"_s, u"playCount"_s));
    });
}

QCoro::Task<QList<LibraryAlbum>> getRecentlyPlayedAlbums(std::optional<MusicServerType> serverType)
{
    return onLibrary(u"getRecentlyPlayedAlbums"_s, [serverType](SqliteConnection &c) {
        return selectAlbums(
            c, playedAlbumsSql(serverType, u"max(last_play_time)"_s, u"lastPlayTime"_s));
    });
}

QCoro::Task<qint64> saveLibraryAlbum(LibraryAlbum album)
{
    // The lambda is mutable because it fills in its own copy of the album before writing it.
    return onLibrary(u"saveLibraryAlbum"_s, [album](SqliteConnection &c) mutable {
        // Read and write in one step, so no other write comes in between.
        const std::optional<LibraryAlbum> stored =
            first(selectAlbums(c, u"select * from album where _id = ? limit 1"_s, {album.id}));
        // The insert replaces the whole row, so a blank cover field would erase the stored one
        // unless it is copied over first. An album not yet stored is written as it came.
        if (stored) {
            if (isBlankPath(album.cachedCoverArtPath))
                album.cachedCoverArtPath = stored->cachedCoverArtPath;
            if (isBlankPath(album.cachedCoverArtMd5))
                album.cachedCoverArtMd5 = stored->cachedCoverArtMd5;
        }
        return c.insert(albumInsert(), libraryAlbumToRow(album).values());
    });
}

QCoro::Task<> saveLibraryAlbums(QList<LibraryAlbum> albums)
{
    // Moved in, so the rows are freed on the worker (see saveSyncedSongs).
    return onLibrary(u"saveLibraryAlbums"_s, [albums = std::move(albums)](SqliteConnection &c) {
        // One transaction covers the list, so an exception from any row leaves before the commit.
        // Unlike saveLibraryAlbum(), this does not look up stored cover fields; the albums are
        // written exactly as given.
        SqlTransaction transaction(c);
        for (const LibraryAlbum &album : albums)
            c.execute(albumInsert(), libraryAlbumToRow(album).values());
        transaction.commit();
    });
}

QCoro::Task<int> deleteStaleAlbums(QString syncId)
{
    return onLibrary(u"deleteStaleAlbums"_s, [syncId](SqliteConnection &c) {
        // In SQL a comparison with null is null, not true, so rows without a sync id need their
        // own test. Call this after the rows of the current sync are saved, since rows still
        // carrying an older id are deleted.
        return c.execute(u"delete from album where sync_id is null or sync_id != ?"_s, {syncId});
    });
}

QCoro::Task<int> clearAlbums()
{
    return onLibrary(u"clearAlbums"_s,
                     [](SqliteConnection &c) { return c.execute(u"delete from album"_s); });
}

QCoro::Task<QList<LibraryArtist>> getAllArtists()
{
    return onLibrary(u"getAllArtists"_s, [](SqliteConnection &c) {
        return selectArtists(c, u"select * from artist order by index_type, name"_s);
    });
}

QCoro::Task<std::optional<LibraryArtist>> getLibraryArtistById(QString id)
{
    return onLibrary(u"getLibraryArtistById"_s, [id](SqliteConnection &c) {
        return first(selectArtists(c, u"select * from artist where _id = ? limit 1"_s, {id}));
    });
}

QCoro::Task<std::optional<LibraryArtist>> getLibraryArtistByName(QString name)
{
    return onLibrary(u"getLibraryArtistByName"_s, [name](SqliteConnection &c) {
        // The name must match exactly. If several artists share it, which one is returned is not
        // defined, as the query has no order.
        return first(selectArtists(c, u"select * from artist where name = ? limit 1"_s, {name}));
    });
}

QCoro::Task<QList<LibraryArtist>> searchArtists(QString text)
{
    return onLibrary(u"searchArtists"_s, [text](SqliteConnection &c) {
        // With QStringBuilder enabled, + yields a builder object; the explicit QString gives the
        // QVariant a real string either way.
        return selectArtists(c, u"select * from artist where name LIKE ?"_s,
                             {QString(u'%' + text + u'%')});
    });
}

QCoro::Task<int> updateArtistBiography(QString id, QString biography)
{
    return onLibrary(u"updateArtistBiography"_s, [id, biography](SqliteConnection &c) {
        // The values follow the placeholders, so the biography comes before the id. An unknown id
        // changes no row and gives 0.
        return c.execute(u"update artist set biography = ? where _id = ?"_s, {biography, id});
    });
}

QCoro::Task<qint64> saveLibraryArtist(LibraryArtist artist)
{
    return onLibrary(u"saveLibraryArtist"_s, [artist](SqliteConnection &c) {
        // Replaces the whole row without reading the stored one, so an unset biography also
        // replaces one set by updateArtistBiography().
        return c.insert(artistInsert(), libraryArtistToRow(artist).values());
    });
}

QCoro::Task<> saveLibraryArtists(QList<LibraryArtist> artists)
{
    return onLibrary(u"saveLibraryArtists"_s, [artists = std::move(artists)](SqliteConnection &c) {
        SqlTransaction transaction(c);
        for (const LibraryArtist &artist : artists)
            c.execute(artistInsert(), libraryArtistToRow(artist).values());
        transaction.commit();
    });
}

QCoro::Task<int> deleteStaleArtists(QString syncId)
{
    return onLibrary(u"deleteStaleArtists"_s, [syncId](SqliteConnection &c) {
        return c.execute(u"delete from artist where sync_id is null or sync_id != ?"_s, {syncId});
    });
}
