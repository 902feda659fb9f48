#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Base of every event on the app event bus. Listening to AppEvent itself
// receives every event.
struct AppEvent {
    virtual ~AppEvent() = default;
};

class EventBus;

// A listener's handle. Cancelling (or destroying the context object given to
// listen) ends delivery; the handle may outlive the bus safely.
class Subscription {
public:
    Subscription() = default;
    void cancel();
    bool isActive() const;

private:
    friend class EventBus;
    Subscription(QPointer<EventBus> bus, quint64 id) : m_bus(std::move(bus)), m_id(id) {}
    QPointer<EventBus> m_bus;
    quint64 m_id = 0;
};

// A broadcast channel of typed events. Delivery is asynchronous on the loop of
// the bus's thread, one event per loop step, in posting order; the listeners of
// one event are called in the order they subscribed, and only those that
// subscribed before the event was posted.
class EventBus : public QObject {
    Q_OBJECT
public:
    explicit EventBus(QObject *parent = nullptr);

    template <typename E> void post(E event) { postShared(std::make_shared<E>(std::move(event))); }

    template <typename E>
    Subscription listen(QObject *context, std::function<void(const E &)> handler)
    {
        return addListener(
            context, [](const AppEvent &e) { return dynamic_cast<const E *>(&e) != nullptr; },
            [handler = std::move(handler)](const AppEvent &e) {
                handler(static_cast<const E &>(e));
            });
    }

    int listenerCount() const;

private:
    struct Listener {
        quint64 id;
        QPointer<QObject> context;
        bool hasContext;
        std::function<bool(const AppEvent &)> accepts;
        std::function<void(const AppEvent &)> deliver;
    };
    struct Pending {
        quint64 sequence;
        std::shared_ptr<const AppEvent> event;
    };

    friend class Subscription;
    void postShared(std::shared_ptr<const AppEvent> event);
    Subscription addListener(QObject *context, std::function<bool(const AppEvent &)> accepts,
                             std::function<void(const AppEvent &)> deliver);
    void removeListener(quint64 id);
    bool hasListener(quint64 id) const;
    void deliverNext();

    std::vector<Listener> m_listeners;
    std::deque<Pending> m_pending;
    // Ids and sequences share one counter, so "subscribed before posted" is a comparison.
    quint64 m_counter = 0;
};
