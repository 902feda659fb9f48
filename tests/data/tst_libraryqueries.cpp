/*
 * Runs the library's query functions for songs, albums, artists, folders, song lists and downloads
 * against a test database, and checks the rows, orders and change counts they give back. The small
 * builders at the top make records with predictable fields; a test saves some of them, reads them
 * back and compares mostly by id. The queries hand back tasks, so calls go through awaitTask,
 * which yields the result or lets the query's exception through. The queries take no database
 * argument: a test that needs tables first creates a LibraryTestDatabase local, which starts out
 * empty, and the queries reach it through shared state. Steps within a test build on each other,
 * so their order matters.
 */
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/databaseerror.h"
#include "data/downloadtaskqueries.h"
#include "data/encodings.h"
#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// Gives tests a readable clock: a larger minute is a later time on the same day. Keep the minute
// within 0 to 59, because QTime rejects others and QDateTime then falls back to midnight, which
// would make such times equal.
QDateTime at(int minute)
{
    return QDateTime(QDate(2024, 1, 1), QTime(0, minute), Qt::LocalTime);
}

// Builds a song with fixed artist and album names, so tests tell songs apart by id, title and
// album id. The alpha keys are computed last because they come from the fields set before; a title
// changed afterwards would leave its key behind. The folder, play count and play time stay unset
// for the tests that need them.
LibrarySong song(const QString &id, const QString &title, const QString &albumId = u"al"_s)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = u"Album"_s;
    s.artists = {u"Artist"_s};
    s.artistIds = {u"1"_s};
    s.albumId = albumId;
    s.type = u"music"_s;
    computeSongAlphaKeys(s);
    return LibrarySong(s);
}

// The artist ids come as a slash list, so "/12/3/" stands for the two ids 12 and 3. The sync id is
// "sync-1" for each album built here, which makes them stale to a cleanup that names another sync
// id.
LibraryAlbum album(const QString &id, const QString &title, int year, int minute,
                   const QString &artistIds = u"/1/"_s)
{
    Album a;
    a.id = id;
    a.title = title;
    a.artists = {u"Artist"_s};
    a.artistIds = parseSlashList(artistIds);
    a.year = year;
    a.coverArtId = id;
    a.createdTime = at(minute);
    computeAlbumAlphaKeys(a);
    return LibraryAlbum(a, u"sync-1"_s);
}

// Creation and update time get the same minute, so an order seen in a test does not show which of
// the two it was sorted by. A sync id of nullopt stands for a list that was not synced.
SongList songList(const QString &id, std::optional<QString> syncId, int minute = 0)
{
    SongList list;
    list.id = id;
    list.name = id;
    list.owner = u"me"_s;
    list.createTime = at(minute);
    list.updateTime = at(minute);
    list.syncId = std::move(syncId);
    return list;
}

// The record is filled by position, with the list id and the song id each given twice. These are
// texts side by side, so reordering the fields of SongListRelation could still compile and put
// values in the wrong place.
SongListRelation entry(const QString &list, const QString &songId, int index, QString removeId)
{
    return {list, list, songId, songId, index, std::move(removeId)};
}

// The name is the last part of the path: "/b/c" gives "c". The parent is passed in and not derived
// from the path, which lets a test build a tree whose links contradict its paths, such as a loop.
LibraryFolder folder(const QString &path, std::optional<QString> parent)
{
    LibraryFolder f;
    f.id = path;
    f.folderPath = path;
    f.folderName = path.section(u'/', -1);
    f.folderNameAlpha = folderNameSortKey(f.folderName);
    f.parentId = std::move(parent);
    return f;
}

DownloadTask task(const QString &id, DownloadStatus status, int minute)
{
    DownloadTask t;
    t.id = id;
    t.title = id;
    t.suffix = u"mp3"_s;
    t.createTime = at(minute);
    t.status = status;
    return t;
}

