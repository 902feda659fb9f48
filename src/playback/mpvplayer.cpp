#include "mpvplayer.h"

#include "core/logging.h"
#include "core/tasks.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <mpv/client.h>

#include <clocale>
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

QByteArray secondsText(PlayerDuration position)
{
    return QByteArray::number(double(position.count()) / 1e6, 'f', 6);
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

qint64 entryIdOf(const mpv_node &result)
{
    if (result.format != MPV_FORMAT_NODE_MAP || !result.u.list)
        return 0;
    const mpv_node_list &map = *result.u.list;
    for (int i = 0; i < map.num; ++i) {
        if (qstrcmp(map.keys[i], "playlist_entry_id") == 0 &&
            map.values[i].format == MPV_FORMAT_INT64)
            return map.values[i].u.int64;
    }
    return 0;
}

QString mpvErrorText(int error)
{
    return QString::fromUtf8(mpv_error_string(error));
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
        {"ytdl", "no"},
        {"osc", "no"},
        {"idle", "yes"},
        {"gapless-audio", "yes"},
        {"prefetch-playlist", "yes"},
        // The last entry stays loaded at its end, so it can be sought and replayed.
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"audio-client-name", "Velloria"},
    };
}

MpvPlayer::MpvPlayer(const Options &overrides, QObject *parent) : QObject(parent)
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

    m_handle = mpv_create();
    if (!m_handle) {
        // libmpv refuses any numeric locale but C.
        std::setlocale(LC_NUMERIC, "C");
        m_handle = mpv_create();
    }
    if (!m_handle) {
        logError(u"创建播放器失败"_s);
        return;
    }
    Options options = defaultOptions();
    options += overrides;
    for (const auto &[name, value] : options) {
        const int result = mpv_set_option_string(m_handle, name.constData(), value.constData());
        if (result < 0)
            logWarning(u"播放器选项无效："_s + QString::fromUtf8(name) + u'=' +
                       QString::fromUtf8(value) + u"，"_s + mpvErrorText(result));
    }
    if (mpv_initialize(m_handle) < 0) {
        logError(u"初始化播放器失败：libmpv"_s);
        mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
        return;
    }
    mpv_request_log_messages(m_handle, "warn");
    mpv_observe_property(m_handle, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_handle, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_handle, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(m_handle, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(m_handle, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(m_handle, &MpvPlayer::wakeup, this);
}

MpvPlayer::~MpvPlayer()
{
    if (m_handle) {
        // After this returns libmpv no longer calls into this object.
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
    }
    for (const std::shared_ptr<QPromise<int>> &promise : std::as_const(m_replies)) {
        promise->addResult(MPV_ERROR_UNINITIALIZED);
        promise->finish();
    }
}

void MpvPlayer::wakeup(void *context)
{
    // libmpv's thread: only queue the drain, once until it has run.
    auto *self = static_cast<MpvPlayer *>(context);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvPlayer::drain, Qt::QueuedConnection);
}

void MpvPlayer::drain()
{
    m_drainQueued.store(false);
    const QPointer<MpvPlayer> alive(this);
    while (alive && m_handle) {
        const mpv_event *event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        try {
            handleEvent(*event);
        } catch (const std::exception &e) {
            logError(u"处理播放器事件失败："_s + QString::fromUtf8(e.what()));
        }
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_COMMAND_REPLY: {
        const auto *reply = static_cast<const mpv_event_command *>(event.data);
        handleReply(event.reply_userdata, event.error, reply ? entryIdOf(reply->result) : 0);
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        handleReply(event.reply_userdata, event.error, 0);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_activeMpvId = start->playlist_entry_id;
        m_startRequested = false;
        m_failedAtEnd = false;
        m_fileLoaded = false;
        m_eofReached = false;
        m_pausedForCache = false;
        // A seek of the file before is over with it.
        m_seekTarget.reset();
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
        const QString message = failed ? mpvErrorText(end->error) : QString();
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
            Q_EMIT playbackError(message);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_seekTarget) {
            m_timePos = double(m_seekTarget->count()) / 1e6;
            m_seekTarget.reset();
            notePosition();
        }
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        logDebug(u"播放器："_s + QString::fromUtf8(message->prefix) + u": "_s +
                 QString::fromUtf8(message->text).trimmed());
        break;
    }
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

void MpvPlayer::handleReply(quint64 id, int error, qint64 entryId)
{
    // The entry id is noted at once: the file may start in this same drain.
    if (const auto load = m_loadReplies.constFind(id); load != m_loadReplies.cend()) {
        const quint64 key = load.value();
        m_loadReplies.erase(load);
        const int index = indexOfKey(key);
        if (index >= 0 && error >= 0)
            m_entries[index].mpvId = entryId;
        if (index >= 0 && error < 0) {
            // libmpv's list never got the entry: ours must not keep it either.
            m_entries.removeAt(index);
            if (m_currentKey == key)
                m_currentKey = m_entries.isEmpty() ? 0 : m_entries.first().key;
            publish();
        }
    }
    settle(id, error);
}

QFuture<int> MpvPlayer::startEntry(int index)
{
    m_startRequested = true;
    QFuture<int> reply =
        sendCommand(QList<QByteArray>() << "playlist-play-index" << QByteArray::number(index));
    m_startReply = m_nextReply;
    return reply;
}

void MpvPlayer::settle(quint64 id, int error)
{
    if (id == m_startReply && error < 0)
        m_startRequested = false;
    const std::shared_ptr<QPromise<int>> promise = m_replies.take(id);
    if (!promise)
        return;
    promise->addResult(error);
    promise->finish();
}

QFuture<int> MpvPlayer::reserveReply(quint64 *id)
{
    *id = ++m_nextReply;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    m_replies.insert(*id, promise);
    return promise->future();
}

QFuture<int> MpvPlayer::sent(quint64 id, int result)
{
    QFuture<int> future = m_replies.value(id)->future();
    if (result < 0)
        settle(id, result);
    return future;
}

QFuture<int> MpvPlayer::sendCommand(const QList<QByteArray> &args)
{
    QList<const char *> argv;
    for (const QByteArray &arg : args)
        argv.append(arg.constData());
    argv.append(nullptr);
    quint64 id = 0;
    reserveReply(&id);
    return sent(id,
                m_handle ? mpv_command_async(m_handle, id, argv.data()) : MPV_ERROR_UNINITIALIZED);
}

QFuture<int> MpvPlayer::sendLoadfile(quint64 key, const QByteArray &url, const char *flags,
                                     std::optional<PlayerDuration> start)
{
    // Named arguments: their meaning does not depend on the libmpv version.
    char nameKey[] = "name";
    char urlKey[] = "url";
    char flagsKey[] = "flags";
    char optionsKey[] = "options";
    char *keys[] = {nameKey, urlKey, flagsKey, optionsKey};
    char command[] = "loadfile";
    QByteArray urlText = url;
    QByteArray flagText = flags;
    char startKey[] = "start";
    char *optionKeys[] = {startKey};
    QByteArray startText = start ? secondsText(*start) : QByteArray();
    mpv_node startValue;
    startValue.format = MPV_FORMAT_STRING;
    startValue.u.string = startText.data();
    mpv_node_list options{1, &startValue, optionKeys};
    mpv_node values[4];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = command;
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = urlText.data();
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = flagText.data();
    values[3].format = MPV_FORMAT_NODE_MAP;
    values[3].u.list = &options;
    mpv_node_list list{start ? 4 : 3, values, keys};
    mpv_node args;
    args.format = MPV_FORMAT_NODE_MAP;
    args.u.list = &list;
    quint64 id = 0;
    reserveReply(&id);
    m_loadReplies.insert(id, key);
    const int result =
        m_handle ? mpv_command_node_async(m_handle, id, &args) : MPV_ERROR_UNINITIALIZED;
    if (result < 0)
        m_loadReplies.remove(id);
    return sent(id, result);
}

QFuture<int> MpvPlayer::sendSetProperty(const char *name, const QByteArray &value)
{
    quint64 id = 0;
    reserveReply(&id);
    QByteArray text = value;
    char *data = text.data();
    return sent(id, m_handle ? mpv_set_property_async(m_handle, id, name, MPV_FORMAT_STRING,
                                                      static_cast<void *>(&data))
                             : MPV_ERROR_UNINITIALIZED);
}

QFuture<int> MpvPlayer::sendSetFlag(const char *name, bool value)
{
    quint64 id = 0;
    reserveReply(&id);
    int flag = value ? 1 : 0;
    return sent(id, m_handle ? mpv_set_property_async(m_handle, id, name, MPV_FORMAT_FLAG, &flag)
                             : MPV_ERROR_UNINITIALIZED);
}

QFuture<int> MpvPlayer::sendSetDouble(const char *name, double value)
{
    quint64 id = 0;
    reserveReply(&id);
    double number = value;
    return sent(id, m_handle
                        ? mpv_set_property_async(m_handle, id, name, MPV_FORMAT_DOUBLE, &number)
                        : MPV_ERROR_UNINITIALIZED);
}

QCoro::Task<> MpvPlayer::awaitReply(QFuture<int> reply, QByteArray what)
{
    const int error = co_await reply;
    if (error < 0)
        throw MpvError(what.toStdString() + ": " + mpv_error_string(error));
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
        slot.entry = std::move(entry);
        m_entries.append(std::move(slot));
        const Slot &added = m_entries.last();
        if (m_currentKey == 0 || indexOfKey(m_currentKey) < 0)
            m_currentKey = added.key;
        // The first entry is loaded at once, paused, as a fresh source is.
        replies.append(sendLoadfile(added.key, url, first ? "append-play" : "append", added.start));
    }
    if (m_failedAtEnd && m_playing && m_activeMpvId == 0 && !m_startRequested && firstAdded > 0 &&
        firstAdded < m_entries.size()) {
        m_failedAtEnd = false;
        replies.append(startEntry(firstAdded));
    }
    publish();
    for (const QFuture<int> &reply : replies)
        co_await awaitReply(reply, "loadfile");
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
        replies.append(
            sendCommand(QList<QByteArray>() << "playlist-remove" << QByteArray::number(index)));
    m_entries.remove(start, end - start);
    if (currentGoes) {
        const int next = std::min(start, int(m_entries.size()) - 1);
        m_currentKey = next >= 0 ? m_entries.at(next).key : 0;
    }
    if (m_entries.isEmpty())
        m_pendingSeek.reset();
    publish();
    for (const QFuture<int> &reply : replies)
        co_await awaitReply(reply, "playlist-remove");
}

QCoro::Task<> MpvPlayer::setPause(bool pause)
{
    ++m_pauseSetsInFlight;
    QFuture<int> reply = sendSetFlag("pause", pause);
    const QPointer<MpvPlayer> alive(this);
    const int error = co_await reply;
    if (!alive)
        co_return;
    --m_pauseSetsInFlight;
    if (error < 0)
        throw MpvError(std::string("pause: ") + mpv_error_string(error));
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
    co_await awaitReply(startEntry(index), "playlist-play-index");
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
    QFuture<int> paused = sendSetFlag("pause", true);
    ++m_pauseSetsInFlight;
    m_pendingSeek.reset();
    QFuture<int> stopped = sendCommand(QList<QByteArray>() << "stop"
                                                           << "keep-playlist");
    const QPointer<MpvPlayer> alive(this);
    const int error = co_await paused;
    if (!alive)
        co_return;
    --m_pauseSetsInFlight;
    if (error < 0)
        throw MpvError(std::string("pause: ") + mpv_error_string(error));
    co_await awaitReply(stopped, "stop");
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
    m_seekTarget = position;
    m_eofReached = false;
    QFuture<int> reply =
        sendCommand(QList<QByteArray>() << "seek" << secondsText(position) << "absolute");
    const QPointer<MpvPlayer> alive(this);
    const int error = co_await reply;
    if (!alive)
        co_return;
    if (error < 0) {
        m_seekTarget.reset();
        throw MpvError(std::string("seek: ") + mpv_error_string(error));
    }
}

QCoro::Task<> MpvPlayer::setSpeed(double speed)
{
    const QPointer<MpvPlayer> alive(this);
    co_await awaitReply(sendSetDouble("speed", speed), "speed");
    if (alive)
        m_speed = speed;
}

QCoro::Task<> MpvPlayer::setVolume(double percent)
{
    const QPointer<MpvPlayer> alive(this);
    co_await awaitReply(sendSetDouble("volume", percent), "volume");
    if (alive)
        m_volume = percent;
}

QCoro::Task<> MpvPlayer::setLoopOne(bool loop)
{
    co_await awaitReply(sendSetProperty("loop-file", loop ? "inf" : "no"), "loop-file");
}
