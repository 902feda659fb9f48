/*
 * Plays the queue's current song through the cast layer and keeps an estimate of the renderer's
 * position. The layer's state signals set m_castState, which decides whether the timers and the
 * song-change handler act. play() sends the stream URL; poll() then corrects the position at
 * intervals, while advance() moves it on between polls and asks the queue for the next song at the
 * end. The player may be destroyed while a cast call is pending, so coroutines that touch members
 * after a wait check a QPointer first.
 */
#include "dlnaplayer.h"

#include "core/tasks.h"
#include "playback/playqueuemanager.h"
#include "storage/playablefile.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// Drops the fraction, so 1999 ms counts as 1 second.
qint64 wholeSeconds(PlayerDuration duration)
{
    return duration_cast<seconds>(duration).count();
}

} // namespace

DlnaPlayer::DlnaPlayer(PlayQueueManager &queueManager, CastLayer &cast, RepeatingTimers &timers,
                       QObject *parent)
    : Player(queueManager, parent), m_cast(cast), m_castState(cast.playbackState()),
      m_devices(cast.devices())
{
    connect(&queueManager.events(), &PlayerEvents::audioInfo, this,
            [this](const std::optional<QueueItem> &item) {
                // Follows the queue only while the renderer plays. A song already sent is skipped,
                // otherwise a repeated announcement would wake it again.
                if (item && (*item)->id != m_dlnaSongId && m_castState == PlaybackState::playing)
                    fireAndForget(followItem(*item), u"投屏播放失败："_s);
            });
    connect(&cast, &CastLayer::devicesChanged, this, [this](const QList<CastDevice> &devices) {
        m_devices = devices;
        events().post(PlayerEvent::ofPlayableDevices(playableDevices()));
    });
    connect(&cast, &CastLayer::playbackStateChanged, this,
            [this](PlaybackState state) { onCastState(state); });
    timers.every(pollInterval, this, [this] {
        if (m_castState == PlaybackState::playing)
            fireAndForget(poll(), u"投屏进度查询失败："_s);
    });
    timers.every(advanceInterval, this, [this] {
        if (m_castState == PlaybackState::playing)
            advance();
    });
}

DlnaPlayer::~DlnaPlayer() = default;

void DlnaPlayer::onCastState(PlaybackState state)
{
    // Stored before anything is posted or polled, because playing(), processingState() and poll()
    // read it.
    m_castState = state;
    const bool isPlaying = state == PlaybackState::playing;
    events().post(PlayerEvent::ofPlaying(isPlaying));
    // States other than buffering, including no audio, are reported as ready.
    events().post(PlayerEvent::ofPlayState(state == PlaybackState::buffering
                                               ? PlayerProcessingState::buffering
                                               : PlayerProcessingState::ready));
    if (isPlaying)
        fireAndForget(poll(), u"投屏进度查询失败："_s);
}

QCoro::Task<> DlnaPlayer::followItem(QueueItem item)
{
    const QPointer<DlnaPlayer> alive(this);
    co_await play();
    if (!alive)
        co_return;
    // The estimate restarts at zero before the poll, which posts nothing when the renderer still
    // reports second 0.
    m_positionInfo = m_positionInfo.copyWith(PlayerDuration(0), seconds(item->duration));
    co_await poll();
}

PlayerDuration DlnaPlayer::currentItemDuration() const
{
    const std::optional<QueueItem> current = queueManager().currentItem();
    return current ? PlayerDuration(seconds((*current)->duration)) : PlayerDuration(0);
}

