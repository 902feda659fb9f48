#include "mpvplayer.h"

#include "core/logging.h"
#include "core/tasks.h"

#include <QCoroFuture>
#include <QPointer>

#include <mpv/client.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

enum Observed : quint64 {
    kTimePos = 1,
    kDuration,
    kPause,
    kPausedForCache,
    kEofReached,
    kCacheTime,
};

PlayerDuration fromSeconds(double seconds)
{
    return PlayerDuration(qint64(std::llround(seconds * 1e6)));
}

std::optional<double> doubleOf(const mpv_event_property &property)
{
    if (property.format != MPV_FORMAT_DOUBLE || !property.data)
        return std::nullopt;
    return *static_cast<double *>(property.data);
}

bool flagOf(const mpv_event_property &property)
{
    return property.format == MPV_FORMAT_FLAG && property.data &&
           *static_cast<int *>(property.data) != 0;
}

} // namespace

MpvPlayer::Options MpvPlayer::defaultOptions()
{
    return {
        {"vo", "null"},
        {"video", "no"},
        {"audio-display", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"config", "no"},
        {"load-scripts", "no"},
        // The built-in scripts (the statistics page, the console, the
        // conditional profiles) each run a Lua state on a thread of its own,
        // for a window, keys and profiles this player never has.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"idle", "yes"},
        {"gapless-audio", "yes"},
        {"prefetch-playlist", "yes"},
        // What plays comes through the caching source, which keeps the file
        // on disk: a read-ahead of a few MiB is enough, where the default
        // would hold a whole long FLAC in memory.
        {"demuxer-max-bytes", "4MiB"},
        {"demuxer-max-back-bytes", "1MiB"},
        // The last entry stays loaded at its end, so it can be sought and replayed.
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"audio-client-name", "Velloria"},
    };
}

namespace {

MpvClient::Options withDefaults(const MpvClient::Options &overrides)
{
    MpvClient::Options options = MpvPlayer::defaultOptions();
    options += overrides;
    return options;
}

} // namespace

MpvPlayer::MpvPlayer(const Options &overrides, QObject *parent)
    : QObject(parent), m_client(withDefaults(overrides))
{
    m_positionTimer.setSingleShot(true);
    m_positionTimer.setInterval(positionIntervalMs);
    connect(&m_positionTimer, &QTimer::timeout, this, [this] {
        if (!m_positionDirty)
            return;
        m_positionDirty = false;
        emitPosition();
        m_positionTimer.start();
    });
    m_client.observeDouble(kTimePos, "time-pos");
    m_client.observeDouble(kDuration, "duration");
    m_client.observeFlag(kPause, "pause");
    m_client.observeFlag(kPausedForCache, "paused-for-cache");
    m_client.observeFlag(kEofReached, "eof-reached");
    m_client.observeDouble(kCacheTime, "demuxer-cache-time");
    m_client.setEventHandler([this](const mpv_event &event) { handleEvent(event); });
}

MpvPlayer::~MpvPlayer() = default;

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_activeMpvId = start->playlist_entry_id;
        m_startRequested = false;
        m_failedAtEnd = false;
        m_fileLoaded = false;
        m_eofReached = false;
        m_pausedForCache = false;
        // A seek of the file before is over with it, and the first position
        // of this one is not held back behind the last of that one.
        m_seekTarget.reset();
        m_positionTimer.stop();
        m_positionDirty = false;
        m_shownPosition = PlayerDuration(0);
        m_timePos.reset();
        m_duration.reset();
        m_cacheTime.reset();
        const int index = indexOfMpvId(m_activeMpvId);
        // An entry dropped from our list is about to leave libmpv's as well.
        if (index >= 0) {
            if (m_entries.at(index).key != m_currentKey)
                m_movedOn = true;
            m_currentKey = m_entries.at(index).key;
        }
        publish();
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        m_fileLoaded = true;
        const int index = indexOfMpvId(m_activeMpvId);
        // The file was opened there already.
        const bool openedThere =
            index >= 0 && m_entries.at(index).start && m_entries.at(index).start == m_pendingSeek;
        const bool seekNow = pendingSeekApplies() && !openedThere;
        const std::optional<PlayerDuration> target = m_pendingSeek;
        if (index >= 0 && m_entries.at(index).start) {
            // Until libmpv tells the time, it is where the file was opened.
            if (!m_timePos)
                m_timePos = double(m_entries.at(index).start->count()) / 1e6;
            m_entries[index].start.reset();
        }
        m_pendingSeek.reset();
        publish();
        // Not awaited: a failure only means the file plays from its start.
        if (seekNow && target)
            fireAndForget(seekLoaded(*target), u"跳转播放进度失败："_s);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const bool failed = end->reason == MPV_END_FILE_REASON_ERROR;
        const QString message = failed ? MpvClient::errorText(end->error) : QString();
        if (end->playlist_entry_id == m_activeMpvId) {
            m_failedAtEnd = failed;
            m_activeMpvId = 0;
            m_fileLoaded = false;
            m_eofReached = false;
            m_pausedForCache = false;
            m_seekTarget.reset();
            m_timePos.reset();
        }
        publish();
        // A file that failed to open is skipped by libmpv; it still counts.
        if (failed)
            Q_EMIT playbackError(message, end->error == MPV_ERROR_AO_INIT_FAILED);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_seekTarget) {
            m_timePos = double(m_seekTarget->count()) / 1e6;
            m_seekTarget.reset();
            notePosition();
        }
        break;
    default:
        break;
    }
}

