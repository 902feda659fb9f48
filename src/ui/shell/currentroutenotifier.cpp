#include "currentroutenotifier.h"

#include "core/appruntime.h"
#include "router.h"

CurrentRouteNotifier::CurrentRouteNotifier(QObject *parent)
    : CurrentRouteNotifier(AppRuntime::eventBus(), parent)
{
    // A shell made again (after the login covered the window) starts with
    // the route on screen rather than with none.
    const QList<RoutePage> &stack = Router::instance().stack();
    if (!stack.isEmpty())
        m_current = AppRouteObserver::settingsOf(stack.last());
}

CurrentRouteNotifier::CurrentRouteNotifier(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_subscription = bus.listen<RouteChangedEvent>(
        this, [this](const RouteChangedEvent &event) { onRouteChanged(event); });
}

QString CurrentRouteNotifier::name() const
{
    return m_current && m_current->name ? *m_current->name : QString();
}

QVariantMap CurrentRouteNotifier::arguments() const
{
    return m_current ? m_current->arguments : QVariantMap();
}

void CurrentRouteNotifier::onRouteChanged(const RouteChangedEvent &event)
{
    switch (event.type) {
    case RouteChangedType::didPush:
        m_current = event.route;
        break;
    case RouteChangedType::didPop:
        if (event.previousRoute)
            m_current = event.previousRoute;
        break;
    case RouteChangedType::didReplace:
        // The router replaces the top page when it goes to a location beside
        // the pages shown; the route on screen is then the new one.
        if (m_current == event.previousRoute)
            m_current = event.route;
        break;
    case RouteChangedType::didRemove:
        break;
    }
    Q_EMIT changed();
}
