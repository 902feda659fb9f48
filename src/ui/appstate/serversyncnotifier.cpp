/*
 * Turns background task events of two types, connectServer and loadingData, into a changed signal
 * without data. It does not look at whether the task is running, so starts and ends both pass.
 */
#include "serversyncnotifier.h"

#include "core/appruntime.h"
#include "core/events.h"

ServerSyncNotifier::ServerSyncNotifier(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_subscription = bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
        if (e.type == BackgroundTaskType::connectServer ||
            e.type == BackgroundTaskType::loadingData)
            Q_EMIT changed();
    });
}

ServerSyncNotifier *ServerSyncNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new ServerSyncNotifier(AppRuntime::eventBus());
}
