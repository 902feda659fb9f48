#pragma once

#include "playback/queueitem.h"

#include <QCoroTask>

#include <optional>

// Whether the server can hand out the item's stream now: true for no item, a
// stream at the original quality or a local file with content; otherwise a
// HEAD request for the stream must report a length of at least one byte. A
// failing request counts as ready, so a broken server never holds playback.
QCoro::Task<bool> checkStreamReady(std::optional<QueueItem> item);