// Folders and download tasks hold an optional id, the other record types a plain one, and if
// constexpr compiles just the branch that fits the type. Another type with an optional id has to
// join the condition. A missing id becomes an empty string, so it shows up as a mismatch and keeps
// its position in the list.
template <typename T> QStringList idsOf(const QList<T> &items)
{
    QStringList ids;
    for (const T &item : items) {
        if constexpr (std::is_same_v<T, LibraryFolder> || std::is_same_v<T, DownloadTask>)
            ids.append(item.id.value_or(QString()));
        else
            ids.append(item.id);
    }
    return ids;
}

} // namespace

class TestLibraryQueries : public QObject {
    Q_OBJECT

    LogCapture m_log;

private Q_SLOTS:
    // Qt Test calls the function with the _data suffix first and then runs the test of the same
    // name once for each row. The column names have to match the names used in QFETCH there.
    void playlistSongsInOrderWithDuplicates_data()
    {
        QTest::addColumn<SortType>("sort");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list order")
            << SortType::addTimeAsc << QStringList{u"z"_s, u"a"_s, u"z"_s, u"m"_s};
        QTest::newRow("list order reversed")
            << SortType::addTimeDesc << QStringList{u"m"_s, u"z"_s, u"a"_s, u"z"_s};
        // Other orders ignore the list's own.
        QTest::newRow("by name") << SortType::nameAsc
                                 << QStringList{u"a"_s, u"m"_s, u"z"_s, u"z"_s};
    }

    // Song "z" stands in list "p" twice and must come back twice. The entry in list "other" also
    // names song "a", so a query that forgot to filter by list would return "a" once too often.
    void playlistSongsInOrderWithDuplicates()
    {
        QFETCH(SortType, sort);
        QFETCH(QStringList, expected);
        LibraryTestDatabase db;
        awaitTask(
            saveLibrarySongs({song(u"a"_s, u"a"_s), song(u"m"_s, u"m"_s), song(u"z"_s, u"z"_s)}));
        // "gone" has no song: the entry yields nothing.
        awaitTask(saveSongListRelations(
            {entry(u"p"_s, u"z"_s, 0, u"0"_s), entry(u"p"_s, u"a"_s, 1, u"1"_s),
             entry(u"p"_s, u"gone"_s, 2, u"2"_s), entry(u"p"_s, u"z"_s, 3, u"3"_s),
             entry(u"p"_s, u"m"_s, 4, u"4"_s), entry(u"other"_s, u"a"_s, 0, u"0"_s)}));
        const QList<LibrarySong> songs = awaitTask(getSongListSongs(u"p"_s, sort));
        QCOMPARE(idsOf(songs), expected);
        // The ids alone: the same entries in the same order.
        QCOMPARE(awaitTask(getSongListSongIds(u"p"_s, sort)), expected);
        // The entry for "gone" leaves no gap: the entries at 0, 1, 3 and 4 become positions 0 to
        // 3. Position 2 is therefore the second "z" and must carry remove id "3", not the "0" of
        // the first one; the remove id is what tells the two apart.
        if (sort == SortType::addTimeAsc) {
            QCOMPARE(songs[2].removeId, u"3"_s);
            QVERIFY(songs[0].localSong);
        }
    }

