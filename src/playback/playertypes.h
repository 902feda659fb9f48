#pragma once

#include "core/enums.h"
#include "playback/queueitem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The records that travel on the player event streams.

namespace PlayerEnums {
Q_NAMESPACE
// The processing stage of an output.
enum class PlayerProcessingState { idle, loading, buffering, ready, completed };
Q_ENUM_NS(PlayerProcessingState)
} // namespace PlayerEnums
using PlayerEnums::PlayerProcessingState;

using PlayerDuration = std::chrono::microseconds;

// "h:mm:ss.ffffff", as the player's log lines show a position.
QString durationText(PlayerDuration duration);

// An output device offered to the user.
struct PlayableDevice {
    PlayerType type = PlayerType::local;
    ConnectingState state = ConnectingState::disconnected;
    QString id;
    QString name;
    bool operator==(const PlayableDevice &) const = default;
};

// Position, buffered position and duration of the current track; the
// duration is zero while there is none yet.
struct PositionInfo {
    PlayerDuration position{0};
    PlayerDuration bufferedPosition{0};
    PlayerDuration duration{0};

    // A new position, the same buffered position, and the new duration when one is given.
    PositionInfo copyWith(PlayerDuration newPosition,
                          std::optional<PlayerDuration> newDuration = std::nullopt) const
    {
        return {newPosition, bufferedPosition, newDuration.value_or(duration)};
    }
    bool operator==(const PositionInfo &) const = default;
};

// The lyric line in effect at the playing position, with its neighbours.
struct CurrentLyricLine {
    int index = -1; // -1 when there is no line
    QString songId; // "" when there is no line
    std::optional<QString> previousLine;
    std::optional<QString> currentLine;
    std::optional<QString> currentTranslation;
    std::optional<QString> nextLine;
    bool operator==(const CurrentLyricLine &) const = default;
};

// One event of a player event stream: its type and the one payload field that
// type fills; the other fields stay empty. A new record is made for every post.
struct PlayerEvent {
    PlayerEventType type = PlayerEventType::audioInfo;
    std::optional<PlayerProcessingState> playState;
    std::optional<bool> playing;
    std::optional<QList<PlayableDevice>> devices;
    std::optional<PlayerDuration> duration;
    std::optional<QueueItem> item; // empty also when an audioInfo event carries no item
    std::optional<PositionInfo> position;
    std::optional<CurrentLyricLine> lyricLine; // empty also for a lyricLine event without a line
    std::optional<QList<QueueItem>> queue;

    static PlayerEvent ofAudioInfo(std::optional<QueueItem> item);
    static PlayerEvent ofDuration(PlayerDuration duration);
    static PlayerEvent ofLyricLine(std::optional<CurrentLyricLine> line);
    static PlayerEvent ofPlayState(PlayerProcessingState state);
    static PlayerEvent ofPlayableDevices(QList<PlayableDevice> devices);
    static PlayerEvent ofPlaying(bool playing);
    static PlayerEvent ofPosition(PositionInfo position);
    static PlayerEvent ofQueue(QList<QueueItem> queue);
};
