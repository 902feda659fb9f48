/*
 * Turns download events from the bus into a count for the views, ignoring other background tasks.
 */
#include "downloadcountnotifier.h"

#include "core/appruntime.h"
#include "core/events.h"

DownloadCountNotifier::DownloadCountNotifier(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_subscription = bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
        if (e.type != BackgroundTaskType::downloadAudio)
            return;
        // A stopped runner gives 0 whatever count its event carries, and changed follows even when
        // the number is the same.
        m_count = e.running ? e.count : 0;
        Q_EMIT changed();
    });
}

DownloadCountNotifier *DownloadCountNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new DownloadCountNotifier(AppRuntime::eventBus());
}
