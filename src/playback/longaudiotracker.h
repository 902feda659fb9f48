#pragma once

#include "playback/playertypes.h"
#include "playback/queueitem.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class PlayerManager;

// Resumes a long track (an audiobook, a podcast episode) where the user
// stopped it: when such an item becomes current its stored progress is read,
// and once it is ready within its first 10 s playback seeks there. Each whole
// minute of playback saves the queue, which stores the progress.
class LongAudioTracker : public QObject {
    Q_OBJECT
public:
    explicit LongAudioTracker(PlayerManager &manager, QObject *parent = nullptr);

    std::optional<int> pendingProgress() const { return m_pending; }

private:
    QCoro::Task<> onAudioInfo(QueueItem item);
    void onPlayState(PlayerProcessingState state);
    void onPosition(const PositionInfo &position);

    PlayerManager &m_manager;
    std::optional<QString> m_songId;
    std::optional<int> m_pending; // seconds
};

// Keeps the current output's position of a long current item in its local
// state (or clears it near the end), as storeLongAudioPosition does; nothing
// while the output has not loaded the current item.
QCoro::Task<> storeLongAudioProgress(PlayerManager &manager);
