#pragma once

#include "events.h"

#include <QList>
#include <QObject>

// The running background tasks shown in the sidebar: most recently started or
// updated first, at most one entry per task type.
class BackgroundTaskList : public QObject {
    Q_OBJECT
public:
    // The process-wide list, created (and subscribed) on first use.
    static BackgroundTaskList &instance();

    explicit BackgroundTaskList(EventBus &bus, QObject *parent = nullptr);

    const QList<BackgroundTaskEvent> &tasks() const { return m_tasks; }
    void apply(const BackgroundTaskEvent &event);

Q_SIGNALS:
    void changed();

private:
    QList<BackgroundTaskEvent> m_tasks;
    Subscription m_subscription;
};
