#pragma once

#include "routetable.h"
#include "ui/appstate/shellevents.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

class EventBus;

// The shell navigator's observer: every push, pop, removal and replacement of
// a page becomes one RouteChangedEvent on the app event bus.
class AppRouteObserver {
public:
    explicit AppRouteObserver(EventBus &bus) : m_bus(bus) {}
    void didPush(const RoutePage &route, const std::optional<RoutePage> &previous);
    void didPop(const RoutePage &route, const std::optional<RoutePage> &previous);
    void didRemove(const RoutePage &route, const std::optional<RoutePage> &previous);
    void didReplace(const RoutePage &newRoute, const std::optional<RoutePage> &oldRoute);

    static RouteSettings settingsOf(const RoutePage &page);

private:
    void post(RouteChangedType type, const RoutePage &route,
              const std::optional<RoutePage> &previous);
    EventBus &m_bus;
};

// The app's router: navigates the shell by location. Its stack always has the
// home page at the bottom, except while "/now_playing" stands alone. The view
// (a StackView) follows the stack through stackChanged.
class Router : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppRouter)
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)
public:
    static Router &instance();
    static Router *create(QQmlEngine *, QJSEngine *);

    explicit Router(EventBus &bus, QObject *parent = nullptr);

    // Shows the location's page above the home page, in place of the pages
    // shown (as the sidebar does). False for a location no route matches.
    Q_INVOKABLE bool go(const QString &location);
    // Adds the location's page above the top page (as detail links do).
    Q_INVOKABLE bool push(const QString &location);
    // Adds a page that has no route of its own above the top page, given
    // `properties` (a state it shares with the page below). The location stays
    // that of the page below; false for a page the module does not hold.
    Q_INVOKABLE bool pushPage(const QString &pageType, const QVariantMap &properties = {});
    // Back to the page below; the last page stays.
    Q_INVOKABLE bool pop();
    Q_INVOKABLE bool canPop() const { return m_stack.size() > 1; }
    // A location from a path and a query map.
    Q_INVOKABLE static QString locationOf(const QString &path, const QVariantMap &query = {});
    // The pages already built one level below a route path, as
    // {location, pageType}: a page not built yet still leads to them.
    Q_INVOKABLE static QVariantList builtPagesBelow(const QString &routePath);

    QString location() const;
    int depth() const { return int(m_stack.size()); }
    const QList<RoutePage> &stack() const { return m_stack; }

    // The view's first look at the stack: every page, bottom first. The
    // navigator shows its first page then, which counts as its push.
    Q_INVOKABLE QVariantList attachView();

    // What the view takes for one page.
    static QVariantMap pageForView(const RoutePage &page);

Q_SIGNALS:
    // The view keeps its first `kept` pages and shows `pages` above them;
    // `animated` for the router's default page.
    void stackChanged(int kept, const QVariantList &pages, bool animated);
    // The page at `index` stays, with new arguments (same key, new location).
    void pageUpdated(int index, const QVariantMap &page);
    void locationChanged();

private:
    void setStack(QList<RoutePage> stack);

    AppRouteObserver m_observer;
    QList<RoutePage> m_stack;
    int m_pushCount = 0;
};