QCoro::Task<> DlnaPlayer::play()
{
    const QPointer<DlnaPlayer> alive(this);
    if (const std::optional<QueueItem> current = queueManager().currentItem()) {
        if ((*current)->id == m_dlnaSongId) {
            // The same song: wake the renderer with a pause between two plays.
            co_await m_cast.play();
            if (!alive)
                co_return;
            co_await pause();
            if (!alive)
                co_return;
            co_await m_cast.play();
        } else {
            // Recorded before the waits below, so a notice about this same song arriving meanwhile
            // does not start a second cast.
            m_dlnaSongId = (*current)->id;
            const QueueItem whole =
                (co_await queueManager().completeItems(QList<QueueItem>(1, *current))).constFirst();
            if (!alive)
                co_return;
            co_await m_cast.castAudioFromUrl(streamUrlFor(playableItemOf(whole)));
        }
        if (!alive)
            co_return;
    }
    // Read again because the queue may have moved on during the waits.
    const std::optional<QueueItem> current = queueManager().currentItem();
    if (current && !queueManager().orderedItems().isEmpty()) {
        m_playlist.append(buildCachingSource(*current));
        // Appending and then dropping the first keeps the list at no more than one source.
        if (m_playlist.size() > 1)
            m_playlist.removeFirst();
    }
    // Stays set until a poll reports at least one whole second of progress.
    m_freshStart = true;
}

QCoro::Task<> DlnaPlayer::pause()
{
    co_await m_cast.pause();
}

QCoro::Task<> DlnaPlayer::togglePlayPause()
{
    // While buffering, the renderer does not count as playing, so a toggle then plays.
    if (m_castState == PlaybackState::playing)
        co_await pause();
    else
        co_await play();
}

QCoro::Task<> DlnaPlayer::seek(PlayerDuration position)
{
    co_await m_cast.setPosition(position);
}

QCoro::Task<> DlnaPlayer::stop()
{
    co_await pause();
}

QCoro::Task<> DlnaPlayer::setSpeed(double)
{
    co_return;
}

QCoro::Task<> DlnaPlayer::setVolume(double)
{
    co_return;
}

QCoro::Task<> DlnaPlayer::volumeUp()
{
    co_await m_cast.increaseVolume(1);
}

QCoro::Task<> DlnaPlayer::volumeDown()
{
    co_await m_cast.lowerVolume(1);
}

QCoro::Task<> DlnaPlayer::syncNextSource()
{
    co_return;
}

QCoro::Task<> DlnaPlayer::reloadSources()
{
    co_return;
}

QList<PlayableDevice> DlnaPlayer::playableDevices() const
{
    QList<PlayableDevice> devices;
    for (const CastDevice &device : m_devices)
        devices.append({PlayerType::dlna, ConnectingState::disconnected, device.id, device.name});
    return devices;
}

PlayerProcessingState DlnaPlayer::processingState() const
{
    return m_castState == PlaybackState::buffering ? PlayerProcessingState::buffering
                                                   : PlayerProcessingState::ready;
}

QCoro::Task<> DlnaPlayer::poll()
{
    const QPointer<DlnaPlayer> alive(this);
    const std::optional<PlayerDuration> reported = co_await m_cast.getPosition();
    if (!alive)
        co_return;
    // A renderer that gives no position counts as being at zero. The length comes from the queue
    // item, not from the renderer.
    const PositionInfo polled{reported.value_or(PlayerDuration(0)), PlayerDuration(0),
                              currentItemDuration()};
    // Within the same second the finer local estimate is kept: at 12.4 s a report of 12.0 s
    // changes nothing, while 13.0 s replaces it.
    if (wholeSeconds(polled.position) == wholeSeconds(m_positionInfo.position))
        co_return;
    m_positionInfo = polled;
    if (wholeSeconds(polled.position) > 0 && m_freshStart)
        m_freshStart = false;
    events().post(PlayerEvent::ofPosition(m_positionInfo));
    events().post(PlayerEvent::ofPlaying(m_castState == PlaybackState::playing));
}

void DlnaPlayer::advance()
{
    m_positionInfo = m_positionInfo.copyWith(m_positionInfo.position + advanceInterval);
    events().post(PlayerEvent::ofPosition(m_positionInfo));
    const PlayerDuration duration = m_positionInfo.duration;
    // A length of zero means it is unknown and never ends the song. Past the end the condition
    // stays true on the following ticks, 200 ms apart, so the throttle limits how often they ask
    // for a skip.
    if (duration != PlayerDuration(0) && m_positionInfo.position >= duration &&
        m_itemThrottle.tryAcquire())
        fireAndForget(queueManager().skipToNext(), u"切换下一首失败："_s);
}
