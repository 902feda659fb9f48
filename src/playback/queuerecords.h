#pragma once

#include "playback/queueitem.h"

#include <QCoroTask>
#include <QList>

// The items with the full records of those that hold only a list's narrow
// row (QueueItemData::partial), read from the library in one query; an item
// whose song has left the library stays as it is. Awaits nothing when every
// item is whole.
QCoro::Task<QList<QueueItem>> withFullRecords(QList<QueueItem> items);
