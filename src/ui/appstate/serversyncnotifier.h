#pragma once

#include "core/eventbus.h"

#include <QObject>
#include <QQmlEngine>

// Tells the account views that the connection or the library sync moved on;
// they read the connection state themselves.
class ServerSyncNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ServerSyncNotifier(EventBus &bus, QObject *parent = nullptr);
    static ServerSyncNotifier *create(QQmlEngine *, QJSEngine *);

Q_SIGNALS:
    void changed();

private:
    Subscription m_subscription;
};
