/*
 * Plays the queue on this computer by keeping a short libmpv playlist in step with it. Queue
 * changes pass through a debounce to syncLocalPlaylist, which arranges the current song and the
 * one after it. When libmpv moves on by itself, onCurrentIndex moves the queue, whose song notice
 * leads back to play(). m_loadedSongId tells play() and seek() whether a sync must come first, and
 * m_halts lets a waiting play() notice a later pause or stop. Coroutines check a QPointer before
 * touching members after a wait, since the player may be gone.
 */
#include "localplayer.h"

#include "core/appruntime.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "playback/playbackfailedevent.h"
#include "playback/playqueuemanager.h"
#include "playback/proxy/cachingsource.h"

#include <QMetaEnum>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A duration the player cannot know (a live stream, a broken header) shows
// as a day or more.
constexpr PlayerDuration kImplausibleDuration = std::chrono::hours(24);

QString stateName(PlayerProcessingState state)
{
    return QString::fromLatin1(QMetaEnum::fromType<PlayerProcessingState>().valueToKey(int(state)));
}

} // namespace

LocalPlayer::LocalPlayer(PlayQueueManager &queueManager, MpvPlayer::Options platformOptions,
                         QObject *parent)
    : Player(queueManager, parent), m_platform(std::make_unique<MpvPlayer>(platformOptions)),
      m_syncDebounced(200ms, nullptr, this)
{
    // Restarted on each counted error, so the count returns to zero only after a full second
    // without one.
    m_errorResetTimer.setSingleShot(true);
    m_errorResetTimer.setInterval(1s);
    connect(&m_errorResetTimer, &QTimer::timeout, this, [this] { m_errorCount = 0; });

    // The player's streams; connected before anything loads, so no change is missed.
    MpvPlayer &platform = *m_platform;
    connect(&platform, &MpvPlayer::positionChanged, this, [this] { postPosition(); });
    connect(&platform, &MpvPlayer::durationChanged, this,
            [this](std::optional<PlayerDuration> duration) {
                // Goes through the same correction as postPosition, so both events agree on the
                // length.
                events().post(PlayerEvent::ofDuration(reportedDuration(duration)));
            });
    connect(&platform, &MpvPlayer::processingStateChanged, this,
            [this](PlayerProcessingState state) {
                logInfo(u"歌曲加载状态: "_s + stateName(state));
                events().post(PlayerEvent::ofPlayState(state));
            });
    connect(
        &platform, &MpvPlayer::currentIndexChanged, this,
        [this](std::optional<int> index, bool byPlayback) { onCurrentIndex(index, byPlayback); });
    connect(&platform, &MpvPlayer::playingChanged, this,
            [this](bool playing) { events().post(PlayerEvent::ofPlaying(playing)); });
    connect(&platform, &MpvPlayer::playbackError, this,
            [this](const QString &error, bool outputFailed) {
                handleLocalPlaybackError(error, outputFailed);
            });

    PlayerDuration start(0);
    if (const std::optional<QueueState> &state = queueManager.state()) {
        const std::optional<QueueItem> current = state->currentItem();
        // A restored flac song starts from its beginning; any other resumes.
        if (!current || (*current)->suffix != u"flac"_s)
            start = std::chrono::milliseconds(state->position);
    }
    // A constructor cannot await, so start-up continues in the background and failures are only
    // logged.
    fireAndForget(initLocalPlayer(start), u"初始化播放器失败："_s);

    PlayerEvents &queueEvents = queueManager.events();
    connect(&queueEvents, &PlayerEvents::queue, this, [this](const QList<QueueItem> &items) {
        const std::optional<QueueState> &state = this->queueManager().state();
        const bool loopOne = state && state->playMode == PlayMode::one;
        // Set on each queue change, since a new play mode arrives this way as well.
        fireAndForget(m_platform->setLoopOne(loopOne), u"设置循环模式失败："_s);
        // An emptied queue pauses at once. Otherwise the debounce gathers a burst of changes into
        // one sync.
        if (items.isEmpty())
            fireAndForget(pauseAndShowPosition(), u"暂停失败："_s);
        else
            m_syncDebounced.call();
    });
    connect(&queueEvents, &PlayerEvents::audioInfo, this,
            [this](const std::optional<QueueItem> &item) {
                // A paused player does not start because the song changed; the next play() sees
                // the differing id and syncs then.
                if (!item || (*item)->id == m_loadedSongId || !m_platform->playing())
                    return;
                if (m_itemThrottle.tryAcquire())
                    fireAndForget(play(), u"播放失败："_s);
            });

    m_syncDebounced.setAction(
        [this] { fireAndForget(syncLocalPlaylist(), u"同步播放列表失败："_s); });
}

