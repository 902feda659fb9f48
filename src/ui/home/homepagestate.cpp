/*
 * Drives the home page's start-up from three triggers: the first drawn frame, the end of a server
 * connection check and a change of login. The work sits in HomeStartupSteps, callbacks that
 * appSteps fills for the app; an empty one is skipped. Two flags hold back repeats:
 * m_firstFrameDone stays set for the object's life, while a logout clears m_firstConnectionDone so
 * that the next finished check loads the data again. Steps run as coroutines that can outlast the
 * page, so they work on copies and guarded pointers.
 */
#include "homepagestate.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "downloads/autodownload.h"
#include "downloads/downloadqueue.h"
#include "playback/playermanager.h"
#include "servers/librarysyncer.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/appstate/playlistsnotifier.h"
#include "ui/appstate/versionupdatenotifier.h"
#include "ui/settings/autoplaydialogstate.h"
#include "ui/shell/router.h"

#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {
BackgroundTaskEvent homeDataEvent(bool running)
{
    BackgroundTaskEvent e;
    e.type = BackgroundTaskType::loadHomeData;
    e.running = running;
    e.count = 0;
    // The indicator alone never opens the task panel.
    e.showInPanel = false;
    e.started = true;
    return e;
}

void logStepFailure(const QString &step, const std::exception &e)
{
    logError(u"加载首页数据失败（"_s + step + u"）："_s + QString::fromUtf8(e.what()));
}

// Starts a step that may fail before its task exists.
void startStep(const std::function<QCoro::Task<>()> &step, const QString &failureMessage)
{
    if (!step)
        return;
    // Two kinds of failure share one message: a throw from the call itself is logged here, one
    // inside the task is left to fireAndForget.
    try {
        fireAndForget(step(), failureMessage);
    } catch (const std::exception &e) {
        logError(failureMessage + QString::fromUtf8(e.what()));
    }
}

// The steps are taken by value because the coroutine frame must own the callbacks across each
// wait. A player that fails to start ends the run before the auto-play step.
QCoro::Task<> startPlayerThenOffer(HomeStartupSteps steps)
{
    try {
        if (steps.initPlayerManager)
            co_await steps.initPlayerManager();
    } catch (const std::exception &e) {
        logError(u"初始化播放器失败："_s + QString::fromUtf8(e.what()));
        co_return;
    }
    if (steps.autoPlayOnStart)
        co_await steps.autoPlayOnStart();
}
} // namespace

QCoro::Task<> runHomeDataLoad(EventBus &bus, HomeStartupSteps steps)
{
    // The bus may be destroyed while a step is awaited, so the reference is not used after the
    // first wait. The guard is null in that case and the finishing event is dropped.
    QPointer<EventBus> busGuard(&bus);
    bus.post(homeDataEvent(true));
    try {
        if (steps.reloadSongLists)
            co_await steps.reloadSongLists();
    } catch (const std::exception &e) {
        logStepFailure(u"歌单"_s, e);
    }
    // These two start once the playlists have loaded or failed, and run on beside the queue
    // refresh; the finishing event does not wait for them.
    startStep(steps.autoDownload, u"自动下载失败："_s);
    startStep(steps.syncLibrary, u"同步媒体库失败："_s);
    try {
        if (steps.refreshDownloadQueue)
            co_await steps.refreshDownloadQueue();
    } catch (const std::exception &e) {
        logStepFailure(u"下载队列"_s, e);
    }
    if (busGuard)
        busGuard->post(homeDataEvent(false));
}

void onHomeFirstFrame(const HomeStartupSteps &steps)
{
    if (steps.checkLatestVersion)
        steps.checkLatestVersion();
    startStep(steps.reloadSongLists, u"加载歌单失败："_s);
    startStep(steps.pingCurrentServer, u"检测服务器连接失败："_s);
}

HomePageState::HomePageState(QObject *parent) : QObject(parent)
{
    m_steps = appSteps(QPointer<QObject>(this));
    subscribe(AppRuntime::eventBus());
}

HomePageState::HomePageState(EventBus &bus, HomeStartupSteps steps, QObject *parent)
    : QObject(parent), m_steps(std::move(steps))
{
    subscribe(bus);
}

