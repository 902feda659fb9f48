/*
 * Turns background task events from the bus into a list and signals after each one, even when the
 * list stays the same.
 */
#include "backgroundtasklist.h"

#include "appruntime.h"

BackgroundTaskList &BackgroundTaskList::instance()
{
    static BackgroundTaskList *list = new BackgroundTaskList(AppRuntime::eventBus());
    return *list;
}

BackgroundTaskList::BackgroundTaskList(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_subscription = bus.listen<BackgroundTaskEvent>(
        this, [this](const BackgroundTaskEvent &event) { apply(event); });
}

void BackgroundTaskList::apply(const BackgroundTaskEvent &event)
{
    // Removing first lets an update move to the front, while a stopped task simply stays out.
    m_tasks.removeIf([&](const BackgroundTaskEvent &task) { return task.type == event.type; });
    if (event.running)
        m_tasks.prepend(event);
    Q_EMIT changed();
}
