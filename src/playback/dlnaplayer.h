#pragma once

#include "core/debounce.h"
#include "playback/castlayer.h"
#include "playback/player.h"
#include "playback/proxy/cachingsource.h"
#include "playback/repeatingtimers.h"

#include <QList>

#include <optional>

// The output that sends the current song's stream URL to a DLNA renderer
// and mirrors the renderer's state as its own events. The engine registers
// it beside the local output but never makes it current, so none of its
// events is published; with no renderer every command it gives ends in the
// cast layer's printed failure and its timers find nothing to do.
class DlnaPlayer : public Player {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr std::chrono::milliseconds advanceInterval{200};
    static constexpr std::chrono::milliseconds nextInterval{1000};

    explicit DlnaPlayer(PlayQueueManager &queueManager, CastLayer &cast = CastLayer::instance(),
                        RepeatingTimers &timers = systemRepeatingTimers(),
                        QObject *parent = nullptr);
    ~DlnaPlayer() override;

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> togglePlayPause() override;
    QCoro::Task<> seek(PlayerDuration position) override;
    // A renderer keeps its session on pause; this output never drops it.
    QCoro::Task<> stop() override;
    // Only ever called on the current output, which this never is.
    QCoro::Task<> setSpeed(double speed) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> volumeUp() override;
    QCoro::Task<> volumeDown() override;
    bool isCurrentItemLoaded() const override { return false; }
    QCoro::Task<> syncNextSource() override;
    QCoro::Task<> reloadSources() override;
    QList<PlayableDevice> playableDevices() const override;

    bool playing() const override { return m_castState == PlaybackState::playing; }
    PlayerProcessingState processingState() const override;
    std::optional<PlayerDuration> position() const override { return m_positionInfo.position; }
    PlayerDuration bufferedPosition() const override { return m_positionInfo.bufferedPosition; }
    double speed() const override { return 1.0; }
    std::optional<int> currentIndex() const override { return std::nullopt; }

    // Asks the renderer where it is; posts only when the whole second moved.
    QCoro::Task<> poll();
    // Moves the position on by one advance interval between polls.
    void advance();

    PlaybackState castState() const { return m_castState; }
    const std::optional<QString> &dlnaSongId() const { return m_dlnaSongId; }
    bool freshStart() const { return m_freshStart; }
    const PositionInfo &positionInfo() const { return m_positionInfo; }
    const QList<CachingSource> &playlist() const { return m_playlist; }

private:
    QCoro::Task<> followItem(QueueItem item);
    void onCastState(PlaybackState state);
    PlayerDuration currentItemDuration() const;

    CastLayer &m_cast;
    QList<CachingSource> m_playlist;
    bool m_freshStart = false;
    PlaybackState m_castState = PlaybackState::noAudio;
    QList<CastDevice> m_devices;
    std::optional<QString> m_dlnaSongId;
    Throttle m_itemThrottle{nextInterval};
    PositionInfo m_positionInfo;
};
