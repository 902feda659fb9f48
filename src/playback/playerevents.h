#pragma once

#include "playback/playertypes.h"

#include <QObject>

// A broadcast channel of player events with one signal per event type. An
// event reaches the slots connected when it is posted, in the order they
// connected, while post() runs (connect with Qt::QueuedConnection to take it
// on a later turn of the loop); there is no replay, so a late listener sees
// only later events and reads the current value from the output first.
//
// Three of them exist: each output's own, the queue manager's (queue and
// audioInfo events only) and the app-wide one of PlayerManager.
class PlayerEvents : public QObject {
    Q_OBJECT
public:
    explicit PlayerEvents(QObject *parent = nullptr);

    // Emits playerEvent, then the signal of the event's type with its payload.
    void post(const PlayerEvent &event);

Q_SIGNALS:
    // Every event, whatever its type.
    void playerEvent(const PlayerEvent &event);

    void audioInfo(const std::optional<QueueItem> &item);
    void duration(PlayerDuration duration);
    void lyricLine(const std::optional<CurrentLyricLine> &line);
    void playState(PlayerProcessingState state);
    void playableDevices(const QList<PlayableDevice> &devices);
    void playing(bool playing);
    void position(const PositionInfo &position);
    // The queued items in play order.
    void queue(const QList<QueueItem> &items);
};