void HomePageState::subscribe(EventBus &bus)
{
    m_bus = &bus;
    m_taskSubscription =
        bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
            if (e.type == BackgroundTaskType::connectServer && !e.running && !m_firstConnectionDone)
                onConnectionEnded();
        });
    m_loginSubscription = bus.listen<LoginChangedEvent>(this, [this](const LoginChangedEvent &e) {
        if (e.loggedIn) {
            startStep(m_steps.reloadSongLists, u"加载歌单失败："_s);
            startStep(m_steps.pingCurrentServer, u"检测服务器连接失败："_s);
            return;
        }
        setFirstConnectionDone(false);
        if (m_steps.clearHomeSections)
            m_steps.clearHomeSections();
        if (m_steps.clearPlaylistEntries)
            m_steps.clearPlaylistEntries();
        if (m_steps.goHome)
            m_steps.goHome();
    });
}

void HomePageState::setFirstConnectionDone(bool done)
{
    if (m_firstConnectionDone == done)
        return;
    m_firstConnectionDone = done;
    Q_EMIT firstConnectionDoneChanged();
}

void HomePageState::onConnectionEnded()
{
    // The flag is set before the tasks start, because each runs at once up to its first wait, and
    // a connection event arriving meanwhile must not start a second load.
    setFirstConnectionDone(true);
    fireAndForget(runHomeDataLoad(*m_bus, m_steps), u"加载首页数据失败："_s);
    // The player starts once per process; a second call does nothing.
    fireAndForget(startPlayerThenOffer(m_steps), u"初始化播放器失败："_s);
}

void HomePageState::firstFrameShown()
{
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    onHomeFirstFrame(m_steps);
}

void HomePageState::watchFirstFrame(QObject *item)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    // What is not a visual item has no window to wait for, so its first frame is taken as shown on
    // a later pass of the event loop.
    if (!quickItem) {
        QMetaObject::invokeMethod(this, &HomePageState::firstFrameShown, Qt::QueuedConnection);
        return;
    }
    QQuickWindow *window = quickItem->window();
    if (!window) {
        // Not in a window yet: the page's first frame is the first of the
        // window it joins.
        connect(
            quickItem, &QQuickItem::windowChanged, this,
            [this, quickItem](QQuickWindow *w) {
                if (w && !m_firstFrameDone)
                    watchFirstFrame(quickItem);
            },
            Qt::SingleShotConnection);
        return;
    }
    // With the threaded render loop frameSwapped comes from the render thread; naming this object
    // as the receiver brings the call back to its own thread. The update below asks for a frame,
    // since an idle window may draw none and the signal would not come.
    connect(window, &QQuickWindow::frameSwapped, this, &HomePageState::firstFrameShown,
            Qt::SingleShotConnection);
    window->update();
}

// The constructor calls this before QML has given the object its engine, so each notifier is
// looked up when its step runs, not here. The guarded pointer turns null once the page is gone.
HomeStartupSteps HomePageState::appSteps(QPointer<QObject> view)
{
    HomeStartupSteps steps;
    steps.checkLatestVersion = [view] {
        if (auto *versions = appNotifier<VersionUpdateNotifier>(view.data()))
            versions->check();
    };
    // This lambda is no coroutine itself: it hands on the notifier's task or, without a notifier,
    // an already finished one, so callers can await it either way.
    steps.reloadSongLists = [view]() -> QCoro::Task<> {
        if (auto *playlists = appNotifier<PlaylistsNotifier>(view.data()))
            return playlists->reloadSongLists();
        return []() -> QCoro::Task<> { co_return; }();
    };
    steps.pingCurrentServer = [] { return AppRuntime::connectionState().pingCurrentServer(); };
    steps.autoDownload = [] { return autoDownload(); };
    steps.syncLibrary = [] { return AppRuntime::librarySyncer().syncLibrary(); };
    steps.refreshDownloadQueue = [] { return refreshDownloadQueue(); };
    steps.initPlayerManager = [] { return PlayerManager::instance().initPlayerManager(); };
    steps.autoPlayOnStart = [view] { return autoPlayOnStart(view, PlayerManager::instance()); };
    steps.clearHomeSections = [view] {
        if (auto *home = appNotifier<HomeDataNotifier>(view.data()))
            home->clearHomeSections();
    };
    steps.clearPlaylistEntries = [view] {
        if (auto *playlists = appNotifier<PlaylistsNotifier>(view.data()))
            playlists->clearPlaylistEntries();
    };
    steps.goHome = [] { Router::instance().go(u"/"_s); };
    return steps;
}
