/*
 * Works out what a page toolbar shows from its route, the held version record and the theme
 * settings, and carries out its actions. The free functions hold the rules and take plain values;
 * ToolbarModel feeds them its own state. Items, update texts and background are computed on every
 * read, and one changed signal, sent by the route and header setters and relayed from the
 * notifiers, tells bindings to read again. Until componentComplete attaches the notifiers, no
 * update is reported.
 */
#include "toolbarmodel.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"

#include "componentmetrics.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "servers/librarysyncer.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/latestversion.h"
#include "ui/overlay/errortoast.h"
#include "ui/shell/linkopener.h"
#include "ui/theme/appearancenotifier.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// One address for the whole process, filled on first use. Returning a reference lets the setter
// overwrite it, and openLatestVersionPage reads it at the click, so a change needs no signal.
QString &latestPage()
{
    static QString page = latestVersionDownloadPage();
    return page;
}

QString normalisedPath(const QString &path)
{
    return path.startsWith(u'/') ? path : u"/"_s + path;
}

// The status refresh starts only after the ping has ended; if the ping throws, it is skipped.
QCoro::Task<> pingThenRefreshStatus()
{
    co_await AppRuntime::connectionState().pingCurrentServer();
    co_await AppRuntime::librarySyncer().refreshServerStatus();
}

QCoro::Task<> pingAndRefresh()
{
    co_await runWithErrorToast(pingThenRefreshStatus());
}
} // namespace

int appBuildNumber(const QString &buildNumberText)
{
    bool ok = false;
    const int build = buildNumberText.trimmed().toInt(&ok);
    return ok ? build : 0;
}

// The test of latest comes first because the last comparison dereferences it. Build 41 against a
// record of 42 gives true, 42 against 42 gives false, and a text like "dev" becomes 0 and gives
// false.
bool isUpdateAvailable(const QString &buildNumberText,
                       const std::optional<LatestVersionInfo> &latest)
{
    const int build = appBuildNumber(buildNumberText);
    return latest && build >= 1 && build < latest->build;
}

bool isUpdateAvailable(const VersionUpdateNotifier &notifier)
{
    return isUpdateAvailable(AppRuntime::packageInfo().buildNumber, notifier.latest());
}

QStringList appToolbarItems(const std::optional<QString> &routePath, bool updateAvailable,
                            bool pinnedHeader)
{
    // An unset path compares unequal to any string, so an unread route passes both tests below.
    // "settings/theme" first becomes "/settings/theme", which keeps Settings and drops
    // ThemeSettings.
    const std::optional<QString> path =
        routePath ? std::optional<QString>(normalisedPath(*routePath)) : std::nullopt;
    QStringList items;
    if (pinnedHeader || path != u"/settings"_s)
        items << u"Settings"_s;
    if (pinnedHeader || path != u"/settings/theme"_s)
        items << u"ThemeSettings"_s;
    if (updateAvailable)
        items << u"Update"_s;
    items << u"Reconnect"_s;
    return items;
}

QString updateDialogTitle(const LatestVersionInfo &latest, bool chinese)
{
    return (chinese ? u"最新版本: "_s : u"Latest version is "_s) + latest.version + u"("_s +
           QString::number(latest.build) + u")"_s;
}

QStringList updateDialogLines(const LatestVersionInfo &latest, bool chinese)
{
    QStringList lines;
    for (const QString &entry : chinese ? latest.changelog : latest.enChangelog)
        lines << u"- "_s + entry;
    return lines;
}

ToolbarModel::ToolbarModel(QObject *parent) : QObject(parent)
{
}

void ToolbarModel::setLatestVersionPage(const QString &url)
{
    latestPage() = url;
}

QString ToolbarModel::latestVersionPage()
{
    return latestPage();
}

void ToolbarModel::componentComplete()
{
    // The engine is not yet known in the constructor of an object that QML creates, so the lookups
    // wait until here. The closing signal makes bindings that were read without the notifiers run
    // again.
    QQmlEngine *engine = qmlEngine(this);
    m_versions = appNotifier<VersionUpdateNotifier>(engine);
    if (m_versions)
        connect(m_versions, &VersionUpdateNotifier::changed, this, &ToolbarModel::changed);
    if (auto *appearance = appNotifier<AppearanceNotifier>(engine))
        connect(appearance, &AppearanceNotifier::changed, this, &ToolbarModel::changed);
    Q_EMIT changed();
}

QVariant ToolbarModel::routePath() const
{
    return m_routePath ? QVariant(*m_routePath) : QVariant();
}

void ToolbarModel::setRoutePath(const QVariant &path)
{
    std::optional<QString> value;
    if (path.isValid() && !path.isNull())
        value = path.toString();
    if (value == m_routePath)
        return;
    m_routePath = value;
    Q_EMIT changed();
}

void ToolbarModel::setPinnedHeader(bool pinned)
{
    if (pinned == m_pinnedHeader)
        return;
    m_pinnedHeader = pinned;
    Q_EMIT changed();
}

QStringList ToolbarModel::items() const
{
    return appToolbarItems(m_routePath, updateAvailable(), m_pinnedHeader);
}

bool ToolbarModel::updateAvailable() const
{
    return m_versions && isUpdateAvailable(*m_versions);
}

QString ToolbarModel::updateTitle() const
{
    if (!m_versions || !m_versions->latest())
        return {};
    return updateDialogTitle(*m_versions->latest(), isChineseLocale());
}

QStringList ToolbarModel::updateLines() const
{
    if (!m_versions || !m_versions->latest())
        return {};
    return updateDialogLines(*m_versions->latest(), isChineseLocale());
}

QUrl ToolbarModel::backgroundSource() const
{
    if (!AppSettings::isLoaded() || !isDefaultTheme())
        return {};
    // A path that no longer exists or names a directory counts as no picture.
    const std::optional<QString> &custom = AppSettings::theme().customBackground;
    if (!custom || !QFileInfo(*custom).isFile())
        return {};
    return QUrl::fromLocalFile(*custom);
}

double ToolbarModel::backgroundBlur() const
{
    if (!AppSettings::isLoaded())
        return 0;
    // A missing value counts as 0 and a negative one is raised to 0.
    return std::max(0.0, AppSettings::theme().customBackgroundBlur.value_or(0));
}

void ToolbarModel::reconnect()
{
    fireAndForget(pingAndRefresh(), u"重新连接失败："_s);
}

void ToolbarModel::openLatestVersionPage()
{
    openExternalLink(latestPage());
}
