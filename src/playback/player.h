#pragma once

#include "playback/playerevents.h"
#include "playback/playertypes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

class PlayQueueManager;

// An output: something that plays the current item of the play queue. The
// engine holds one local output and one DLNA output and publishes the events
// of the current one. Each output posts its own events (playableDevices,
// playState, playing, duration, position) on events().
class Player : public QObject {
    Q_OBJECT
public:
    explicit Player(PlayQueueManager &queueManager, QObject *parent = nullptr);
    ~Player() override;

    PlayQueueManager &queueManager() const { return m_queueManager; }
    PlayerEvents &events() { return m_events; }

    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> togglePlayPause() = 0;
    virtual QCoro::Task<> seek(PlayerDuration position) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> setSpeed(double speed) = 0;
    // 0 to 1; a failure is logged, never raised.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // One step of the system's output volume, not the player's own.
    virtual QCoro::Task<> volumeUp() = 0;
    virtual QCoro::Task<> volumeDown() = 0;
    // Whether the entry the output is playing now carries the queue's current item.
    virtual bool isCurrentItemLoaded() const = 0;
    virtual QCoro::Task<> syncNextSource() = 0;
    virtual QCoro::Task<> reloadSources() = 0;
    virtual QList<PlayableDevice> playableDevices() const = 0;

    // What the views and the trackers read of the output's current state.
    virtual bool playing() const = 0;
    virtual PlayerProcessingState processingState() const = 0;
    // None while the output has nothing loaded.
    virtual std::optional<PlayerDuration> position() const = 0;
    virtual PlayerDuration bufferedPosition() const = 0;
    virtual double speed() const = 0;
    virtual std::optional<int> currentIndex() const = 0;

private:
    PlayQueueManager &m_queueManager;
    PlayerEvents m_events;
};
