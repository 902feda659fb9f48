#pragma once

#include "lyricstext/lyricreadermodel.h"
#include "playback/playertypes.h"

#include <QStringList>

#include <optional>

class PlayerManager;
class QueueItem;

// Turns the playing position into lyric lines: reposts each position of the
// current output on the player manager's events and, whenever the line in
// effect changes, posts a lyricLine event with the line, its translation, its
// neighbours and the ending tip after the last line. Lives as long as the
// manager it follows.
class LyricLineTracker {
public:
    explicit LyricLineTracker(PlayerManager &manager);

    // The position listener of every output.
    void trackCurrentLyricLine(PlayerType type, const PositionInfo &position);

    // The line held from one change to the next, updated in place; none after
    // a song without lines, at position 0 or without a current item.
    const std::optional<CurrentLyricLine> &currentLyricLine() const { return m_line; }

private:
    // The model of the item's parsed pair, built again only when the pair changed.
    const LyricReaderModel &modelOf(const QueueItem &item);
    QString endingTip() const;

    PlayerManager &m_manager;
    std::optional<CurrentLyricLine> m_line;
    std::optional<QStringList> m_modelPair;
    LyricReaderModel m_model;
};
