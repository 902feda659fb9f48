// From sign-in to a filled library, against each kind's fake serving a
// generated library the way the fake-server runner does.

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakejellyfin.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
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

using namespace Qt::StringLiterals;

// Makes the enum usable in a QVariant, which is how Qt Test stores the values of a data column.
Q_DECLARE_METATYPE(MusicServerType)

class TestJellyfinSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, even one that returned early on a failed check, so the Emby row does
    // not inherit the global state of the Jellyfin row. The client lets go of the settings before
    // they are reset.
    void cleanup()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    void loginAndSyncFillTheLibrary_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::newRow("jellyfin") << MusicServerType::jellyfin;
        QTest::newRow("emby") << MusicServerType::emby;
    }
    void loginAndSyncFillTheLibrary()
    {
        QFETCH(MusicServerType, kind);
        LogCapture log;
        LibraryTestDatabase db;
        QTemporaryDir files;
        // Cache and music folders point into a temporary directory that is deleted when the test
        // function ends.
        StoragePaths::setCacheRoot(files.filePath(u"cache"_s));
        StoragePaths::setMusicDir(files.filePath(u"songs"_s));
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        // The client is attached to the settings object, so the fresh defaults have to be in place
        // first.
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        // More than one page of songs, titles with reserved URL characters.
        const FakeLibrary library(1234);
        // The space and the ampersand would break a login that put the password unescaped into a
        // URL or form. Library and account are declared before the server, so they are destroyed
        // after it.
        const FakeAccount account{u"velloria"_s, u"pass & word"_s};
        FakeHttpServer server;
        fakeJellyfinInstaller(kind)(server, library, account);

        ServerLoginController controller;
        controller.selectServerType(kind);
        LoginInput typed;
        typed.username = account.username;
        typed.password = account.password;
        typed.address = server.baseUrl();
        QVERIFY(!runTask(submitLogin(&controller, typed)).failed());
        // The login task being done is not taken as proof of success; the event loop keeps running
        // for up to 10 s until the controller reports it.
        QTRY_COMPARE_WITH_TIMEOUT(controller.loginState(), LoginState::success, 10000);
        const std::shared_ptr<ServerConfig> config =
            AppSettings::musicServer().currentServerConfig();
        // The typed address must be stored unchanged and as the only host.
        QCOMPARE(config->hosts, QStringList{server.baseUrl()});
        QVERIFY(config->currentCredential()->token);

        const TaskOutcome<void> sync = runTask(AppRuntime::librarySyncer().syncLibrary());
        QVERIFY(!sync.failed());

        QCOMPARE(db.count(u"song"_s), library.songs.size());
        QCOMPARE(db.count(u"album"_s), library.albums.size());
        QCOMPARE(db.count(u"artist"_s), library.artists.size());
        QCOMPARE(db.count(u"song_list"_s), library.playlists.size());
        // The generated playlists are expected to hold 50 entries each, so a playlist cut short
        // shows up in the total.
        QCOMPARE(db.count(u"song_list_relation"_s), library.playlists.size() * 50);
        QVERIFY(db.count(u"folder"_s) > 0);
        QCOMPARE(config->info->scanStatus->count, library.songs.size());

        const FakePlaylist &first = library.playlists.first();
        // SQL promises no row order without ORDER BY, and the loop below compares entries by
        // position.
        const QList<SqlRow> entries = db.select(
            u"SELECT song_id, remove_id FROM song_list_relation WHERE song_list_id = ? ORDER BY list_index"_s,
            {first.id});
        QCOMPARE(entries.size(), first.songs.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // A fake playlist holds indexes into the song list, not ids, hence the double lookup.
            QCOMPARE(entries[i].value(u"song_id"_s).toString(), library.songs[first.songs[i]].id);
            // Entry ids are the playlist id, a dash and the position counted from 1, so row 0 must
            // end in "-1".
            QCOMPARE(entries[i].value(u"remove_id"_s).toString(),
                     first.id + u'-' + QString::number(i + 1));
        }
        const QList<SqlRow> song =
            db.select(u"SELECT title, duration, media_source_id FROM song WHERE _id = ?"_s,
                      {library.songs[2].id});
        QCOMPARE(song.first().value(u"title"_s).toString(), library.songs[2].title);
        QCOMPARE(song.first().value(u"duration"_s).toInt(), library.songs[2].durationSeconds);
        QVERIFY(!song.first().value(u"media_source_id"_s).toString().isEmpty());
    }
};

VELLORIA_TEST_MAIN(TestJellyfinSync)
#include "tst_jellyfinsync.moc"