void MpvPlayer::handlePropertyChange(const mpv_event &event)
{
    const auto &property = *static_cast<const mpv_event_property *>(event.data);
    switch (event.reply_userdata) {
    case kTimePos:
        m_timePos = doubleOf(property);
        // Before the file has loaded, and while a seek is on its way, the
        // time is not where playback will be.
        if (!m_seekTarget && m_timePos && m_fileLoaded)
            notePosition();
        break;
    case kDuration:
        m_duration = doubleOf(property);
        publish();
        break;
    case kPause:
        m_mpvPaused = flagOf(property);
        // Our own change is already shown; libmpv pauses by itself at the
        // end of the last entry.
        if (m_pauseSetsInFlight == 0 && m_playing == m_mpvPaused)
            setPlayingFlag(!m_mpvPaused);
        publish();
        break;
    case kPausedForCache:
        m_pausedForCache = flagOf(property);
        publish();
        break;
    case kEofReached:
        m_eofReached = flagOf(property);
        publish();
        break;
    case kCacheTime:
        m_cacheTime = doubleOf(property);
        break;
    default:
        break;
    }
}

void MpvPlayer::loadReplied(quint64 key, int error, qint64 entryId)
{
    const int index = indexOfKey(key);
    if (index < 0)
        return;
    if (error >= 0) {
        m_entries[index].mpvId = entryId;
        return;
    }
    // libmpv's list never got the entry: ours must not keep it either.
    m_entries.removeAt(index);
    if (m_currentKey == key)
        m_currentKey = m_entries.isEmpty() ? 0 : m_entries.first().key;
    publish();
}

QFuture<int> MpvPlayer::startEntry(int index)
{
    m_startRequested = true;
    return m_client.command(QList<QByteArray>()
                                << "playlist-play-index" << QByteArray::number(index),
                            [this](int error, qint64) {
                                if (error < 0)
                                    m_startRequested = false;
                            });
}

int MpvPlayer::indexOfKey(quint64 key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).key == key)
            return i;
    }
    return -1;
}

int MpvPlayer::indexOfMpvId(qint64 id) const
{
    if (id == 0)
        return -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).mpvId == id)
            return i;
    }
    return -1;
}

bool MpvPlayer::currentFileIsOpen() const
{
    const int index = indexOfMpvId(m_activeMpvId);
    return index >= 0 && index == indexOfKey(m_currentKey);
}

bool MpvPlayer::pendingSeekApplies() const
{
    return m_pendingSeek && m_pendingSeekKey == m_currentKey && currentFileIsOpen();
}

QStringList MpvPlayer::entryItemIds() const
{
    QStringList ids;
    for (const Slot &slot : m_entries)
        ids.append(slot.entry.item->id);
    return ids;
}

PlayerProcessingState MpvPlayer::processingState() const
{
    if (m_activeMpvId == 0)
        return PlayerProcessingState::idle;
    if (!m_fileLoaded)
        return PlayerProcessingState::loading;
    if (m_pausedForCache)
        return PlayerProcessingState::buffering;
    // The end is reached when the audio has run out, not when the file has
    // been read: libmpv pauses only then.
    if (m_eofReached && m_mpvPaused)
        return PlayerProcessingState::completed;
    return PlayerProcessingState::ready;
}

std::optional<PlayerDuration> MpvPlayer::position() const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    if (m_seekTarget)
        return m_seekTarget;
    if (m_pendingSeek && m_pendingSeekKey == m_currentKey)
        return m_pendingSeek;
    if (!m_fileLoaded || !currentFileIsOpen()) {
        const int current = indexOfKey(m_currentKey);
        if (current >= 0 && m_entries.at(current).start)
            return m_entries.at(current).start;
    }
    return m_timePos ? fromSeconds(std::max(0.0, *m_timePos)) : PlayerDuration(0);
}

