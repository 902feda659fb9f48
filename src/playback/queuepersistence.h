#pragma once

#include "playback/queuestate.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class PlayerManager;
class PlayQueueManager;

// The play queue survives a restart: its shape as the "last_playlist" JSON
// in the preferences, its songs as order numbers in the library database.

// Stores the installed queue with the current output's position; nothing
// without a queue. The order numbers are written first.
QCoro::Task<> saveQueueState(PlayerManager &manager);

// Installs the queue read at start (lastPlaylist) when its order and position
// fit the songs found in the database again (less places lost, see
// withoutLostPlaces); otherwise the queue stays empty and the reason is logged.
QCoro::Task<> restoreLastQueue(PlayQueueManager &queue);

// The items of a saved queue from the songs that hold an order number: by the
// saved song ids when the queue repeats a song, else in order-number order.
// Empty when a saved id has no song.
QList<QueueItem> savedQueueItems(const QueueState &saved, const QList<LibrarySong> &songs);

// A saved queue without song ids whose order numbers lost some places: a song
// queued twice before the ids were saved kept only its last place, a deleted
// song none. The queue without those places, its positions renumbered and the
// current one moved to the next place kept (from its start). Unchanged when
// nothing is lost or the order numbers do not fit the saved order.
QueueState withoutLostPlaces(const QueueState &saved, const QList<LibrarySong> &songs);

// Why a saved queue cannot be installed over `songCount` songs; none when it can.
std::optional<QString> unrestorableReason(const QueueState &saved, qsizetype songCount);
