#pragma once

#include "core/debounce.h"
#include "playback/player.h"
#include "playback/playerevents.h"
#include "playback/playertypes.h"
#include "playback/queuestate.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PlayQueueManager;
class PlayViewContext;
class SleepTimer;

// The steps of initPlayerManager whose parts live elsewhere in the engine.
// Each starts as a stand-in; the part installs its real call at start-up.
struct PlayerManagerHooks {
    // Installs the saved queue when it agrees with the database. Stand-in: nothing.
    std::function<QCoro::Task<>(PlayQueueManager &)> restoreLastQueue;
    // Makes the output of a type, given the queue. Stand-in: none, so no
    // output is registered.
    std::function<std::unique_ptr<Player>(PlayerType, PlayQueueManager &)> createPlayer;
    // Listens to each output's positions: reposts them for the current type and
    // derives the lyric line. Stand-in: reposts the current type's positions.
    std::function<void(PlayerType, const PositionInfo &)> trackCurrentLyricLine;
    // The sleep timer's stop at the end of the song. Stand-ins: never set / nothing.
    std::function<bool()> stopAtSongEnd;
    std::function<void()> stopForSleepTimer;
    // The trackers, the media session and the volume. Stand-ins: nothing.
    std::function<void()> createPlayTracker;
    std::function<QCoro::Task<>()> startAudioHandler;
    std::function<void()> createVolumeController;
    std::function<void()> createLongAudioTracker;
};

// The holder of the playback engine: the single play queue, the registered
// outputs, the app-wide player event stream and the throttle of play requests.
// The app uses the one instance(); tests make their own.
class PlayerManager : public QObject {
    Q_OBJECT
public:
    // The output whose events are published.
    static constexpr PlayerType currentType = PlayerType::local;

    explicit PlayerManager(QObject *parent = nullptr);
    ~PlayerManager() override;

    // The process-wide engine; made on first use, never destroyed.
    static PlayerManager &instance();

    // The app-wide player events: every one as events().playerEvent, and each
    // kind as its own signal, events().position, audioInfo, playState,
    // lyricLine, duration and playing.
    PlayerEvents &events() { return m_events; }
    PlayQueueManager &queueManager();
    SleepTimer &sleepTimer();
    PlayerManagerHooks &hooks() { return m_hooks; }
    // Guards startQueue: one play request per 500 ms.
    Throttle &playThrottle() { return m_playThrottle; }
    bool initialized() const { return m_initialized; }
    QList<std::pair<PlayerType, Player *>> players() const;

    // The start sequence, once; a second call does nothing.
    QCoro::Task<> initPlayerManager();

    // None until initialised.
    std::optional<QueueItem> currentQueueItem();
    std::optional<int> currentQueueIndex();
    QList<QueueItem> currentQueueItems();
    // None until initialised; else the output registered first under the type.
    Player *playerFor(PlayerType type = currentType) const;
    // Every output's devices, in registration order.
    QList<PlayableDevice> playableDevices() const;

    QCoro::Task<> playerManagerNext();
    QCoro::Task<> playerManagerPrevious();
    // Starts the queue through the play throttle (a request within 500 ms of
    // the last is dropped); before initialisation only tells the user.
    QCoro::Task<> startQueue(std::shared_ptr<PlayViewContext> context, QueueState state);

private:
    void registerPlayer(PlayerType type, std::unique_ptr<Player> player);

    PlayerEvents m_events;
    PlayerManagerHooks m_hooks;
    std::unique_ptr<PlayQueueManager> m_queueManager;
    std::unique_ptr<SleepTimer> m_sleepTimer;
    std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> m_players;
    Throttle m_playThrottle{std::chrono::milliseconds(500)};
    bool m_initialized = false;
    bool m_initStarted = false;
};

// The play/pause key: toggles the current output; nothing without one.
QCoro::Task<> togglePlayPauseOfCurrentOutput(PlayerManager &manager);
