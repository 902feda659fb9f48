/*
 * Checks the song queries end to end: records go in through the save functions, come back through
 * the read functions, and are mostly compared as lists of ids. The query functions take no
 * database argument but work on the library-wide one, so a test needs a live LibraryTestDatabase,
 * or a database set by hand, before its first call. awaitTask() waits for each call and passes on
 * its result or its DatabaseError. Where a rule should hold in the database itself, a test goes
 * round the query functions with raw SQL or with triggers that refuse a row.
 */
#include "data/databaseerror.h"
#include "data/encodings.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "data/schema.h"
#include "data/songrecords.h"
#include "data/syncqueries.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Sets no createTime, so a test that relies on time order has to set it. The sort keys are
// computed here, from the values given here.
LibrarySong song(const QString &id, const QString &title = u"t"_s)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = u"Album"_s;
    s.artists = {u"Artist"_s};
    s.artistIds = {u"1"_s};
    s.albumId = u"al"_s;
    s.type = u"music"_s;
    computeSongAlphaKeys(s);
    return LibrarySong(s);
}

// The minute must lie between 0 and 59: QTime(0, 60) is invalid, and the date built on it would
// not order anything.
QDateTime at(int minute)
{
    return QDateTime(QDate(2024, 1, 1), QTime(0, minute), Qt::LocalTime);
}

// Keeps the order and any duplicates, so one comparison with a list checks which songs came back,
// how often and in what order.
QStringList idsOf(const QList<LibrarySong> &songs)
{
    QStringList ids;
    for (const LibrarySong &s : songs)
        ids.append(s.id);
    return ids;
}

} // namespace

// The slots share no rows: one that needs songs creates its own database as a local, so slots can
// be run singly or in another order.
class TestSongQueries : public QObject {
    Q_OBJECT

