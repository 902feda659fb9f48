#pragma once

#include "core/events.h"
#include "playback/playertypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class PlayerManager;

// Stops playback after a chosen time: at once when the time is up or, with
// "stop when the song finished" on and a song playing, at the end of that
// song. The song end is that song's own end: the next song becoming current,
// a restart of the same song (play mode one, a one-song loop) or the end of
// the queue; a refresh of the same song (favourite, library update, resume,
// download) is no end. A pause, a stop or a new queue drops the pending stop,
// so it never pauses a later list. Posts SleepTimerEvent whenever its state,
// or the remaining time the views show, changes.
class SleepTimer : public QObject {
    Q_OBJECT
public:
    explicit SleepTimer(PlayerManager &manager, QObject *parent = nullptr);

    void startSleepTimer(std::chrono::milliseconds duration);
    void cancelSleepTimer();
    // The body of the 1 s timer.
    void sleepTimerTick();
    void stopForSleepTimer();

    // When the time is up; none while no timer runs.
    std::optional<QDateTime> endTime() const { return m_endTime; }
    bool isRunning() const { return m_timer.isActive(); }
    // The time was up while a song played, which is let finish.
    bool stopAtSongEnd() const { return m_stopAtSongEnd; }

private:
    void onAudioInfo(const std::optional<QueueItem> &item);
    void onPosition(const PositionInfo &position);
    void clearSongEnd(const QString &reason);

    PlayerManager &m_manager;
    QTimer m_timer;
    std::optional<QDateTime> m_endTime;
    bool m_stopAtSongEnd = false;
    // The song playing when the time was up, and where it last was.
    QString m_songId;
    PlayerDuration m_lastPosition{0};
    PlayerDuration m_songDuration{0};
};
