#pragma once

#include "core/eventbus.h"

#include <QCoroTask>
#include <QObject>

class MusicServerSettings;

// Whether the current server is reachable and through which line; runs the
// reachability check. One per process (AppRuntime::connectionState).
class ServerConnectionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY offlineChanged)
    Q_PROPERTY(bool onBackupHost READ onBackupHost NOTIFY onBackupHostChanged)
public:
    explicit ServerConnectionState(QObject *parent = nullptr);

    bool offline() const { return m_offline; }
    void setOffline(bool offline);
    // True while the current server is reached through a backup line.
    bool onBackupHost() const { return m_onBackupHost; }
    void setOnBackupHost(bool value);
    // True while pingCurrentServer waits for its ping.
    bool connecting() const { return m_connecting; }

    // Pings the current server between two background-task events; a second
    // call while one runs is skipped. Never fails.
    QCoro::Task<> pingCurrentServer();

    // Shows the registry's line switches in onBackupHost.
    void followHostSwitches(MusicServerSettings &registry);

Q_SIGNALS:
    void offlineChanged();
    void onBackupHostChanged();

private:
    void onLifecycle(Qt::ApplicationState state);

    bool m_offline = false;
    bool m_onBackupHost = false;
    bool m_connecting = false;
    Subscription m_lifecycle;
};

// False before the network was first reported, without a network, and in offline mode.
bool isOnline();
