/*
 * Backs the settings overview page with thin reads and writes over the shared settings, plus a few
 * free functions that take plain values. A setter returns at once while the settings are unloaded;
 * otherwise it changes the shared settings object, starts the save for that group and emits
 * changed, which makes the page read again. Getters fall back to fixed defaults before loading.
 * Longer work, such as a sync, a connection check, a password change or a logout, is started
 * through fireAndForget, with a message prefix for its failure, and is not waited for.
 */
#include "settingsoverviewmodel.h"

#include "accountactions.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/relativetime.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "playback/playermanager.h"
#include "playback/sleeptimer.h"
#include "servers/librarysyncer.h"
#include "servers/musicserverapi.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/onboardingnotifier.h"
#include "ui/appstate/serversyncnotifier.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/player/sleeptimertexts.h"
#include "ui/songmenu/songpanels.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString gigabytesText(int gigabytes)
{
    return QString::number(gigabytes) + u" GB"_s;
}

bool settingsLoaded()
{
    return AppSettings::isLoaded();
}

} // namespace

// Visibility follows from the server type, with extra conditions on three tiles. For example, a
// connected navidrome account without quick connect shows quality, replay gain, incremental sync
// and the address tile, while plex shows replay gain alone; the cache size tile joins either when
// streaming saves.
OverviewTiles overviewTiles(MusicServerType type, bool connected, bool quickConnect,
                            bool saveWhenStreaming)
{
    OverviewTiles tiles;
    tiles.maxCacheSize = saveWhenStreaming;
    tiles.onlineMusicQuality = type != MusicServerType::plex;
    tiles.replayGain = type == MusicServerType::navidrome || type == MusicServerType::plex;
    tiles.incrementalSync = connected && type == MusicServerType::navidrome;
    tiles.serverUrlConfig = type != MusicServerType::plex && !quickConnect;
    return tiles;
}

QList<int> cacheLimitChoices()
{
    QList<int> choices;
    // The shift starts at one: i = 0 gives 1 << 1 = 2 and i = 6 gives 1 << 7 = 128.
    for (int i = 0; i < 7; ++i)
        choices.append(1 << (i + 1));
    return choices;
}

QString logoutDescription(const std::optional<QString> &address,
                          const std::optional<QDateTime> &lastSongSync, const QDateTime &now,
                          bool chinese)
{
    // Unknown stands in for an absent address alone. An empty string, which currentServerAddress
    // returns for a stale line index, leaves nothing after the colon.
    QString text = (chinese ? u"当前连接地址: "_s : u"Current server: "_s) +
                   address.value_or(chinese ? u"未知"_s : u"Unknown"_s);
    if (lastSongSync)
        text += (chinese ? u"\n数据同步于: "_s : u"\nData synced at: "_s) +
                formatRelativeTime(*lastSongSync, chinese ? u"zh"_s : u"en"_s, now);
    return text;
}

std::optional<QString> currentServerAddress()
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api)
        return std::nullopt;
    try {
        return currentHostUrl(*api);
    } catch (const std::out_of_range &) {
        // A line index left over from a longer list: no line is in use
        // until the next check picks one.
        return QString();
    }
}

SettingsOverviewModel::SettingsOverviewModel(QObject *parent)
    : SettingsOverviewModel(PlayerManager::instance(), parent)
{
}

SettingsOverviewModel::SettingsOverviewModel(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    // The callback emits the one signal that the readable tiles and texts share, so a timer event
    // makes the page read all of them again, not just the timer text.
    m_sleepTimer = AppRuntime::eventBus().listen<SleepTimerEvent>(
        this, [this](const SleepTimerEvent &) { Q_EMIT changed(); });
}

bool SettingsOverviewModel::forceOfflineMode() const
{
    return settingsLoaded() && AppSettings::transform().forceOfflineMode;
}

void SettingsOverviewModel::setForceOfflineMode(bool value)
{
    if (!settingsLoaded())
        return;
    AppSettings::transform().forceOfflineMode = value;
    saveTransformSettings();
    Q_EMIT changed();
    // Started after the new mode is stored, so a check that reads the setting finds the new value.
    // The switch itself does not wait for the result.
    fireAndForget(AppRuntime::connectionState().pingCurrentServer(), u"检测服务器连接失败："_s);
}

bool SettingsOverviewModel::saveWhenStreaming() const
{
    // Unlike the other switches this one reads as on before the settings load, which also makes
    // the cache size tile visible then.
    return !settingsLoaded() || AppSettings::transform().saveWhenStreaming;
}

void SettingsOverviewModel::setSaveWhenStreaming(bool value)
{
    if (!settingsLoaded())
        return;
    AppSettings::transform().saveWhenStreaming = value;
    Q_EMIT changed();
    saveTransformSettings();
}

int SettingsOverviewModel::cacheLimit() const
{
    // Before loading, a freshly built TransformSettings supplies its default limit, so the number
    // is not repeated here.
    return settingsLoaded() ? AppSettings::transform().downloadLimit
                            : TransformSettings().downloadLimit;
}

QString SettingsOverviewModel::cacheLimitText() const
{
    return gigabytesText(cacheLimit());
}

