/*
 * Drives the client's login and library sync against a fake server in the same process, then
 * checks database rows, task events, captured log text and the requests the server recorded. One
 * long test carries the state through: the login stores the server config that the syncer works
 * from, and the later runs start from the rows of the run before. The sections therefore can't be
 * reordered or run alone.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "fakesubsonic.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "syncfixture.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Fixes all counts but the songs, so that two shapes differ in song count alone. With
// shapeOf(3000) followed by shapeOf(3700) the server appears to have gained 700 songs.
FakeLibraryShape shapeOf(int songs)
{
    FakeLibraryShape shape;
    shape.songs = songs;
    shape.albums = 120;
    shape.artists = 40;
    shape.playlists = 3;
    shape.songsPerPlaylist = 25;
    return shape;
}

// Gives the songOffset of each search2 request from index from onward, so a caller that noted the
// earlier request count sees just the new run. Sorting makes the comparison independent of the
// order of arrival, and a request without the parameter shows up as -1.
QList<int> songOffsets(const FakeSubsonic &fake, qsizetype from)
{
    QList<int> offsets;
    const QList<FakeRequest> requests = const_cast<FakeSubsonic &>(fake).requestsTo(u"search2"_s);
    for (qsizetype i = from; i < requests.size(); ++i)
        offsets << requests[i].queryValue(u"songOffset"_s).value_or(u"-1"_s).toInt();
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

} // namespace

// The main road: a login to a Subsonic server on loopback, then the library
// copied into the real database, then what the following runs fetch.
class TestSyncSubsonic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The client goes first because the test attached it to the settings object that AppSettings
    // owns, and that is reset next.
    void cleanup()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::resetForTests();
        AppLog::resetForTests();
    }

    void loginThenFullThenIncrementalSync()
    {
        FakeSubsonic fake{FakeLibrary(shapeOf(3000))};
        LibraryTestDatabase db;
        QTemporaryDir files;
        StoragePaths::setCacheRoot(files.filePath(u"cache"_s));
        StoragePaths::setMusicDir(files.filePath(u"songs"_s));
        // Fresh defaults come before the attach, so the client is tied to the settings this test
        // goes on to fill.
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        LogCapture log;

        ServerLoginController controller;
        controller.selectServerType(MusicServerType::subsonic);
        LoginInput input;
        input.username = fake.username();
        input.password = fake.password();
        input.address = fake.baseUrl();
        runTask(submitLogin(&controller, input));
        QTRY_COMPARE_WITH_TIMEOUT(controller.loginState(), LoginState::success, 10000);
        QCOMPARE(AppSettings::musicServer().currentServerConfig()->hosts,
                 QStringList{fake.baseUrl()});

        TaskEventLog events;
        LibrarySyncer &syncer = AppRuntime::librarySyncer();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(db.count(u"song"_s), 3000);
        QCOMPARE(db.count(u"album"_s), 120);
        QCOMPARE(db.count(u"artist"_s), 40);
        QCOMPARE(db.count(u"song_list"_s), 3);
        // 3 playlists of 25 songs each make 75 relation rows.
        QCOMPARE(db.count(u"song_list_relation"_s), 75);
        QVERIFY(db.count(u"folder"_s) >= 160);
        const QList<SqlRow> unfiled = db.select(u"select _id from song where folder_id is null"_s);
        QVERIFY(unfiled.isEmpty());
        // Pages hold 500 songs, so 3000 songs fill the offsets 0 to 2500. The run also asks for
        // four pages past the end, 3000 to 4500.
        QCOMPARE(songOffsets(fake, 0),
                 (QList<int>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500}));

        const QStringList all = events.events();
        QCOMPARE(all.first(), u"loadingData on"_s);
        QCOMPARE(all.last(), u"loadingData off"_s);
        QCOMPARE(events.of(u"loadingSong"_s).last(), u"loadingSong off"_s);
        QCOMPARE(
            events.of(u"loadingSongList"_s),
            (QStringList{u"loadingSongList on 正在同步歌单数据 (0)"_s,
                         u"loadingSongList on 正在同步歌单数据 (1)"_s,
                         u"loadingSongList on 正在同步歌单数据 (2)"_s,
                         u"loadingSongList on 正在同步歌单数据 (3)"_s, u"loadingSongList off"_s}));
        // The playlist step may start only after songs, albums and artists have all reported their
        // end.
        const qsizetype playlists = all.indexOf(u"loadingSongList on 正在同步歌单数据 (0)"_s);
        QVERIFY(all.indexOf(u"loadingSong off"_s) < playlists);
        QVERIFY(all.indexOf(u"loadingAlbum off"_s) < playlists);
        QVERIFY(all.indexOf(u"loadingArtist off"_s) < playlists);
        QVERIFY(!log.contains(fake.password()));

        // The server grew: the next run asks only from the last full page on.
        fake.replaceLibrary(FakeLibrary(shapeOf(3700)));
        qsizetype seen = fake.requestsTo(u"search2"_s).size();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(db.count(u"song"_s), 3700);
        // 3000 local songs put the start at offset 3000. The page at 3500 holds the last 200 songs
        // and 4000 to 5000 lie past the end.
        QCOMPARE(songOffsets(fake, seen), (QList<int>{3000, 3500, 4000, 4500, 5000}));

        // Equal counts: no song, album, artist or playlist is asked for.
        seen = fake.requestsTo(u"search2"_s).size();
        const qsizetype playlistReads = fake.requestsTo(u"getPlaylists"_s).size();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(fake.requestsTo(u"search2"_s).size(), seen);
        QCOMPARE(fake.requestsTo(u"getPlaylists"_s).size(), playlistReads);
        // The message speaks of fewer songs on the server, but the run logs it for equal counts
        // too, here 3700 against 3700.
        QVERIFY(log.contains(u"服务端歌曲数量少于本地歌曲数量，无需同步"_s));
    }
};

VELLORIA_TEST_MAIN(TestSyncSubsonic)
#include "tst_syncsubsonic.moc"
