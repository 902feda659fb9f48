/*
 * Translates between the audio handler and the desktop media protocol. Handler and volume signals
 * start a zero-length timer; when it fires, a fresh snapshot is compared with the last one and the
 * differences go out in one signal. Commands take the other way: they are checked here and then
 * started on the handler or the queue without waiting for the result. Position is kept out of the
 * snapshot; jumps are found by comparing position reports with the steady clock. Change signals
 * are sent only after registerOn has succeeded.
 */
#include "mprisservice.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "mprisplayeradaptor.h"
#include "mprisrootadaptor.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/volumecontroller.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Stands in as the track id when there is no current item or its id is empty.
constexpr auto noTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// Farther than this from where playback would have moved on is a seek.
constexpr qint64 seekJumpMicros = 1'500'000;

bool hasControl(const MediaPlaybackState &state, MediaAction action)
{
    return state.controls.contains(action);
}

} // namespace

MprisService::MprisService(AppAudioHandler &handler, QObject *parent)
    : QObject(parent), m_handler(handler), m_connection(QString())
{
    // Both are children of this object, which is where the export in registerOn looks for
    // adaptors, and they are deleted with it.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // With an interval of 0 the timer fires when control is back in the event loop, so several
    // changes made in one go end in one signal.
    m_changes.setSingleShot(true);
    m_changes.setInterval(0);
    connect(&m_changes, &QTimer::timeout, this, &MprisService::sendChanges);
    connect(&m_handler, &AppAudioHandler::playbackStateChanged, this,
            &MprisService::scheduleChanges);
    connect(&m_handler, &AppAudioHandler::mediaItemChanged, this, &MprisService::scheduleChanges);
    connect(&m_handler, &AppAudioHandler::seeked, this, [this](PlayerDuration position) {
        // The new place is noted before the signal, so the next position report is measured from
        // there and onPosition does not announce the same seek again.
        noteSeek(position);
        Q_EMIT seeked(position.count());
    });
    connect(&m_handler.playerManager().events(), &PlayerEvents::position, this,
            &MprisService::onPosition);
    // The volume is a setting and not part of the handler's playback state, so its changes come
    // over the event bus.
    m_volumeSubscription = AppRuntime::eventBus().listen<VolumeChangedEvent>(
        this, [this](const VolumeChangedEvent &) { scheduleChanges(); });
    m_sent = snapshot();
}

MprisService::~MprisService()
{
    if (!m_connection.isConnected())
        return;
    m_connection.unregisterObject(QString::fromLatin1(objectPath));
    if (!m_name.isEmpty())
        m_connection.unregisterService(m_name);
}

// The object is exported before the name is claimed, so a client that sees the name appear finds
// the object already there. When both names are refused, the export is taken back.
bool MprisService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        logWarning(u"无法连接会话总线，系统媒体控制不可用"_s);
        return false;
    }
    if (!connection.registerObject(QString::fromLatin1(objectPath), this,
                                   QDBusConnection::ExportAdaptors)) {
        logWarning(u"注册媒体控制对象失败："_s + connection.lastError().message());
        return false;
    }
    QString name = QString::fromLatin1(serviceName);
    if (!connection.registerService(name)) {
        // Another instance holds the plain name; the protocol allows one per process.
        name += u".instance"_s + QString::number(QCoreApplication::applicationPid());
        if (!connection.registerService(name)) {
            logWarning(u"注册媒体控制服务失败："_s + connection.lastError().message());
            connection.unregisterObject(QString::fromLatin1(objectPath));
            return false;
        }
    }
    // Stored only after both steps succeeded, so the destructor never takes back something that
    // was not registered.
    m_connection = connection;
    m_name = name;
    // Clients read the current values when they find the service; later signals report only what
    // differs from this point.
    m_sent = snapshot();
    return true;
}

void MprisService::raise()
{
    if (m_raise)
        m_raise();
}

