#include "startup.h"

#include "buildinfo.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/debounce.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/privatefolders.h"
#include "core/relativetime.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "desktop/desktoplyricscontroller.h"
#include "desktop/mediasession.h"
#include "desktop/overlayprocesshost.h"
#include "desktop/statusbarcontroller.h"
#include "desktop/traystatusbarnative.h"
#include "downloads/downloadqueue.h"
#include "downloads/storagesteps.h"
#include "lyrics/lyricsteps.h"
#include "overlay.h"
#include "playback/castplayback.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/playbackfailedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/playtracker.h"
#include "servers/configmigration.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "servers/requestlog.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "storage/audiocachelimit.h"
#include "storage/cachefiles.h"
#include "storage/coverloader.h"
#include "storage/storagepaths.h"
#include "ui/appstate/applifecyclewatcher.h"
#include "ui/appstate/engineplayerstatesource.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/appstate/latestversion.h"
#include "ui/appstate/quotenotifier.h"
#include "ui/appstate/versionupdatenotifier.h"
#include "ui/library/playlisteditview.h"
#include "ui/library/hitokotoquote.h"
#include "ui/overlay/modulepanels.h"
#include "ui/overlay/toastlist.h"
#include "ui/player/sleeptimerstate.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/shellnowplayingsurfaces.h"
#include "ui/shell/windowmanager.h"
#include "ui/songmenu/songmenus.h"
#include "ui/theme/themenotifier.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QThreadPool>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace Startup {

namespace {

// Each step is a named function, so the order of initApp is fixed here; the
// steps whose parts arrive with later work are empty until then.
QCoro::Task<> openPreferencesStep()
{
    ::openPreferences();
    co_return;
}
QCoro::Task<> loadSettingsStep()
{
    installMusicServerLoad();
    installLastPlaylistLoad();
    installConfigMigrations();
    co_await ::loadSettings();
    MainWindow::setWindowSizeSaver([](QSizeF size) {
        // Runs from a timer: nothing may leave it.
        try {
            saveWindowSize(size);
        } catch (const std::exception &e) {
            logError(u"保存窗口大小失败："_s + QString::fromUtf8(e.what()));
        }
    });
}
void attachServerRegistry()
{
    MusicServerSettings &registry = AppSettings::musicServer();
    registry.onChanged = saveMusicServerOnChange;
    AppRuntime::musicServerClient().attachServerSettings(registry);
}
double restoredWidth()
{
    return AppSettings::isLoaded() ? AppSettings::windowFrame().width.value_or(1000.0) : 1000.0;
}
double restoredHeight()
{
    return AppSettings::isLoaded() ? AppSettings::windowFrame().height.value_or(600.0) : 600.0;
}
bool statusBarLyricsEnabled()
{
    return AppSettings::isLoaded() && AppSettings::player().enableStatusBarLyric;
}
double statusBarWidth()
{
    return AppSettings::isLoaded() ? double(AppSettings::player().macStatusBarWidth) : 300.0;
}
void configureGeneralHttpClient()
{
    // Read at each request: the lyric address may change while the app runs.
    ::configureGeneralHttpClient([]() -> std::optional<QString> {
        if (!AppSettings::isLoaded())
            return std::nullopt;
        return AppSettings::customApi().lyricUrl;
    });
}
void startDesktopLyricsFeeders()
{
    auto *host = new OverlayProcessHost(QCoreApplication::applicationFilePath(),
                                        {QString::fromLatin1(overlayArgument)});
    auto *controller = new DesktopLyricsController(PlayerManager::instance(), *host, qApp);
    // The controller speaks to the host until its end: the host goes with it.
    host->setParent(controller);
    DesktopLyricsController::setInstance(controller);
    controller->initDesktopLyrics();
}
void raiseMainWindow()
{
    WindowManager &wm = WindowManager::instance();
    wm.show();
    if (QWindow *window = wm.window()) {
        window->raise();
        window->requestActivate();
    }
}
void toggleMainWindow()
{
    QWindow *window = WindowManager::instance().window();
    if (window && window->isVisible() && !(window->windowStates() & Qt::WindowMinimized))
        WindowManager::instance().hide();
    else
        raiseMainWindow();
}
// The engine's steps that live outside the player; they take effect when the
// home shell starts the player.
void installPlayerSteps()
{
    static ShellNowPlayingSurfaces surfaces;
    PlayerManager &manager = PlayerManager::instance();
    installLyricSteps(manager);
    installPlayTracking(manager);
    installMediaSession(manager, &surfaces, QDBusConnection::sessionBus(), raiseMainWindow);
    setPlayerStateSource(new EnginePlayerStateSource(manager, qApp));
    installSleepTimerBarText(manager);
    // A failure that stopped playing is never silent.
    AppRuntime::eventBus().listen<PlaybackFailedEvent>(
        qApp, [](const PlaybackFailedEvent &event) { showErrorToast(event.text); });
}
AppLifecycleWatcher *lifecycleWatcher = nullptr;
QCoro::Task<> initStoragePaths()
{
    // The engine's storage steps (the streaming-cache trim, the current song
    // after a download) are in place before anything can play.
    installStorageSteps(PlayerManager::instance());
    // A login's library reset deletes the previous server's files.
    installLoginFileSteps();
    co_await ::initStoragePaths([] { return enforceAudioCacheLimit(); });
    // The queue takes the current and the next song's covers from the image cache.
    PlayerManager::instance().queueManager().hooks().loadCover = [](CoverKey key) {
        return loadCover(std::move(key));
    };
    // A downloaded song's cover goes into the same image cache.
    setDownloadCoverFetcher([](QString url, QStringList rejected, HttpHeaders headers) {
        return fetchCoverFile(std::move(url), std::move(rejected), std::move(headers));
    });
}

ConnectivityType fromTransportMedium(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectivityType::ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectivityType::mobile;
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectivityType::wifi;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectivityType::bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return ConnectivityType::other;
}

void reportConnectivity(QNetworkInformation *info)
{
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        onConnectivityChanged(ConnectivityType::none);
        return;
    }
    const ConnectivityType type = fromTransportMedium(info->transportMedium());
    // A backend that cannot name the medium still says we are online.
    onConnectivityChanged(type == ConnectivityType::other ? ConnectivityType::ethernet : type);
}

} // namespace