    void songListsAndEntries()
    {
        LibraryTestDatabase db;
        awaitTask(saveSongList(songList(u"old"_s, u"sync-0"_s, 1)));
        awaitTask(saveSongList(songList(u"new"_s, u"sync-1"_s, 2)));
        awaitTask(saveSongList(songList(u"none"_s, std::nullopt, 3)));
        // Newest first: the lists were made at minutes 3, 2 and 1.
        QCOMPARE(idsOf(awaitTask(getAllSongLists())), (QStringList{u"none"_s, u"new"_s, u"old"_s}));
        QVERIFY(awaitTask(getSongListById(u"new"_s)));
        QVERIFY(!awaitTask(getSongListById(u"x"_s)));
        SongList renamed = songList(u"new"_s, u"sync-1"_s, 2);
        renamed.name = u"Renamed"_s;
        QCOMPARE(awaitTask(updateSongList(renamed)), 1);
        QCOMPARE(awaitTask(getSongListById(u"new"_s))->name, u"Renamed"_s);

        awaitTask(saveSongListRelations(
            {entry(u"old"_s, u"s"_s, 0, u"0"_s), entry(u"none"_s, u"s"_s, 0, u"0"_s),
             entry(u"new"_s, u"s"_s, 0, u"0"_s), entry(u"new"_s, u"s"_s, 1, u"1"_s)}));
        QVERIFY(awaitTask(isSongInSongList(u"new"_s, u"s"_s)));
        QVERIFY(!awaitTask(isSongInSongList(u"nowhere"_s, u"s"_s)));
        // Four entries hold the song, but two of them are in "new", so the count is of lists and
        // not of entries.
        QCOMPARE(awaitTask(countSongListsOfSong(u"s"_s)), 3);

        // Stale lists go with their entries; unsynced lists count as stale.
        QCOMPARE(awaitTask(deleteStaleSongLists(u"sync-1"_s)), 2);
        QCOMPARE(idsOf(awaitTask(getAllSongLists())), QStringList{u"new"_s});
        // Of the four entries, those of "old" and "none" went with their lists; the two left both
        // belong to "new", so the song is now in one list.
        QCOMPARE(db.count(u"song_list_relation"_s), 2);
        QCOMPARE(awaitTask(countSongListsOfSong(u"s"_s)), 1);

        awaitTask(saveSongListRelations({entry(u"new"_s, u"t"_s, 2, u"2"_s)}));
        awaitTask(deleteSongListRelationsOfSongs(u"new"_s, {u"t"_s}));
        QCOMPARE(db.count(u"song_list_relation"_s), 2);
        // This delete names no list, so it removes the song's entries wherever they are. Here that
        // is both entries of "new", which leaves the table empty for the next step.
        QCOMPARE(awaitTask(deleteSongListRelationsBySongIds({u"s"_s})), 2);
        awaitTask(saveSongListRelations({entry(u"new"_s, u"t"_s, 2, u"2"_s)}));
        awaitTask(saveSongListRelations({entry(u"new"_s, u"t"_s, 2, u"2"_s)}));
        QCOMPARE(db.count(u"song_list_relation"_s), 2); // an entry saved twice stands twice
        awaitTask(deleteSongListRelationsOfList(u"new"_s));
        QCOMPARE(db.count(u"song_list_relation"_s), 0);
        QCOMPARE(awaitTask(deleteSongList(u"new"_s)), 1);
        QCOMPARE(awaitTask(clearSongLists()), 0);
    }

    // Remove ids are stored as text, yet the range query compares them as numbers. The values 9,
    // 10 and "x" are there to make the two ways of comparing differ.
    void removeIds()
    {
        LibraryTestDatabase db;
        QList<SongListRelation> entries;
        for (const QString &removeId : {u"9"_s, u"10"_s, u"3"_s, u"4"_s, u"5"_s, u"x"_s})
            entries.append(entry(u"p"_s, u"s"_s + removeId, 0, removeId));
        awaitTask(saveSongListRelations(entries));
        // As text: "10" before "9".
        QCOMPARE(awaitTask(getRemoveIdsOfSongs(u"p"_s, {u"s9"_s, u"s10"_s, u"s3"_s})),
                 (QStringList{u"10"_s, u"3"_s, u"9"_s}));
        // Both ends of the range count: 3 and 5 are in, while 9, 10 and "x" stay out.
        QStringList inRange;
        for (const SongListRelation &r : awaitTask(getSongListRelationsInRange(u"p"_s, 3, 5)))
            inRange.append(r.removeId);
        QCOMPARE(inRange, (QStringList{u"3"_s, u"4"_s, u"5"_s}));
        // A remove id that is no number counts as 0.
        QCOMPARE(awaitTask(getSongListRelationsInRange(u"p"_s, 0, 0)).size(), 1);
    }