// For the id "ab-1" the path ends in "ab_2D1", as "-" is byte 0x2D. The underscore is escaped too,
// as "_5F", so two different ids cannot give the same path.
QString MprisService::trackIdFor(const QString &songId)
{
    if (songId.isEmpty())
        return QString::fromLatin1(noTrack);
    QByteArray path = "/org/mpris/MediaPlayer2/velloria/track/";
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char byte : songId.toUtf8()) {
        // A plain char may be negative for bytes from 0x80 up, and the shift below would then
        // index outside the hex table.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += byte;
        } else {
            path += '_';
            path += hex[c >> 4];
            path += hex[c & 0xF];
        }
    }
    return QString::fromLatin1(path);
}

QString MprisService::playbackStatus() const
{
    const MediaPlaybackState &state = m_handler.playbackState();
    // Playing is tested first and wins even when no item is set; the other tests only separate
    // stopped from paused.
    if (state.playing)
        return u"Playing"_s;
    if (!m_handler.mediaItem() || state.controls.isEmpty() ||
        state.processingState == PlayerProcessingState::idle)
        return u"Stopped"_s;
    return u"Paused"_s;
}

QString MprisService::loopStatus() const
{
    switch (m_handler.playbackState().repeatMode) {
    case MediaRepeatMode::one:
        return u"Track"_s;
    case MediaRepeatMode::all:
        return u"Playlist"_s;
    case MediaRepeatMode::none:
        break;
    }
    return u"None"_s;
}

void MprisService::setLoopStatus(const QString &status)
{
    // Other texts leave the play mode as it is. They come from outside, so at most 32 characters
    // are logged.
    if (status == u"Track"_s)
        m_handler.playerManager().queueManager().setPlayMode(PlayMode::one);
    else if (status == u"Playlist"_s)
        m_handler.playerManager().queueManager().setPlayMode(PlayMode::all);
    else
        logDebug(u"忽略系统媒体控制的循环模式："_s + status.left(32));
}

bool MprisService::shuffle() const
{
    return m_handler.playbackState().shuffleMode == MediaShuffleMode::all;
}

void MprisService::setShuffle(bool on)
{
    // Switching off acts only while shuffle is on; otherwise a client that writes false would turn
    // single-song repeat into playing the whole queue.
    if (on)
        m_handler.playerManager().queueManager().setPlayMode(PlayMode::shuffle);
    else if (shuffle())
        m_handler.playerManager().queueManager().setPlayMode(PlayMode::all);
}

double MprisService::volume() const
{
    // Before the settings are loaded, the default of a fresh PlayerSettings is reported.
    return AppSettings::isLoaded() ? AppSettings::player().volume : PlayerSettings().volume;
}

void MprisService::setVolume(double volume)
{
    if (!std::isfinite(volume)) {
        logWarning(u"拒绝无效的音量："_s + QString::number(volume));
        return;
    }
    setPlayerVolume(volume);
}

double MprisService::rate() const
{
    return m_handler.playbackState().speed;
}

void MprisService::setRate(double rate)
{
    // Zero has to be handled first, since the range check below would refuse it as less than 0.1.
    if (rate == 0.0) {
        pause();
        return;
    }
    // NaN is neither below the minimum nor above the maximum, so the finite test is needed beside
    // the two comparisons.
    if (!std::isfinite(rate) || rate < minimumRate || rate > maximumRate) {
        logWarning(u"拒绝无效的播放速度："_s + QString::number(rate));
        return;
    }
    fireAndForget(m_handler.setSpeed(rate), u"设置播放速度失败："_s);
}

QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    const std::optional<MediaItem> &item = m_handler.mediaItem();
    if (!item) {
        map.insert(u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(noTrack)));
        return map;
    }
    // Wrapped as an object path so that it travels with that bus type and not as a plain string.
    map.insert(u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(trackIdFor(item->id))));
    // A length of zero means it is not known, and the entry is left out.
    if (item->duration.count() > 0)
        map.insert(u"mpris:length"_s, qlonglong(item->duration.count()));
    map.insert(u"xesam:title"_s, item->title);
    if (!item->album.isEmpty())
        map.insert(u"xesam:album"_s, item->album);
    // One entry: the names are already joined, and a name may hold the separator.
    if (!item->artist.isEmpty())
        map.insert(u"xesam:artist"_s, QStringList{item->artist});
    if (item->artUri)
        map.insert(u"mpris:artUrl"_s, item->artUri->toString());
    return map;
}

