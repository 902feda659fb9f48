#pragma once

#include "core/eventbus.h"
#include "ui/appstate/shellevents.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

// The route on top of the shell navigator, kept from the route events: a push
// makes the pushed route current, a pop the route below it, the replacement
// of the current route its successor; removals change nothing. Notifies after every route event,
// changed or not. Made by the home shell and ended with it.
class CurrentRouteNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's name from the route table; "" for a route without one.
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QVariantMap arguments READ arguments NOTIFY changed)
public:
    // Starts from the router's top page, when it has one; `bus` is the app's
    // event bus unless a test gives its own.
    explicit CurrentRouteNotifier(QObject *parent = nullptr);
    explicit CurrentRouteNotifier(EventBus &bus, QObject *parent = nullptr);

    const std::optional<RouteSettings> &current() const { return m_current; }
    QString name() const;
    QVariantMap arguments() const;

    void onRouteChanged(const RouteChangedEvent &event);

Q_SIGNALS:
    void changed();

private:
    std::optional<RouteSettings> m_current;
    Subscription m_subscription;
};
