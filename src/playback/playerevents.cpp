/*
 * Fans a posted event out to typed signals. Payloads are optional, so an absent one is settled per
 * type: a duration becomes zero, devices and queue become empty lists, and audioInfo and lyricLine
 * pass the none on.
 */
#include "playerevents.h"

PlayerEvents::PlayerEvents(QObject *parent) : QObject(parent)
{
}

void PlayerEvents::post(const PlayerEvent &event)
{
    Q_EMIT playerEvent(event);
    switch (event.type) {
    case PlayerEventType::audioInfo:
        Q_EMIT audioInfo(event.item);
        break;
    case PlayerEventType::duration:
        Q_EMIT duration(event.duration.value_or(PlayerDuration(0)));
        break;
    case PlayerEventType::lyricLine:
        Q_EMIT lyricLine(event.lyricLine);
        break;
    case PlayerEventType::playState:
        // A missing state has no neutral substitute, so typed listeners hear nothing, although
        // playerEvent has already gone out.
        if (event.playState)
            Q_EMIT playState(*event.playState);
        break;
    case PlayerEventType::playableDevices:
        Q_EMIT playableDevices(event.devices.value_or(QList<PlayableDevice>()));
        break;
    case PlayerEventType::playing:
        if (event.playing)
            Q_EMIT playing(*event.playing);
        break;
    case PlayerEventType::position:
        if (event.position)
            Q_EMIT position(*event.position);
        break;
    case PlayerEventType::queue:
        Q_EMIT queue(event.queue.value_or(QList<QueueItem>()));
        break;
    }
}
