#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"
#include "librarytestdatabase.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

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
        QVERIFY(install);
        install(server, library, FakeAccount{u"velloria"_s, u"pass & word"_s});

        ServerLoginController controller;
        controller.setServerType(MusicServerType::audioStation);
        LoginInput input;
        input.username = u"velloria"_s;
        input.password = u"pass & word"_s;
        input.quickConnect = u"http://127.0.0.1:"_s + QString::number(server.port());
        QVERIFY(!runTask(submitLogin(&controller, input)).failed());
        QTRY_COMPARE_WITH_TIMEOUT(controller.loginState(), LoginState::success, 10000);
        const auto config = AppSettings::musicServer().currentServerConfig();
        QCOMPARE(config->hosts, QStringList{server.baseUrl()});
        QVERIFY(config->currentCredential()->cookies->startsWith(u"id="_s));

        QVERIFY(!runTask(AppRuntime::librarySyncer().syncLibrary()).failed());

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
        QCOMPARE(entries.size(), first.songs.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i).value(u"song_id"_s).toString(),
                     library.songs.at(first.songs.at(i)).id);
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
        runTask(AppRuntime::librarySyncer().syncLibrary(true));
        QCOMPARE(db.count(u"song"_s), 1234);

        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }
};

VELLORIA_TEST_MAIN(TestAudioStationSync)
#include "tst_audiostationsync.moc"
