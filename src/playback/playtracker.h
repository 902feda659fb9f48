#pragma once

#include "core/events.h"
#include "playback/playertypes.h"
#include "playback/queueitem.h"
#include "servers/playreport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class PlayerManager;

// Follows the app-wide player events: reports a play once a quarter of the
// track has been heard, asks the server ahead for the streams of the songs
// to come, and on Navidrome waits for a transcoded stream to be ready, then
// puts playback back at the time that has passed since the song started.
// The wait is bounded and can be cancelled; then the song plays as it is.
class PlayTracker : public QObject {
    Q_OBJECT
public:
    // What the tracker calls of the rest of the system; tests put fakes here.
    struct Hooks {
        std::function<QCoro::Task<>(PlayRecord)> reportPlayed;
        std::function<QCoro::Task<bool>(std::optional<QueueItem>)> checkStreamReady;
    };
    struct Timings {
        std::chrono::milliseconds transcodeCheckDelay{500};
        std::chrono::milliseconds recheck{1000};
        std::chrono::milliseconds waitLimit{60 * 1000};
    };

    explicit PlayTracker(PlayerManager &manager, QObject *parent = nullptr);
    ~PlayTracker() override;

    Hooks &hooks() { return m_hooks; }
    // Takes effect from the next wait.
    void setTimings(Timings timings);

    QCoro::Task<> waitForTranscoding();
    // Ends a wait in progress: the song plays on as it is.
    void cancelTranscodeWait();

    std::optional<QDateTime> startTime() const { return m_startTime; }
    std::optional<QString> songId() const { return m_songId; }
    int quarter() const { return m_quarter; }
    bool waiting() const { return m_waiting; }
    bool recheckPending() const { return m_recheck.isActive(); }

private:
    void track(const QString &id, const QString &logText);
    void onPosition(const PositionInfo &position);
    void runTranscodeCheck();
    void endWait();

    PlayerManager &m_manager;
    Hooks m_hooks;
    Timings m_timings;
    std::optional<QDateTime> m_startTime;
    std::optional<QString> m_songId;
    int m_quarter = 1;
    QTimer m_recheck;
    bool m_waiting = false;
    // Monotonic start of the wait in progress, for its bound.
    std::optional<qint64> m_waitStartedMicros;
    QTimer m_transcodeCheck;
};

// Where the process-wide tracker lives once start-up made it; none before.
PlayTracker *playTracker();

// Gives the engine its trackers: the play tracker and the long-track tracker
// are made by initPlayerManager, and the queue saves the long-track position
// before each change of the current item. Once, before initPlayerManager.
void installPlayTracking(PlayerManager &manager);