    void albumSortOrder_data()
    {
        QTest::addColumn<SortType>("sort");
        QTest::addColumn<QStringList>("expected");
        // x: oldest, "b 10", 2001; y: "b 9", 1999; z: newest, "a", 2010
        QTest::newRow("addTimeAsc") << SortType::addTimeAsc << QStringList{u"x"_s, u"y"_s, u"z"_s};
        QTest::newRow("addTimeDesc")
            << SortType::addTimeDesc << QStringList{u"z"_s, u"y"_s, u"x"_s};
        // Album titles are not padded: "b 10" before "b 9".
        QTest::newRow("nameAsc") << SortType::nameAsc << QStringList{u"z"_s, u"x"_s, u"y"_s};
        QTest::newRow("nameDesc") << SortType::nameDesc << QStringList{u"y"_s, u"x"_s, u"z"_s};
        QTest::newRow("publishTimeAsc")
            << SortType::publishTimeAsc << QStringList{u"y"_s, u"x"_s, u"z"_s};
        QTest::newRow("publishTimeDesc")
            << SortType::publishTimeDesc << QStringList{u"z"_s, u"x"_s, u"y"_s};
        // Albums have no order of their own for these sorts, so each must give the newest first
        // and not fail or return rows in an arbitrary order.
        for (SortType newest : {SortType::random, SortType::albumAsc, SortType::albumDesc,
                                SortType::starTimeAsc, SortType::starTimeDesc})
            QTest::newRow(qPrintable(enumName(newest)))
                << newest << QStringList{u"z"_s, u"y"_s, u"x"_s};
    }

    // x, y and z are created at minutes 1, 2 and 3, while their titles and years follow other
    // orders, so a mix-up between time, title and year changes the result. The second query checks
    // that the limit holds under each sort as well.
    void albumSortOrder()
    {
        QFETCH(SortType, sort);
        QFETCH(QStringList, expected);
        LibraryTestDatabase db;
        awaitTask(
            saveLibraryAlbums({album(u"y"_s, u"b 9"_s, 1999, 2), album(u"x"_s, u"b 10"_s, 2001, 1),
                               album(u"z"_s, u"a"_s, 2010, 3)}));
        QCOMPARE(idsOf(awaitTask(queryAlbums(sort))), expected);
        QCOMPARE(awaitTask(queryAlbums(sort, 1)).size(), 1);
    }

    // Songs and albums share one mapping of sorts to columns: each table must
    // keep the columns it has, and a sort it lacks falls back to the newest first.
    void sortOrderTerms_data()
    {
        QTest::addColumn<SortType>("sort");
        QTest::addColumn<QString>("songs");
        QTest::addColumn<QString>("albums");
        // The expected term wherever a table has no column for the sort, written once so that the
        // fallback rows below stand out.
        const QString newest = u"create_time DESC"_s;
        QTest::newRow("addTimeAsc")
            << SortType::addTimeAsc << u"create_time ASC"_s << u"create_time ASC"_s;
        QTest::newRow("addTimeDesc") << SortType::addTimeDesc << newest << newest;
        QTest::newRow("nameAsc") << SortType::nameAsc << u"title_alpha ASC"_s
                                 << u"title_alpha ASC"_s;
        QTest::newRow("nameDesc") << SortType::nameDesc << u"title_alpha DESC"_s
                                  << u"title_alpha DESC"_s;
        QTest::newRow("artistAsc")
            << SortType::artistAsc << u"artist_alpha ASC"_s << u"artist_alpha ASC"_s;
        QTest::newRow("artistDesc")
            << SortType::artistDesc << u"artist_alpha DESC"_s << u"artist_alpha DESC"_s;
        QTest::newRow("random") << SortType::random << newest << newest;
        // From here on the two tables part ways: album and star sorts have a column for songs
        // only, and the publish time sorts have one for albums only, namely the year.
        QTest::newRow("albumAsc") << SortType::albumAsc << u"album_alpha ASC"_s << newest;
        QTest::newRow("albumDesc") << SortType::albumDesc << u"album_alpha DESC"_s << newest;
        QTest::newRow("starTimeAsc") << SortType::starTimeAsc << u"starred ASC"_s << newest;
        QTest::newRow("starTimeDesc") << SortType::starTimeDesc << u"starred DESC"_s << newest;
        QTest::newRow("publishTimeAsc") << SortType::publishTimeAsc << newest << u"year ASC"_s;
        QTest::newRow("publishTimeDesc") << SortType::publishTimeDesc << newest << u"year DESC"_s;
    }

    void sortOrderTerms()
    {
        QFETCH(SortType, sort);
        QFETCH(QString, songs);
        QFETCH(QString, albums);
        QCOMPARE(::songSortOrder(sort), songs);
        // The leading :: is needed because the test slot albumSortOrder has the same name and
        // would hide the free function inside this class.
        QCOMPARE(::albumSortOrder(sort), albums);
    }

