#pragma once

#include "core/enums.h"
#include "playback/playertypes.h"

#include <QObject>
#include <QVariant>

// The current output as the player holder has it at one moment.
struct OutputSnapshot {
    enum class Kind { none, local, dlna };
    Kind kind = Kind::none;
    // The local player's own flag and stage.
    bool playing = false;
    PlayerProcessingState processingState = PlayerProcessingState::idle;
    // A DLNA output's state.
    PlaybackState dlnaState = PlaybackState::noAudio;
};

// What the shell follows of the player: the app-wide player streams (only
// what is posted after a listener connected) and the current output. The
// playback engine provides the one instance; without it nothing arrives and
// no output exists.
class PlayerStateSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The output of the current type; none before the player is initialised.
    virtual OutputSnapshot currentOutput() const = 0;

Q_SIGNALS:
    // Each audioInfo event: the current queue item, or a null variant for none.
    void audioInfo(const QVariant &item);
    // Each playing event of the current output.
    void playing(bool playing);
    // Each playState event of the current output.
    void playState(PlayerProcessingState state);
};

PlayerStateSource *playerStateSource();
void setPlayerStateSource(PlayerStateSource *source);
