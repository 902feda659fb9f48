/*
 * Builds events that pair a type tag with the one payload field belonging to it, leaving the other
 * fields at their defaults. PlayerEvents::post picks the field to read by that tag, so the two
 * must agree; these factories keep them together. A separate helper formats durations as text.
 */
#include "playertypes.h"

PlayerEvent PlayerEvent::ofAudioInfo(std::optional<QueueItem> item)
{
    PlayerEvent event;
    event.type = PlayerEventType::audioInfo;
    event.item = std::move(item);
    return event;
}

PlayerEvent PlayerEvent::ofDuration(PlayerDuration duration)
{
    PlayerEvent event;
    event.type = PlayerEventType::duration;
    event.duration = duration;
    return event;
}

PlayerEvent PlayerEvent::ofLyricLine(std::optional<CurrentLyricLine> line)
{
    PlayerEvent event;
    event.type = PlayerEventType::lyricLine;
    event.lyricLine = std::move(line);
    return event;
}

PlayerEvent PlayerEvent::ofPlayState(PlayerProcessingState state)
{
    PlayerEvent event;
    event.type = PlayerEventType::playState;
    event.playState = state;
    return event;
}

PlayerEvent PlayerEvent::ofPlayableDevices(QList<PlayableDevice> devices)
{
    PlayerEvent event;
    event.type = PlayerEventType::playableDevices;
    event.devices = std::move(devices);
    return event;
}

PlayerEvent PlayerEvent::ofPlaying(bool playing)
{
    PlayerEvent event;
    event.type = PlayerEventType::playing;
    event.playing = playing;
    return event;
}

PlayerEvent PlayerEvent::ofPosition(PositionInfo position)
{
    PlayerEvent event;
    event.type = PlayerEventType::position;
    event.position = position;
    return event;
}

PlayerEvent PlayerEvent::ofQueue(QList<QueueItem> queue)
{
    PlayerEvent event;
    event.type = PlayerEventType::queue;
    event.queue = std::move(queue);
    return event;
}

// Hours are neither padded nor wrapped, while the other parts have fixed widths. For 3725000042
// microseconds, seconds is 3725, giving 1 hour, 62 % 60 = 2 minutes, 5 seconds and a remainder of
// 42, so the text is 1:02:05.000042.
QString durationText(PlayerDuration duration)
{
    const qint64 micros = duration.count();
    const qint64 seconds = micros / 1000000;
    return QString::number(seconds / 3600) + u':' +
           QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' +
           QString::number(seconds % 60).rightJustified(2, u'0') + u'.' +
           QString::number(micros % 1000000).rightJustified(6, u'0');
}
