#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/debounce.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/relativetime.h"
#include "core/secretstore.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "currentsubsonic.h"
#include "data/downloadtaskqueries.h"
#include "data/songqueries.h"
#include "downloads/downloadqueue.h"
#include "fakeserverapi.h"
#include "logcapture.h"
#include "loopbackregistry.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "servers/librarysyncer.h"
#include "servers/serverkinds.h"
#include "servers/serverruntime.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/appstate/onboardingnotifier.h"
#include "ui/appstate/serversyncnotifier.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/settings/accountactions.h"
#include "ui/settings/settingsoverviewmodel.h"

#include <QJsonDocument>
#include <algorithm>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject storedGroup(const QString &key)
{
    return QJsonDocument::fromJson(readSettingText(key).value_or(QByteArray())).object();
}

// An output whose pause finds out whether the saved queue was still there
// while it paused, and queues the debounced save as the engine does.
class PausingPlayer : public RecordingPlayer {
public:
    using RecordingPlayer::RecordingPlayer;
    bool queueStoredDuringPause = false;
    QCoro::Task<> pause() override
    {
        queueStoredDuringPause = readSettingText(u"last_playlist"_s).has_value();
        AppSettings::saveQueueDebounced().call();
        co_await RecordingPlayer::pause();
    }
};

// A registry of one server of `kind` on loopback, held by the settings and
// attached to the client, as after start-up.
std::shared_ptr<ServerConfig> useLoopbackServer(MusicServerType kind)
{
    std::unique_ptr<MusicServerSettings> registry =
        attachLoopbackServer(u"http://127.0.0.1:9/"_s, kind);
    AppSettings::setMusicServer(std::shared_ptr<MusicServerSettings>(registry.release()));
    AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    return AppSettings::musicServer().currentServerConfig();
}

} // namespace

class TestSettingsOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        openPreferences();
        setShellTimers(&m_timers);
    }
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setLoginRequired(false);
    }
    void cleanup()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        // The loopback registries put test connectors in place of every kind.
        for (int i = 0; i < enumCount<MusicServerType>(); ++i)
            setServerApiFactory(MusicServerType(i), builtInServerApiFactory(MusicServerType(i)));
        AppSettings::resetForTests();
        AppRuntime::setLoginRequired(false);
    }

    void tilesPerServer_data()
    {
        QTest::addColumn<int>("kind"); // -1: no server
        QTest::addColumn<bool>("quickConnect");
        QTest::addColumn<bool>("cacheWhenPlaying");
        QTest::addColumn<QString>("shown");
        const QString all = u"cache quality host"_s;
        QTest::newRow("no server") << -1 << false << true << all;
        QTest::newRow("subsonic") << int(MusicServerType::subsonic) << false << true << all;
        QTest::newRow("navidrome") << int(MusicServerType::navidrome) << false << true
                                   << u"cache quality replayGain incremental host"_s;
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << false << true << all;
        QTest::newRow("emby") << int(MusicServerType::emby) << false << true << all;
        QTest::newRow("audio station")
            << int(MusicServerType::audioStation) << false << true << all;
        QTest::newRow("audio station by QuickConnect")
            << int(MusicServerType::audioStation) << true << true << u"cache quality"_s;
        QTest::newRow("plex") << int(MusicServerType::plex) << false << true
                              << u"cache replayGain"_s;
        QTest::newRow("not caching") << int(MusicServerType::navidrome) << false << false
                                     << u"quality replayGain incremental host"_s;
    }

    // The tiles shown beside those always shown, as the registry and the
    // "Cache When Playing" switch decide.
    void tilesPerServer()
    {
        QFETCH(int, kind);
        QFETCH(bool, quickConnect);
        QFETCH(bool, cacheWhenPlaying);
        QFETCH(QString, shown);
        if (kind >= 0) {
            const auto server = useLoopbackServer(MusicServerType(kind));
            if (quickConnect)
                server->currentCredential()->qcId = u"myds"_s;
        }
        SettingsOverviewModel model;
        model.setSaveWhenStreaming(cacheWhenPlaying);
        QStringList tiles;
        if (model.showMaxCacheSize())
            tiles << u"cache"_s;
        if (model.showOnlineMusicQuality())
            tiles << u"quality"_s;
        if (model.showReplayGain())
            tiles << u"replayGain"_s;
        if (model.showIncrementalSync())
            tiles << u"incremental"_s;
        if (model.showServerUrlConfig())
            tiles << u"host"_s;
        QCOMPARE(tiles.join(u' '), shown);
    }

    // The menu offers 2 to 128 GB; the stored one is checked and cannot be
    // chosen again; a stored value outside the list shows as it is.
    void cacheLimitMenu()
    {
        SettingsOverviewModel model;
        QCOMPARE(model.cacheLimitText(), u"2 GB"_s);
        const QVariantList rows = model.cacheLimitMenu();
        QCOMPARE(rows.size(), 7);
        QStringList labels;
        for (const QVariant &row : rows)
            labels << row.toMap().value(u"label"_s).toString();
        QCOMPARE(labels, (QStringList{u"2 GB"_s, u"4 GB"_s, u"8 GB"_s, u"16 GB"_s, u"32 GB"_s,
                                      u"64 GB"_s, u"128 GB"_s}));
        QVERIFY(rows.first().toMap().value(u"checked"_s).toBool());
        QVERIFY(!rows.first().toMap().value(u"enabled"_s).toBool());

        LogCapture log;
        model.chooseCacheLimit(128);
        QCOMPARE(AppSettings::transform().downloadLimit, 128);
        QCOMPARE(storedGroup(u"transform_settings"_s).value(u"downloadLimit"_s).toInt(), 128);
        QVERIFY(model.cacheLimitMenu().last().toMap().value(u"checked"_s).toBool());
        QVERIFY(log.contains(u"修改缓存限额为：128 GB"_s));
        QSignalSpy changes(&model, &SettingsOverviewModel::changed);
        model.chooseCacheLimit(128);
        model.chooseCacheLimit(5);
        QCOMPARE(changes.count(), 0);

        AppSettings::transform().downloadLimit = 3;
        QCOMPARE(model.cacheLimitText(), u"3 GB"_s);
        for (const QVariant &row : model.cacheLimitMenu()) {
            QVERIFY(!row.toMap().value(u"checked"_s).toBool());
            QVERIFY(row.toMap().value(u"enabled"_s).toBool());
        }
    }

    // Loop Playback tells the players once; Offline Mode is saved before the
    // server is checked again; the other switches store their field.
    void switchesStore()
    {
        useLoopbackServer(MusicServerType::navidrome);
        SettingsOverviewModel model;
        int settingsEvents = 0;
        QObject settingsContext; // ends the listener before what it captures
        const Subscription settings = AppRuntime::eventBus().listen<SettingsChangedEvent>(
            &settingsContext,
            [&settingsEvents](const SettingsChangedEvent &) { ++settingsEvents; });
        model.setLoopMode(true);
        QTRY_COMPARE(settingsEvents, 1);
        QVERIFY(storedGroup(u"play_mode_settings"_s).value(u"loopMode"_s).toBool());

        std::optional<bool> storedAtPing;
        QObject pingsContext; // ends the listener before what it captures
        const Subscription pings = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
            &pingsContext, [&storedAtPing](const BackgroundTaskEvent &e) {
                if (e.type == BackgroundTaskType::connectServer && e.running)
                    storedAtPing =
                        storedGroup(u"transform_settings"_s).value(u"forceOfflineMode"_s).toBool();
            });
        model.setForceOfflineMode(true);
        QTRY_VERIFY(storedAtPing.has_value());
        QVERIFY(*storedAtPing);
        QTRY_VERIFY(!AppRuntime::connectionState().connecting());

        model.setAutoPlayOnStart(true);
        model.setIncrementalSync(false);
        model.setSaveWhenStreaming(false);
        QVERIFY(storedGroup(u"player_settings"_s).value(u"autoPlayOnStart"_s).toBool());
        QVERIFY(!storedGroup(u"data_fetch_settings"_s).value(u"incrementalSync"_s).toBool());
        QVERIFY(!storedGroup(u"transform_settings"_s).value(u"saveWhenStreaming"_s).toBool());
        QCOMPARE(settingsEvents, 1);
    }

    // The Logout description with and without a server, in both languages,
    // worded against the injected clock; a line index outside the lines
    // shows no address rather than failing.
    void logoutDescriptionTexts()
    {
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        ManualClock clock(now);
        setAppClock(&clock);
        SettingsOverviewModel model;
        QCOMPARE(model.logoutDescriptionText(), u"Current server: Unknown"_s);
        QCOMPARE(logoutDescription(std::nullopt, std::nullopt, now, true), u"当前连接地址: 未知"_s);

        useLoopbackServer(MusicServerType::subsonic);
        AppSettings::dataFetch().lastFetchTimeOfSong = now.addDays(-3);
        QCOMPARE(model.logoutDescriptionText(),
                 u"Current server: http://127.0.0.1:9/\nData synced at: 3 days ago"_s);
        QCOMPARE(logoutDescription(u"http://a/"_s, now.addDays(-3), now, true),
                 u"当前连接地址: http://a/\n数据同步于: "_s +
                     formatRelativeTime(now.addDays(-3), u"zh"_s, now));
        currentServerApi()->hostIndex = 4;
        QCOMPARE(model.logoutDescriptionText(), u"Current server: \nData synced at: 3 days ago"_s);
        setAppClock(nullptr);
    }

    // "Sync Now" is disabled from the sync's start to its end; the page
    // rebuilds on each step.
    void syncNowFollowsTheSync()
    {
        CurrentSubsonic world;
        ServerSyncNotifier notifier(AppRuntime::eventBus());
        SettingsOverviewModel model;
        model.setSyncNotifier(&notifier);
        QList<bool> runningAtChange;
        connect(&model, &SettingsOverviewModel::changed, this,
                [&] { runningAtChange << model.syncRunning(); });
        QVERIFY(!model.syncRunning());
        model.syncNow();
        QVERIFY(model.syncRunning());
        model.syncNow(); // refused while one runs
        QTRY_VERIFY(!model.syncRunning());
        QVERIFY(runningAtChange.contains(true));
        // The end of the sync reaches the page after the syncer is idle.
        QTRY_COMPARE(runningAtChange.last(), false);
    }

    // The check signs in with a copy: accepted, the new password lands in
    // the secure store (never in "music_server" or the log) and one forced
    // sync runs; refused, failing or without a server, "Wrong password" and
    // nothing changes.
    void changePassword()
    {
        LogCapture log;
        {
            // No server at all.
            QCOMPARE(awaitTask(checkNewPassword(u"anything"_s)).value_or(QString()),
                     u"Wrong password"_s);
        }
        CurrentSubsonic world;
        world.config->currentCredential()->password = u"old-secret"_s;
        const std::shared_ptr<MusicServerApi> api = world.config->api;
        const bool offline = AppRuntime::connectionState().offline();

        QCOMPARE(awaitTask(checkNewPassword(u"not-it"_s)).value_or(QString()), u"Wrong password"_s);
        QCOMPARE(world.config->currentCredential()->password, u"old-secret"_s);
        QVERIFY(world.config->api == api);
        QCOMPARE(AppRuntime::connectionState().offline(), offline);
        QCOMPARE(AppSettings::musicServer().servers().size(), 1);

        // A server that cannot be reached.
        world.config->hosts = {u"http://127.0.0.1:1/"_s};
        QCOMPARE(awaitTask(checkNewPassword(world.fake.password())).value_or(QString()),
                 u"Wrong password"_s);
        world.config->hosts = {world.fake.baseUrl()};
        QCOMPARE(world.config->currentCredential()->password, u"old-secret"_s);

        {
            const std::optional<QString> refusal =
                awaitTask(checkNewPassword(world.fake.password()));
            QVERIFY2(!refusal, qPrintable(log.text()));
        }
        QCOMPARE(world.config->currentCredential()->password, u"old-secret"_s);

        int syncs = 0;
        QObject startsContext; // ends the listener before what it captures
        const Subscription starts = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
            &startsContext, [&syncs](const BackgroundTaskEvent &e) {
                if (e.type == BackgroundTaskType::loadingData && e.running)
                    ++syncs;
            });
        storeNewPassword(world.fake.password());
        QCOMPARE(world.config->currentCredential()->password, world.fake.password());
        auto &store = static_cast<MemorySecretStore &>(secretVault().store());
        QTRY_VERIFY(std::any_of(store.entries().cbegin(), store.entries().cend(),
                                [&](const QByteArray &entry) {
                                    return entry.contains(world.fake.password().toUtf8());
                                }));
        QVERIFY(!readSettingText(u"music_server"_s)
                     .value_or(QByteArray())
                     .contains(world.fake.password().toUtf8()));
        QTRY_VERIFY(!AppRuntime::librarySyncer().taskId());
        QCOMPARE(syncs, 1);
        for (const QString &secret : {u"not-it"_s, u"old-secret"_s, world.fake.password()})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    // Logout while music plays, a sync and a download run: the pause ends
    // before the saved queue goes, and nothing writes it back; the sync stops
    // at its next page, the download stops and does not start again; one
    // logout event, and the login lies over the window.
    void logoutStopsEverything()
    {
        CurrentSubsonic world;
        LogCapture log;
        PlayerManager manager;
        installLocalPlayback(manager);
        PausingPlayer *player = nullptr;
        manager.hooks().createPlayer =
            [&player](PlayerType type, PlayQueueManager &queue) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto made = std::make_unique<PausingPlayer>(queue, type);
            player = made.get();
            return made;
        };
        manager.hooks().restoreLastQueue = [](PlayQueueManager &) -> QCoro::Task<> { co_return; };
        awaitTask(manager.initPlayerManager());
        QVERIFY(player);
        player->isPlaying = true;
        manager.queueManager().setState(QueueState());
        saveSetting(u"last_playlist"_s, QByteArray("{}"));
        lastPlaylist() = QueueState();

        // A download whose stream never answers.
        world.fake.serve(u"stream"_s, FakeResponse::hanging());
        Song song;
        song.id = u"s1"_s;
        song.title = u"One"_s;
        song.suffix = u"mp3"_s;
        awaitTask(saveLibrarySong(LibrarySong(song)));
        awaitTask(createDownloadTasks({LibrarySong(song)}, AudioQuality::origin));
        QTRY_VERIFY(isDownloadRunnerBusy());

        fireAndForget(AppRuntime::librarySyncer().syncLibrary(true), u"sync"_s);
        QVERIFY(AppRuntime::librarySyncer().taskId());

        OnboardingNotifier onboarding;
        onboarding.setShowOnboarding(false);
        QSignalSpy onboardingChanges(&onboarding, &OnboardingNotifier::changed);
        QList<bool> logins;
        QObject eventsContext; // ends the listener before what it captures
        const Subscription events = AppRuntime::eventBus().listen<LoginChangedEvent>(
            &eventsContext, [&logins](const LoginChangedEvent &e) { logins << e.loggedIn; });

        awaitTask(logoutAndReset(manager, &onboarding, nullptr));
        QVERIFY(player->calls.contains(u"pause"_s));
        QVERIFY(player->queueStoredDuringPause);
        QVERIFY(!readSettingText(u"last_playlist"_s));
        QVERIFY(!lastPlaylist());
        QVERIFY(!AppSettings::saveQueueDebounced().isPending());
        QTRY_COMPARE(logins, QList<bool>{false});
        QVERIFY(onboarding.showOnboarding());
        QCOMPARE(onboardingChanges.count(), 1);
        QVERIFY(AppRuntime::loginRequired());
        QVERIFY(!isDownloadRunnerBusy());
        QTRY_VERIFY(!AppRuntime::librarySyncer().taskId());
        QVERIFY(log.contains(u"取消同步任务"_s));

        // A late play-state change queues the save again: it writes nothing.
        AppSettings::saveQueueDebounced().call();
        QTRY_VERIFY_WITH_TIMEOUT(!AppSettings::saveQueueDebounced().isPending(), 3000);
        QVERIFY(!readSettingText(u"last_playlist"_s));

        // The old account's downloads wait for the next login.
        awaitTask(refreshDownloadQueue());
        QVERIFY(!isDownloadRunnerBusy());
        QCOMPARE(awaitTask(getAllDownloadTasks()).size(), 1);
        QCOMPARE(logins, QList<bool>{false});
        resetDownloadRunnerForTests();
    }

private:
    ManualShellTimers m_timers;
};

VELLORIA_TEST_GUI_MAIN(TestSettingsOverview)
#include "tst_settingsoverview.moc"
