/*
 * Holds the home page's data and runs a registered loader at construction and again whenever a
 * loadingData task reports that it is no longer running.
 */
#include "homedatanotifier.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/tasks.h"

using namespace Qt::StringLiterals;

namespace {
// Shared by the whole program; it must be set before a notifier is made, or the first load() does
// nothing.
HomeDataNotifier::SectionsLoader g_loader = nullptr;
}

void HomeDataNotifier::setSectionsLoader(SectionsLoader loader)
{
    g_loader = loader;
}

HomeDataNotifier::HomeDataNotifier(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_subscription = bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
        if (e.type == BackgroundTaskType::loadingData && !e.running)
            load();
    });
    load();
}

HomeDataNotifier *HomeDataNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new HomeDataNotifier(AppRuntime::eventBus());
}

void HomeDataNotifier::load()
{
    // The QPointer lets the loader notice a notifier destroyed while it was suspended.
    if (g_loader)
        fireAndForget(g_loader(QPointer<HomeDataNotifier>(this)), u"加载首页数据失败："_s);
}

void HomeDataNotifier::clear()
{
    suggestedSongs.clear();
    recentAlbums.clear();
    recentSongs.clear();
    mostPlayedSongs.clear();
    recentPlayedAlbums.clear();
    mostPlayedAlbums.clear();
    randomAlbums.clear();
    Q_EMIT changed();
}
