#include "../data/librarytestdatabase.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/configmigration.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "fakenavidrome.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverlogincontroller.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The whole road from a Navidrome server to the local library, through the
// real connector, login flow, sync and database.
class TestNavidromeSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_files = std::make_unique<QTemporaryDir>();
        StoragePaths::setCacheRoot(m_files->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_files->filePath(u"songs"_s));
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        m_db = std::make_unique<LibraryTestDatabase>();
    }

    void cleanup()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
        closePreferencesForTests();
        m_db.reset();
        m_files.reset();
    }

    void loginAndSyncFillTheLibrary()
    {
        FakeNavidrome fake(120);
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());

        ServerLoginController controller;
        controller.setServerType(MusicServerType::navidrome);
        LoginInput input;
        input.username = fake.username();
        input.password = fake.password();
        input.address = fake.baseUrl();
        runTask(submitLogin(&controller, input));
        QTRY_VERIFY_WITH_TIMEOUT(controller.loginState() != LoginState::loading, 10000);
        QCOMPARE(controller.loginState(), LoginState::success);
        const auto config = AppSettings::musicServer().currentServerConfig();
        QCOMPARE(config->serverType, MusicServerType::navidrome);
        QCOMPARE(config->currentCredential()->navidromeToken->token, fake.lastToken());

        const TaskOutcome<void> sync = runTask(AppRuntime::librarySyncer().syncLibrary(true));
        QVERIFY(!sync.failed());
        const FakeLibrary &library = fake.library();
        QCOMPARE(m_db->count(u"song"_s), library.songs.size());
        QCOMPARE(m_db->count(u"album"_s), library.albums.size());
        QCOMPARE(m_db->count(u"artist"_s), library.artists.size());
        QCOMPARE(m_db->count(u"song_list"_s), library.playlists.size());
        qsizetype entries = 0;
        for (const FakePlaylist &playlist : library.playlists)
            entries += playlist.songs.size();
        QCOMPARE(m_db->count(u"song_list_relation"_s), entries);
        // The song count the sync compares is the song resource's.
        QCOMPARE(config->info->scanStatus->count, library.songs.size());

        const QList<SqlRow> rows = m_db->select(
            u"SELECT title, duration, cover_art_id FROM song WHERE _id = ?"_s, {u"s3"_s});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"title").toString(), library.songs.at(2).title);
        QCOMPARE(rows.first().value(u"duration").toInt(), 1);
        QCOMPARE(rows.first().value(u"cover_art_id").toString(), u"mf-s3"_s);
    }

    void migratedAccountLogsIn()
    {
        FakeNavidrome fake(10);
        setSecretStore(std::make_unique<MemorySecretStore>());
        openPreferences();
        preferences()->clear();
        const QString old =
            u"{\"apiType\":1,\"mainHost\":\""_s + fake.baseUrl() +
            u"\",\"username\":\"alice\",\"password\":\"sesame\",\"lastScanTime\":\"2023-01-01 "
            u"00:00:00\",\"lastFetchedTime\":\"2023-01-01 00:00:00\",\"loginInfo\":{\"s\":\"old1\","
            u"\"t\":\"0123456789abcdef\",\"u\":\"alice\"}}"_s;
        preferences()->setValue(u"library_settings"_s, old);
        installConfigMigrations();
        QCoro::waitFor(loadSettings());
        AppSettings::musicServer().onChanged = saveMusicServerOnChange;
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());

        const std::shared_ptr<MusicServerApi> api = currentServerApi();
        QVERIFY(api);
        QCOMPARE(api->serverType(), MusicServerType::navidrome);
        // The converted token is only a stale Subsonic signature: the first ping signs in.
        const TaskOutcome<bool> ping = runTask(api->ping());
        QVERIFY(!ping.failed());
        QVERIFY(*ping.value);
        QCOMPARE(fake.loginCount(), 1);
        QCOMPARE(api->currentCredential()->navidromeToken->token, fake.lastToken());
        QVERIFY(!runTask(api->getSongs(5, 0)).value->isEmpty());
        // The new token lives in the secure store, never in the preferences.
        const auto &entries = static_cast<MemorySecretStore &>(secretVault().store()).entries();
        QVERIFY(std::any_of(entries.begin(), entries.end(), [&](const QByteArray &entry) {
            return entry.contains(fake.lastToken().toUtf8());
        }));
        QVERIFY(!QSettings(preferences()->fileName(), QSettings::IniFormat)
                     .value(u"music_server"_s)
                     .toString()
                     .contains(fake.lastToken()));
    }

    void theRunnerServesTheKind()
    {
        const QString bin = qEnvironmentVariable("VELLORIA_BIN_DIR") + u"/velloria-fake-server"_s;
        QVERIFY2(QFile::exists(bin), qPrintable(bin));
        QProcess runner;
        runner.start(bin, {u"--kind"_s, u"navidrome"_s, u"--songs"_s, u"30"_s});
        const auto stop = qScopeGuard([&] {
            runner.terminate();
            runner.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(runner.canReadLine(), 10000);
        const QRegularExpressionMatch banner =
            QRegularExpression(u"^listening on (\\S+) user=(\\S+) password=(\\S+)"_s)
                .match(QString::fromUtf8(runner.readLine()));
        QVERIFY(banner.hasMatch());

        AppSettings::useFreshDefaultsForTests();
        const auto config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(banner.captured(2), banner.captured(3))},
            QStringList{banner.captured(1) + u'/'}, MusicServerType::navidrome);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        const std::shared_ptr<MusicServerApi> api = currentServerApi();
        QVERIFY(*runTask(api->login()).value);
        QCOMPARE(runTask(api->getSongs(100, 0)).value->size(), 30);
    }

private:
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<LibraryTestDatabase> m_db;
};

VELLORIA_TEST_MAIN(TestNavidromeSync)
#include "tst_navidromesync.moc"
