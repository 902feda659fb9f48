#pragma once

#include "core/debounce.h"
#include "playback/mpvplayer.h"
#include "playback/player.h"
#include "playback/systemvolume.h"

#include <QTimer>

#include <memory>
#include <optional>

// The output that plays on this computer. It never hands the whole queue to
// the audio player: the player's playlist holds the current item and the one
// that follows it, so consecutive songs play without a gap while the queue
// rules (play modes, loop, offline) stay with the queue. When the player moves
// on to the second entry by itself, the queue advances and the playlist is
// brought back to [current, next].
class LocalPlayer : public Player {
    Q_OBJECT
public:
    // `platformOptions` go to the audio player after its own (tests pick the
    // null output there).
    explicit LocalPlayer(PlayQueueManager &queueManager, MpvPlayer::Options platformOptions = {},
                         QObject *parent = nullptr);
    ~LocalPlayer() override;

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> togglePlayPause() override;
    QCoro::Task<> seek(PlayerDuration position) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> setSpeed(double speed) override;
    // `volume` is a linear amplitude; the player's own scale is cubic.
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> volumeUp() override;
    QCoro::Task<> volumeDown() override;
    bool isCurrentItemLoaded() const override;
    QCoro::Task<> syncNextSource() override;
    QCoro::Task<> reloadSources() override;
    QList<PlayableDevice> playableDevices() const override;

    bool playing() const override { return m_platform->playing(); }
    PlayerProcessingState processingState() const override { return m_platform->processingState(); }
    std::optional<PlayerDuration> position() const override { return m_platform->position(); }
    PlayerDuration bufferedPosition() const override { return m_platform->bufferedPosition(); }
    double speed() const override { return m_platform->speed(); }
    std::optional<int> currentIndex() const override { return m_platform->currentIndex(); }

    // Brings the playlist to [current, next] of the queue. A current item
    // that has to be added opens at `currentStart`.
    QCoro::Task<> syncLocalPlaylist(std::optional<PlayerDuration> currentStart = std::nullopt);

    MpvPlayer &platformPlayer() { return *m_platform; }
    const std::optional<QString> &loadedSongId() const { return m_loadedSongId; }
    int errorCount() const { return m_errorCount; }
    // The player's volume in its own percent for a linear amplitude.
    static double platformVolumeFor(double volume);

    // The one local device.
    static QList<PlayableDevice> localDeviceList();

private:
    QCoro::Task<> initLocalPlayer(PlayerDuration startPosition);
    QCoro::Task<> pauseAndShowPosition();
    void handleLocalPlaybackError(const QString &error, bool outputFailed);
    // Stops after a failure, tells the user why, and puts the queue's current
    // song first in the playlist again.
    QCoro::Task<> haltAfterFailure(QString error);
    void postPosition();
    PlayerDuration reportedDuration(std::optional<PlayerDuration> platform) const;
    QList<PlaylistEntry> sourcesFor(const QList<QueueItem> &items) const;
    void onCurrentIndex(std::optional<int> index, bool byPlayback);

    std::unique_ptr<MpvPlayer> m_platform;
    SystemVolume m_systemVolume;
    std::optional<QString> m_loadedSongId;
    int m_errorCount = 0;
    bool m_haltingAfterFailure = false;
    // Counts pauses and stops, so a play that waited for the playlist can
    // tell it was overtaken.
    quint64 m_halts = 0;
    QTimer m_errorResetTimer;
    Throttle m_itemThrottle{std::chrono::milliseconds(50)};
    Debouncer m_syncDebounced;
};
