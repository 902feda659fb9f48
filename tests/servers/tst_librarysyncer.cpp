/*
 * Runs the library sync against a scripted server double and a test database, then checks stored
 * rows, requests made, events sent and text logged. Most tests follow one path: a SyncFixture
 * supplies database and double, fillLibrary gives the double its contents, rows of an earlier run
 * may be stored, and a LibrarySyncer runs to its end through runTask. Event and log captures have
 * to exist before the run starts, since they record what happens while they live. Many expected
 * numbers follow from pages of 500 rows, read five to a batch of 2500, and from the modulo rules
 * by which fillLibrary spreads songs over albums and artists.
 */
#include "core/logging.h"
#include "core/settingsgroups.h"
#include "data/albumqueries.h"
#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "logcapture.h"
#include "servers/librarysyncer.h"
#include "servers/syncrules.h"
#include "syncfixture.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// Songs in "Artist a/Album b/" folders, albums, artists and playlists whose
// entries carry entry ids.
void fillLibrary(LibraryApiDouble &api, int songs, int albums, int artists, int playlists)
{
    // A fixed start makes creation times grow with the index, by a day per album and a second per
    // song, so every run sees the same data.
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int a = 0; a < artists; ++a) {
        Artist artist;
        artist.id = u"ar"_s + QString::number(a);
        artist.name = u"Artist "_s + QString::number(a);
        artist.indexType = u"A"_s;
        api.artists << artist;
    }
    for (int b = 0; b < albums; ++b) {
        Album album;
        album.id = u"al"_s + QString::number(b);
        album.title = u"Album "_s + QString::number(b);
        album.artists = {u"Artist "_s + QString::number(b % artists)};
        album.artistIds = {u"ar"_s + QString::number(b % artists)};
        album.coverArtId = album.id;
        album.createdTime = start.addDays(b);
        api.albums << album;
    }
    // Song i belongs to album i % albums, and album b to artist b % artists. With 120 albums and
    // 40 artists, song 165 lands in "Artist 5/Album 45/165.mp3". Each album has one artist, so the
    // folder count is artists plus albums once every one of them has a song. Albums and artists
    // must be above zero whenever there are songs, or the modulo divides by zero.
    for (int i = 0; i < songs; ++i) {
        const int b = i % albums;
        Song song;
        song.id = u"s"_s + QString::number(i);
        song.title = u"Song "_s + QString::number(i);
        song.albumId = u"al"_s + QString::number(b);
        song.album = u"Album "_s + QString::number(b);
        song.artists = {u"Artist "_s + QString::number(b % artists)};
        song.path = u"Artist "_s + QString::number(b % artists) + u"/Album "_s +
                    QString::number(b) + u'/' + QString::number(i) + u".mp3"_s;
        song.createTime = start.addSecs(i);
        song.duration = 60;
        computeSongAlphaKeys(song);
        api.songs << song;
    }
    for (int p = 0; p < playlists; ++p) {
        Playlist list;
        list.id = u"pl"_s + QString::number(p);
        list.name = u"List "_s + QString::number(p);
        list.createTime = start;
        list.updateTime = start;
        api.playlists << list;
        // Without songs there is nothing to pick and the modulo below would divide by zero, so the
        // playlist stays without entries.
        for (int k = 0; k < 10 && songs > 0; ++k) {
            // Takes ten songs in a row starting at p * 7 and wraps at the end of the library: pl1
            // holds s7 to s16. Neighbouring lists share three songs.
            Song entry = api.songs.at((p * 7 + k) % songs);
            entry.removeId = u"e"_s + QString::number(p) + u'-' + QString::number(k);
            api.playlistSongs[list.id] << entry;
        }
    }
}

// Rows of an earlier run, which a complete run removes and an incomplete one keeps.
void storeEarlierRun(SyncFixture &f)
{
    // Album, artist and playlist carry the run id "earlierRun", which differs from that of any run
    // under test; this is how a later run can tell them from its own rows.
    Album album;
    album.id = u"old-album"_s;
    album.title = u"Gone"_s;
    album.coverArtId = u"c"_s;
    album.createdTime = QDateTime::currentDateTime();
    runTask(saveLibraryAlbums({LibraryAlbum(album, u"earlierRun"_s)}));
    Artist artist;
    artist.id = u"old-artist"_s;
    artist.name = u"Gone"_s;
    artist.indexType = u"G"_s;
    runTask(saveLibraryArtists({LibraryArtist(artist, u"earlierRun"_s)}));
    Playlist list;
    list.id = u"old-list"_s;
    list.name = u"Gone"_s;
    runTask(saveSongList(SongList(list, u"earlierRun"_s)));
    Song song;
    song.id = u"old-song"_s;
    song.title = u"Gone"_s;
    song.path = u"Old/x.mp3"_s;
    runTask(saveLibrarySongs({LibrarySong(song, std::nullopt, u"Old"_s)}));
    LibraryFolder folder;
    // Id, path and name are the same text because this is a top-level folder; its id is the "Old"
    // given to the song above.
    folder.id = folder.folderPath = folder.folderName = u"Old"_s;
    runTask(insertLibraryFolder(folder));
    QCOMPARE(f.db.count(u"album"_s), 1);
}