    // Artist ids must match whole and literally. "guest" has the artist only among its album
    // artists and still counts, "/112/" contains the digits 12 but is another artist, and "/1x2/"
    // would match "1_2" if the underscore worked as an SQL wildcard.
    void albumsOfAnArtist()
    {
        LibraryTestDatabase db;
        LibraryAlbum asGuest = album(u"guest"_s, u"g"_s, 2000, 1, u"/7/"_s);
        asGuest.albumArtistIds = {u"12"_s};
        awaitTask(saveLibraryAlbums({album(u"own"_s, u"o"_s, 2010, 2, u"/12/3/"_s), asGuest,
                                     album(u"other"_s, u"x"_s, 2020, 3, u"/112/"_s),
                                     album(u"pattern"_s, u"y"_s, 2020, 4, u"/1x2/"_s)}));
        QCOMPARE(idsOf(awaitTask(getAlbumsOfArtist(u"12"_s))), (QStringList{u"own"_s, u"guest"_s}));
        QCOMPARE(awaitTask(countAlbumsOfArtist(u"12"_s)), 2);
        QCOMPARE(awaitTask(countAlbumsOfArtist(u"1_2"_s)), 0);
        QCOMPARE(awaitTask(countAlbumsOfArtist(u"nobody"_s)), 0);
        // With an artist the limit does not apply; random ignores the artist.
        QCOMPARE(awaitTask(getAlbumsByKind(Sort::recentAdd, u"12"_s, 1)).size(), 2);
        QCOMPARE(awaitTask(getAlbumsByKind(Sort::random, u"12"_s, 4)).size(), 4);
        // The titles are g, o, x and y; a limit of 2 keeps y and x, in descending order.
        QCOMPARE(idsOf(awaitTask(getAlbumsByKind(Sort::title, std::nullopt, 2))),
                 (QStringList{u"pattern"_s, u"other"_s}));
        // The capital letter finds the title "g", so the search ignores case.
        QCOMPARE(idsOf(awaitTask(searchAlbums(u"G"_s))), QStringList{u"guest"_s});
    }

    void playedAlbums()
    {
        LibraryTestDatabase db;
        awaitTask(saveLibraryAlbums({album(u"a1"_s, u"First"_s, 2000, 1),
                                     album(u"a2"_s, u"Second"_s, 2000, 2),
                                     album(u"a3"_s, u"Never"_s, 2000, 3)}));
        // s1 and s2 name their album by id, whereas t1 carries the title "First" as its album id.
        // That one song separates the two ways of matching: by id it belongs to no album, by title
        // it belongs to a1.
        LibrarySong s1 = song(u"s1"_s, u"x"_s, u"a1"_s), s2 = song(u"s2"_s, u"y"_s, u"a2"_s),
                    s3 = song(u"s3"_s, u"z"_s, u"a3"_s), t1 = song(u"t1"_s, u"x"_s, u"First"_s);
        s1.playCount = 2;
        s1.lastPlayTime = at(30);
        s2.playCount = 5;
        s2.lastPlayTime = at(10);
        s3.playCount = 9; // counted, but never played here
        t1.playCount = 1;
        t1.lastPlayTime = at(5);
        awaitTask(saveLibrarySongs({s1, s2, s3, t1}));
        // a2 leads with 5 plays against 2 for a1. a3 has the highest count but no last play time,
        // so it is left out.
        QCOMPARE(idsOf(awaitTask(getMostPlayedAlbums(MusicServerType::navidrome))),
                 (QStringList{u"a2"_s, u"a1"_s}));
        // Now the time decides: a1 was played at minute 30 and a2 at minute 10. Without a server
        // type the albums are matched by id, as for Navidrome.
        QCOMPARE(idsOf(awaitTask(getRecentlyPlayedAlbums(std::nullopt))),
                 (QStringList{u"a1"_s, u"a2"_s}));
        // Audio Station songs name their album by its title.
        QCOMPARE(idsOf(awaitTask(getMostPlayedAlbums(MusicServerType::audioStation))),
                 QStringList{u"a1"_s});
    }

