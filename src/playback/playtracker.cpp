/*
 * Reacts to player events by reporting plays, asking the server early for coming streams and
 * waiting for a transcoded one. Playing and audio-info events pass a new song to track(), and
 * position events then move a quarter counter on. Audio-info events also restart a delay timer
 * that leads into waitForTranscoding(). That coroutine makes one check per run and re-arms
 * m_recheck while the stream is not ready, until the time limit passes or the song changes.
 * m_waiting and m_waitStartedMicros carry the wait from one run to the next.
 */
#include "playtracker.h"

#include "core/appruntime.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "playback/longaudiotracker.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/streamready.h"
#include "servers/musicserverapi.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// Observes without owning: when the manager deletes the tracker this turns null, so playTracker()
// gives null instead of a dangling pointer.
QPointer<PlayTracker> g_tracker;

// Adapts the bool task to the void task used for background work. An exception from the check
// still passes through the co_await to the caller.
QCoro::Task<> discardAnswer(QCoro::Task<bool> check)
{
    co_await std::move(check);
}
} // namespace

PlayTracker::PlayTracker(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    m_hooks.reportPlayed = [](PlayRecord play) { return reportPlayed(std::move(play)); };
    m_hooks.checkStreamReady = [](std::optional<QueueItem> item) {
        return checkStreamReady(std::move(item));
    };
    // Single shot, because each run of waitForTranscoding() decides at its end whether another is
    // needed; the timer thus starts no new run while the one it started still awaits the server.
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(m_timings.recheck);
    connect(&m_recheck, &QTimer::timeout, this,
            [this] { fireAndForget(waitForTranscoding(), u"等待转码失败："_s); });
    m_transcodeCheck.setSingleShot(true);
    m_transcodeCheck.setInterval(m_timings.transcodeCheckDelay);
    connect(&m_transcodeCheck, &QTimer::timeout, this, &PlayTracker::runTranscodeCheck);

    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::playing, this, [this](bool playing) {
        if (!playing)
            return;
        // The id comparison keeps the start time and the quarter when the same song is paused and
        // resumed.
        const std::optional<QueueItem> current = m_manager.currentQueueItem();
        if (current && (*current)->id != m_songId)
            track((*current)->id, u"开始播放时间p："_s);
    });
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        const Player *output = m_manager.playerFor();
        if (item && output && output->playing() && (*item)->id != m_songId)
            track((*item)->id, u"开始播放时间a："_s);
        // Trailing: a burst of refreshes of one song makes one check.
        m_transcodeCheck.start();
    });
    connect(&events, &PlayerEvents::position, this, &PlayTracker::onPosition);
}

PlayTracker::~PlayTracker() = default;

void PlayTracker::setTimings(Timings timings)
{
    m_timings = timings;
    m_recheck.setInterval(timings.recheck);
    m_transcodeCheck.setInterval(timings.transcodeCheckDelay);
}

// Setting the quarter back to 1 is what arms the play report again for the new song.
void PlayTracker::track(const QString &id, const QString &logText)
{
    m_songId = id;
    m_startTime = appClock().now();
    m_quarter = 1;
    logDebug(logText + m_startTime->toString(Qt::ISODateWithMs));
}

void PlayTracker::onPosition(const PositionInfo &position)
{
    if (!m_startTime || !m_songId)
        return;
    const qint64 d = position.duration.count();
    const qint64 p = position.position.count();
    // A duration below one second, including an unknown one of 0, has no usable quarters and would
    // make the next test pass almost at once.
    if (d / 1000 <= 0)
        return;
    // Whole seconds are compared. For a 240000 ms song the first mark is 60, so the step happens
    // at 61 s. Each event moves one quarter at most: after a seek to 200 s, three events pass the
    // marks 60, 120 and 180, and the fourth stops at 240.
    if ((d / 4000) * m_quarter >= p / 1000)
        return;
    // The old value is 1 just on the first step after track(), so a tracked song is reported once.
    const int before = m_quarter++;
    if (before == 1)
        fireAndForget(m_hooks.reportPlayed(PlayRecord{*m_songId, *m_startTime}),
                      u"上报播放失败："_s);
    if (Player *output = m_manager.playerFor())
        fireAndForget(output->syncNextSource(), u"同步下一首失败："_s);
    std::optional<QueueItem> ahead;
    if (const std::optional<QueueState> &state = m_manager.queueManager().state()) {
        // m_quarter has already been raised: the first step asks for 3 items, the second for 4,
        // and the last one returned is used, so each step looks further along the queue. With
        // nothing upcoming the hook still runs, with no item.
        const QList<QueueItem> upcoming =
            state->upcomingItems(m_quarter + 1, queueNavigationRules());
        if (!upcoming.isEmpty())
            ahead = upcoming.last();
    }
    // The answer is not needed: the request makes the server prepare the stream.
    fireAndForget(discardAnswer(m_hooks.checkStreamReady(std::move(ahead))), u"通知歌曲失败："_s);
}

