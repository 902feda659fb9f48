/*
 * Queues posted events and hands each to its matching listeners from the event loop. Posting
 * stores the event and schedules one delivery; that delivery takes the oldest entry, drops
 * listeners whose context has died and calls the others in order. The queue and the listener list
 * have no lock, so posting and subscribing belong on the bus's thread.
 */
#include "eventbus.h"

#include "logging.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

void Subscription::cancel()
{
    // The weak pointer is null once the bus is gone, and clearing it below makes a second cancel
    // do nothing.
    if (m_bus)
        m_bus->removeListener(m_id);
    m_bus.clear();
}

bool Subscription::isActive() const
{
    return m_bus && m_bus->hasListener(m_id);
}

EventBus::EventBus(QObject *parent) : QObject(parent)
{
}

int EventBus::listenerCount() const
{
    int n = 0;
    // Listeners with a dead context stay in the list until the next delivery, so they are skipped
    // here. hasContext tells them from listeners that never had one, whose pointer is null too.
    for (const Listener &l : m_listeners)
        if (!l.hasContext || l.context)
            ++n;
    return n;
}

void EventBus::postShared(std::shared_ptr<const AppEvent> event)
{
    m_pending.push_back({++m_counter, std::move(event)});
    QMetaObject::invokeMethod(this, &EventBus::deliverNext, Qt::QueuedConnection);
}

Subscription EventBus::addListener(QObject *context, std::function<bool(const AppEvent &)> accepts,
                                   std::function<void(const AppEvent &)> deliver)
{
    const quint64 id = ++m_counter;
    m_listeners.push_back(
        {id, context, context != nullptr, std::move(accepts), std::move(deliver)});
    return Subscription(this, id);
}

void EventBus::removeListener(quint64 id)
{
    std::erase_if(m_listeners, [id](const Listener &l) { return l.id == id; });
}

bool EventBus::hasListener(quint64 id) const
{
    for (const Listener &l : m_listeners)
        if (l.id == id)
            return !l.hasContext || l.context;
    return false;
}

void EventBus::deliverNext()
{
    if (m_pending.empty())
        return;
    const Pending pending = std::move(m_pending.front());
    m_pending.pop_front();
    std::erase_if(m_listeners, [](const Listener &l) { return l.hasContext && !l.context; });
    // A listener may subscribe or cancel while handling; walk a snapshot of ids.
    std::vector<quint64> ids;
    // With listener 1, event 2 and listener 3, the event reaches listener 1 only, since 3 < 2
    // fails.
    for (const Listener &l : m_listeners)
        if (l.id < pending.sequence)
            ids.push_back(l.id);
    for (quint64 id : ids) {
        // Looked up again for each id, because an earlier handler may have removed this listener
        // or made the vector reallocate.
        auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                               [id](const Listener &l) { return l.id == id; });
        if (it == m_listeners.end() || (it->hasContext && !it->context))
            continue;
        if (!it->accepts(*pending.event))
            continue;
        // Copied first: a handler that cancels itself or subscribes another would otherwise
        // destroy or move the function while it runs.
        const auto deliver = it->deliver;
        try {
            deliver(*pending.event);
        } catch (const std::exception &e) {
            logError(u"事件处理失败："_s + QString::fromUtf8(e.what()));
        }
    }
}