    // A record without cover cache fields, as built here by album(), must not wipe the cached path
    // and checksum already stored under the same id, while its other fields, such as the rating,
    // do replace the stored ones. A path that is set wins over the stored one.
    void albumSaveKeepsItsCoverCache()
    {
        LibraryTestDatabase db;
        LibraryAlbum stored = album(u"a"_s, u"A"_s, 2000, 1);
        stored.cachedCoverArtPath = u"/covers/a.jpg"_s;
        stored.cachedCoverArtMd5 = u"abc"_s;
        awaitTask(saveLibraryAlbum(stored));

        LibraryAlbum rated = album(u"a"_s, u"A"_s, 2000, 1);
        rated.rating = 4.0;
        awaitTask(saveLibraryAlbum(rated));
        LibraryAlbum back = *awaitTask(getLibraryAlbumById(u"a"_s));
        QCOMPARE(back.rating, 4.0);
        QCOMPARE(back.cachedCoverArtPath, u"/covers/a.jpg"_s);
        QCOMPARE(back.cachedCoverArtMd5, u"abc"_s);

        rated.cachedCoverArtPath = u"/covers/new.jpg"_s;
        awaitTask(saveLibraryAlbum(rated));
        QCOMPARE(awaitTask(getLibraryAlbumById(u"a"_s))->cachedCoverArtPath, u"/covers/new.jpg"_s);

        awaitTask(saveLibraryAlbum(album(u"b"_s, u"B"_s, 2000, 1)));
        // Both albums carry "sync-1", so a cleanup for "sync-2" takes them both and leaves nothing
        // for clearAlbums to count.
        QCOMPARE(awaitTask(deleteStaleAlbums(u"sync-2"_s)), 2);
        QCOMPARE(awaitTask(clearAlbums()), 0);
    }

    void artists()
    {
        LibraryTestDatabase db;
        QList<LibraryArtist> artists;
        // Only the first element spells out std::tuple; it fixes the element type, and the braced
        // ones after it convert to that. Its last member must stay an explicit std::optional, or
        // the artist without a sync id would not fit.
        for (const auto &[id, name, index, sync] :
             {std::tuple{u"1"_s, u"Bee"_s, u"B"_s, std::optional<QString>(u"s"_s)},
              {u"2"_s, u"Abe"_s, u"A"_s, std::optional<QString>(u"s"_s)},
              {u"3"_s, u"Ann"_s, u"A"_s, std::optional<QString>()}}) {
            LibraryArtist a;
            a.id = id;
            a.name = name;
            a.indexType = index;
            a.syncId = sync;
            artists.append(a);
        }
        awaitTask(saveLibraryArtists(artists));
        QCOMPARE(idsOf(awaitTask(getAllArtists())), (QStringList{u"2"_s, u"3"_s, u"1"_s}));
        QCOMPARE(awaitTask(getLibraryArtistByName(u"Ann"_s))->id, u"3"_s);
        // Looking up by name respects case, while the search in the next check does not: "a" finds
        // both Abe and Ann.
        QVERIFY(!awaitTask(getLibraryArtistByName(u"ann"_s)));
        QCOMPARE(awaitTask(searchArtists(u"a"_s)).size(), 2);
        QCOMPARE(awaitTask(updateArtistBiography(u"1"_s, u"Born."_s)), 1);
        QCOMPARE(awaitTask(getLibraryArtistById(u"1"_s))->biography, u"Born."_s);
        QCOMPARE(awaitTask(deleteStaleArtists(u"s"_s)), 1); // the one without a sync id
        QVERIFY(awaitTask(saveLibraryArtist(artists[2])) > 0);
    }