LocalPlayer::~LocalPlayer() = default;

QCoro::Task<> LocalPlayer::initLocalPlayer(PlayerDuration startPosition)
{
    const QPointer<LocalPlayer> alive(this);
    logInfo(u"初始化播放器"_s);
    try {
        // The file opens at the restored position: a seek can only follow
        // once it has loaded, and would show its beginning meanwhile.
        co_await syncLocalPlaylist(startPosition);
    } catch (const std::exception &e) {
        // A failed sync does not end the start-up: the loop mode below is still applied.
        if (alive)
            logError(u"初始化播放器失败："_s + QString::fromUtf8(e.what()));
    }
    if (!alive)
        co_return;
    // Without an entry there is nothing to seek in, for instance when the queue was empty or the
    // sync failed.
    if (startPosition != PlayerDuration(0) && m_platform->entryCount() > 0) {
        logDebug(u"恢复播放进度至: "_s + durationText(startPosition));
        co_await m_platform->seek(startPosition);
        if (!alive)
            co_return;
    }
    // Fetched only after the waits, so it shows the play mode as it is now.
    const std::optional<QueueState> &state = queueManager().state();
    if (state && state->playMode == PlayMode::one)
        co_await m_platform->setLoopOne(true);
}

QCoro::Task<> LocalPlayer::pauseAndShowPosition()
{
    const QPointer<LocalPlayer> alive(this);
    co_await pause();
    if (!alive)
        co_return;
    // Posted after the pause has gone through, so the position shown is the one at which playback
    // rests.
    postPosition();
    m_syncDebounced.call();
}

void LocalPlayer::onCurrentIndex(std::optional<int> index, bool byPlayback)
{
    logInfo(u"当前播放歌曲索引："_s + (index ? QString::number(*index) : u"null"_s));
    // The player went on to a later entry by itself: the queue follows. An
    // entry removed before the playing one moves its index down, which is
    // no move of the player's; nor is the move past a failure that stops.
    if (byPlayback && index && *index > 0 && !m_haltingAfterFailure)
        fireAndForget(queueManager().skipToNext(), u"切换下一首失败："_s);
}

void LocalPlayer::handleLocalPlaybackError(const QString &error, bool outputFailed)
{
    logError(u"播放异常："_s + error);
    // The entries libmpv opens while the stop is on its way fail alike.
    if (m_haltingAfterFailure)
        return;
    if (outputFailed) {
        // Every song would fail the same way: going on through the queue
        // would only walk past songs that are fine.
        m_errorCount = 0;
        m_errorResetTimer.stop();
        logError(u"音频输出无法打开，停止播放"_s);
        fireAndForget(haltAfterFailure(error), u"停止播放失败："_s);
        return;
    }
    // Three errors, each within a second of the one before, only raise the count to 3; the fourth
    // finds it there and stops playback. The count is cleared first so that a later play starts
    // afresh.
    if (m_errorCount >= 3) {
        m_errorCount = 0;
        m_errorResetTimer.stop();
        logError(u"重试失败，停止播放"_s);
        fireAndForget(haltAfterFailure(error), u"停止播放失败："_s);
        return;
    }
    ++m_errorCount;
    m_errorResetTimer.start();
}