qlonglong MprisService::position() const
{
    const Player *output = m_handler.playerManager().playerFor();
    // Gives 0 without a player, and also when the player has no position yet.
    return output ? qlonglong(output->position().value_or(PlayerDuration(0)).count()) : 0;
}

bool MprisService::canGoNext() const
{
    return hasControl(m_handler.playbackState(), MediaAction::skipToNext);
}

bool MprisService::canGoPrevious() const
{
    return hasControl(m_handler.playbackState(), MediaAction::skipToPrevious);
}

bool MprisService::canPlay() const
{
    return !m_handler.playbackState().controls.isEmpty();
}

bool MprisService::canPause() const
{
    return canPlay();
}

bool MprisService::canSeek() const
{
    // Needs a current item as well, because setPosition must have a track to match.
    return canPlay() && m_handler.mediaItem() &&
           m_handler.playbackState().systemActions.contains(MediaAction::seek);
}

void MprisService::next()
{
    fireAndForget(m_handler.skipToNext(), u"切换下一首失败："_s);
}

void MprisService::previous()
{
    fireAndForget(m_handler.skipToPrevious(), u"切换上一首失败："_s);
}

void MprisService::pause()
{
    fireAndForget(m_handler.pause(), u"暂停失败："_s);
}

void MprisService::playPause()
{
    fireAndForget(m_handler.click(), u"播放或暂停失败："_s);
}

void MprisService::stop()
{
    fireAndForget(m_handler.stop(), u"停止播放失败："_s);
}

void MprisService::play()
{
    fireAndForget(m_handler.play(), u"播放失败："_s);
}

PlayerDuration MprisService::trackLength() const
{
    const std::optional<MediaItem> &item = m_handler.mediaItem();
    return item ? item->duration : PlayerDuration(0);
}

// In a song of 180 s, an offset of -15 s at 10 s gives -5 s and seeks to 0; +15 s at 170 s gives
// 185 s and skips to the next song.
void MprisService::seek(qlonglong offset)
{
    if (!canSeek())
        return;
    // Any 64-bit offset may come over the bus: the sum saturates, never wraps.
    qlonglong sum = 0;
    // On overflow the sign of the offset tells the direction: upwards becomes the largest value,
    // which counts as past the end when the length is known, downwards becomes 0.
    if (__builtin_add_overflow(position(), offset, &sum))
        sum = offset > 0 ? std::numeric_limits<qlonglong>::max() : 0;
    const qlonglong target = std::max<qlonglong>(0, sum);
    const PlayerDuration length = trackLength();
    // A target exactly at the end is still a seek, and with an unknown length no target counts as
    // past the end.
    if (length.count() > 0 && target > length.count()) {
        next();
        return;
    }
    fireAndForget(m_handler.seek(PlayerDuration(target)), u"跳转失败："_s);
}

void MprisService::setPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    const std::optional<MediaItem> &item = m_handler.mediaItem();
    // The path is built again from the current id and compared as text, so a command sent just
    // before a song change does not move the new song.
    if (!canSeek() || !item || trackId.path() != trackIdFor(item->id)) {
        logWarning(u"忽略不属于当前歌曲的跳转："_s + trackId.path());
        return;
    }
    const PlayerDuration length = trackLength();
    // Both 0 and the exact length are accepted. Unlike seek, a position past the end is dropped
    // and does not skip to the next song.
    if (position < 0 || (length.count() > 0 && position > length.count())) {
        logWarning(u"忽略超出歌曲范围的跳转："_s + QString::number(position));
        return;
    }
    fireAndForget(m_handler.seek(PlayerDuration(position)), u"跳转失败："_s);
}