    // Opening a folder skips levels that offer no choice: one with no songs of its own and a
    // single subfolder opens as that subfolder, and so on downwards. The tree has one branch for
    // each way this can end: at songs (/b/c), at once because of own songs (/d), and at an empty
    // leaf (/d/e/f).
    void loadingFolders()
    {
        LibraryTestDatabase db;
        QVERIFY(!awaitTask(loadFolder(std::nullopt)));

        // /b holds only /b/c, which holds the songs: /b opens as /b/c.
        for (const LibraryFolder &f : {folder(u"/b"_s, std::nullopt), folder(u"/b/c"_s, u"/b"_s),
                                       folder(u"/d"_s, std::nullopt), folder(u"/d/e"_s, u"/d"_s),
                                       folder(u"/d/e/f"_s, u"/d/e"_s)})
            QVERIFY(awaitTask(insertLibraryFolder(f)) > 0);
        LibraryFolder unnamed = folder(u"/a"_s, std::nullopt);
        unnamed.folderNameAlpha.reset();
        awaitTask(insertLibraryFolder(unnamed));
        // A second insert of a stored id changes nothing.
        LibraryFolder again = folder(u"/b"_s, std::nullopt);
        again.folderName = u"changed"_s;
        QCOMPARE(awaitTask(insertLibraryFolder(again)), 0);
        QCOMPARE(awaitTask(getFolderById(u"/b"_s))->folderName, u"b"_s);
        // Folders without a key come first.
        QCOMPARE(idsOf(awaitTask(getChildFolders(std::nullopt))),
                 (QStringList{u"/a"_s, u"/b"_s, u"/d"_s}));

        LibrarySong x = song(u"x"_s, u"x"_s), y = song(u"y"_s, u"y"_s), own = song(u"o"_s, u"o"_s);
        x.folderId = y.folderId = u"/b/c"_s;
        own.folderId = u"/d"_s;
        awaitTask(saveLibrarySongs({y, x, own}));

        // The sort given to loadFolder applies to the songs of the folder it ends in, not of the
        // one asked for: y comes before x in descending order.
        std::optional<LibraryFolder> opened = awaitTask(loadFolder(u"/b"_s, SortType::nameDesc));
        QCOMPARE(opened->id, u"/b/c"_s);
        QCOMPARE(idsOf(*opened->songs), (QStringList{u"y"_s, u"x"_s}));
        QVERIFY(opened->children->isEmpty());

        // /d has a song of its own, so it is not descended into.
        opened = awaitTask(loadFolder(u"/d"_s));
        QCOMPARE(opened->id, u"/d"_s);
        QCOMPARE(idsOf(*opened->children), QStringList{u"/d/e"_s});
        // /d/e holds only the empty /d/e/f, which opens as it is.
        opened = awaitTask(loadFolder(u"/d/e"_s));
        QCOMPARE(opened->id, u"/d/e/f"_s);
        QVERIFY(opened->songs->isEmpty() && opened->children->isEmpty());
        // Without an id the first top folder opens.
        QCOMPARE(awaitTask(loadFolder(std::nullopt))->id, u"/a"_s);
        QVERIFY(!awaitTask(loadFolder(u"/nowhere"_s)));
    }

    // /p and /q are each other's parent, and each has one subfolder and no songs, so skipping
    // levels would go round forever without a stop. The test is passed by loadFolder returning a
    // folder at all; which of the two it is stays open.
    void folderLoopsEnd()
    {
        LibraryTestDatabase db;
        awaitTask(insertLibraryFolder(folder(u"/p"_s, u"/q"_s)));
        awaitTask(insertLibraryFolder(folder(u"/q"_s, u"/p"_s)));
        const std::optional<LibraryFolder> opened = awaitTask(loadFolder(u"/p"_s));
        QVERIFY(opened);
        QCOMPARE(awaitTask(clearFolders()), 2);
    }

