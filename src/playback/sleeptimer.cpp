#include "sleeptimer.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "playback/player.h"
#include "playback/playermanager.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// A song counts as played to its end when its position was this close to the
// end and starts again from about the beginning (play mode one loops the file
// without any change of the current item).
constexpr PlayerDuration kEndMargin = 2s;
} // namespace

SleepTimer::SleepTimer(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    m_timer.setInterval(1s);
    connect(&m_timer, &QTimer::timeout, this, &SleepTimer::sleepTimerTick);
    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::audioInfo, this, &SleepTimer::onAudioInfo);
    connect(&events, &PlayerEvents::position, this, &SleepTimer::onPosition);
    connect(&events, &PlayerEvents::playing, this, [this](bool playing) {
        if (!playing)
            clearSongEnd(u"暂停"_s);
    });
    connect(&events, &PlayerEvents::playState, this, [this](PlayerProcessingState state) {
        // The last song of the queue played to its end.
        if (m_stopAtSongEnd && state == PlayerProcessingState::completed)
            stopForSleepTimer();
    });
}

void SleepTimer::startSleepTimer(std::chrono::milliseconds duration)
{
    m_timer.stop();
    m_stopAtSongEnd = false;
    m_endTime = appClock().now().addMSecs(duration.count());
    m_timer.start();
    AppRuntime::eventBus().post(SleepTimerEvent());
}

void SleepTimer::cancelSleepTimer()
{
    m_timer.stop();
    m_endTime.reset();
    AppRuntime::eventBus().post(SleepTimerEvent());
}

void SleepTimer::sleepTimerTick()
{
    if (!m_endTime)
        return;
    const QDateTime now = appClock().now();
    if (now <= *m_endTime) {
        // Truncated toward zero, as the views show it.
        const qint64 s = now.msecsTo(*m_endTime) / 1000;
        if (s < 60 || s % 20 == 0)
            AppRuntime::eventBus().post(SleepTimerEvent());
        return;
    }
    logInfo(u"到达预设定时停止时间"_s);
    cancelSleepTimer();
    Player *output = m_manager.playerFor();
    const bool letFinish = AppSettings::isLoaded() && AppSettings::player().stopWhenSongFinished;
    if (!letFinish || !output || !output->playing()) {
        stopForSleepTimer();
        return;
    }
    const std::optional<QueueItem> current = m_manager.currentQueueItem();
    m_stopAtSongEnd = true;
    m_songId = current ? (*current)->id : QString();
    m_lastPosition = output->position().value_or(PlayerDuration(0));
    m_songDuration = current ? std::chrono::seconds((*current)->duration) : PlayerDuration(0);
}

void SleepTimer::stopForSleepTimer()
{
    logInfo(u"自动停止播放"_s);
    // Cleared first: the pause below reports "not playing" on the way.
    m_stopAtSongEnd = false;
    m_songId.clear();
    if (Player *output = m_manager.playerFor())
        fireAndForget(output->pause(), u"暂停失败："_s);
    AppRuntime::eventBus().post(SleepTimerEvent());
}

void SleepTimer::onAudioInfo(const std::optional<QueueItem> &item)
{
    if (!m_stopAtSongEnd || !item)
        return;
    // The same song posted again (a favourite, a library update, its cover)
    // has not ended.
    if ((*item)->id == m_songId)
        return;
    stopForSleepTimer();
}

void SleepTimer::onPosition(const PositionInfo &position)
{
    if (!m_stopAtSongEnd)
        return;
    if (position.duration > PlayerDuration(0))
        m_songDuration = position.duration;
    const PlayerDuration last = std::exchange(m_lastPosition, position.position);
    const bool wasAtEnd = m_songDuration > PlayerDuration(0) && last >= m_songDuration - kEndMargin;
    if (wasAtEnd && position.position < kEndMargin && position.position < last)
        stopForSleepTimer();
}

void SleepTimer::clearSongEnd(const QString &reason)
{
    if (!m_stopAtSongEnd)
        return;
    logInfo(u"取消播完当前歌曲后停止："_s + reason);
    m_stopAtSongEnd = false;
    m_songId.clear();
    AppRuntime::eventBus().post(SleepTimerEvent());
}