PlayerDuration MpvPlayer::bufferedPosition() const
{
    return m_cacheTime ? fromSeconds(std::max(0.0, *m_cacheTime)) : PlayerDuration(0);
}

std::optional<PlayerDuration> MpvPlayer::duration() const
{
    if (!m_duration)
        return std::nullopt;
    return fromSeconds(*m_duration);
}

std::optional<int> MpvPlayer::currentIndex() const
{
    const int index = indexOfKey(m_currentKey);
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

void MpvPlayer::publish()
{
    const PlayerProcessingState state = processingState();
    const std::optional<int> index = currentIndex();
    const std::optional<PlayerDuration> length = duration();
    const bool stateChanged = state != m_shownState;
    const bool indexChanged = index != m_shownIndex || m_movedOn;
    const bool byPlayback = std::exchange(m_movedOn, false);
    const bool durationChanged_ = length != m_shownDuration;
    m_shownState = state;
    m_shownIndex = index;
    m_shownDuration = length;
    const QPointer<MpvPlayer> alive(this);
    if (durationChanged_)
        Q_EMIT durationChanged(length);
    if (alive && stateChanged)
        Q_EMIT processingStateChanged(state);
    if (alive && indexChanged)
        Q_EMIT currentIndexChanged(index, byPlayback);
}

void MpvPlayer::notePosition()
{
    // The first sign of sound goes out at once: the views show playback has begun.
    const bool starts = m_shownPosition == PlayerDuration(0) &&
                        position().value_or(PlayerDuration(0)) > PlayerDuration(0);
    if (m_positionTimer.isActive() && !starts) {
        m_positionDirty = true;
        return;
    }
    m_positionDirty = false;
    emitPosition();
    m_positionTimer.start();
}

void MpvPlayer::emitPosition()
{
    m_shownPosition = position().value_or(PlayerDuration(0));
    Q_EMIT positionChanged(m_shownPosition);
}

void MpvPlayer::setPlayingFlag(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

QCoro::Task<> MpvPlayer::append(QList<PlaylistEntry> entries,
                                std::optional<PlayerDuration> firstStart)
{
    QList<QFuture<int>> replies;
    const int firstAdded = int(m_entries.size());
    for (PlaylistEntry &entry : entries) {
        const bool first = m_entries.isEmpty() && m_activeMpvId == 0;
        Slot slot;
        slot.key = ++m_nextKey;
        if (replies.isEmpty() && firstStart && *firstStart > PlayerDuration(0))
            slot.start = firstStart;
        const QByteArray url = entry.source.url().toEncoded();
        const quint64 key = slot.key;
        const std::optional<PlayerDuration> start = slot.start;
        slot.entry = std::move(entry);
        m_entries.append(std::move(slot));
        if (m_currentKey == 0 || indexOfKey(m_currentKey) < 0)
            m_currentKey = key;
        // The first entry is loaded at once, paused, as a fresh source is.
        replies.append(m_client.loadfile(
            url, first ? "append-play" : "append", start,
            [this, key](int error, qint64 entryId) { loadReplied(key, error, entryId); }));
    }
    if (m_failedAtEnd && m_playing && m_activeMpvId == 0 && !m_startRequested && firstAdded > 0 &&
        firstAdded < m_entries.size()) {
        m_failedAtEnd = false;
        replies.append(startEntry(firstAdded));
    }
    publish();
    for (const QFuture<int> &reply : replies)
        co_await MpvClient::check(reply, "loadfile");
}

void MpvPlayer::selectStoppedEntry(int index)
{
    if (index < 0 || index >= m_entries.size() || m_playing)
        return;
    m_currentKey = m_entries.at(index).key;
    publish();
}

QCoro::Task<> MpvPlayer::removeAt(int index)
{
    co_await removeRange(index, index + 1);
}

QCoro::Task<> MpvPlayer::removeRange(int start, int end)
{
    start = std::max(0, start);
    end = std::min(end, int(m_entries.size()));
    if (start >= end)
        co_return;
    const bool currentGoes = [&] {
        const int current = indexOfKey(m_currentKey);
        return current >= start && current < end;
    }();
    // From the back: libmpv moves on from a removed playing entry to the one
    // after it, which must already be the first entry kept, not another that
    // is about to go (and would be opened for nothing).
    QList<QFuture<int>> replies;
    for (int index = end - 1; index >= start; --index)
        replies.append(m_client.command(QList<QByteArray>()
                                        << "playlist-remove" << QByteArray::number(index)));
    m_entries.remove(start, end - start);
    if (currentGoes) {
        const int next = std::min(start, int(m_entries.size()) - 1);
        m_currentKey = next >= 0 ? m_entries.at(next).key : 0;
    }
    if (m_entries.isEmpty())
        m_pendingSeek.reset();
    publish();
    for (const QFuture<int> &reply : replies)
        co_await MpvClient::check(reply, "playlist-remove");
}

QCoro::Task<> MpvPlayer::setPause(bool pause)
{
    ++m_pauseSetsInFlight;
    QFuture<int> reply = m_client.setFlag("pause", pause);
    const QPointer<MpvPlayer> alive(this);
    const int error = co_await reply;
    if (!alive)
        co_return;
    --m_pauseSetsInFlight;
    if (error < 0)
        throw MpvError("pause: " + MpvClient::errorText(error).toStdString());
}

QCoro::Task<> MpvPlayer::play()
{
    const QPointer<MpvPlayer> alive(this);
    // Played to its end: play means from the start again.
    if (processingState() == PlayerProcessingState::completed) {
        co_await seek(PlayerDuration(0));
        if (!alive)
            co_return;
    }
    setPlayingFlag(true);
    m_failedAtEnd = false;
    const bool restart = m_activeMpvId == 0 && !m_startRequested && !m_entries.isEmpty();
    const int index = currentIndex().value_or(0);
    co_await setPause(false);
    if (!alive || !restart || m_activeMpvId != 0 || m_startRequested)
        co_return;
    co_await MpvClient::check(startEntry(index), "playlist-play-index");
}

QCoro::Task<> MpvPlayer::pause()
{
    setPlayingFlag(false);
    m_failedAtEnd = false;
    co_await setPause(true);
}

QCoro::Task<> MpvPlayer::stop()
{
    setPlayingFlag(false);
    m_failedAtEnd = false;
    QFuture<int> paused = m_client.setFlag("pause", true);
    ++m_pauseSetsInFlight;
    m_pendingSeek.reset();
    QFuture<int> stopped = m_client.command(QList<QByteArray>() << "stop"
                                                                << "keep-playlist");
    const QPointer<MpvPlayer> alive(this);
    const int error = co_await paused;
    if (!alive)
        co_return;
    --m_pauseSetsInFlight;
    if (error < 0)
        throw MpvError("pause: " + MpvClient::errorText(error).toStdString());
    co_await MpvClient::check(stopped, "stop");
}

QCoro::Task<> MpvPlayer::seek(PlayerDuration position)
{
    if (m_entries.isEmpty())
        co_return;
    position = std::max(position, PlayerDuration(0));
    if (!m_fileLoaded || !currentFileIsOpen()) {
        // libmpv cannot seek a file that is not open yet: the seek waits for it.
        m_pendingSeek = position;
        m_pendingSeekKey = m_currentKey;
        notePosition();
        co_return;
    }
    co_await seekLoaded(position);
}

QCoro::Task<> MpvPlayer::seekLoaded(PlayerDuration position)
{
    const auto key = m_currentKey;
    m_seekTarget = position;
    m_eofReached = false;
    QFuture<int> reply = m_client.command(
        QList<QByteArray>() << "seek" << MpvClient::secondsText(position) << "absolute");
    const QPointer<MpvPlayer> alive(this);
    const int error = co_await reply;
    if (!alive)
        co_return;
    if (error < 0) {
        m_seekTarget.reset();
        if (!m_fileLoaded || !currentFileIsOpen()) {
            // The file closed or gave way to another while the seek was on
            // its way: it waits for the next open, as a seek before an open does.
            m_pendingSeek = position;
            m_pendingSeekKey = key;
            notePosition();
            co_return;
        }
        throw MpvError("seek: " + MpvClient::errorText(error).toStdString());
    }
}

QCoro::Task<> MpvPlayer::setSpeed(double speed)
{
    const QPointer<MpvPlayer> alive(this);
    co_await MpvClient::check(m_client.setDouble("speed", speed), "speed");
    if (alive)
        m_speed = speed;
}

QCoro::Task<> MpvPlayer::setVolume(double percent)
{
    const QPointer<MpvPlayer> alive(this);
    co_await MpvClient::check(m_client.setDouble("volume", percent), "volume");
    if (alive)
        m_volume = percent;
}

QCoro::Task<> MpvPlayer::setLoopOne(bool loop)
{
    co_await MpvClient::check(m_client.setString("loop-file", loop ? "inf" : "no"), "loop-file");
}
