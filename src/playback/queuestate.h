#pragma once

#include "core/enums.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The arguments of the list page a queue came from, kept with the saved queue.
struct SongListPageArgs {
    QString type;
    QString pageTitle;
    QString pageSubTitle;
    QString id;
    bool operator==(const SongListPageArgs &) const = default;
};

// The play queue as data. The saved form under "last_playlist" holds its shape
// only; the queued songs are kept as order numbers in the library database and
// filled in by the engine when it restores the queue.
struct QueueState {
    // The key of the song source the queue was started from.
    QString id;
    // Position p plays the item at effectiveIndices[p].
    QList<int> effectiveIndices;
    // A position in effectiveIndices, not an item index.
    std::optional<int> currentIndex;
    qint64 position = 0; // milliseconds into the current item
    PlayMode playMode = PlayMode::all;
    std::optional<SongListPageArgs> pageInfo;
    bool operator==(const QueueState &) const = default;
};

// The "last_playlist" JSON text.
QByteArray queueStateToJson(const QueueState &state);
// Throws std::runtime_error on a missing "id" or "position", a value of another
// kind or a play mode outside PlayMode.
QueueState queueStateFromJson(QByteArrayView text);