void tuneMemoryAllocator()
{
    // The threshold is fixed: left to grow, it follows the largest block
    // freed (libmpv's probe buffer of several MiB), and every block below it
    // then stays resident after it is freed. Each thread pool worker would
    // otherwise get an arena of its own.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
    // Small blocks are merged with their free neighbours as they are freed.
    // Kept in glibc's fast lists instead, the million texts a long list
    // frees were merged all at once by the next larger request in that arena:
    // a pause of 200 ms in whatever asked next, most often the database read
    // of a tap.
    mallopt(M_MXFAST, 0);
}

void trimMemoryAfterSongChanges()
{
    // A trim walks every arena, each locked in turn: a few ms, off the loop.
    auto *trim = new Debouncer(
        std::chrono::seconds(1),
        [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); }, qApp);
    QObject::connect(&PlayerManager::instance().events(), &PlayerEvents::audioInfo, trim,
                     [trim] { trim->call(); });
}

void initWindowEffect()
{
    // The window-background material has no counterpart on Linux desktops;
    // the plain window background is what the effect amounts to.
}

void initWindowManager()
{
    WindowManager::instance();
}

QCoro::Task<> initApp()
{
    // 1. package information
    AppRuntime::setPackageInfo(
        {QString::fromLatin1(BuildInfo::version), QString::fromLatin1(BuildInfo::buildNumber)});
    logInfo(u"当前版本："_s + AppRuntime::packageInfo().version + u"，构建次数："_s +
            AppRuntime::packageInfo().buildNumber);
    // 2. connectivity, not awaited
    startConnectivityMonitor();
    // 3. preferences store
    co_await openPreferencesStep();
    // 4. settings groups, last queue, version and migration
    co_await loadSettingsStep();
    // 5. library database; a failure leaves it unset and ends initApp here
    setLibraryDatabase(co_await openLibraryDatabase());
    // 6. server registry, guarded by itself
    try {
        attachServerRegistry();
    } catch (const std::exception &e) {
        logError(u"初始化音乐服务接口失败："_s + QString::fromUtf8(e.what()));
    }
    // 7. window frame
    restoreWindow();
    // 8. lifecycle messages
    installLifecycleHandler();
    // 9. status-bar item
    auto *native = new TrayStatusBarNative(qApp);
    native->setActivationHandler(toggleMainWindow);
    auto *controller = new StatusBarController(native, PlayerManager::instance(), qApp);
    StatusBarController::setInstance(controller);
    registerStatusBarHandler(*controller);
    // 10. status items, not awaited
    if (statusBarLyricsEnabled())
        fireAndForget(controller->showStatusItems(std::nullopt, statusBarWidth()),
                      u"显示状态栏失败："_s);
    // 11. general HTTP client
    configureGeneralHttpClient();
    // 12. desktop-lyrics feeders
    startDesktopLyricsFeeders();
    // 13. storage locations
    co_await initStoragePaths();
    // the player's outside steps, for when the home shell starts it
    installPlayerSteps();
    // the song menus' "Add" opens the library's sheet
    installAddToPlaylistSheet();
    // 14.
    logDebug(u"应用初始化完毕"_s);
}

