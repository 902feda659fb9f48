/*
 * Mirrors the player's playing flag and processing stage for QML. The constructor connects to the
 * source's signals and then fills both fields from a snapshot of the current output; later values
 * arrive through the signals.
 */
#include "playerstatenotifier.h"

PlayerStateNotifier::PlayerStateNotifier(PlayerStateSource *source, QObject *parent)
    : QObject(parent)
{
    // Without a source the fields keep their defaults, not playing and idle.
    if (!source)
        return;
    connect(source, &PlayerStateSource::playing, this, [this](bool playing) {
        if (playing == m_playing)
            return;
        m_playing = playing;
        Q_EMIT changed();
    });
    connect(source, &PlayerStateSource::playState, this, [this](PlayerProcessingState state) {
        if (state == m_processingState)
            return;
        m_processingState = state;
        Q_EMIT changed();
    });
    // The snapshot is stored without emitting changed, as nobody can be connected to this object
    // during its construction.
    readOutput(source->currentOutput());
}

PlayerStateNotifier *PlayerStateNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new PlayerStateNotifier(playerStateSource());
}

void PlayerStateNotifier::readOutput(const OutputSnapshot &output)
{
    switch (output.kind) {
    case OutputSnapshot::Kind::none:
        return;
    case OutputSnapshot::Kind::local:
        m_playing = output.playing;
        m_processingState = output.processingState;
        return;
    case OutputSnapshot::Kind::dlna:
        // A renderer tells only whether it buffers; anything else counts as ready.
        m_playing = output.dlnaState == PlaybackState::playing;
        // A noAudio state thus gives not playing and ready, while buffering gives not playing and
        // buffering.
        m_processingState = output.dlnaState == PlaybackState::buffering
                                ? PlayerProcessingState::buffering
                                : PlayerProcessingState::ready;
        return;
    }
}
