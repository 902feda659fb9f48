/*
 * Holds the last result of the update check and starts checks through an installed function. The
 * check receives a QPointer, so it can notice that the notifier is gone before it reports back
 * through setLatest.
 */
#include "versionupdatenotifier.h"

#include "core/tasks.h"

using namespace Qt::StringLiterals;

namespace {
VersionUpdateNotifier::Checker g_checker = nullptr;
}

void VersionUpdateNotifier::setChecker(Checker checker)
{
    g_checker = checker;
}

VersionUpdateNotifier *VersionUpdateNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new VersionUpdateNotifier();
}

void VersionUpdateNotifier::setLatest(std::optional<LatestVersionInfo> latest)
{
    m_latest = std::move(latest);
    Q_EMIT changed();
}

void VersionUpdateNotifier::check()
{
    if (g_checker)
        fireAndForget(g_checker(QPointer<VersionUpdateNotifier>(this)), u"检查更新失败："_s);
}