void restoreWindow()
{
    const double width = restoredWidth();
    const double height = restoredHeight();
    logInfo(u"恢复窗口信息：width:"_s + realText(width) + u",height:"_s + realText(height));
    WindowManager::instance().waitUntilReadyToShow(QSizeF(width, height), true,
                                                   [] { configureMainWindow(); });
}

void configureMainWindow()
{
    WindowManager &wm = WindowManager::instance();
    // Full-size content, a transparent title bar, a hidden title and a unified
    // toolbar are window-chrome styles the Linux window managers draw themselves.
    logDebug(u"跳过窗口标题栏样式设置（此平台不支持）"_s);
    wm.setMinimumSize(QSizeF(1000, 600));
    wm.show();
    wm.setPreventClose(true);
    // Shown first: attaching a window not yet shown would report a pause.
    if (lifecycleWatcher)
        lifecycleWatcher->attach(wm.window());
}

Qt::ApplicationState onLifecycleMessage(Qt::ApplicationState state)
{
    logInfo(u"应用生命周期："_s + lifecycleStateText(state));
    AppRuntime::setAppInBackground(state == Qt::ApplicationHidden ||
                                   state == Qt::ApplicationInactive);
    AppRuntime::eventBus().post(AppLifecycleEvent(state));
    return state;
}

void installLifecycleHandler()
{
    // A hidden or minimised window is the desktop's "paused": the overlay
    // takes over the lyric then.
    if (!lifecycleWatcher)
        lifecycleWatcher = new AppLifecycleWatcher(
            [](Qt::ApplicationState state) { onLifecycleMessage(state); }, qApp);
}

void onConnectivityChanged(ConnectivityType type)
{
    if (AppRuntime::connectivity() == type)
        return;
    AppRuntime::setConnectivity(type);
    logInfo(u"当前网络连接类型："_s + connectivityText(type));
    if (type == ConnectivityType::mobile)
        fireAndForget(AppRuntime::connectionState().pingCurrentServer(), u"检测服务器连接失败："_s);
}

void startConnectivityMonitor()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        // No monitor on this system: the network counts as connected.
        QMetaObject::invokeMethod(
            qApp, [] { onConnectivityChanged(ConnectivityType::ethernet); }, Qt::QueuedConnection);
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, qApp,
                     [info] { reportConnectivity(info); });
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, qApp,
                     [info] { reportConnectivity(info); });
    QMetaObject::invokeMethod(
        qApp, [info] { reportConnectivity(info); }, Qt::QueuedConnection);
}

void attachThemeNotifier()
{
    if (!AppSettings::isLoaded())
        return; // start-up ended before the settings: the built-in theme stays
    ThemeNotifier::instance().setConfig(ThemeConfig::fromSettings(AppSettings::theme()));
}

bool createRootView(QQmlApplicationEngine &engine)
{
    attachThemeNotifier();
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            logError(error.toString());
    });
    engine.load(moduleComponentUrl(u"Main"_s));
    if (engine.rootObjects().isEmpty())
        return false;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return false;
    WindowManager::instance().attach(window);
    return true;
}

QCoro::Task<> runMain(QQmlApplicationEngine *engine)
{
    initWindowEffect();
    initWindowManager();
    registerChineseTimeMessages();
    // Folders an older run left open to others are closed before anything
    // is written into them; the files inside follow off the loop.
    closeFoldersToOthers(appPrivateFolders());
    AppLog::initLogger();
    AppLog::routeQtMessages();
    fireAndForget(restrictAppFoldersToOwner(), u"收紧文件权限失败："_s);
    // The engine's parts are in place before the home shell starts it.
    installLocalPlayback(PlayerManager::instance());
    installCastPlayback(PlayerManager::instance());
    trimMemoryAfterSongChanges();
    try {
        co_await initApp();
    } catch (const std::exception &e) {
        logError(QString::fromUtf8(e.what()));
    }
    // Only the app itself asks the maker's host; views loaded elsewhere never do.
    VersionUpdateNotifier::setChecker(checkLatestVersion);
    QuoteNotifier::setRefresher(refreshHitokotoQuote);
    // The home sections read the library only in the app itself.
    HomeDataNotifier::setSectionsLoader(HomeDataNotifier::libraryLoader);
    if (!createRootView(*engine))
        logError(u"主界面加载失败"_s);
}

} // namespace Startup
