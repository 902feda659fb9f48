/*
 * Gives the QML engine its notifier object and announces every stored result, even an unchanged
 * one.
 */
#include "versionupdatenotifier.h"

VersionUpdateNotifier *VersionUpdateNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new VersionUpdateNotifier();
}

void VersionUpdateNotifier::setLatest(std::optional<LatestVersionInfo> latest)
{
    m_latest = std::move(latest);
    Q_EMIT changed();
}