QVariantList SettingsOverviewModel::cacheLimitMenu() const
{
    QVariantList rows;
    // Read once so that the rows agree with each other. The stored limit's row is checked and
    // disabled, as choosing it again would do nothing. A stored value outside the choices, such as
    // 3, leaves no row checked and all of them enabled.
    const int stored = cacheLimit();
    for (const int gigabytes : cacheLimitChoices())
        rows.append(QVariantMap{{u"value"_s, gigabytes},
                                {u"label"_s, gigabytesText(gigabytes)},
                                {u"checked"_s, gigabytes == stored},
                                {u"enabled"_s, gigabytes != stored}});
    return rows;
}

void SettingsOverviewModel::chooseCacheLimit(int gigabytes)
{
    // Rejected values leave before the log line, the save and the signal. The list check keeps a
    // caller from storing a limit the menu does not offer, such as 3 or 0.
    if (!settingsLoaded() || gigabytes == cacheLimit() || !cacheLimitChoices().contains(gigabytes))
        return;
    logInfo(u"修改缓存限额为："_s + QString::number(gigabytes) + u" GB"_s);
    AppSettings::transform().downloadLimit = gigabytes;
    saveTransformSettings();
    Q_EMIT changed();
}

bool SettingsOverviewModel::loopMode() const
{
    return settingsLoaded() && AppSettings::playMode().loopMode;
}

void SettingsOverviewModel::setLoopMode(bool value)
{
    if (!settingsLoaded())
        return;
    AppSettings::playMode().loopMode = value;
    Q_EMIT changed();
    savePlayModeSettings();
    // Loop mode also goes out on the event bus, because changed reaches just those connected to
    // this model.
    AppRuntime::eventBus().post(SettingsChangedEvent());
}

bool SettingsOverviewModel::autoPlayOnStart() const
{
    return settingsLoaded() && AppSettings::player().autoPlayOnStart;
}

void SettingsOverviewModel::setAutoPlayOnStart(bool value)
{
    if (!settingsLoaded())
        return;
    AppSettings::player().autoPlayOnStart = value;
    Q_EMIT changed();
    savePlayerSettings();
}

QString SettingsOverviewModel::sleepTimerText() const
{
    return sleepTimerRemainingText(m_manager.sleepTimer(), isChineseLocale());
}

bool SettingsOverviewModel::incrementalSync() const
{
    return settingsLoaded() && AppSettings::dataFetch().incrementalSync;
}

void SettingsOverviewModel::setIncrementalSync(bool value)
{
    if (!settingsLoaded())
        return;
    AppSettings::dataFetch().incrementalSync = value;
    Q_EMIT changed();
    saveDataFetchSettings();
}

bool SettingsOverviewModel::syncRunning() const
{
    // The syncer holds a task id while a sync runs, so no flag is kept here that could drift from
    // it.
    return AppRuntime::librarySyncer().taskId().has_value();
}

QString SettingsOverviewModel::logoutDescriptionText() const
{
    const std::optional<QDateTime> synced =
        settingsLoaded() ? AppSettings::dataFetch().lastFetchTimeOfSong : std::nullopt;
    return logoutDescription(currentServerAddress(), synced, appClock().now(), isChineseLocale());
}

OverviewTiles SettingsOverviewModel::tiles() const
{
    // Stays false when the settings, the server or its credential are missing. The address tile
    // then depends on the server type alone.
    bool quickConnect = false;
    if (settingsLoaded()) {
        if (const auto server = AppSettings::musicServer().currentServerConfig())
            if (const auto account = server->currentCredential())
                quickConnect = account->qcId.has_value();
    }
    // Goes through the getter and not the raw setting, so the default used before loading applies
    // here too. Each show property calls this again, so nothing is cached between reads.
    return overviewTiles(currentServerType(), currentServerApi() != nullptr, quickConnect,
                         saveWhenStreaming());
}

void SettingsOverviewModel::setSyncNotifier(ServerSyncNotifier *notifier)
{
    if (notifier == m_syncNotifier)
        return;
    // The old connection has to go before the handle is overwritten, or the previous notifier
    // would keep triggering changed with no way left to drop it. On the first call the handle is
    // empty and disconnecting it does nothing.
    disconnect(m_syncConnection);
    m_syncNotifier = notifier;
    if (notifier)
        m_syncConnection =
            connect(notifier, &ServerSyncNotifier::changed, this, &SettingsOverviewModel::changed);
    Q_EMIT syncNotifierChanged();
    Q_EMIT changed();
}

void SettingsOverviewModel::syncNow()
{
    if (syncRunning())
        return;
    fireAndForget(AppRuntime::librarySyncer().syncLibrary(true), u"同步数据失败："_s);
}

void SettingsOverviewModel::openSleepTimer()
{
    const SleepTimerCancelTexts texts{
        pickText(u"当前正在计时，是否要取消？"_s,
                 u"The timer is currently running, do you want to cancel it?"_s),
        pickText(u"已取消计时"_s, u"Timer canceled"_s)};
    // The dialog runs as its own task, so changed below does not wait for it to close. Timer
    // events that come later refresh the text through the subscription.
    fireAndForget(openSleepTimerDialog(qmlEngine(this), texts, false), u"打开定时停止失败："_s);
    Q_EMIT changed();
}

void SettingsOverviewModel::changePassword()
{
    // The guarded pointer turns null if this model is destroyed while the password task is still
    // running.
    fireAndForget(changeSavedPassword(QPointer<QObject>(this)), u"修改密码失败："_s);
}

void SettingsOverviewModel::logout()
{
    fireAndForget(logoutAndReset(m_manager, appNotifier<OnboardingNotifier>(this),
                                 appNotifier<ModalOverlayNotifier>(this)),
                  u"退出登录失败："_s);
}