    LogCapture m_log;

private Q_SLOTS:
    void songSortOrder_data()
    {
        QTest::addColumn<SortType>("sort");
        QTest::addColumn<QStringList>("expected");
        // a: oldest, title "b 10", artist "Zed", album "m", starred latest
        // b: title "b 9", artist "amy", album "z", never starred
        // c: newest, title "李", artist "Bob", album "a", starred first
        QTest::newRow("addTimeAsc") << SortType::addTimeAsc << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("addTimeDesc")
            << SortType::addTimeDesc << QStringList{u"c"_s, u"b"_s, u"a"_s};
        // Numbers sort by value, Chinese by pinyin among the Latin letters.
        QTest::newRow("nameAsc") << SortType::nameAsc << QStringList{u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("nameDesc") << SortType::nameDesc << QStringList{u"c"_s, u"a"_s, u"b"_s};
        // The order is amy, Bob, Zed. In plain byte order the lower-case amy would come last, so
        // this row also shows that case does not count.
        QTest::newRow("artistAsc") << SortType::artistAsc << QStringList{u"b"_s, u"c"_s, u"a"_s};
        QTest::newRow("artistDesc") << SortType::artistDesc << QStringList{u"a"_s, u"c"_s, u"b"_s};
        QTest::newRow("albumAsc") << SortType::albumAsc << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("albumDesc") << SortType::albumDesc << QStringList{u"b"_s, u"a"_s, u"c"_s};
        // Unstarred songs come first going up and last going down.
        QTest::newRow("starTimeAsc")
            << SortType::starTimeAsc << QStringList{u"b"_s, u"c"_s, u"a"_s};
        QTest::newRow("starTimeDesc")
            << SortType::starTimeDesc << QStringList{u"a"_s, u"c"_s, u"b"_s};
        // This query does not shuffle: random gives newest first, c (00:03), b (00:02), a (00:01),
        // which is what makes a fixed expectation possible here.
        QTest::newRow("random") << SortType::random << QStringList{u"c"_s, u"b"_s, u"a"_s};
        // Both publish time sorts also give newest first. Sorting by year could not give c, b, a
        // in both directions, with 1990 on a and 2020 on c.
        QTest::newRow("publishTimeAsc")
            << SortType::publishTimeAsc << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("publishTimeDesc")
            << SortType::publishTimeDesc << QStringList{u"c"_s, u"b"_s, u"a"_s};
    }

    // Runs once for each row of songSortOrder_data(), each time with a new database holding the
    // same three songs.
    void songSortOrder()
    {
        QFETCH(SortType, sort);
        QFETCH(QStringList, expected);
        LibraryTestDatabase db;
        LibrarySong a = song(u"a"_s, u"b 10"_s), b = song(u"b"_s, u"b 9"_s),
                    c = song(u"c"_s, u"李"_s);
        a.artists = {u"Zed"_s};
        b.artists = {u"amy"_s};
        c.artists = {u"Bob"_s};
        a.album = u"m"_s;
        b.album = u"z"_s;
        c.album = u"a"_s;
        a.createTime = at(1);
        b.createTime = at(2);
        c.createTime = at(3);
        a.year = 1990; // the year plays no part in song orders
        c.year = 2020;
        a.starred = at(50);
        c.starred = at(40);
        // Saved out of time order, so that the addTime rows cannot pass merely because rows come
        // back as they were inserted.
        QList<LibrarySong> songs{b, c, a};
        // The keys made in song() predate the artists and albums set above, so they have to be
        // computed again before the save.
        for (LibrarySong &s : songs)
            computeSongAlphaKeys(s);
        awaitTask(saveLibrarySongs(songs));
        QCOMPARE(idsOf(awaitTask(getAllLibrarySongs(sort))), expected);
    }

    // Three songs are given overlapping values so that each query has something to leave out. A
    // new query with a condition can be checked here by adding a field that only some of them
    // carry.
    void readsWithTheirConditions()
    {
        LibraryTestDatabase db;
        LibrarySong a = song(u"a"_s), b = song(u"b"_s), c = song(u"c"_s);
        a.createTime = at(1);
        b.createTime = at(2);
        c.createTime = at(3);
        a.starred = at(9);
        a.playCount = 5;
        b.playCount = 9;
        b.lastPlayTime = at(20);
        c.lastPlayTime = at(30);
        a.duration = 100;
        b.duration = 200;
        c.duration = 300;
        a.folderId = u"/m"_s;
        c.localSong = LocalSong(u"c"_s);
        c.localSong->cachedFilePath = u"/d/c.mp3"_s;
        c.localSong->recommendDate = u"2024-05-01"_s;
        awaitTask(saveLibrarySongs({a, b, c}));

        QCOMPARE(awaitTask(getLibrarySongById(u"b"_s))->id, u"b"_s);
        QVERIFY(!awaitTask(getLibrarySongById(u"nope"_s)));
        // No localSong was set on a, yet the read hands one back that carries the song's id.
        QCOMPARE(awaitTask(getLibrarySongById(u"a"_s))->localSong->id, u"a"_s);
        // The order of the ids asked for does not matter: a, c, x gives c (00:03) before a
        // (00:01), and the unknown x is skipped without an error.
        QCOMPARE(idsOf(awaitTask(getLibrarySongsByIds({u"a"_s, u"c"_s, u"x"_s}))),
                 (QStringList{u"c"_s, u"a"_s}));
        QVERIFY(awaitTask(getLibrarySongsByIds({})).isEmpty());
        QCOMPARE(idsOf(awaitTask(getStarredSongs(SortType::addTimeDesc))), QStringList{u"a"_s});
        // Highest count first: b with 9, then a with 5. c was given no play count and is left out
        // rather than listed last.
        QCOMPARE(idsOf(awaitTask(getMostPlayedSongs())), (QStringList{u"b"_s, u"a"_s}));
        // Latest first: c at minute 30, then b at 20. a has no lastPlayTime and does not appear,
        // although it has a play count.
        QCOMPARE(idsOf(awaitTask(getRecentlyPlayedSongs())), (QStringList{u"c"_s, u"b"_s}));
        QCOMPARE(idsOf(awaitTask(getFolderSongs(u"/m"_s, SortType::nameAsc))), QStringList{u"a"_s});
        QCOMPARE(idsOf(awaitTask(getCachedSongs())), QStringList{u"c"_s});
        QCOMPARE(idsOf(awaitTask(getSuggestedSongs(u"2024-05-01"_s, SortType::addTimeAsc))),
                 QStringList{u"c"_s});
        QCOMPARE(awaitTask(countStarredSongs()), 1);
        QCOMPARE(awaitTask(countLocalSongs()), 3); // the songs, not their local rows

        // Shorter than the maximum, in any order; a song of exactly that length is out.
        QStringList shortIds = idsOf(awaitTask(getRandomShortSongs(10, 200)));
        QCOMPARE(shortIds, QStringList{u"a"_s});
        // A count of zero or less gives nothing. The negative case needs its own check because
        // SQLite reads a negative LIMIT as no limit, which would return all three songs.
        QVERIFY(awaitTask(getRandomShortSongs(0, 1000)).isEmpty());
        QVERIFY(awaitTask(getRandomShortSongs(-1, 1000)).isEmpty());
        QCOMPARE(awaitTask(getRandomShortSongs(2, 1000)).size(), 2);
    }

    // Covers id lists that have to be split over several statements, for a read and for a delete.
    void idChunksKeepTheOrder()
    {
        LibraryTestDatabase db;
        LibrarySong a = song(u"a"_s), b = song(u"b"_s);
        a.createTime = at(1);
        b.createTime = at(2);
        awaitTask(saveLibrarySongs({a, b}));
        // More ids than one statement takes: a first, b last.
        QStringList ids{u"a"_s};
        for (int i = 0; i < 10'050; ++i)
            ids.append(u"x"_s + QString::number(i));
        ids.append(u"b"_s);
        // The list holds 10,052 ids with the two stored songs at its ends. Joining the chunks'
        // results one after the other would give a, b; newest first has to hold over the whole
        // result, which gives b, a.
        QCOMPARE(idsOf(awaitTask(getLibrarySongsByIds(ids))), (QStringList{u"b"_s, u"a"_s}));
        // The return value is the sum over the chunks: one row for a, one for b, and nothing for
        // the ids that name no song.
        QCOMPARE(awaitTask(deleteSongsByIds(ids)), 2);
    }

    void albumSongsByDiscAndTrack()
    {
        LibraryTestDatabase db;
        QList<LibrarySong> songs;
        // Stored in the reverse of the expected order, and with one createTime for all, so neither
        // insertion order nor addTimeAsc can produce the result; only disc and then track can.
        for (const auto &[id, disc, track] :
             {std::tuple{u"d2t1"_s, 2, 1}, {u"d1t2"_s, 1, 2}, {u"d1t1"_s, 1, 1}}) {
            LibrarySong s = song(id);
            s.discNumber = disc;
            s.track = track;
            s.createTime = at(1);
            s.artists = {disc == 2 ? u"Guest"_s : u"Main"_s};
            songs.append(s);
        }
        awaitTask(saveLibrarySongs(songs));
        QCOMPARE(idsOf(awaitTask(getAlbumSongs(u"al"_s, SortType::addTimeAsc))),
                 (QStringList{u"d1t1"_s, u"d1t2"_s, u"d2t1"_s}));
        // The third argument narrows the album by artist. Part of a name in any ASCII case is
        // enough: "gue" matches Guest on disc 2 but not Main.
        QCOMPARE(idsOf(awaitTask(getAlbumSongs(u"al"_s, SortType::addTimeAsc, u"gue"_s))),
                 QStringList{u"d2t1"_s});
    }

    void artistIdsMatchWholeIds_data()
    {
        QTest::addColumn<QString>("artistIds");
        QTest::addColumn<QString>("albumArtistIds");
        QTest::addColumn<bool>("found");
        QTest::newRow("one of the artists") << u"/7/12/"_s << QString() << true;
        QTest::newRow("album artist only") << u"/7/"_s << u"/12/"_s << true;
        // Both values contain the text 12, in 112 and in 120, so a plain substring match would
        // wrongly find the song.
        QTest::newRow("a longer id") << u"/112/"_s << u"/120/"_s << false;
        // This row is searched with the id 1_2. Under LIKE the underscore stands for any one
        // character and would match the x of 1x2.
        QTest::newRow("a wildcard's match") << u"/1x2/"_s << QString() << false;
    }

    void artistIdsMatchWholeIds()
    {
        QFETCH(QString, artistIds);
        QFETCH(QString, albumArtistIds);
        QFETCH(bool, found);
        LibraryTestDatabase db;
        LibrarySong s = song(u"s"_s);
        s.artistIds = parseSlashList(artistIds);
        // QString() in the data rows is null, not just empty, and means that the album artists
        // stay unset.
        if (!albumArtistIds.isNull())
            s.albumArtistIds = parseSlashList(albumArtistIds);
        awaitTask(saveLibrarySong(s));
        // The id searched for depends on the row's name. If the row is renamed in the data
        // function without changing it here, the search falls back to 12, which 1x2 does not match
        // either, and the test passes without trying the wildcard.
        const QString id = QString::fromLatin1(QTest::currentDataTag()) == "a wildcard's match"_L1
                               ? u"1_2"_s
                               : u"12"_s;
        QCOMPARE(awaitTask(getArtistSongs(id)).size(), found ? 1 : 0);
    }

    // Follows one pair of songs through a save, a second save, a raw update, a delete and a clear.
    // After each step the lookup by artist must show the new state, with no entry left from the
    // old one.
    void artistListKeepsInStepWithTheSongs()
    {
        LibraryTestDatabase db;
        const auto artistSongs = [](const QString &id) {
            return idsOf(awaitTask(getArtistSongs(id)));
        };
        LibrarySong a = song(u"a"_s);
        // The double quotes are part of the id, and must survive the way from the stored id text
        // into the artist list.
        a.artistIds = {u"7"_s, u"say \"hi\""_s};
        a.albumArtistIds = {u"Ab"_s};
        LibrarySong b = song(u"b"_s);
        b.artistIds = {u"7"_s};
        b.createTime = at(5);
        awaitTask(saveLibrarySongs({a, b}));
        QCOMPARE(artistSongs(u"7"_s), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(artistSongs(u"say \"hi\""_s), QStringList{u"a"_s});
        // ASCII case does not count, as with the pattern match before.
        QCOMPARE(artistSongs(u"aB"_s), QStringList{u"a"_s});
        // A song stored again with other artists leaves its old ones.
        a.artistIds = {u"8"_s};
        awaitTask(saveLibrarySong(a));
        QCOMPARE(artistSongs(u"7"_s), QStringList{u"b"_s});
        QCOMPARE(artistSongs(u"8"_s), QStringList{u"a"_s});
        // Raw SQL goes past the save functions, so the list can only follow this change if the
        // database itself keeps it up to date.
        db.execute(u"UPDATE song SET artist_id = '/9/' WHERE _id = 'b'"_s);
        QCOMPARE(artistSongs(u"9"_s), QStringList{u"b"_s});
        QVERIFY(artistSongs(u"7"_s).isEmpty());
        QCOMPARE(awaitTask(deleteSongsByIds({u"a"_s})), 1);
        QVERIFY(artistSongs(u"8"_s).isEmpty());
        // The row left is b's entry for artist 9. Those of a, for 8 and Ab, went when the song was
        // deleted.
        QCOMPARE(db.count(u"idx_song_artist"_s), 1);
        awaitTask(clearSongs());
        QCOMPARE(db.count(u"idx_song_artist"_s), 0);
    }

    // Walks through a sync: indexes present, set aside by a first batch, songs written and deleted
    // meanwhile, then everything built again from the song table. Lookups by artist must give
    // right answers in every one of these phases.
    void songIndexesSetAsideAreMadeAgainInBulk()
    {
        LibraryTestDatabase db;
        // The list views' indexes, the artists' list with its own, and its triggers.
        const QString songIndexes =
            u"SELECT name FROM sqlite_master WHERE tbl_name IN ('song', 'idx_song_artist') "
            "AND type != 'table' AND sql IS NOT NULL"_s;
        const auto artistSongs = [](const QString &id) {
            return idsOf(awaitTask(getArtistSongs(id)));
        };
        LibrarySong gone = song(u"gone"_s);
        gone.artistIds = {u"7"_s};
        // Stored while the list is in place and deleted while it is aside, so a rebuilt list that
        // still held its entry for artist 7 would be out of date.
        awaitTask(saveLibrarySong(gone));
        // Taken before anything is set aside, as the number to get back to. The query skips
        // entries without sql, which are the indexes SQLite makes for itself; those cannot be
        // dropped and would never let the list become empty.
        const qsizetype indexCount = db.select(songIndexes).size();
        // Written while the list is aside: found by the id lists meanwhile.
        LibrarySong a = song(u"a"_s), b = song(u"b"_s);
        a.artistIds = {u"7"_s, u"Ab"_s};
        a.albumArtistIds = {u"7"_s}; // twice for one artist, listed once
        b.artistIds = {u"ab"_s};
        b.createTime = at(5);
        // One artist, the album's too, or another album artist.
        LibrarySong c = song(u"c"_s), d = song(u"d"_s);
        c.artistIds = c.albumArtistIds = {u"9"_s};
        d.artistIds = {u"9"_s};
        d.albumArtistIds = {u"10"_s};
        // The third argument is what sets the indexes aside. The next batch leaves it out.
        awaitTask(saveSyncedSongs({a, c, d}, {}, true));
        QVERIFY(db.select(songIndexes).isEmpty());
        awaitTask(saveSyncedSongs({b}, {}));
        awaitTask(deleteSongsByIds({u"gone"_s}));
        QCOMPARE(artistSongs(u"7"_s), QStringList{u"a"_s});

        awaitTask(restoreSongIndexesAfterSync());
        awaitTask(restoreSongIndexesAfterSync()); // nothing set aside: left as it is
        QCOMPARE(artistSongs(u"7"_s), QStringList{u"a"_s});
        QCOMPARE(artistSongs(u"AB"_s), (QStringList{u"b"_s, u"a"_s}));
        // c and d were given no createTime, so their order is not fixed by the test and the ids
        // are sorted before comparing.
        QStringList nine = artistSongs(u"9"_s);
        nine.sort();
        QCOMPARE(nine, (QStringList{u"c"_s, u"d"_s}));
        QCOMPARE(artistSongs(u"10"_s), QStringList{u"d"_s});
        // One entry for each different artist of a song: a has 7 and Ab, b has ab, c has 9, d has
        // 9 and 10, which makes 6. Artist 7 on a and 9 on c are both artist and album artist and
        // count once.
        QCOMPARE(db.count(u"idx_song_artist"_s), 6);
        QCOMPARE(db.select(songIndexes).size(), indexCount);
        // Its triggers are back.
        b.artistIds = {u"7"_s};
        // An ordinary save has to move b from ab to 7 in the list. Without the triggers the old
        // entry would stay and the next two checks would fail.
        awaitTask(saveLibrarySong(b));
        QCOMPARE(artistSongs(u"7"_s), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(artistSongs(u"ab"_s), QStringList{u"a"_s});
    }

    // Builds a database file that has songs but no artist list, then opens it the way a library
    // file is opened, and expects the list to be filled from the songs.
    void artistListOfAnEarlierFileIsFilledOnOpen()
    {
        // Declared before the database opened from it, so that the database is released first and
        // the directory removed after it.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        {
            LibraryTestDatabase db;
            LibrarySong a = song(u"a"_s);
            a.artistIds = {u"7"_s, u"12"_s};
            awaitTask(saveLibrarySong(a));
            // The file as an earlier build left it: songs, and no artist list
            // (its triggers, which stand on the song table, are left over).
            db.execute(u"DROP TABLE idx_song_artist"_s);
            // VACUUM INTO writes a copy of the current database to a new file. The inner scope
            // then ends, so the test database is gone before the copy is opened.
            db.execute(u"VACUUM INTO ?"_s, {path});
        }
        auto database = awaitTask(openLibraryDatabaseAt(path));
        setLibraryDatabase(database);
        QCOMPARE(idsOf(awaitTask(getArtistSongs(u"12"_s))), QStringList{u"a"_s});
        // The database was set by hand, so it is unset by hand; later tests must not run against
        // this file.
        setLibraryDatabase(nullptr);
    }

    // Search text is used as a LIKE pattern, so % and _ typed by the user keep their meaning:
    // W_rld finds World, and a lone % finds every song. The apostrophe in "it's" must pass as
    // plain text.
    void searchKeepsItsWildcards()
    {
        LibraryTestDatabase db;
        LibrarySong a = song(u"a"_s, u"Hello World"_s), b = song(u"b"_s, u"It's me"_s);
        b.album = u"Other"_s;
        awaitTask(saveLibrarySongs({a, b}));
        QCOMPARE(idsOf(awaitTask(searchSongs(u"hello"_s))), QStringList{u"a"_s});
        QCOMPARE(idsOf(awaitTask(searchSongs(u"W_rld"_s))), QStringList{u"a"_s});
        QCOMPARE(idsOf(awaitTask(searchSongs(u"it's"_s))), QStringList{u"b"_s});
        QCOMPARE(awaitTask(searchSongs(u"%"_s)).size(), 2);
    }

    // The arguments are path, artist and title. A song fits by its path or by its title, and an
    // artist, when given, narrows the title matches; the "?" values stand for a part that matches
    // nothing.
    void playlistEntryMatches()
    {
        LibraryTestDatabase db;
        LibrarySong a = song(u"a"_s, u"Song"_s), b = song(u"b"_s, u"Song"_s);
        a.path = u"x/a.mp3"_s;
        b.artists = {u"Other"_s};
        awaitTask(saveLibrarySongs({a, b}));
        QCOMPARE(awaitTask(findSongsForPlaylistEntry(u"x/a.mp3"_s, std::nullopt, u"?"_s)).size(),
                 1);
        QCOMPARE(awaitTask(findSongsForPlaylistEntry(u"?"_s, std::nullopt, u"Song"_s)).size(), 2);
        const QList<LibrarySong> byArtist =
            awaitTask(findSongsForPlaylistEntry(u"?"_s, u"Other"_s, u"Song"_s));
        QCOMPARE(idsOf(byArtist), QStringList{u"b"_s});
        // b was saved without local state, so the match carries a default record holding just the
        // id.
        QCOMPARE(*byArtist.first().localSong, LocalSong(u"b"_s));
    }

    // matchPlaylistEntries() answers by position: one result for each entry, in the order of the
    // entries, and an empty optional where nothing fits.
    void playlistEntriesMatchInOnePass()
    {
        LibraryTestDatabase db;
        // Saved in this order, so their row ids rise a, b, c, d, e.
        LibrarySong a = song(u"a"_s, u"Song"_s), b = song(u"b"_s, u"Song"_s),
                    c = song(u"c"_s, u"Song"_s), d = song(u"d"_s, u"Blank"_s),
                    e = song(u"e"_s, u"Other"_s);
        b.artists = {u"AC/DC"_s};
        c.path = u"x/c.mp3"_s;
        c.artists = {u"Jay"_s, u"Zed"_s};
        // An empty path, as opposed to none, is the bait for the entries that have no path.
        d.path = u""_s;
        e.artists = {u"AxB"_s};
        for (const LibrarySong &s : {a, b, c, d, e})
            awaitTask(saveLibrarySong(s));
        using Q = PlaylistEntryQuery;
        const QList<Q> entries = {
            // A title match on a lower row loses to the path match.
            Q{u"x/c.mp3"_s, std::nullopt, u"Song"_s},
            // Without a path, the oldest song of the title.
            Q{std::nullopt, std::nullopt, u"Song"_s},
            // The artist narrows the title, compared without ASCII case.
            Q{std::nullopt, u"zed"_s, u"Song"_s},
            Q{std::nullopt, u"DC"_s, u"Song"_s},
            // "_" stays a wildcard, as LIKE has it.
            Q{std::nullopt, u"A_B"_s, u"Other"_s},
            Q{u"nowhere"_s, u"Nobody"_s, u"Song"_s},
            // A missing path never matches a song with an empty one.
            Q{std::nullopt, std::nullopt, u"song"_s},
            Q{u"x/c.mp3"_s, u"Nobody"_s, u"?"_s},
        };
        // Read this against the entries by position. The seventh is empty for two reasons: titles
        // are compared with case, so "song" is not "Song", and its missing path must not pick up
        // d. The last gives c although its artist and title fit nothing, since a path match needs
        // neither.
        const QList<std::optional<QString>> expected = {u"c"_s, u"a"_s,       u"c"_s,       u"b"_s,
                                                        u"e"_s, std::nullopt, std::nullopt, u"c"_s};
        QCOMPARE(awaitTask(matchPlaylistEntries(entries)), expected);
        // The temporary table is emptied, so a second call sees only its own.
        QCOMPARE(awaitTask(matchPlaylistEntries({Q{std::nullopt, std::nullopt, u"Blank"_s}})),
                 (QList<std::optional<QString>>{u"d"_s}));
        QCOMPARE(awaitTask(matchPlaylistEntries({})), QList<std::optional<QString>>{});
    }

    // Follows one song through save, update, star and delete, with its local state checked along
    // the way.
    void writesAndTheirEffects()
    {
        LibraryTestDatabase db;
        LibrarySong a = song(u"a"_s);
        a.localSong = LocalSong(u"a"_s);
        a.localSong->lastPlayProgress = 42;
        QVERIFY(awaitTask(saveLibrarySong(a)) > 0);

        // Read, changed and saved again: the local state read with it survives.
        LibrarySong read = *awaitTask(getLibrarySongById(u"a"_s));
        read.playCount = 7;
        awaitTask(saveLibrarySong(read));
        QCOMPARE(awaitTask(getLocalSong(u"a"_s))->lastPlayProgress, 42);

        read.title = u"New"_s;
        awaitTask(updateLibrarySong(read));
        QCOMPARE(awaitTask(getLibrarySongById(u"a"_s))->title, u"New"_s);

        awaitTask(setSongStar(u"a"_s));
        // Starring an id that is not stored must pass without an exception.
        awaitTask(setSongStar(u"missing"_s));
        const QDateTime starred = *awaitTask(getLibrarySongById(u"a"_s))->starred;
        // setSongStar() takes the time itself, so the test can only ask for a moment close to now.
        QVERIFY(qAbs(starred.secsTo(QDateTime::currentDateTime())) < 60);
        awaitTask(clearSongStar(u"a"_s));
        QVERIFY(!awaitTask(getLibrarySongById(u"a"_s))->starred);
        awaitTask(setSongStar(u"a"_s));
        awaitTask(clearAllSongStars());
        QCOMPARE(awaitTask(countStarredSongs()), 0);

        QCOMPARE(awaitTask(deleteSongsByIds({})), 0);
        // Returns the number of songs removed, here the one still stored.
        QCOMPARE(awaitTask(clearSongs()), 1);
        // The local state outlives the song.
        QVERIFY(awaitTask(getLocalSong(u"a"_s)));
    }

    void refreshedSongKeepsItsFolderAndSync()
    {
        LibraryTestDatabase db;
        LibrarySong stored = song(u"a"_s);
        stored.syncId = u"sync-1"_s;
        stored.folderId = u"/music/a"_s;
        stored.localSong = LocalSong(u"a"_s);
        stored.localSong->lyricOffset = 250;
        awaitTask(saveLibrarySong(stored));

        // Converting to a plain Song drops the folder, the sync id and the local state. What the
        // later checks find of these can therefore only come from the stored song.
        Song fresh = song(u"a"_s, u"Renamed"_s);
        const LibrarySong refreshed = awaitTask(saveRefreshedSong(stored, fresh));
        QCOMPARE(refreshed.title, u"Renamed"_s);
        const LibrarySong back = *awaitTask(getLibrarySongById(u"a"_s));
        QCOMPARE(back.title, u"Renamed"_s);
        QCOMPARE(back.folderId, u"/music/a"_s);
        QCOMPARE(back.syncId, u"sync-1"_s);
        QCOMPARE(back.localSong->lyricOffset, 250);
        QCOMPARE(awaitTask(getFolderSongs(u"/music/a"_s, SortType::nameAsc)).size(), 1);
    }

    void batchWithAFailureStoresNothing()
    {
        LibraryTestDatabase db;
        db.execute(u"CREATE TRIGGER refuse BEFORE INSERT ON song WHEN NEW.title = 'bad' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        LibrarySong good = song(u"a"_s);
        // The local row gives the batch a second table to write to, so the test can see that both
        // are rolled back. The good song comes first, ahead of the one that is refused.
        good.localSong = LocalSong(u"a"_s);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 awaitTask(saveLibrarySongs({good, song(u"b"_s, u"bad"_s)})));
        QCOMPARE(db.count(u"song"_s), 0);
        QCOMPARE(db.count(u"local_song"_s), 0);
    }

    // The sync's writes go with their batch: a refused song leaves no folder
    // of that batch behind, a refused entry leaves the list's row as it was.
    void syncWritesAreOneTransactionWithTheirBatch()
    {
        LibraryTestDatabase db;
        db.execute(u"CREATE TRIGGER refuse_song BEFORE INSERT ON song WHEN NEW.title = 'bad' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        db.execute(u"CREATE TRIGGER refuse_entry BEFORE INSERT ON song_list_relation "
                   "WHEN NEW.song_id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        LibraryFolder folder;
        folder.id = folder.folderPath = folder.folderName = u"Music"_s;
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            awaitTask(saveSyncedSongs({song(u"a"_s), song(u"b"_s, u"bad"_s)}, {folder})));
        QCOMPARE(db.count(u"folder"_s), 0);
        // The same folder goes in once the refused song is left out, which shows that the song
        // alone kept it out before.
        awaitTask(saveSyncedSongs({song(u"a"_s)}, {folder}));
        QCOMPARE(db.count(u"folder"_s), 1);
        QCOMPARE(db.count(u"song"_s), 1);

        Playlist playlist;
        playlist.id = u"pl"_s;
        playlist.name = u"Old name"_s;
        SongList list(playlist, u"run1"_s);
        awaitTask(
            replaceSongListEntries(list, {{u"pl"_s, u"Old name"_s, u"a"_s, u"t"_s, 0, u"0"_s}}));
        list.name = u"New name"_s;
        list.syncId = u"run2"_s;
        // The good entry comes before the refused one, so the replacement is already under way
        // when it fails. The new name, the new sync id and the removal of the old entry must all
        // be undone together.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, awaitTask(replaceSongListEntries(
                               list, {{u"pl"_s, u"New name"_s, u"a"_s, u"t"_s, 0, u"0"_s},
                                      {u"pl"_s, u"New name"_s, u"bad"_s, u"t"_s, 1, u"1"_s}})));
        const QList<SqlRow> rows = db.select(u"select name, sync_id from song_list"_s);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"name"_s).toString(), u"Old name"_s);
        QCOMPARE(rows.first().value(u"sync_id"_s).toString(), u"run1"_s);
        QCOMPARE(db.count(u"song_list_relation"_s), 1);
    }

    // A song's place in the queue is its index in the list passed to saveQueueOrder(), kept in its
    // local row. Each save replaces the whole queue, so ids missing from the new list lose their
    // place.
    void queueOrder()
    {
        LibraryTestDatabase db;
        for (const QString &id : {u"A"_s, u"C"_s, u"D"_s})
            awaitTask(saveLibrarySong([&] {
                LibrarySong s = song(id);
                s.localSong = LocalSong(id);
                return s;
            }()));
        // A local row without a song, for the later check that the queue leaves it out.
        awaitTask(saveLocalSong(LocalSong(u"gone"_s)));
        awaitTask(saveQueueOrder({u"D"_s}));
        // B has no local row, so it keeps no place; D was in the old queue only.
        awaitTask(saveQueueOrder({u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(awaitTask(getLocalSong(u"A"_s))->lastQueueOrder, 0);
        // B still uses up index 1 although it is not stored, so C gets 2. Places may therefore
        // have gaps, and only their order counts.
        QCOMPARE(awaitTask(getLocalSong(u"C"_s))->lastQueueOrder, 2);
        QVERIFY(!awaitTask(getLocalSong(u"D"_s))->lastQueueOrder);
        QCOMPARE(idsOf(awaitTask(getQueueSongs())), (QStringList{u"A"_s, u"C"_s}));

        // A listed twice keeps its last place; a queued id without a song is left out.
        awaitTask(saveQueueOrder({u"A"_s, u"gone"_s, u"A"_s}));
        // A stands at 0 and at 2 in the list, and the later write wins.
        QCOMPARE(awaitTask(getLocalSong(u"A"_s))->lastQueueOrder, 2);
        QCOMPARE(idsOf(awaitTask(getQueueSongs())), QStringList{u"A"_s});

        awaitTask(saveQueueOrder({}));
        QVERIFY(awaitTask(getQueueSongs()).isEmpty());
    }

    // Sets a whole-record save, which overwrites everything in the row, against setLyricOffset(),
    // which changes one value and leaves the others alone.
    void localSongOperations()
    {
        LibraryTestDatabase db;
        LocalSong full(u"a"_s);
        full.cachedFilePath = u"/d/a.mp3"_s;
        full.savedLyrics = u"[00:01]x"_s;
        awaitTask(saveLocalSong(full));
        awaitTask(saveLocalSongs({LocalSong(u"b"_s)}));
        QCOMPARE(awaitTask(getLocalSongsByIds({u"a"_s, u"b"_s, u"z"_s})).size(), 2);
        QVERIFY(awaitTask(getLocalSongsByIds({})).isEmpty());
        QCOMPARE(awaitTask(getCachedLocalSongs()).size(), 1);

        awaitTask(setLyricOffset(u"a"_s, -500));
        awaitTask(setLyricOffset(u"none"_s, 100)); // no row: nothing stored
        QCOMPARE(awaitTask(getLocalSong(u"a"_s))->lyricOffset, -500);
        QCOMPARE(awaitTask(getLocalSong(u"a"_s))->savedLyrics, u"[00:01]x"_s);
        QVERIFY(!awaitTask(getLocalSong(u"none"_s)));

        // Saving a record that holds only the id clears the rest of the row.
        awaitTask(saveLocalSong(LocalSong(u"a"_s)));
        QCOMPARE(*awaitTask(getLocalSong(u"a"_s)), LocalSong(u"a"_s));

        LocalSong suggested(u"b"_s);
        suggested.recommendDate = u"2024-05-01"_s;
        awaitTask(saveLocalSong(suggested));
        awaitTask(clearRecommendDates());
        QVERIFY(!awaitTask(getLocalSong(u"b"_s))->recommendDate);

        // Nothing here runs the batch, so the column name is refused while the statement is being
        // put together, before any SQL reaches a database.
        SqlBatch batch;
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 batchUpdateLocalSong(batch, {u"title"_s}, {u"x"_s}));
    }

    void withoutADatabaseWritesFail()
    {
        // Unset explicitly, so that the outcome does not depend on which test ran before.
        setLibraryDatabase(nullptr);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(updateLibrarySong(song(u"a"_s))));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(setSongStar(u"a"_s)));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(clearAllSongStars()));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(clearRecommendDates()));
        // A read fails in the same way; an empty list would look like an empty library.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(getAllLibrarySongs(SortType::nameAsc)));
        QVERIFY(m_log.contains(u"数据库未打开，无法执行 setSongStar"_s));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
VELLORIA_TEST_MAIN(TestSongQueries)
#include "tst_songqueries.moc"
