#pragma once

#include "playback/playertypes.h"
#include "playback/queueitem.h"

#include <QCoroTask>

// The long-track rule for one playback position of an item: with long-track
// progress on and an item longer than the long-track minimum, a position past
// 10 s is kept in the song's local state to resume from, unless less than a
// minute is left, which clears what was kept. Songs without local state keep
// nothing. Posts LibraryChangedEvent after a change.
QCoro::Task<> storeLongAudioPosition(QueueItem item, PlayerDuration position);
