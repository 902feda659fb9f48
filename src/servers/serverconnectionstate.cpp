/*
 * Holds the offline, backup-line and connecting flags and tells listeners when the first two
 * change. A check posts a start event, awaits the connector's ping and posts an end event; the
 * ping's result is only logged, and the offline flag changes through setOffline alone. Coming back
 * to the foreground while offline sends a ping of its own. Coroutines and callbacks here can
 * outlive the object, so they reach it through a QPointer.
 */
#include "serverconnectionstate.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/tasks.h"
#include "hostprobe.h"
#include "musicserverapi.h"
#include "musicserverclient.h"
#include "musicserversettings.h"
#include "servers/serverruntime.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
BackgroundTaskEvent connectServerEvent(bool running)
{
    BackgroundTaskEvent event;
    event.type = BackgroundTaskType::connectServer;
    event.running = running;
    // `started` is true in both events of a pair; `running` alone tells the start from the end.
    event.started = true;
    event.count = 0;
    return event;
}

// Taken by value: the coroutine's frame then owns the connector until the ping ends, whatever the
// caller lets go of meanwhile.
QCoro::Task<> pingHeld(std::shared_ptr<MusicServerApi> api)
{
    co_await api->ping();
}
} // namespace

ServerConnectionState::ServerConnectionState(QObject *parent) : QObject(parent)
{
    m_lifecycle = AppRuntime::eventBus().listen<AppLifecycleEvent>(
        this, [this](const AppLifecycleEvent &e) { onLifecycle(e.state); });
    if (MusicServerSettings *registry = AppRuntime::musicServerClient().settings())
        followHostSwitches(*registry);
}

void ServerConnectionState::setOffline(bool offline)
{
    if (m_offline == offline)
        return;
    m_offline = offline;
    Q_EMIT offlineChanged();
}

void ServerConnectionState::setOnBackupHost(bool value)
{
    if (m_onBackupHost == value)
        return;
    m_onBackupHost = value;
    Q_EMIT onBackupHostChanged();
}

void ServerConnectionState::followHostSwitches(MusicServerSettings &registry)
{
    QPointer<ServerConnectionState> self(this);
    // The QPointer turns null when this object is destroyed, so a registry that lives longer calls
    // a handler that does nothing.
    registry.onHostSwitched = [self](const HostSwitchedEvent &event) {
        if (self)
            self->setOnBackupHost(!event.isMainHost);
    };
}

void ServerConnectionState::onLifecycle(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_offline)
        return;
    // Goes to the connector directly, so this ping posts no background-task events and does not
    // set the connecting flag.
    if (auto api = currentServerApi())
        fireAndForget(pingHeld(std::move(api)), u"恢复后连接服务器失败："_s);
}

QCoro::Task<> ServerConnectionState::pingCurrentServer()
{
    if (m_connecting) {
        logDebug(u"正在连接服务器，跳过检测"_s);
        co_return;
    }
    std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api) {
        logWarning(u"未检测到已配置的媒体服务器"_s);
        co_return;
    }
    QPointer<ServerConnectionState> self(this);
    AppRuntime::eventBus().post(connectServerEvent(true));
    // Nothing is awaited between the test of this flag and here, so a second call on the same
    // thread cannot slip in.
    m_connecting = true;
    try {
        const bool result = co_await api->ping();
        logDebug(u"ping server result: "_s + (result ? u"true"_s : u"false"_s));
    } catch (const std::exception &e) {
        logError(u"ping server error: "_s + maskSecrets(QString::fromUtf8(e.what())));
    }
    // The object may have been destroyed during the ping. The end event below needs no member and
    // is posted even then, so listeners get the pair.
    if (self)
        self->m_connecting = false;
    AppRuntime::eventBus().post(connectServerEvent(false));
}

bool isOnline()
{
    const std::optional<ConnectivityType> connectivity = AppRuntime::connectivity();
    if (!connectivity || *connectivity == ConnectivityType::none)
        return false;
    // Reads the last known state and sends nothing, so true does not prove that the server answers
    // now.
    return !AppRuntime::connectionState().offline();
}