// Uses the same getters that answer bus reads, so a signalled value agrees with what a client
// would read.
MprisService::Snapshot MprisService::snapshot() const
{
    Snapshot s;
    s.playbackStatus = playbackStatus();
    s.loopStatus = loopStatus();
    s.shuffle = shuffle();
    s.rate = rate();
    s.volume = volume();
    s.item = m_handler.mediaItem();
    s.canGoNext = canGoNext();
    s.canGoPrevious = canGoPrevious();
    s.canPlay = canPlay();
    s.canPause = canPause();
    s.canSeek = canSeek();
    return s;
}

void MprisService::scheduleChanges()
{
    // A pending timer is enough, because the snapshot is taken when it fires and includes changes
    // made until then.
    if (!m_changes.isActive())
        m_changes.start();
}

void MprisService::sendChanges()
{
    // A value that changed and went back before the timer fired equals the sent one and is not
    // reported.
    const Snapshot now = snapshot();
    QVariantMap changed;
    const auto note = [&changed](bool differs, const char *name, const QVariant &value) {
        if (differs)
            changed.insert(QString::fromLatin1(name), value);
    };
    note(now.playbackStatus != m_sent.playbackStatus, "PlaybackStatus", now.playbackStatus);
    note(now.loopStatus != m_sent.loopStatus, "LoopStatus", now.loopStatus);
    note(now.shuffle != m_sent.shuffle, "Shuffle", now.shuffle);
    note(now.rate != m_sent.rate, "Rate", now.rate);
    note(now.volume != m_sent.volume, "Volume", now.volume);
    note(now.item != m_sent.item, "Metadata", metadata());
    note(now.canGoNext != m_sent.canGoNext, "CanGoNext", now.canGoNext);
    note(now.canGoPrevious != m_sent.canGoPrevious, "CanGoPrevious", now.canGoPrevious);
    note(now.canPlay != m_sent.canPlay, "CanPlay", now.canPlay);
    note(now.canPause != m_sent.canPause, "CanPause", now.canPause);
    note(now.canSeek != m_sent.canSeek, "CanSeek", now.canSeek);
    // Moved on even when nothing can be sent, so the next comparison starts from this state.
    m_sent = now;
    if (changed.isEmpty() || !m_connection.isConnected())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                   u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // The arguments are the interface, the changed values and the names of properties invalidated
    // without a value; the last is empty because each change carries its value.
    signal << QString::fromLatin1(playerInterface) << changed << QStringList();
    m_connection.send(signal);
}

void MprisService::noteSeek(PlayerDuration position)
{
    const std::optional<MediaItem> &item = m_handler.mediaItem();
    m_positionSong = item ? std::optional(item->id) : std::nullopt;
    m_lastPosition = position;
    m_lastPositionAt = appClock().steadyMicros();
    m_lastPlaying = m_handler.playbackState().playing;
}

// Suppose the last report was 10 s while playing at speed 1.5, and 2 s have passed: 13 s is
// expected. A report of 13.2 s is normal progress, while one of 20 s is 7 s off and is signalled
// as a seek.
void MprisService::onPosition(const PositionInfo &info)
{
    const std::optional<MediaItem> &item = m_handler.mediaItem();
    const std::optional<QString> song = item ? std::optional(item->id) : std::nullopt;
    const qint64 now = appClock().steadyMicros();
    // After a song change the old position says nothing about the new one, so the first report
    // only sets the starting point.
    if (song && song == m_positionSong) {
        const double speed = m_handler.playbackState().speed;
        // Uses whether playback ran at the last report; if it was paused then, no movement is
        // expected.
        const qint64 moved = m_lastPlaying ? qint64(double(now - m_lastPositionAt) * speed) : 0;
        const qint64 expected = m_lastPosition.count() + moved;
        // A seek made in the window: the system's progress bar follows it.
        if (std::abs(info.position.count() - expected) > seekJumpMicros)
            Q_EMIT seeked(info.position.count());
    }
    // Recorded after a jump too, so the next report is measured from the new place and one jump is
    // signalled once.
    m_positionSong = song;
    m_lastPosition = info.position;
    m_lastPositionAt = now;
    m_lastPlaying = m_handler.playbackState().playing;
}
