/*
 * Logs in to in-process fake servers, syncs the library and compares the rows left in the database
 * with the FakeLibrary that seeded the server. The first test goes through ServerLoginController,
 * while the second builds a ServerConfig itself and logs in through currentServerApi(). Both work
 * on process-wide state in AppSettings, AppRuntime and StoragePaths, so each begins with fresh
 * settings and its own temporary folders. The login has to come before the sync in both.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakeaudiostation.h"
#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"
#include "librarytestdatabase.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FakeAudioStationLibrary::PlaylistPaging)

// From the login page to a filled library, against the fake server the
// fake-server runner serves for this kind.
class TestAudioStationSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginAndSyncFillTheLibrary()
    {
        LibraryTestDatabase db;
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        QTemporaryDir files;
        StoragePaths::setCacheRoot(files.filePath(u"cache"_s));
        StoragePaths::setMusicDir(files.filePath(u"songs"_s));
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());

        FakeHttpServer server;
        const FakeLibrary library(1234);
        const FakeKindInstaller install = fakeKindInstaller(u"audiostation"_s);
        // A failed check returns from the test, so an empty installer is never called.
        QVERIFY(install);
        // The space and the ampersand have a meaning in query strings and form bodies, so the
        // password only arrives intact if the client encodes it.
        install(server, library, FakeAccount{u"velloria"_s, u"pass & word"_s});

        ServerLoginController controller;
        controller.selectServerType(MusicServerType::audioStation);
        LoginInput input;
        input.username = u"velloria"_s;
        input.password = u"pass & word"_s;
        input.quickConnect = u"http://127.0.0.1:"_s + QString::number(server.port());
        QVERIFY(!runTask(submitLogin(&controller, input)).failed());
        // The end of the submitted task is not taken as the end of the login: the state is polled,
        // with events running, for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(controller.loginState(), LoginState::success, 10000);
        const auto config = AppSettings::musicServer().currentServerConfig();
        QCOMPARE(config->hosts, QStringList{server.baseUrl()});
        QVERIFY(config->currentCredential()->cookies->startsWith(u"id="_s));

        QVERIFY(!runTask(AppRuntime::librarySyncer().syncLibrary()).failed());

        // The config was fetched before the sync, so the count must be visible through that same
        // object afterwards.
        QCOMPARE(config->info->scanStatus->count, 1234);
        QCOMPARE(db.count(u"song"_s), 1234);
        QCOMPARE(db.count(u"album"_s), library.albums.size());
        QCOMPARE(db.count(u"artist"_s), library.artists.size());
        QCOMPARE(db.count(u"song_list"_s), library.playlists.size());
        QCOMPARE(db.count(u"song_list_relation"_s), library.playlists.size() * 50);

        // Every entry of a playlist keeps its place and its remove id.
        const FakePlaylist &first = library.playlists.first();
        const QList<SqlRow> entries =
            db.select(u"select song_id, remove_id from song_list_relation where song_list_id = ? "
                      u"order by list_index"_s,
                      {first.id});
        // This comes before the loop because a mismatch ends the test, which keeps the index into
        // first.songs in range.
        QCOMPARE(entries.size(), first.songs.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // A playlist in FakeLibrary holds positions in library.songs, not ids, hence the
            // second lookup.
            QCOMPARE(entries.at(i).value(u"song_id"_s).toString(),
                     library.songs.at(first.songs.at(i)).id);
            // The remove id is the zero-based place written as text: the third entry has "2".
            QCOMPARE(entries.at(i).value(u"remove_id"_s).toString(), QString::number(i));
        }

        // Songs refer to their album by its title, as the server does.
        const QList<SqlRow> song = db.select(u"select album_id, title from song where _id = ?"_s,
                                             {library.songs.at(12).id});
        QCOMPARE(song.first().value(u"album_id"_s).toString(),
                 library.albums.at(library.songs.at(12).album).title);
        QCOMPARE(song.first().value(u"title"_s).toString(), library.songs.at(12).title);

        // A forced run whose song pages fail keeps every stored song.
        server.route(u"GET"_s, u"/webapi/AudioStation/song.cgi"_s,
                     FakeResponse::text("server error", 500));
        // The result of the run is left unchecked; what counts is that a failed listing is not
        // mistaken for an empty one, which would delete the songs.
        runTask(AppRuntime::librarySyncer().syncLibrary(true));
        QCOMPARE(db.count(u"song"_s), 1234);

        // Undoes the setup in reverse order, so the client lets go of the settings before they are
        // reset.
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    // A server that does not page a playlist's songs answers all of them to
    // every page request: the sync stores each playlist's entries once, after
    // a bounded number of requests.
    void playlistsOfAServerThatDoesNotPage_data()
    {
        using Paging = FakeAudioStationLibrary::PlaylistPaging;
        QTest::addColumn<Paging>("paging");
        QTest::addColumn<int>("requestsPerPlaylist");
        // The first answer holds all the songs and their number, so one request is enough.
        QTest::newRow("it gives the length") << Paging::ignored << 1;
        // Without a length, the sync needs a second request, whose repeated songs must end the
        // paging rather than be stored again.
        QTest::newRow("it gives no length") << Paging::ignoredWithoutTotal << 2;
    }

    void playlistsOfAServerThatDoesNotPage()
    {
        QFETCH(FakeAudioStationLibrary::PlaylistPaging, paging);
        QFETCH(int, requestsPerPlaylist);
        LibraryTestDatabase db;
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        QTemporaryDir files;
        StoragePaths::setCacheRoot(files.filePath(u"cache"_s));
        StoragePaths::setMusicDir(files.filePath(u"songs"_s));

        const FakeLibrary library(300);
        FakeAudioStation fake(FakeAudioStationLibrary::fromFakeLibrary(library));
        fake.setPlaylistPaging(paging);
        // One playlist holds its first song twice.
        fake.editLibrary([](FakeAudioStationLibrary &served) {
            // Only the fake's copy changes: it serves 51 entries here while library still lists
            // 50. A real duplicate must survive even though repeated pages are dropped, so
            // filtering by song id alone would fail.
            served.playlists.first().songIds.append(served.playlists.first().songIds.first());
        });
        const auto config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(u"alice"_s, u"s3cret & more"_s)},
            QStringList{fake.baseUrl()}, MusicServerType::audioStation);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        // No login page ran here, so the session has to be opened by hand before the sync.
        QVERIFY(*runTask(currentServerApi()->login()).value);
        QVERIFY(!runTask(AppRuntime::librarySyncer().syncLibrary()).failed());

        QCOMPARE(db.count(u"song_list"_s), library.playlists.size());
        // The extra row is the appended duplicate. Storing a repeated page would give more rows,
        // and merging equal songs would give one fewer.
        QCOMPARE(db.count(u"song_list_relation"_s), library.playlists.size() * 50 + 1);
        const QList<SqlRow> twice = db.select(
            u"select count(*) as n from song_list_relation where song_list_id = ? and song_id = ?"_s,
            {library.playlists.first().id,
             library.songs.at(library.playlists.first().songs.first()).id});
        QCOMPARE(twice.first().value(u"n"_s).toInt(), 2);
        // Counts requests over all playlists: four playlists at two requests each would make
        // eight.
        QCOMPARE(fake.requestsFor(u"SYNO.AudioStation.Playlist"_s, u"getinfo"_s).size(),
                 library.playlists.size() * requestsPerPlaylist);

        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
VELLORIA_TEST_MAIN(TestAudioStationSync)
#include "tst_audiostationsync.moc"