    void downloadQueue()
    {
        LibraryTestDatabase db;
        QCOMPARE(awaitTask(insertDownloadTasks(
                     {task(u"old-downloading"_s, DownloadStatus::downloading, 1),
                      task(u"new-pending"_s, DownloadStatus::pending, 3),
                      task(u"old-pending"_s, DownloadStatus::pending, 2),
                      task(u"paused"_s, DownloadStatus::paused, 0),
                      task(u"failed"_s, DownloadStatus::failed, 0),
                      task(u"done"_s, DownloadStatus::completed, 0)})),
                 6);
        // Status ranks before age: the downloading task from minute 1 comes after both pending
        // ones from minutes 2 and 3. Within the pending tasks the older one goes first, which also
        // makes it the next to download.
        QCOMPARE(idsOf(awaitTask(getAllDownloadTasks())),
                 (QStringList{u"old-pending"_s, u"new-pending"_s, u"old-downloading"_s, u"paused"_s,
                              u"failed"_s, u"done"_s}));
        QCOMPARE(awaitTask(nextDownloadTask())->id, u"old-pending"_s);

        // A song already queued keeps its task, and still counts.
        DownloadTask requeued = task(u"done"_s, DownloadStatus::pending, 9);
        requeued.quality = AudioQuality::low;
        QCOMPARE(awaitTask(insertDownloadTasks({requeued})), 1);
        QCOMPARE(awaitTask(countDownloadTasks()), 6);
        // This copy is taken before the statuses change below. Its last entry is "done", whose
        // status and quality must not have taken over the values of the second insert, and its
        // first entry is used again further down.
        const QList<DownloadTask> all = awaitTask(getAllDownloadTasks());
        QCOMPARE(all.last().status, DownloadStatus::completed);
        QCOMPARE(all.last().quality, AudioQuality::standard);

        // Pausing everything leaves failed and completed tasks as they are.
        QCOMPARE(awaitTask(pauseDownloadTasks()), 3);
        QVERIFY(!awaitTask(nextDownloadTask()));
        QCOMPARE(awaitTask(resumeDownloadTasks()), 5); // the paused ones and the failed one
        // Naming a task reaches further than the call for all of them: the completed task, left
        // alone just before, becomes pending again.
        QCOMPARE(awaitTask(resumeDownloadTasks(u"done"_s)), 1);
        QCOMPARE(awaitTask(pauseDownloadTasks(u"failed"_s)), 1);
        QHash<QString, DownloadStatus> statuses;
        for (const DownloadTask &t : awaitTask(getAllDownloadTasks()))
            statuses.insert(*t.id, t.status);
        QCOMPARE(statuses.value(u"done"_s), DownloadStatus::pending);
        QCOMPARE(statuses.value(u"failed"_s), DownloadStatus::paused);
        QCOMPARE(statuses.value(u"old-downloading"_s), DownloadStatus::pending);

        // An update finds its row by id, so the older copy of "old-pending" will do. For an id
        // that has no row, the update reports false and adds none, as the final count of 5 shows:
        // six tasks less the deleted one.
        DownloadTask progress = all.first();
        progress.downloadedBytes = 512;
        progress.status = DownloadStatus::downloading;
        QVERIFY(awaitTask(updateDownloadTask(progress)));
        QVERIFY(!awaitTask(updateDownloadTask(task(u"missing"_s, DownloadStatus::pending, 0))));
        QVERIFY(awaitTask(deleteDownloadTaskRow(u"paused"_s)));
        QVERIFY(!awaitTask(deleteDownloadTaskRow(u"paused"_s)));
        QCOMPARE(awaitTask(clearDownloadTasks()), 5);
    }

    // Clears the shared database setting by hand, so no LibraryTestDatabase is created here.
    // Nothing sets it back at the end, so a test added after this one has to bring its own
    // database.
    void withoutADatabase()
    {
        setLibraryDatabase(nullptr);
        // Reads with a neutral answer keep it...
        QVERIFY(!awaitTask(getSongListById(u"p"_s)));
        QVERIFY(!awaitTask(isSongInSongList(u"p"_s, u"s"_s)));
        QCOMPARE(awaitTask(countSongListsOfSong(u"s"_s)), 0);
        QVERIFY(awaitTask(getRemoveIdsOfSongs(u"p"_s, {u"s"_s})).isEmpty());
        // ...but a write that goes nowhere fails.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(saveSongList(songList(u"p"_s, {}))));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(deleteSongListRelationsOfList(u"p"_s)));
        // The last three only read, yet they throw too. An empty list, no folder or no next task
        // is also what an empty library gives, so returning that would hide the missing database
        // from the caller.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(queryAlbums()));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(loadFolder(std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(nextDownloadTask()));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it has to be
// included here, after the full class definition.
VELLORIA_TEST_MAIN(TestLibraryQueries)
#include "tst_libraryqueries.moc"