void PlayTracker::runTranscodeCheck()
{
    // Clearing the start time gives the new check the full wait limit instead of what an earlier
    // wait left over.
    m_waiting = false;
    m_waitStartedMicros.reset();
    fireAndForget(waitForTranscoding(), u"等待转码失败："_s);
}

void PlayTracker::cancelTranscodeWait()
{
    if (!m_waiting)
        return;
    logInfo(u"取消等待转码"_s);
    endWait();
}

// Shared by the cancel and the timeout. It neither reloads nor seeks, so playback carries on with
// the source it has.
void PlayTracker::endWait()
{
    m_recheck.stop();
    m_waiting = false;
    m_waitStartedMicros.reset();
    AppRuntime::eventBus().post(TranscodeWaitEvent(false));
}

QCoro::Task<> PlayTracker::waitForTranscoding()
{
    // The coroutine can outlive the tracker, so this is tested after each co_await before members
    // are used again.
    const QPointer<PlayTracker> alive(this);
    // A run can also come from outside the timer; stopping it here keeps a pending recheck from
    // starting a second run beside this one.
    m_recheck.stop();
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api || api->serverType() != MusicServerType::navidrome)
        co_return;
    const std::optional<QueueItem> current = m_manager.currentQueueItem();
    if (!current)
        co_return;
    if ((*current)->id == m_songId) {
        const bool ready = co_await m_hooks.checkStreamReady(current);
        if (!alive)
            co_return;
        // The song changed while the server answered: its own check follows.
        const std::optional<QueueItem> now = m_manager.currentQueueItem();
        if (!now || (*now)->id != (*current)->id)
            co_return;
        if (!ready) {
            // The steady clock keeps a change of the system time from shortening or stretching the
            // wait. The start is set on the first answer of not ready and kept by later runs.
            const qint64 nowMicros = appClock().steadyMicros();
            if (!m_waitStartedMicros)
                m_waitStartedMicros = nowMicros;
            const qint64 limit =
                std::chrono::duration_cast<std::chrono::microseconds>(m_timings.waitLimit).count();
            if (nowMicros - *m_waitStartedMicros >= limit) {
                logWarning(u"等待转码超时，直接播放"_s);
                endWait();
                co_return;
            }
            AppRuntime::eventBus().post(TranscodeWaitEvent(true));
            m_waiting = true;
            m_recheck.start();
            co_return;
        }
        // Ready on the first check means no wait began, so playback is left untouched.
        if (!m_waiting)
            co_return;
        // Wall time since track() is the target position. If a 180 s song started 20 s ago, 20000
        // is below 180000, so the sources are reloaded and playback seeks to 20 s. Once the song's
        // whole length has passed, it seeks to 0 without a reload.
        qint64 elapsedMs = m_startTime ? m_startTime->msecsTo(appClock().now()) : 0;
        logDebug(u"计算得出的播放进度："_s + QString::number(elapsedMs) + u"，总时长："_s +
                 QString::number((*current)->duration));
        Player *output = m_manager.playerFor();
        if (output) {
            // Read before the reload and the seek, so that a paused song is not started by them.
            const bool wasPlaying = output->playing();
            if (elapsedMs < qint64((*current)->duration) * 1000) {
                co_await output->reloadSources();
                if (!alive)
                    co_return;
            } else {
                elapsedMs = 0;
            }
            co_await output->seek(std::chrono::milliseconds(elapsedMs));
            if (!alive)
                co_return;
            if (wasPlaying)
                co_await output->play();
            if (!alive)
                co_return;
        }
        m_waitStartedMicros.reset();
    }
    AppRuntime::eventBus().post(TranscodeWaitEvent(false));
}

PlayTracker *playTracker()
{
    return g_tracker;
}

void installPlayTracking(PlayerManager &manager)
{
    PlayerManagerHooks &hooks = manager.hooks();
    // The manager is the parent and so deletes the tracker; the hook just records where it lives.
    hooks.createPlayTracker = [&manager] { g_tracker = new PlayTracker(manager, &manager); };
    hooks.createLongAudioTracker = [&manager] { new LongAudioTracker(manager, &manager); };
    manager.queueManager().hooks().storeLongAudioProgress = [&manager] {
        return storeLongAudioProgress(manager);
    };
}
