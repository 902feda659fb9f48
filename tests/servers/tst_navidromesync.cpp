/*
 * Signs in to a fake Navidrome server, syncs its library into a test database and compares the
 * stored rows with the library the fake generated. The fake records its requests, so a test can
 * check which song pages a sync asked for as well as what it stored. An account reaches the shared
 * settings through the login controller, by direct registration or by migration of an old entry,
 * and AppRuntime's client must be attached to those settings before the server is used. This state
 * outlives a test function, so init() and cleanup() set it up and take it down around each one.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "fakenavidrome.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "servers/configmigration.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The song count is the one number that varies. The others are repeated as literals in the tests:
// 3 playlists of 25 songs give the 75 song_list_relation rows, and 120 albums over 40 artists give
// an album_count of 3. Changing one here means changing those checks.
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

// The song pages the sync asked for (the server info's one-song page aside).
QList<FakeRequest> songRequests(FakeNavidrome &fake)
{
    QList<FakeRequest> pages;
    // A request without _end is kept as well, since an empty optional does not equal "1".
    for (const FakeRequest &request : fake.server().requestsTo(u"/api/song"_s))
        if (request.queryValue(u"_end"_s) != u"1"_s)
            pages << request;
    return pages;
}

// Skips the first pages up to the given index, so a caller can pass the number seen before a run
// and get that run's pages alone. The starts are sorted, which makes the comparison independent of
// the order in which the requests arrived. A request without _start shows up as -1 and fails it.
QList<int> songStarts(FakeNavidrome &fake, qsizetype from)
{
    QList<int> starts;
    const QList<FakeRequest> pages = songRequests(fake);
    for (qsizetype i = from; i < pages.size(); ++i)
        starts << pages[i].queryValue(u"_start"_s).value_or(u"-1"_s).toInt();
    std::sort(starts.begin(), starts.end());
    return starts;
}

} // namespace

// The whole road from a Navidrome server to the local library, through the
// real connector, login flow, sync and database.
class TestNavidromeSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_files = std::make_unique<QTemporaryDir>();
        // The cache and music roots move into the new temporary directory before a test runs a
        // sync, so what is written there disappears with the directory.
        StoragePaths::setCacheRoot(m_files->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_files->filePath(u"songs"_s));
        // A fixed connection type keeps the result independent of the machine's real network;
        // cleanup() clears it again with an empty value.
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        m_db = std::make_unique<LibraryTestDatabase>();
    }

    void cleanup()
    {
        AppLog::resetForTests();
        // The client is detached while the settings object it was attached to is still in place,
        // and AppSettings is reset after that. The temporary directory goes last, once the
        // database object is gone.
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
        closePreferencesForTests();
        m_db.reset();
        m_files.reset();
    }

    // The same road and the same library as the Subsonic one: a login, a full
    // run, a run after the server grew, and a run with nothing new.
    void loginThenFullThenIncrementalSync()
    {
        FakeNavidrome fake{FakeLibrary(shapeOf(3000))};
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        // Capturing starts before the login, so the checks further down that neither password nor
        // token was logged cover the sign-in as well as the first sync.
        LogCapture log;

        ServerLoginController controller;
        controller.selectServerType(MusicServerType::navidrome);
        LoginInput input;
        input.username = fake.username();
        input.password = fake.password();
        input.address = fake.baseUrl();
        runTask(submitLogin(&controller, input));
        // The state is awaited rather than read once: the macro keeps the event loop turning for
        // up to ten seconds until the controller reports success.
        QTRY_COMPARE_WITH_TIMEOUT(controller.loginState(), LoginState::success, 10000);
        const auto config = AppSettings::musicServer().currentServerConfig();
        QCOMPARE(config->serverType, MusicServerType::navidrome);
        QCOMPARE(config->hosts, QStringList{fake.baseUrl()});
        // The stored token must be the one the fake issued last, which shows that the login's
        // answer reached the registry and not just the controller.
        QCOMPARE(config->currentCredential()->navidromeToken->token, fake.lastToken());

        LibrarySyncer &syncer = AppRuntime::librarySyncer();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(m_db->count(u"song"_s), 3000);
        QCOMPARE(m_db->count(u"album"_s), 120);
        QCOMPARE(m_db->count(u"artist"_s), 40);
        QCOMPARE(m_db->count(u"song_list"_s), 3);
        QCOMPARE(m_db->count(u"song_list_relation"_s), 75);
        QVERIFY(m_db->select(u"select _id from song where folder_id is null"_s).isEmpty());
        // 3000 songs fill six pages of 500, the last starting at 2500. The run still asks for the
        // pages at 3000 to 4500, which lie past the end, so ten pages are expected: an empty page
        // must add no rows and cause no failure.
        QCOMPARE(songStarts(fake, 0),
                 (QList<int>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500}));
        // The count the sync compares is the song resource's, not the scanner's.
        QCOMPARE(config->info->scanStatus->count, 3000);

        // Ids count from one and the list from zero, so song s3 is songs.at(2).
        const QList<SqlRow> rows = m_db->select(
            u"SELECT title, duration, cover_art_id FROM song WHERE _id = ?"_s, {u"s3"_s});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"title").toString(), fake.library()->songs.at(2).title);
        // 1.37 s on the server: whole seconds here.
        QCOMPARE(rows.first().value(u"duration").toInt(), 1);
        QCOMPARE(rows.first().value(u"cover_art_id").toString(), u"mf-s3"_s);
        // Order matters here: the rows are read by list_index and must give the same id sequence
        // as the server's playlist. The fake's playlist holds positions in its song list, hence
        // the translation to ids below.
        const QList<SqlRow> entries = m_db->select(
            u"SELECT song_id FROM song_list_relation WHERE song_list_id = ? ORDER BY list_index"_s,
            {fake.library()->playlists.first().id});
        QStringList expected;
        for (int s : fake.library()->playlists.first().songs)
            expected << fake.library()->songs.at(s).id;
        QStringList stored;
        for (const SqlRow &row : entries)
            stored << row.value(u"song_id").toString();
        QCOMPARE(stored, expected);
        QVERIFY(!log.contains(fake.password()));
        QVERIFY(!log.contains(fake.lastToken()));

        // The server grew: the next run asks only from the last full page on.
        fake.replaceLibrary(FakeLibrary(shapeOf(3700)));
        // Counted before the run, so that songStarts() leaves out the ten pages of the first one.
        // With 3000 songs stored the new run starts at 3000: that page brings 500 songs, the one
        // at 3500 brings 200, and the three after it lie past the end of the 3700.
        qsizetype seen = songRequests(fake).size();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(m_db->count(u"song"_s), 3700);
        QCOMPARE(songStarts(fake, seen), (QList<int>{3000, 3500, 4000, 4500, 5000}));

        // Equal counts: no song or playlist is asked for.
        seen = songRequests(fake).size();
        const qsizetype playlistReads = fake.server().requestsTo(u"/api/playlist"_s).size();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(songRequests(fake).size(), seen);
        QCOMPARE(fake.server().requestsTo(u"/api/playlist"_s).size(), playlistReads);
        // The literal has to match the syncer's own log text. It shows that the run was skipped
        // because of the counts and did not merely happen to ask for nothing.
        QVERIFY(log.contains(u"服务端歌曲数量少于本地歌曲数量，无需同步"_s));
    }

    // Current servers leave out every key whose value is empty (no star, no
    // rating, no plays); older ones write them all. Both shapes store the same
    // library, with the marks right where the server has them.
    void marksAreStoredWhereTheServerHasThem_data()
    {
        QTest::addColumn<bool>("omitEmpty");
        QTest::newRow("empty keys left out") << true;
        QTest::newRow("every key written") << false;
    }

    void marksAreStoredWhereTheServerHasThem()
    {
        QFETCH(bool, omitEmpty);
        FakeNavidrome fake{FakeLibrary(shapeOf(600))};
        // Set before the login, so the sign-in and the sync both get answers in the shape the row
        // asks for.
        fake.setOmitsEmptyFields(omitEmpty);
        AppSettings::useFreshDefaultsForTests();
        // No login controller is involved here: the account goes into the registry with name and
        // password but no token, so login() has to run before the sync.
        const auto config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(fake.username(), fake.password())},
            QStringList{fake.baseUrl()}, MusicServerType::navidrome);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        QVERIFY(*runTask(currentServerApi()->login()).value);
        QVERIFY(!runTask(AppRuntime::librarySyncer().syncLibrary()).failed());

        const FakeLibrary &library = *fake.library();
        QCOMPARE(m_db->count(u"song"_s), 600);
        QCOMPARE(m_db->count(u"album"_s), 120);
        QCOMPARE(m_db->count(u"artist"_s), 40);
        QCOMPARE(m_db->count(u"song_list"_s), 3);
        QCOMPARE(m_db->count(u"song_list_relation"_s), 75);
        // Keeps the loop from passing on nothing: had the fake starred no song, comparing the
        // marks would succeed without having seen one.
        int starred = 0;
        for (const SqlRow &row :
             m_db->select(u"SELECT _id, starred, rating, play_count, last_play_time FROM song"_s)) {
            // The id leads back to the generated song: "s600" loses its prefix, gives 600 and so
            // index 599.
            const FakeSong &song =
                library.songs.at(row.value(u"_id").toString().mid(1).toInt() - 1);
            QCOMPARE(!row.value(u"starred").isNull(), song.starred);
            // A null rating or play count reads as 0 through toInt(), so an unrated song passes
            // whether the column is null or zero. For the star and the last play time null itself
            // is the stored form of absent, and a play time is expected exactly when the count is
            // above zero.
            QCOMPARE(row.value(u"rating").toInt(), song.rating);
            QCOMPARE(row.value(u"play_count").toInt(), song.playCount);
            QCOMPARE(!row.value(u"last_play_time").isNull(), song.playCount > 0);
            starred += song.starred ? 1 : 0;
        }
        QVERIFY(starred > 0);
        for (const SqlRow &row :
             m_db->select(u"SELECT _id, starred, rating, artist FROM album"_s)) {
            // Album ids have a two-letter prefix, so "al120" becomes index 119. The artist ids
            // below are taken apart the same way.
            const FakeAlbum &album =
                library.albums.at(row.value(u"_id").toString().mid(2).toInt() - 1);
            QCOMPARE(!row.value(u"starred").isNull(), album.starred);
            QCOMPARE(row.value(u"rating").toDouble(), double(album.rating));
            // Its artists are its album artists (stored as one "/name/" text).
            QCOMPARE(row.value(u"artist").toString(),
                     u'/' + library.artists.at(album.artist).name + u'/');
        }
        for (const SqlRow &row : m_db->select(u"SELECT _id, starred, album_count FROM artist"_s)) {
            const int index = row.value(u"_id").toString().mid(2).toInt() - 1;
            QCOMPARE(!row.value(u"starred").isNull(), library.artists.at(index).starred);
            QCOMPARE(row.value(u"album_count").toInt(), 3);
        }
    }

    // Carries an old settings entry through loading and migration to a working sign-in. The order
    // counts: the secret store and the cleared preferences come before the old entry is written,
    // and both install calls come before loadSettings(), so that the entry is converted while
    // loading.
    void migratedAccountLogsIn()
    {
        FakeNavidrome fake(10);
        setSecretStore(std::make_unique<MemorySecretStore>());
        openPreferences();
        preferences()->clear();
        // The old entry as one JSON text. Its apiType 1 has to come out as the navidrome kind, and
        // its username and password are what lets the migrated account sign in anew.
        const QString old =
            u"{\"apiType\":1,\"mainHost\":\""_s + fake.baseUrl() +
            u"\",\"username\":\"alice\",\"password\":\"sesame\",\"lastScanTime\":\"2023-01-01 "
            u"00:00:00\",\"lastFetchedTime\":\"2023-01-01 00:00:00\",\"loginInfo\":{\"s\":\"old1\","
            u"\"t\":\"0123456789abcdef\",\"u\":\"alice\"}}"_s;
        preferences()->setValue(u"library_settings"_s, old);
        installMusicServerLoad();
        installConfigMigrations();
        QCoro::waitFor(loadSettings());
        // Hooked up after loading, so a change made from here on, such as the new token, is passed
        // to the save function.
        AppSettings::musicServer().onChanged = saveMusicServerOnChange;
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());

        const std::shared_ptr<MusicServerApi> api = currentServerApi();
        QVERIFY(api);
        QCOMPARE(api->serverType(), MusicServerType::navidrome);
        // The converted token is only a stale Subsonic signature: the first ping signs in.
        const TaskOutcome<bool> ping = runTask(api->ping());
        QVERIFY(!ping.failed());
        QVERIFY(*ping.value);
        // Exactly one login: the ping succeeds on the token it fetched itself, and the credential
        // must hold that same token afterwards.
        QCOMPARE(fake.loginCount(), 1);
        QCOMPARE(api->currentCredential()->navidromeToken->token, fake.lastToken());
        QVERIFY(!runTask(api->getSongs(5, 0)).value->isEmpty());
        // The new token lives in the secure store, never in the preferences.
        const auto &entries = static_cast<MemorySecretStore &>(secretVault().store()).entries();
        // The cast above holds because this test installed a MemorySecretStore itself. The entries
        // are searched as raw bytes, so the token is found whatever structure surrounds it.
        QVERIFY(std::any_of(entries.begin(), entries.end(), [&](const QByteArray &entry) {
            return entry.contains(fake.lastToken().toUtf8());
        }));
        // A separate QSettings object opens the same INI file, so the check looks at the stored
        // value and not at the account object in use.
        QVERIFY(!QSettings(preferences()->fileName(), QSettings::IniFormat)
                     .value(u"music_server"_s)
                     .toString()
                     .contains(fake.lastToken()));
    }

    // Runs the fake server as a process of its own. The program is looked up under
    // VELLORIA_BIN_DIR, and a missing file fails with its path in the message.
    void theRunnerServesTheKind()
    {
        const QString bin = qEnvironmentVariable("VELLORIA_BIN_DIR") + u"/velloria-fake-server"_s;
        QVERIFY2(QFile::exists(bin), qPrintable(bin));
        QProcess runner;
        runner.start(bin, {u"--kind"_s, u"navidrome"_s, u"--songs"_s, u"30"_s});
        // A failing QVERIFY returns from the function at once; the guard still ends the process
        // then and waits up to five seconds for it.
        const auto stop = qScopeGuard([&] {
            runner.terminate();
            runner.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(runner.canReadLine(), 10000);
        // The first output line gives the address, user and password, none of which may contain a
        // space. The pattern has to follow the runner's banner text.
        const QRegularExpressionMatch banner =
            QRegularExpression(u"^listening on (\\S+) user=(\\S+) password=(\\S+)"_s)
                .match(QString::fromUtf8(runner.readLine()));
        QVERIFY(banner.hasMatch());

        AppSettings::useFreshDefaultsForTests();
        // The address from the banner gets a trailing slash, the form that baseUrl() of the
        // in-process fake has too.
        const auto config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(banner.captured(2), banner.captured(3))},
            QStringList{banner.captured(1) + u'/'}, MusicServerType::navidrome);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        const std::shared_ptr<MusicServerApi> api = currentServerApi();
        QVERIFY(*runTask(api->login()).value);
        // Asking for up to 100 returns the 30 songs named on the command line, so that argument
        // reached the generated library.
        QCOMPARE(runTask(api->getSongs(100, 0)).value->size(), 30);
    }

private:
    // Holds the cache and music folders of the running test, and deletes them with their contents
    // when it is reset.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<LibraryTestDatabase> m_db;
};

VELLORIA_TEST_MAIN(TestNavidromeSync)
#include "tst_navidromesync.moc"
