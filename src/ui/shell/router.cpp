/*
 * Keeps the stack of pages and works out what the view must change for each navigation. A change
 * of pages runs in a fixed order: the next list is built, setStack stores it and emits
 * locationChanged, stackChanged tells the view, and the observer posts one route event last, so
 * listeners find the new stack in place. When go meets the same pages with other arguments, the
 * top page is updated without a route event. The stack starts with the home page and is never
 * empty, which is why its last page is read unchecked.
 */
#include "router.h"

#include "core/appruntime.h"
#include "core/logging.h"
#include "ui/overlay/modulepanels.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

void AppRouteObserver::didPush(const RoutePage &route, const std::optional<RoutePage> &previous)
{
    post(RouteChangedType::didPush, route, previous);
}

void AppRouteObserver::didPop(const RoutePage &route, const std::optional<RoutePage> &previous)
{
    post(RouteChangedType::didPop, route, previous);
}

void AppRouteObserver::didRemove(const RoutePage &route, const std::optional<RoutePage> &previous)
{
    post(RouteChangedType::didRemove, route, previous);
}

void AppRouteObserver::didReplace(const RoutePage &newRoute,
                                  const std::optional<RoutePage> &oldRoute)
{
    post(RouteChangedType::didReplace, newRoute, oldRoute);
}

RouteSettings AppRouteObserver::settingsOf(const RoutePage &page)
{
    return {page.name, page.arguments, page.location, page.key};
}

void AppRouteObserver::post(RouteChangedType type, const RoutePage &route,
                            const std::optional<RoutePage> &previous)
{
    std::optional<RouteSettings> before;
    if (previous)
        before = settingsOf(*previous);
    m_bus.post(RouteChangedEvent(type, settingsOf(route), std::move(before)));
}

Router &Router::instance()
{
    // Made on first use and never deleted, so it is not torn down among the other statics at exit.
    static Router *router = new Router(AppRuntime::eventBus());
    return *router;
}

Router *Router::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the object and delete it with itself, leaving
    // instance() with a dangling reference.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

Router::Router(EventBus &bus, QObject *parent) : QObject(parent), m_observer(bus)
{
    // The match is used unchecked here and in go, so the route table must hold "/".
    m_stack = {buildRoutePage(*matchRoute(u"/"_s))};
}

QString Router::location() const
{
    return m_stack.constLast().location;
}

QString Router::locationOf(const QString &path, const QVariantMap &query)
{
    return buildLocation(path, query);
}

QVariantMap Router::pageForView(const RoutePage &page)
{
    QVariantMap properties = {
        {u"routeArgs"_s, page.arguments},
        {u"routeLocation"_s, page.location},
        {u"routeName"_s, page.name ? QVariant(*page.name) : QVariant()},
        {u"routePath"_s, page.routePath},
        {u"pageType"_s, page.pageType},
    };
    // Inserted last, so a page's own property wins over a standard one of the same name.
    for (auto it = page.pageProperties.cbegin(); it != page.pageProperties.cend(); ++it)
        properties.insert(it.key(), it.value());
    return {{u"url"_s, page.pageUrl}, {u"key"_s, page.key}, {u"properties"_s, properties}};
}

QVariantList Router::attachView()
{
    QVariantList pages;
    for (const RoutePage &page : std::as_const(m_stack))
        pages << pageForView(page);
    std::optional<RoutePage> below;
    if (m_stack.size() > 1)
        below = m_stack[m_stack.size() - 2];
    m_observer.didPush(m_stack.constLast(), below);
    return pages;
}

bool Router::go(const QString &location)
{
    const std::optional<RouteMatch> match = matchRoute(location);
    if (!match) {
        logWarning(u"未知的页面路径："_s + location);
        return false;
    }
    const RoutePage target = buildRoutePage(*match);
    QList<RoutePage> next;
    // The home page and an animated page stand alone. Any other target gets the home page beneath
    // it, so that pop leads there.
    if (target.routePath == u"/"_s || target.animated)
        next = {target};
    else
        next = {buildRoutePage(*matchRoute(u"/"_s)), target};

    // Counts the pages both stacks share from the bottom, by key. From [home, A], going to B keeps
    // 1 of 2 on both sides, a replacement; going home keeps 1, all of the new stack, a pop. From
    // [home], going to A keeps all of the old stack, a push.
    qsizetype kept = 0;
    while (kept < next.size() && kept < m_stack.size() && next[kept].key == m_stack[kept].key)
        ++kept;
    // Kept because the route event at the end needs the old top after the stack has been replaced.
    const QList<RoutePage> old = m_stack;
    if (kept == next.size() && kept == old.size()) {
        // The same pages: the top one takes the new location's arguments.
        if (old.constLast() == next.constLast())
            return true;
        // Stored directly instead of through setStack, so that the view gets pageUpdated before
        // locationChanged goes out.
        m_stack = next;
        // The kept pages keep their own state; only what the location says changes.
        Q_EMIT pageUpdated(int(kept - 1), pageForView(next.constLast()));
        Q_EMIT locationChanged();
        return true;
    }
    // Below the changed part the kept pages stay; keep the instances the view has.
    for (qsizetype i = 0; i < kept; ++i)
        next[i] = old[i];
    QVariantList added;
    for (qsizetype i = kept; i < next.size(); ++i)
        added << pageForView(next[i]);
    setStack(next);
    Q_EMIT stackChanged(int(kept), added, target.animated);
    // One page change, one event: the new top came above the old one, the old
    // top left and uncovered one already there, or the new top took its place.
    if (old.size() == kept)
        m_observer.didPush(next.constLast(), old.constLast());
    else if (next.size() == kept)
        m_observer.didPop(old.constLast(), next.constLast());
    else
        m_observer.didReplace(next.constLast(), old.constLast());
    return true;
}