QCoro::Task<> LocalPlayer::haltAfterFailure(QString error)
{
    const QPointer<LocalPlayer> alive(this);
    // Raised before the stop begins: until it is lowered, onCurrentIndex does not move the queue
    // and further errors are only logged.
    m_haltingAfterFailure = true;
    // Told once, whatever the stop meets.
    AppRuntime::eventBus().post(
        PlaybackFailedEvent(pickText(u"播放失败："_s + error, u"Playback failed: "_s + error)));
    // A failing stop is held back so that the flag is still lowered and the entry still selected;
    // it is rethrown at the end for the caller to report.
    std::exception_ptr failure;
    try {
        co_await stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_haltingAfterFailure = false;
    // libmpv may have gone on to the next entry before it stopped; the next
    // play retries the queue's current song instead.
    if (const std::optional<QueueItem> current = queueManager().currentItem()) {
        for (int i = 0; i < m_platform->entryCount(); ++i) {
            // Matches by song id and takes the first hit. If the current song is not in the
            // playlist, the selection stays as it is.
            if (m_platform->entryAt(i).item->id == (*current)->id) {
                m_platform->selectStoppedEntry(i);
                break;
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Prefers libmpv's length when it is plausible. 200 s is returned as it is, while none or 30 hours
// gives way to the queue item's own length, or zero without a current song.
PlayerDuration LocalPlayer::reportedDuration(std::optional<PlayerDuration> platform) const
{
    if (platform && *platform < kImplausibleDuration)
        return *platform;
    const std::optional<QueueItem> current = queueManager().currentItem();
    return current ? PlayerDuration(std::chrono::seconds((*current)->duration)) : PlayerDuration(0);
}

void LocalPlayer::postPosition()
{
    PositionInfo info;
    // A position libmpv does not know yet is shown as zero.
    info.position = m_platform->position().value_or(PlayerDuration(0));
    info.bufferedPosition = m_platform->bufferedPosition();
    info.duration = reportedDuration(m_platform->duration());
    events().post(PlayerEvent::ofPosition(info));
}

QList<PlaylistEntry> LocalPlayer::sourcesFor(const QList<QueueItem> &items) const
{
    QList<PlaylistEntry> entries;
    // Each entry carries its queue item, whose id later tells which song it is.
    for (const QueueItem &item : items)
        entries.append(PlaylistEntry{buildCachingSource(item), item});
    return entries;
}

// Brings the playlist to the current song and its successor. It either appends both and drops all
// older entries, or, when the current song is already loaded, keeps that entry untouched and
// changes only what surrounds it. `currentStart` matters only in the first case, where the current
// song is opened anew. Nothing happens without a state or a current song.
QCoro::Task<> LocalPlayer::syncLocalPlaylist(std::optional<PlayerDuration> currentStart)
{
    const QPointer<LocalPlayer> alive(this);
    const std::optional<QueueState> &state = queueManager().state();
    if (!state)
        co_return;
    const std::optional<QueueItem> current = state->currentItem();
    const qsizetype itemCount = state->effectiveIndices.size();
    if (itemCount == 0 || !current)
        co_return;
    const QString currentId = (*current)->id;
    int found = -1;
    // The count before any change; the decisions below depend on it even after entries were
    // appended.
    const int n = m_platform->entryCount();
    for (int i = 0; i < n; ++i) {
        if (m_platform->entryAt(i).item->id == currentId) {
            found = i;
            break;
        }
    }
    // Taken now: the queue may change while the player works.
    const int p = state->currentIndex.value_or(0);
    const QList<QueueItem> upcoming =
        co_await queueManager().completeItems(state->upcomingItems(2, queueNavigationRules()));
    if (!alive)
        co_return;

    // Replaces everything when the current song is not loaded, or when the playlist does not have
    // two entries although the song has neighbours on both sides in the queue. From [A, B] with C
    // current, appending gives [A, B, C, D], and the surplus of 2 is cut from the front, leaving
    // [C, D].
    if (found == -1 || (n != 2 && p > 0 && p < itemCount - 1)) {
        co_await m_platform->append(sourcesFor(upcoming), currentStart);
        if (!alive)
            co_return;
        const int surplus = m_platform->entryCount() - int(upcoming.size());
        // The new entries are at the end, so the old ones are exactly the first `surplus`.
        // Removing them last means that the playlist is not empty in between.
        if (surplus > 0)
            co_await m_platform->removeRange(0, surplus);
        co_return;
    }
    QList<QueueItem> following = upcoming;
    // The current song is loaded already; appending it again would queue it twice.
    while (!following.isEmpty() && following.first()->id == currentId)
        following.removeFirst();
    if (!following.isEmpty()) {
        co_await m_platform->append(sourcesFor(following));
        if (!alive)
            co_return;
    }
    // Drops the one entry no longer wanted. With [A, B] and A current, the old successor at 1
    // goes: [A, B, D] becomes [A, D]. With B current, the finished song at 0 goes: [A, B, C]
    // becomes [B, C]. A playlist of one has only gained its successor.
    if (n >= 2)
        co_await m_platform->removeAt(found == 0 ? 1 : 0);
}

QCoro::Task<> LocalPlayer::play()
{
    const QPointer<LocalPlayer> alive(this);
    // Remembered before the wait; a different value afterwards means that a pause or stop came in
    // between.
    const quint64 halts = m_halts;
    const std::optional<QueueItem> current = queueManager().currentItem();
    // A song that is already loaded simply resumes, without touching the playlist.
    if (current && (*current)->id != m_loadedSongId) {
        co_await syncLocalPlaylist();
        if (!alive)
            co_return;
        // A pause or stop that came while the playlist was brought up to date
        // is the later wish (four failures in a row stop playback this way).
        if (m_halts != halts)
            co_return;
        // The query holds the server's credentials.
        const QUrl url(streamUrlFor(playableItemOf(*current)));
        logDebug(u"音频访问地址："_s +
                 url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString());
    }
    // Not awaited: playing goes on long after the call.
    fireAndForget(m_platform->play(), u"播放失败："_s);
    const std::optional<QueueItem> now = queueManager().currentItem();
    // Set only once playing was requested. A play() that gave up above leaves the old id, so the
    // next one syncs again.
    m_loadedSongId = now ? std::optional<QString>((*now)->id) : std::nullopt;
}

QCoro::Task<> LocalPlayer::pause()
{
    // Counted before the wait, so a play() suspended in its sync sees it even if the pause itself
    // takes long.
    ++m_halts;
    co_await m_platform->pause();
}

QCoro::Task<> LocalPlayer::togglePlayPause()
{
    if (m_platform->playing())
        co_await pause();
    else
        co_await play();
}

QCoro::Task<> LocalPlayer::seek(PlayerDuration position)
{
    const QPointer<LocalPlayer> alive(this);
    const std::optional<QueueItem> current = queueManager().currentItem();
    // Without this sync the seek would move within the previously loaded song instead of the
    // current one.
    if (current && (*current)->id != m_loadedSongId) {
        co_await syncLocalPlaylist();
        if (!alive)
            co_return;
    }
    const std::optional<QueueItem> now = queueManager().currentItem();
    // Marks the song as loaded, so a following play() resumes at the sought position without
    // another sync.
    m_loadedSongId = now ? std::optional<QString>((*now)->id) : std::nullopt;
    co_await m_platform->seek(position);
    // Posted at once, so the new position also shows while paused.
    if (alive)
        postPosition();
}

QCoro::Task<> LocalPlayer::stop()
{
    ++m_halts;
    co_await m_platform->stop();
}

QCoro::Task<> LocalPlayer::setSpeed(double speed)
{
    co_await m_platform->setSpeed(speed);
}

double LocalPlayer::platformVolumeFor(double volume)
{
    // libmpv's software volume is cubic: amplitude = (percent / 100)^3.
    return 100.0 * std::cbrt(std::clamp(volume, 0.0, 1.0));
}

QCoro::Task<> LocalPlayer::setVolume(double volume)
{
    // A failure is logged and goes no further, so callers need not handle it.
    try {
        co_await m_platform->setVolume(platformVolumeFor(volume));
    } catch (const std::exception &e) {
        logError(u"设置音量失败："_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> LocalPlayer::volumeUp()
{
    // The steps act on the system volume, whereas setVolume changes libmpv's own.
    co_await m_systemVolume.stepUp();
}

QCoro::Task<> LocalPlayer::volumeDown()
{
    co_await m_systemVolume.stepDown();
}

bool LocalPlayer::isCurrentItemLoaded() const
{
    const std::optional<QueueItem> current = queueManager().currentItem();
    if (m_platform->entryCount() == 0 || !current)
        return false;
    // With no index yet, the first entry is taken as the current one. The check below guards
    // against an index beyond the playlist.
    const int index = m_platform->currentIndex().value_or(0);
    return index < m_platform->entryCount() &&
           m_platform->entryAt(index).item->id == (*current)->id;
}

QCoro::Task<> LocalPlayer::syncNextSource()
{
    // Needed only while the first entry plays and the one behind it may be outdated. No index
    // compares unequal to 0, so an idle player is left alone.
    if (m_platform->currentIndex() == 0)
        m_syncDebounced.call();
    co_return;
}

// Replaces the loaded entries with newly built sources for the same songs. Unlike
// syncLocalPlaylist it does not keep the current entry: [A, B] grows to [A, B, A, B], and the old
// pair is then cut from the front.
QCoro::Task<> LocalPlayer::reloadSources()
{
    const QPointer<LocalPlayer> alive(this);
    const std::optional<QueueState> &state = queueManager().state();
    // Does nothing unless the first entry is current and the queue has a current song to rebuild
    // from.
    if (m_platform->currentIndex() != 0 || !state || state->items.isEmpty() ||
        !state->currentItem())
        co_return;
    const QList<QueueItem> upcoming =
        co_await queueManager().completeItems(state->upcomingItems(2, queueNavigationRules()));
    if (!alive)
        co_return;
    co_await m_platform->append(sourcesFor(upcoming));
    if (!alive)
        co_return;
    const int surplus = m_platform->entryCount() - int(upcoming.size());
    if (surplus > 0)
        co_await m_platform->removeRange(0, surplus);
}

QList<PlayableDevice> LocalPlayer::localDeviceList()
{
    const QString name =
        currentLocalizations() ? pickText(u"本机"_s, u"Current Device"_s) : u"本机"_s;
    return {PlayableDevice{PlayerType::local, ConnectingState::disconnected, u"local"_s, name}};
}

QList<PlayableDevice> LocalPlayer::playableDevices() const
{
    return localDeviceList();
}
