/*
 * Forwards playback commands to a renderer that may be absent, and turns what goes wrong into a
 * printed line instead of an exception for the caller. A command checks the playback state where
 * it matters, asks for the connected renderer and awaits it; a failed check and a renderer's own
 * exception end in the same catch block. The commands only read the playback state: it changes
 * through setPlaybackState alone, so a successful play() leaves it as it was until the device side
 * reports.
 */
#include "castlayer.h"

#include "core/logging.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Throws UTF-8 text, which the catch blocks read back with fromUtf8.
[[noreturn]] void fail(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

// "stream?id=7" becomes "stream"; a URL without "?" comes back whole.
QString withoutQuery(const QString &url)
{
    const qsizetype mark = url.indexOf(u'?');
    return mark < 0 ? url : url.left(mark);
}

} // namespace

QString CastMediaMetadata::toString() const
{
    QStringList fields;
    if (!title.isEmpty())
        fields << u"title: "_s + title;
    if (!artist.isEmpty())
        fields << u"artist: "_s + artist;
    if (!album.isEmpty())
        fields << u"album: "_s + album;
    return u"{"_s + fields.join(u", "_s) + u"}"_s;
}

CastLayer::CastLayer(QObject *parent) : QObject(parent)
{
}

CastLayer::~CastLayer() = default;

CastLayer &CastLayer::instance()
{
    static CastLayer *layer = new CastLayer;
    return *layer;
}

// Stored before the signal, so a slot that asks playbackState() sees the new value. The signal
// goes out even when the state is the same as before.
void CastLayer::setPlaybackState(PlaybackState state)
{
    m_playbackState = state;
    Q_EMIT playbackStateChanged(state);
}

void CastLayer::setDevices(QList<CastDevice> devices)
{
    m_devices = std::move(devices);
    Q_EMIT devicesChanged(m_devices);
}

QString CastLayer::failureLine(const QString &command, const QString &reason)
{
    return u"[audio_cast] Error while executing "_s + command + u": "_s + reason;
}

void CastLayer::printFailure(const QString &command, const QString &reason)
{
    // The console, not the log: with no renderer every command ends here.
    printToConsole(failureLine(command, reason));
}

// Throws without a renderer, so it is called inside a command's try block.
CastRenderer &CastLayer::connectedRenderer() const
{
    if (!m_renderer)
        fail(u"no device is currently connected."_s);
    return *m_renderer;
}

QCoro::Task<> CastLayer::castAudioFromUrl(QString url, CastMediaMetadata metadata)
{
    const QString command =
        u"castAudioFromUrl("_s + withoutQuery(url) + u", "_s + metadata.toString() + u")"_s;
    try {
        co_await connectedRenderer().castAudioFromUrl(url, metadata);
    } catch (const std::exception &e) {
        printFailure(command, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CastLayer::play()
{
    try {
        // Only the playing state is refused: with noAudio the command still goes to the renderer.
        if (m_playbackState == PlaybackState::playing)
            fail(u"Audio is already playing"_s);
        co_await connectedRenderer().play();
    } catch (const std::exception &e) {
        printFailure(u"play()"_s, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CastLayer::pause()
{
    try {
        if (m_playbackState != PlaybackState::playing)
            fail(u"Audio isn't playing so it cant't be paused"_s);
        co_await connectedRenderer().pause();
    } catch (const std::exception &e) {
        printFailure(u"pause()"_s, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CastLayer::setPosition(PlayerDuration position)
{
    try {
        if (m_playbackState == PlaybackState::noAudio)
            fail(u"No audio is currently playing"_s);
        co_await connectedRenderer().setPosition(position);
    } catch (const std::exception &e) {
        printFailure(u"setPosition("_s + durationText(position) + u")"_s,
                     QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<PlayerDuration>> CastLayer::getPosition()
{
    try {
        if (m_playbackState == PlaybackState::noAudio)
            fail(u"No audio is currently playing"_s);
        co_return co_await connectedRenderer().getPosition();
    } catch (const std::exception &e) {
        printFailure(u"getPosition()"_s, QString::fromUtf8(e.what()));
    }
    // Reached only after a printed failure.
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> CastLayer::getVolume()
{
    try {
        // No state check here: the volume can be read with no audio loaded.
        co_return co_await connectedRenderer().getVolume();
    } catch (const std::exception &e) {
        printFailure(u"getVolume()"_s, QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<> CastLayer::increaseVolume(int step)
{
    co_await changeVolume(step, true);
}

QCoro::Task<> CastLayer::lowerVolume(int step)
{
    co_await changeVolume(step, false);
}

QCoro::Task<> CastLayer::changeVolume(int step, bool up)
{
    const QString command =
        (up ? u"increaseVolume("_s : u"lowerVolume("_s) + QString::number(step) + u")"_s;
    try {
        // getVolume() catches its own failure, so one missing renderer prints two lines here:
        // first for getVolume(), then for this command with the null volume as its reason.
        const std::optional<int> current = co_await getVolume();
        if (!current)
            fail(u"Current volume can't be null"_s);
        // The renderer is looked up again, since it may have been unset during the wait. The
        // result stays within 0 to 100: 95 raised by 10 gives 100, and 5 lowered by 10 gives 0.
        co_await connectedRenderer().setVolume(std::clamp(*current + (up ? step : -step), 0, 100));
    } catch (const std::exception &e) {
        printFailure(command, QString::fromUtf8(e.what()));
    }
}
