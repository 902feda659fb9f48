/*
 * Puts the player manager's sleep timer in front of the views and carries their choices back to
 * it. It keeps no copy of the time left: getters compute from the timer when read, and each
 * SleepTimerEvent emits `changed` so that bindings read them again. Actions change the timer or
 * the stored setting first and then deal with the overlay, found through the QML engine.
 */
#include "sleeptimerstate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "playback/playermanager.h"
#include "playback/sleeptimer.h"
#include "playerbarmodel.h"
#include "sleeptimertexts.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"

using namespace Qt::StringLiterals;

// The source keeps a reference to `manager`, which must live as long as the source is in use. It
// returns none without a timer, where the text function would give an empty string, so the bar can
// tell "no timer" from a text to show.
void installSleepTimerBarText(PlayerManager &manager)
{
    setSleepTimerRemainingSource([&manager]() -> std::optional<QString> {
        if (!manager.sleepTimer().endTime())
            return std::nullopt;
        return sleepTimerRemainingText(manager.sleepTimer(), isChineseLocale());
    });
}

SleepTimerState::SleepTimerState(QQmlEngine *engine, PlayerManager &manager, QObject *parent)
    : QObject(parent), m_engine(engine), m_manager(manager)
{
    m_events = AppRuntime::eventBus().listen<SleepTimerEvent>(
        this, [this](const SleepTimerEvent &) { Q_EMIT changed(); });
}

// Called by the QML engine for the singleton, which then owns the object; hence no parent.
SleepTimerState *SleepTimerState::create(QQmlEngine *engine, QJSEngine *)
{
    return new SleepTimerState(engine, PlayerManager::instance());
}

bool SleepTimerState::running() const
{
    return m_manager.sleepTimer().endTime().has_value();
}

QString SleepTimerState::remainingText() const
{
    return sleepTimerRemainingText(m_manager.sleepTimer(), isChineseLocale());
}

QString SleepTimerState::clock() const
{
    return sleepTimerClock(m_manager.sleepTimer()).value_or(QString());
}

QVariantList SleepTimerState::durations() const
{
    QVariantList list;
    for (const int minutes : sleepTimerDurations())
        list << QVariantMap{{u"minutes"_s, minutes},
                            {u"label"_s, sleepTimerDurationLabel(minutes, isChineseLocale())}};
    return list;
}

// Reads as false while the settings are not loaded.
bool SleepTimerState::stopWhenSongFinished() const
{
    return AppSettings::isLoaded() && AppSettings::player().stopWhenSongFinished;
}

int SleepTimerState::columns(double width) const
{
    return sleepTimerChooserColumns(width);
}

// The timer starts before the overlay is looked up, so a choice takes effect even when there is no
// overlay to close. Zero or negative minutes are ignored.
void SleepTimerState::choose(int minutes, bool toast)
{
    if (minutes <= 0)
        return;
    logInfo(u"设置定时停止（分钟）："_s + QString::number(minutes));
    m_manager.sleepTimer().startSleepTimer(std::chrono::minutes(minutes));
    auto *overlay = appNotifier<ModalOverlayNotifier>(m_engine.data());
    if (!overlay)
        return;
    if (toast)
        overlay->closeOverlayWithSuccessToast(sleepTimerStartedToast(minutes, isChineseLocale()));
    else
        fireAndForget(overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
}

// Does nothing before the settings are loaded. The flag is flipped in the shared settings object,
// so saving and the getter both see the new value by the time the signal goes out.
void SleepTimerState::toggleStopWhenSongFinished()
{
    if (!AppSettings::isLoaded())
        return;
    PlayerSettings &player = AppSettings::player();
    player.stopWhenSongFinished = !player.stopWhenSongFinished;
    savePlayerSettings();
    Q_EMIT stopWhenSongFinishedChanged();
}

// An empty `toast` means the default text. The timer is cancelled whether or not an overlay exists
// to show it.
void SleepTimerState::cancelTimer(const QString &toast)
{
    m_manager.sleepTimer().cancelSleepTimer();
    if (auto *overlay = appNotifier<ModalOverlayNotifier>(m_engine.data()))
        overlay->closeOverlayWithSuccessToast(
            toast.isEmpty() ? pickText(u"已取消计时"_s, u"Cancel Timer"_s) : toast);
}

void SleepTimerState::closeOverlay()
{
    if (auto *overlay = appNotifier<ModalOverlayNotifier>(m_engine.data()))
        fireAndForget(overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
}
