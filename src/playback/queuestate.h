#pragma once

#include "core/enums.h"
#include "playback/queueitem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The arguments of the list page a queue came from, kept with the saved queue.
struct SongListPageArgs {
    // The kind as the route and the saved queue write it (songSourceTypeText),
    // kept as text: a page may name a kind that does not exist.
    QString type;
    QString pageTitle;
    QString pageSubTitle;
    QString id;
    bool operator==(const SongListPageArgs &) const = default;
};

// What the play order depends on outside the queue: loop mode, the offline
// flag, and whether an item has a local file (downloaded or cached) to play
// from. hasLocalFile is asked offline only; unset, no item has one.
struct NavigationRules {
    bool loopMode = false;
    bool offline = false;
    std::function<bool(const QueueItem &)> hasLocalFile;
};

// The play queue as data: the queued songs, the order they play in and the
// current position in that order. The saved form under "last_playlist" holds
// its shape only; the songs are kept as order numbers in the library database
// and filled in by the engine when it restores the queue.
//
// The queries below never change the state. Positions are positions in
// effectiveIndices; item indices are indices in items.
struct QueueState {
    QueueState() = default;
    // An empty order becomes the identity order 0, 1, ..., items length - 1.
    QueueState(QList<QueueItem> items, std::optional<int> currentIndex, QList<int> effectiveIndices,
               QString id, PlayMode playMode,
               std::optional<SongListPageArgs> pageInfo = std::nullopt, qint64 position = 0);

    // The key of the song source the queue was started from.
    QString id;
    QList<QueueItem> items;
    // Position p plays the item at effectiveIndices[p].
    QList<int> effectiveIndices;
    // A position in effectiveIndices, not an item index.
    std::optional<int> currentIndex;
    qint64 position = 0; // milliseconds into the current item
    PlayMode playMode = PlayMode::all;
    std::optional<SongListPageArgs> pageInfo;
    // Of a saved queue that holds a song more than once only: the song ids in
    // items order, since a song's row keeps one order number.
    QStringList savedSongIds;

    // The item index at the current position.
    std::optional<int> currentItemIndex() const;
    std::optional<QueueItem> currentItem() const;
    // The items in play order, skipping an order entry outside items.
    QList<QueueItem> orderedItems() const;
    // Going forward from the last position wraps only in loop mode; going back
    // from the first always reaches the last. Offline, positions without a
    // local file are passed over, back to the current one when none qualifies.
    std::optional<int> nextIndex(const NavigationRules &rules) const;
    std::optional<int> previousIndex(const NavigationRules &rules) const;
    std::optional<QueueItem> nextItem(const NavigationRules &rules) const;
    // The current item followed by the items nextIndex would reach one after
    // another, at most `count` of them.
    QList<QueueItem> upcomingItems(int count, const NavigationRules &rules) const;

    // Puts the item in place of the current one; the order stays.
    void replaceCurrentItem(QueueItem item);

    bool operator==(const QueueState &) const = default;
};

// The rules in force now: loopMode of the play-mode settings, the connection
// state's offline flag and the installed local-file check.
NavigationRules queueNavigationRules();
// The storage layer installs the check of the file that would play an item;
// until then an item counts as local when its cachedFilePath is a file.
void setLocalFileCheck(std::function<bool(const QueueItem &)> check);

// A queue longer than this keeps no order numbers, so it is not restored.
inline constexpr int kMaxSavedQueueItems = 2000;

// The "last_playlist" JSON text; a queue that repeats a song also names its
// songs ("songIds"), up to the longest queue that is saved at all.
QByteArray queueStateToJson(const QueueState &state);
// Throws std::runtime_error on a missing "id" or "position", a value of another
// kind or a play mode outside PlayMode.
QueueState queueStateFromJson(QByteArrayView text);