bool Router::push(const QString &location)
{
    const std::optional<RouteMatch> match = matchRoute(location);
    if (!match) {
        logWarning(u"未知的页面路径："_s + location);
        return false;
    }
    RoutePage page = buildRoutePage(*match);
    // A pushed page is a page of its own, even at a location already shown.
    page.key += u"#p"_s + QString::number(++m_pushCount);
    // A copy, because setStack replaces the list that a reference would point into.
    const RoutePage previous = m_stack.constLast();
    QList<RoutePage> next = m_stack;
    next << page;
    setStack(next);
    Q_EMIT stackChanged(int(next.size() - 1), {pageForView(page)}, page.animated);
    m_observer.didPush(page, previous);
    return true;
}

bool Router::pushPage(const QString &pageType, const QVariantMap &properties)
{
    // A type name only: never a path that leads out of the module.
    static const QRegularExpression typeName(u"^[A-Z][A-Za-z0-9]*$"_s);
    // The pattern is tested first, so only a plain name reaches the file lookup: "About" passes,
    // "../About" does not. QFile finds resources by a ":" path rather than by URL, hence the
    // prefix on the URL's path.
    const QUrl url = moduleComponentUrl(pageType);
    if (!typeName.match(pageType).hasMatch() || !QFile::exists(u':' + url.path())) {
        logWarning(u"未知的页面："_s + pageType);
        return false;
    }
    const RoutePage previous = m_stack.constLast();
    RoutePage page;
    // The counter is shared with push, so opening the same type twice gives two different keys,
    // such as "#p3" and "#p4" at the end.
    page.key = pageType + u"#p"_s + QString::number(++m_pushCount);
    page.location = previous.location;
    page.pageType = pageType;
    page.pageUrl = url.toString();
    page.pageProperties = properties;
    QList<RoutePage> next = m_stack;
    next << page;
    setStack(next);
    Q_EMIT stackChanged(int(next.size() - 1), {pageForView(page)}, false);
    m_observer.didPush(page, previous);
    return true;
}

bool Router::pop()
{
    if (m_stack.size() < 2)
        return false;
    const RoutePage popped = m_stack.constLast();
    QList<RoutePage> next = m_stack;
    next.removeLast();
    setStack(next);
    // Nothing is added; the view just drops what lies above the remaining pages. The page that
    // leaves decides whether this is animated.
    Q_EMIT stackChanged(int(next.size()), {}, popped.animated);
    m_observer.didPop(popped, next.constLast());
    return true;
}

void Router::setStack(QList<RoutePage> stack)
{
    m_stack = std::move(stack);
    // Emitted even when the location is the same, as after pushPage, because depth shares this
    // signal.
    Q_EMIT locationChanged();
}

QVariantList Router::builtPagesBelow(const QString &routePath)
{
    QString prefix = routePath;
    while (prefix.startsWith(u'/'))
        prefix.remove(0, 1);
    // Table paths have no leading "/", so "/settings" is compared as "settings/". "settings/about"
    // then leaves "about" and is listed; "settings/about/more" leaves "about/more", which lies two
    // levels down and is skipped. The closing "/" keeps a path like "settingsold" from matching.
    prefix += u'/';
    QVariantList pages;
    for (const RouteDefinition &route : appRouteTable()) {
        if (!route.pageBuilt || !route.path.startsWith(prefix) ||
            route.path.mid(prefix.size()).contains(u'/'))
            continue;
        pages << QVariantMap{{u"location"_s, QString(u"/"_s + route.path)},
                             {u"pageType"_s, route.pageType}};
    }
    return pages;
}
