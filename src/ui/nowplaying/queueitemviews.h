#pragma once

#include "playback/queuestate.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// What the now-playing panel and page show of the current queue item: the
// disc and card pictures, the lyric pair and the lyric accent. No item shows
// nothing (two empty lyric texts).
QString queueItemDiscSource(const std::optional<QueueItem> &item);
// About 20 px on the card sizes the panel and page give.
QString queueItemCardSource(const std::optional<QueueItem> &item);
QStringList queueItemLyricPair(const std::optional<QueueItem> &item);
QColor queueItemLyricColor(const std::optional<QueueItem> &item);