bool has(SyncFixture &f, const QString &table, const QString &id)
{
    // SQL cannot bind a table name as a parameter, so it is joined into the text, while the id is
    // bound.
    return !f.db.select(u"select _id from "_s + table + u" where _id = ?"_s, {id}).isEmpty();
}

// Runs a sync that must not fail. A failing QVERIFY returns only from this helper; the test is
// marked as failed, but the caller carries on with its next line.
void runSync(LibrarySyncer &syncer, bool force = false)
{
    const auto outcome = runTask(syncer.syncLibrary(force));
    QVERIFY(!outcome.failed());
}

} // namespace

// Tests that sync declare the fixture before the LibrarySyncer. Locals are destroyed in reverse
// order, so the syncer goes first, while the database and the double still exist.
class TestLibrarySyncer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test function and every data row, including failed ones, so
    // log state does not carry over into the next.
    void cleanup() { AppLog::resetForTests(); }

    void fullRunStoresTheLibraryWithItsEventsInOrder()
    {
        SyncFixture f;
        // 3000 songs need a second batch after the first 2500, while 120 albums fit in one; the
        // progress events below depend on both.
        fillLibrary(f.api(), 3000, 120, 40, 3);
        TaskEventLog events;
        LogCapture log;
        LibrarySyncer syncer;
        runSync(syncer);

        QCOMPARE(f.db.count(u"song"_s), 3000);
        QCOMPARE(f.db.count(u"album"_s), 120);
        QCOMPARE(f.db.count(u"artist"_s), 40);
        QCOMPARE(f.db.count(u"song_list"_s), 3);
        QCOMPARE(f.db.count(u"song_list_relation"_s), 30);
        QCOMPARE(f.db.count(u"folder"_s), 160); // 40 artist folders, 120 album folders
        const auto song = runTask(getLibrarySongById(u"s7"_s)).value.value();
        QCOMPARE(song->folderId, u"Artist 7/Album 7"_s);
        QCOMPARE(song->syncId, std::nullopt);
        const auto folder = runTask(getFolderById(u"Artist 7/Album 7"_s)).value.value();
        QCOMPARE(folder->parentId, u"Artist 7"_s);
        // The sort key is upper case with numbers padded to ten digits, so that "Album 7" sorts
        // before "Album 10".
        QCOMPARE(folder->folderNameAlpha, u"ALBUM 0000000007"_s);
        const auto list = runTask(getSongListById(u"pl1"_s)).value.value();
        QCOMPARE(list->songCount, 10);
        // The playlist row keeps the id of the run that wrote it, ten characters long, whereas the
        // song above ends the run with none.
        QCOMPARE(list->syncId->size(), 10);
        // The double's first entry in pl1 is e1-0, but "0" is stored: for the fixture's default
        // server kind an entry is identified by its position in the list.
        QCOMPARE(f.db.select(u"select remove_id from song_list_relation where song_list_id = 'pl1' "
                             "order by list_index"_s)
                     .first()
                     .value(u"remove_id"_s),
                 QVariant(u"0"_s));

        // The task id is set only while a run is going on; left behind, it would make the next run
        // be refused.
        QVERIFY(!syncer.taskId());
        const DataFetchSettings &fetched = AppSettings::dataFetch();
        QVERIFY(fetched.lastFetchTimeOfSong && fetched.lastFetchTimeOfAlbum &&
                fetched.lastFetchTimeOfArtist && fetched.lastFetchTimeOfSongList);
        QVERIFY(AppSettings::library().lastFetchedTime);
        QVERIFY(log.contains(u"服务器歌曲数量：3000，本地歌曲数量：0"_s));
        QVERIFY(log.contains(u"服务器数据同步完成"_s));

        const QStringList all = events.events();
        QCOMPARE(all.first(), u"loadingData on"_s);
        QCOMPARE(all.last(), u"loadingData off"_s);
        QCOMPARE(events.of(u"getServerStatus"_s),
                 (QStringList{u"getServerStatus on"_s, u"getServerStatus off"_s}));
        // Progress moves by whole batches, not by rows received: the second batch brings only 500
        // songs, yet the count goes from 2500 to 5000.
        QCOMPARE(events.of(u"loadingSong"_s),
                 (QStringList{u"loadingSong on 正在同步歌曲数据 (0)"_s,
                              u"loadingSong on 正在同步歌曲数据 (2500)"_s,
                              u"loadingSong on 正在同步歌曲数据 (5000)"_s, u"loadingSong off"_s}));
        QCOMPARE(
            events.of(u"loadingAlbum"_s),
            (QStringList{u"loadingAlbum on 正在同步专辑数据 (0)"_s,
                         u"loadingAlbum on 正在同步专辑数据 (2500)"_s, u"loadingAlbum off"_s}));
        QCOMPARE(events.of(u"loadingArtist"_s),
                 (QStringList{u"loadingArtist on 正在同步歌手数据 (0)"_s, u"loadingArtist off"_s}));
        // Playlists count up one at a time, so three lists give four progress events, starting
        // from 0.
        QCOMPARE(
            events.of(u"loadingSongList"_s),
            (QStringList{u"loadingSongList on 正在同步歌单数据 (0)"_s,
                         u"loadingSongList on 正在同步歌单数据 (1)"_s,
                         u"loadingSongList on 正在同步歌单数据 (2)"_s,
                         u"loadingSongList on 正在同步歌单数据 (3)"_s, u"loadingSongList off"_s}));
        // The playlists start only once songs, albums and artists are all done.
        const qsizetype playlistStart = all.indexOf(u"loadingSongList on 正在同步歌单数据 (0)"_s);
        for (const QString &end :
             {u"loadingSong off"_s, u"loadingAlbum off"_s, u"loadingArtist off"_s})
            QVERIFY(all.indexOf(end) < playlistStart);
        // The three steps really ran side by side.
        QVERIFY(all.indexOf(u"loadingAlbum on 正在同步专辑数据 (0)"_s) <
                all.indexOf(u"loadingSong off"_s));
    }

    void incrementalRunResumesAtTheLastFullPage()
    {
        SyncFixture f;
        fillLibrary(f.api(), 3000, 10, 2, 1);
        // Stores the first 1234 songs of the server's list as already synced, so the run has a
        // partly filled page to resume in.
        runTask(saveLibrarySongs([&] {
            QList<LibrarySong> local;
            for (int i = 0; i < 1234; ++i)
                local << librarySongFromSong(f.api().songs.at(i));
            return local;
        }()));
        LibrarySyncer syncer;
        runSync(syncer);

        // Songs, albums and artists are fetched side by side, so their requests mix in the log;
        // only the song pages have an order worth comparing.
        QStringList songPages;
        for (const QString &request : f.api().requests)
            if (request.startsWith(u"getSongs"_s))
                songPages << request;
        // 1234 local songs round down to 1000, the start of the last page that may be incomplete,
        // so songs 1000 to 1233 are read again. One batch of five pages reaches 3500; its last
        // page is empty, which ends the list.
        QCOMPARE(songPages,
                 (QStringList{u"getSongs 1000-1500 recentAdd"_s, u"getSongs 1500-2000 recentAdd"_s,
                              u"getSongs 2000-2500 recentAdd"_s, u"getSongs 2500-3000 recentAdd"_s,
                              u"getSongs 3000-3500 recentAdd"_s}));
        // The albums resume by their own local count, which is zero here, and so start at the
        // first page.
        QVERIFY(f.api().requests.contains(u"getAlbums 0-500 recentAdd"_s));
        QCOMPARE(f.db.count(u"song"_s), 3000);
        QCOMPARE(f.api().count(u"getArtists"_s), 1);
        QCOMPARE(f.api().count(u"getPlaylists"_s), 1);
    }

    void runDecision_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("incremental");
        QTest::addColumn<int>("serverSongs");
        QTest::addColumn<int>("localSongs");
        QTest::addColumn<QString>("firstSongPage"); // "" when nothing is fetched
        QTest::addColumn<QString>("logged");
        // Equal counts take the same branch as a larger local library: the run decides by number
        // alone and does not compare the songs.
        QTest::newRow("equal counts skip") << false << true << 600 << 600 << QString()
                                           << u"服务端歌曲数量少于本地歌曲数量，无需同步"_s;
        QTest::newRow("more local skip") << false << true << 600 << 700 << QString()
                                         << u"服务端歌曲数量少于本地歌曲数量，无需同步"_s;
        QTest::newRow("incremental off")
            << false << false << 600 << 100 << QString() << u"增量同步未开启，无需同步数据"_s;
        // Forcing overrides both reasons to skip, equal counts and incremental sync being off.
        // With incremental sync off the pages are asked for by title.
        QTest::newRow("forced, by title")
            << true << false << 600 << 600 << u"getSongs 0-500 title"_s << u"服务器数据同步完成"_s;
        // Zero on both sides is also an equal count, but it does not skip: albums, artists and
        // playlists are still fetched.
        QTest::newRow("nothing anywhere still runs")
            << false << true << 0 << 0 << u"getSongs 0-500 recentAdd"_s << u"服务器数据同步完成"_s;
    }

    void runDecision()
    {
        QFETCH(bool, force);
        QFETCH(bool, incremental);
        QFETCH(int, serverSongs);
        QFETCH(int, localSongs);
        QFETCH(QString, firstSongPage);
        QFETCH(QString, logged);
        SyncFixture f;
        fillLibrary(f.api(), serverSongs, 5, 2, 1);
        QList<LibrarySong> local;
        // These ids match none of the server's, so the two sides have only their counts in common.
        for (int i = 0; i < localSongs; ++i) {
            Song song;
            song.id = u"local"_s + QString::number(i);
            local << librarySongFromSong(song);
        }
        runTask(saveLibrarySongs(local));
        // The setting is read by the run, so it has to be in place before syncLibrary is called.
        AppSettings::dataFetch().incrementalSync = incremental;
        TaskEventLog events;
        LogCapture log;
        LibrarySyncer syncer;
        runSync(syncer, force);

        QVERIFY2(log.contains(logged), qPrintable(log.text()));
        const QStringList &requests = f.api().requests;
        const bool fetched = !firstSongPage.isEmpty();
        // One other request comes before the first song page, hence index 1. value() gives an
        // empty string past the end of the list, which is what a skipped run should show.
        QCOMPARE(requests.value(1), fetched ? firstSongPage : QString());
        QCOMPARE(f.api().count(u"getArtists"_s), fetched ? 1 : 0);
        QCOMPARE(f.api().count(u"getPlaylists"_s), fetched ? 1 : 0);
        const QStringList all = events.events();
        QCOMPARE(all.first(), u"loadingData on"_s);
        QCOMPARE(all.last(), u"loadingData off"_s);
        // A skipped run still records its time and sends its start and end events, just as a full
        // one does.
        QVERIFY(AppSettings::library().lastFetchedTime);
        QVERIFY(!syncer.taskId());
    }

    void aFullBatchAsksForOneMore_data()
    {
        QTest::addColumn<int>("songs");
        QTest::addColumn<bool>("oneMore");
        // 2500 songs fill all five pages of the first batch, which leaves open whether more
        // follow, so another batch starts at 2500. With 2499 the last page is one short and the
        // list is known to be over.
        QTest::newRow("2500") << 2500 << true;
        QTest::newRow("2499") << 2499 << false;
    }

    void aFullBatchAsksForOneMore()
    {
        QFETCH(int, songs);
        QFETCH(bool, oneMore);
        SyncFixture f;
        fillLibrary(f.api(), songs, 5, 2, 0);
        LibrarySyncer syncer;
        runSync(syncer);
        QCOMPARE(f.api().requests.contains(u"getSongs 2500-3000 recentAdd"_s), oneMore);
        QCOMPARE(f.db.count(u"song"_s), songs);
    }

    // A row the connector leaves out for want of an id still came from the
    // server: a batch short by it is no end of the list, so the rows after it
    // are read and none of them is removed as stale.
    void aRowLeftOutIsNoEndOfTheList()
    {
        SyncFixture f;
        // 2600 albums put the album list past one batch too, so both lists have rows that only a
        // second batch can bring.
        fillLibrary(f.api(), 3000, 2600, 2, 0);
        LibrarySyncer syncer;
        runSync(syncer);
        QCOMPARE(f.db.count(u"song"_s), 3000);
        QCOMPARE(f.db.count(u"album"_s), 2600);

        // Both rows fall within the first 2500 of their list, so the first batch yields 2499
        // usable rows although the server sent 2500.
        f.api().withoutId = {u"s10"_s, u"al20"_s};
        f.api().requests.clear();
        // The run is forced because both sides now hold 3000 songs, and an unforced one would be
        // skipped.
        runSync(syncer, true);
        QVERIFY(f.api().requests.contains(u"getSongs 2500-3000 recentAdd"_s));
        QVERIFY(f.api().requests.contains(u"getAlbums 2500-3000 recentAdd"_s));
        // The only song missing is s10 itself: the first run stored it, the second never saw it,
        // and it went as stale. The same holds for al20 among the albums.
        QCOMPARE(f.db.count(u"song"_s), 2999);
        QCOMPARE(f.db.count(u"album"_s), 2599);
        QVERIFY(has(f, u"song"_s, u"s2999"_s));
        QVERIFY(has(f, u"album"_s, u"al2599"_s));
    }

    void forcedRunReplacesTheLibraryAndStaleRowsGo()
    {
        SyncFixture f;
        fillLibrary(f.api(), 40, 4, 2, 2);
        storeEarlierRun(f);
        // Saves old-song once more, this time with local data attached, so that the run removes a
        // song the device knows something about.
        runTask(saveLocalSongStub());
        LibrarySyncer syncer;
        runSync(syncer, true);

        QCOMPARE(f.db.count(u"song"_s), 40);
        QVERIFY(!has(f, u"song"_s, u"old-song"_s));
        QVERIFY(!has(f, u"album"_s, u"old-album"_s));
        QVERIFY(!has(f, u"artist"_s, u"old-artist"_s));
        QVERIFY(!has(f, u"song_list"_s, u"old-list"_s));
        QVERIFY(!has(f, u"folder"_s, u"Old"_s));
        // Two artist folders and four album folders; the earlier run's folder is gone.
        QCOMPARE(f.db.count(u"folder"_s), 6);
        // What the device knows of a song outlives its row.
        QCOMPARE(f.db.count(u"local_song"_s), 1);
    }

    void aServerWithoutAlbumsLeavesNone()
    {
        SyncFixture f;
        fillLibrary(f.api(), 10, 1, 1, 0);
        // The songs still name al0, but the server lists no albums. An empty list that arrived
        // without an error counts as complete, so the earlier album is removed.
        f.api().albums.clear();
        storeEarlierRun(f);
        LibrarySyncer syncer;
        runSync(syncer);
        QCOMPARE(f.db.count(u"album"_s), 0);
    }

    void aFailureEndsTheRunCleanlyAndKeepsWhatItCouldNotReplace_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("runFails");
        QTest::addColumn<QString>("keptTable");
        QTest::addColumn<QString>("keptId");
        // The second page of the first batch fails. A forced run removes old songs only after
        // every batch has arrived, so old-song stays.
        QTest::newRow("song page, forced")
            << u"songs@500"_s << true << true << u"song"_s << u"old-song"_s;
        // Here the first 2500 songs did arrive, yet the folders of the earlier run also stay until
        // the song list is complete.
        QTest::newRow("second song batch, forced")
            << u"songs@2500"_s << true << true << u"folder"_s << u"Old"_s;
        // Page 500 is asked for although there are only 30 albums, because a batch requests its
        // five pages without waiting to see the first. A failing album step is logged and keeps
        // the old albums, but the run itself succeeds.
        QTest::newRow("album page")
            << u"albums@500"_s << false << false << u"album"_s << u"old-album"_s;
        QTest::newRow("artists") << u"artists"_s << false << true << u"artist"_s << u"old-artist"_s;
        QTest::newRow("playlist entries")
            << u"playlist:pl1"_s << false << true << u"song_list"_s << u"old-list"_s;
        // Without the server's status no step starts, so nothing is replaced or removed.
        QTest::newRow("server status")
            << u"status"_s << false << true << u"album"_s << u"old-album"_s;
    }

    void aFailureEndsTheRunCleanlyAndKeepsWhatItCouldNotReplace()
    {
        QFETCH(QString, failing);
        QFETCH(bool, force);
        QFETCH(bool, runFails);
        QFETCH(QString, keptTable);
        QFETCH(QString, keptId);
        SyncFixture f;
        fillLibrary(f.api(), 3000, 30, 3, 3);
        storeEarlierRun(f);
        f.api().failing.insert(failing);
        TaskEventLog events;
        LogCapture log;
        LibrarySyncer syncer;

        // Calls the syncer directly instead of through runSync, since most rows expect the run to
        // fail.
        const auto outcome = runTask(syncer.syncLibrary(force));
        QCOMPARE(outcome.failed(), runFails);
        QVERIFY(!syncer.taskId());
        // A batch asked for ahead of a failing one has ended with the run too.
        QCOMPARE(f.api().inFlight, 0);
        QVERIFY(has(f, keptTable, keptId));
        if (runFails)
            QVERIFY(log.contains(u"同步数据失败：server refused "_s + failing));
        // The album step logs a message of its own because its failure does not reach the one for
        // the whole run.
        if (failing.startsWith(u"albums"_s))
            QVERIFY(log.contains(u"获取专辑数据失败：server refused "_s + failing));
        // Whatever started also ended, and the run's own end comes last.
        const QStringList all = events.events();
        QCOMPARE(all.last(), u"loadingData off"_s);
        for (const QString &type : {u"getServerStatus"_s, u"loadingSong"_s, u"loadingAlbum"_s,
                                    u"loadingArtist"_s, u"loadingSongList"_s}) {
            const QStringList ofType = events.of(type);
            // A type without events is a step that was never reached, such as the playlists after
            // a failed artist step.
            if (!ofType.isEmpty())
                QCOMPARE(ofType.last(), type + u" off"_s);
        }

        // A later run is not refused.
        f.api().failing.clear();
        // Forced, because an unforced run is skipped once the server has no more songs than are
        // stored, which is the case after failures that came later than the songs.
        runSync(syncer, true);
        QCOMPARE(f.db.count(u"song"_s), 3000);
        QVERIFY(!has(f, keptTable, keptId));
    }

    // A run over the whole list makes the song table's indexes and the
    // artists' song list once at its end, however the run ends; its triggers
    // keep the list in step again afterwards.
    void theArtistsSongListIsRightAfterEveryRun_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("complete") << QString() << false << false;
        QTest::newRow("forced, over an earlier run") << QString() << true << false;
        // The first 2500 songs are stored before the failure, so the artists' list has to be right
        // for a library that is only partly replaced.
        QTest::newRow("second song batch fails") << u"songs@2500"_s << true << false;
        QTest::newRow("cancelled") << QString() << false << true;
    }

    void theArtistsSongListIsRightAfterEveryRun()
    {
        QFETCH(QString, failing);
        QFETCH(bool, force);
        QFETCH(bool, cancel);
        SyncFixture f;
        fillLibrary(f.api(), 3000, 30, 3, 0);
        // Builds the id from the number in the name, "Artist 2" giving "ar2", so that the songs
        // can be found by artist id.
        for (Song &song : f.api().songs)
            song.artistIds = {u"ar"_s + song.artists.value(0).section(u' ', 1)};
        // Stored before, with the list kept in step: a forced run removes it.
        Song earlier;
        earlier.id = u"old-song"_s;
        earlier.title = u"Gone"_s;
        earlier.artistIds = {u"ar0"_s};
        runTask(saveLibrarySongs({LibrarySong(earlier)}));
        const auto schema = [&f] {
            QStringList names;
            for (const SqlRow &row : f.db.select(u"SELECT name FROM sqlite_master WHERE type IN "
                                                 "('index', 'trigger') ORDER BY name"_s))
                names << row.value(u"name").toString();
            return names;
        };
        const QStringList before = schema();
        if (!failing.isEmpty())
            f.api().failing.insert(failing);
        LibrarySyncer syncer;
        // The coroutine runs at once up to its first suspension and then returns the task.
        // cancel() therefore reaches a run already under way, and the rest is awaited below.
        QCoro::Task<> run = syncer.syncLibrary(force);
        if (cancel)
            syncer.cancel();
        runTask(std::move(run));

        // Every song here has exactly one artist id, so the list must hold one row per song; a
        // missed rebuild or a double entry would change the count.
        QCOMPARE(f.db.count(u"idx_song_artist"_s), f.db.count(u"song"_s));
        // The artists' list's own; the search index keeps four of its own.
        QCOMPARE(f.db.select(u"SELECT name FROM sqlite_master WHERE type = 'trigger' "
                             "AND name NOT LIKE 'song\\_search\\_%' ESCAPE '\\'"_s)
                     .size(),
                 3);
        const auto artistSongs = [] { return runTask(getArtistSongs(u"ar0"_s)).value->size(); };
        // Counts straight from the song table, independently of the artists' list being tested.
        // The slashes around the id keep ar0 from matching a longer one such as ar01.
        const qsizetype stored =
            f.db.select(u"SELECT _id FROM song WHERE artist_id LIKE '%/ar0/%'"_s).size();
        QCOMPARE(artistSongs(), stored);
        // A forced run that did not get every batch keeps the songs it could not replace.
        QCOMPARE(has(f, u"song"_s, u"old-song"_s), !force || !failing.isEmpty());
        // Song i has artist (i % 30) % 3, so every third of the 3000 songs is by ar0, which makes
        // 1000. An unforced run also keeps old-song, the 1001st.
        if (!cancel && failing.isEmpty())
            QCOMPARE(stored, qsizetype(force ? 1000 : 1001));
        // A song saved after the run has to appear in the artists' list by itself, which shows
        // that the list is being kept up again and was not only right at the end of the run.
        earlier.id = u"later"_s;
        runTask(saveLibrarySongs({LibrarySong(earlier)}));
        QCOMPARE(artistSongs(), stored + 1);
    }

    void overlappingRunsAreRefused()
    {
        SyncFixture f;
        fillLibrary(f.api(), 20, 2, 1, 1);
        LogCapture log;
        LibrarySyncer syncer;
        // The first run is started but not awaited, so it still holds the task id when the next
        // calls come in.
        QCoro::Task<> first = syncer.syncLibrary();
        QVERIFY(syncer.taskId());
        // A refused call ends normally and only leaves a log line, so callers cannot take success
        // as proof that a sync took place.
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QVERIFY(log.contains(u"同步数据任务正在进行或当前处于离线模式"_s));
        // Syncing playlists alone is refused as well while a library run is going on, since that
        // run writes the same tables.
        QVERIFY(!runTask(syncer.syncPlaylists(u"abcdef"_s)).failed());
        QVERIFY(log.contains(u"同步歌单任务正在进行"_s));
        QVERIFY(!runTask(std::move(first)).failed());
        // A single request for playlists shows that neither refused call reached the server for
        // them.
        QCOMPARE(f.api().count(u"getPlaylists"_s), 1);

        AppRuntime::setConnectivity(ConnectivityType::none);
        TaskEventLog events;
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        // Offline, not even loadingData is sent, unlike a run skipped for its song counts.
        QVERIFY(events.events().isEmpty());
    }

    void logoutCancelsButTheRunStillEnds()
    {
        SyncFixture f;
        fillLibrary(f.api(), 3000, 10, 2, 2);
        storeEarlierRun(f);
        TaskEventLog events;
        LogCapture log;
        LibrarySyncer syncer;
        QCoro::Task<> run = syncer.syncLibrary();
        // Cancelling before the event loop runs again catches the run at its first suspension,
        // ahead of any song page. The run still has to be awaited, as it clears its task id and
        // sends its last event on the way out.
        syncer.cancel();
        // A cancelled run counts as ended, not as failed.
        QVERIFY(!runTask(std::move(run)).failed());

        QVERIFY(log.contains(u"取消同步任务"_s));
        QVERIFY(!syncer.taskId());
        QCOMPARE(events.events().last(), u"loadingData off"_s);
        QCOMPARE(f.api().count(u"getSongs"_s), 0);
        QCOMPARE(f.api().count(u"getPlaylistSongs"_s), 0);
        QVERIFY(has(f, u"album"_s, u"old-album"_s)); // cancelled: nothing removed as stale
    }

    // Playlists are stored a group at a time; a list that fails to arrive
    // ends the step with every list before it stored, and none after.
    void playlistsInGroupsKeepWhatArrivedBeforeAFailure()
    {
        SyncFixture f;
        // 45 lists of ten entries make the 450 relation rows below and are more than are asked for
        // at once.
        fillLibrary(f.api(), 100, 2, 1, 45);
        LibrarySyncer syncer;
        QVERIFY(!runTask(syncer.syncPlaylists(u"run123"_s)).failed());
        QCOMPARE(f.db.count(u"song_list"_s), 45);
        QCOMPARE(f.db.count(u"song_list_relation"_s), 450);
        // A few lists are asked for at once, never more.
        QCOMPARE(f.api().mostInFlight, SyncRules::playlistsInFlight);
        QCOMPARE(f.api().inFlight, 0);
        // A second run replaces every list's entries instead of adding to them.
        QVERIFY(!runTask(syncer.syncPlaylists(u"run456"_s)).failed());
        QCOMPARE(f.db.count(u"song_list_relation"_s), 450);

        // pl25 fails with other lists in flight. pl0 to pl24 must carry the new run id, while pl26
        // keeps the old one even if its answer arrived.
        f.api().failing.insert(u"playlist:pl25"_s);
        QVERIFY(runTask(syncer.syncPlaylists(u"run789"_s)).failed());
        // The lists asked for with the failing one have ended with the step.
        QCOMPARE(f.api().inFlight, 0);
        // Reads which run last wrote a list. A missing row gives an invalid QVariant, which equals
        // none of the run ids compared below.
        const auto runOf = [&f](const QString &id) {
            return f.db.select(u"select sync_id from song_list where _id = ?"_s, {id})
                .value(0)
                .value(u"sync_id"_s);
        };
        QCOMPARE(runOf(u"pl0"_s), QVariant(u"run789"_s));
        QCOMPARE(runOf(u"pl24"_s), QVariant(u"run789"_s));
        QCOMPARE(runOf(u"pl26"_s), QVariant(u"run456"_s));
        // The failed step removed nothing as stale.
        QCOMPARE(f.db.count(u"song_list"_s), 45);
    }

    void playlistEntryIds_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("firstRemoveId");
        // Subsonic and Navidrome entries are identified by position, starting at 0; for Jellyfin
        // and Plex the entry's own id from the server is stored, here e0-0.
        QTest::newRow("subsonic") << MusicServerType::subsonic << u"0"_s;
        QTest::newRow("navidrome") << MusicServerType::navidrome << u"0"_s;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << u"e0-0"_s;
        QTest::newRow("plex") << MusicServerType::plex << u"e0-0"_s;
    }

    void playlistEntryIds()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, firstRemoveId);
        SyncFixture f(kind);
        fillLibrary(f.api(), 20, 2, 1, 1);
        LibrarySyncer syncer;
        QVERIFY(!runTask(syncer.syncPlaylists(u"run123"_s)).failed());
        const QList<SqlRow> rows = f.db.select(
            u"select remove_id, list_index, song_list_name from song_list_relation order by list_index"_s);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows.first().value(u"remove_id"_s), QVariant(firstRemoveId));
        QCOMPARE(rows.first().value(u"song_list_name"_s), QVariant(u"List 0"_s));

        // An entry without the id its kind needs writes none of that list's entries.
        if (kind == MusicServerType::subsonic || kind == MusicServerType::navidrome)
            return;
        // The fourth of ten entries loses its id, so three good ones come before it. The count
        // stays at 10 because the step fails before it replaces what was stored.
        f.api().playlistSongs[u"pl0"_s][3].removeId.reset();
        QVERIFY(runTask(syncer.syncPlaylistSongs(u"pl0"_s)).failed());
        QCOMPARE(f.db.count(u"song_list_relation"_s), 10);
    }

    void aScanningServerIsAskedAgain()
    {
        SyncFixture f;
        // Two answers report a scan and the third does not, so the status is read three times:
        // three "on" events and a single "off" once the scan is over.
        f.api().scansLeft = 2;
        TaskEventLog events;
        LibrarySyncer syncer;
        syncer.setScanPollInterval(std::chrono::milliseconds(5));
        QVERIFY(!runTask(syncer.refreshServerStatus()).failed());
        // The first call returns after one read and the repeats come from a timer, so the check
        // has to keep the event loop running until the count is reached.
        QTRY_COMPARE(f.api().count(u"status"_s), 3);
        QTRY_COMPARE(events.of(u"getServerStatus"_s).size(), 4);
        QCOMPARE(events.of(u"getServerStatus"_s).last(), u"getServerStatus off"_s);
        QCOMPARE(events.of(u"getServerStatus"_s).count(u"getServerStatus off"_s), 1);

        // Offline, the repeated read does nothing.
        f.api().scansLeft = 5;
        // This is the fourth read. The connection goes away before the next poll is due, and 50 ms
        // leaves room for ten polls of 5 ms, none of which may reach the server.
        QVERIFY(!runTask(syncer.refreshServerStatus()).failed());
        AppRuntime::setConnectivity(ConnectivityType::none);
        QTest::qWait(50);
        QCOMPARE(f.api().count(u"status"_s), 4);
    }

    void foldersOfSongPaths()
    {
        QList<LibrarySong> songs;
        // The paths cover backslashes, an absolute path, a file without a folder, a name with a
        // number, and no path at all.
        for (const QString &path : {u"a\\b\\c.mp3"_s, u"/music/x.mp3"_s, u"x.mp3"_s,
                                    u"Artist/Disc 2/y.flac"_s, QString()}) {
            Song song;
            song.id = path;
            if (!path.isEmpty())
                song.path = path;
            songs << librarySongFromSong(song);
        }
        // The call does two things: it returns the folders, each parent ahead of its children, and
        // it writes each song's folderId into the list passed in.
        const QList<LibraryFolder> folders = LibrarySyncer::syncSongFolders(songs);
        QStringList described;
        // Each folder reads as path<parent>sort key, with a dash for no parent. The folders "/"
        // and "." have no sort key, so nothing follows their bracket.
        for (const LibraryFolder &folder : folders)
            described << folder.folderPath + u'<' + folder.parentId.value_or(u"-"_s) + u'>' +
                             folder.folderNameAlpha.value_or(QString());
        QCOMPARE(described,
                 (QStringList{u"a<->A"_s, u"a/b<a>B"_s, u"/<->/"_s, u"/music</>MUSIC"_s, u".<->."_s,
                              u"Artist<->ARTIST"_s, u"Artist/Disc 2<Artist>DISC 0000000002"_s}));
        QCOMPARE(songs[0].folderId, u"a/b"_s);
        QCOMPARE(songs[1].folderId, u"/music"_s);
        QCOMPARE(songs[2].folderId, u"."_s);
        // A song without a path gets no folder id, unlike "x.mp3", which belongs to the folder
        // ".".
        QCOMPARE(songs[4].folderId, std::nullopt);

        // Over the batches of a run, a directory met before gives its folder
        // again without making any; a new one makes its chain.
        LibrarySyncer::SongFolderCache cache;
        // Fills the cache with the directories of the first list; the returned folders are the
        // ones already checked.
        LibrarySyncer::syncSongFolders(songs, &cache);
        QList<LibrarySong> later;
        for (const QString &path : {u"a\\b\\z.mp3"_s, u"Artist/Disc 2/w.flac"_s,
                                    u"Artist/Disc 3/v.flac"_s, u"Artist/Disc 3/"_s}) {
            Song song;
            song.id = path;
            song.path = path;
            later << librarySongFromSong(song);
        }
        described.clear();
        for (const LibraryFolder &folder : LibrarySyncer::syncSongFolders(later, &cache))
            described << folder.folderPath;
        // Disc 3 is new, so its whole chain is returned, including "Artist", which an earlier call
        // had given already. The two known directories add nothing.
        QCOMPARE(described, (QStringList{u"Artist"_s, u"Artist/Disc 3"_s}));
        QCOMPARE(later[0].folderId, u"a/b"_s);
        QCOMPARE(later[1].folderId, u"Artist/Disc 2"_s);
        QCOMPARE(later[2].folderId, u"Artist/Disc 3"_s);
        // What follows the last slash is taken as the file name, and empty parts are dropped:
        // "Artist/Disc 3/" counts as an entry named "Disc 3" inside "Artist".
        QCOMPARE(later[3].folderId, u"Artist"_s);
    }

private:
    static QCoro::Task<> saveLocalSongStub();
};

// Saves old-song with a LocalSong under the same id, which puts a row into local_song next to the
// one in song. The lyric offset is only there to give that row some content.
QCoro::Task<> TestLibrarySyncer::saveLocalSongStub()
{
    LibrarySong song;
    song.id = u"old-song"_s;
    song.title = u"Gone"_s;
    LocalSong local;
    local.id = song.id;
    local.lyricOffset = 300;
    song.localSong = local;
    co_await saveLibrarySong(song);
}

VELLORIA_TEST_MAIN(TestLibrarySyncer)
#include "tst_librarysyncer.moc"
