/*
 * Swaps narrow queue rows for full library records, first gathering the ids to query and then
 * replacing items in place, so order and length stay as given.
 */
#include "queuerecords.h"

#include "data/songqueries.h"

#include <QHash>
#include <QStringList>

QCoro::Task<QList<QueueItem>> withFullRecords(QList<QueueItem> items)
{
    QStringList ids;
    // A song queued twice is queried once, and its record fills both places.
    for (const QueueItem &item : items)
        if (item->partial && !ids.contains(item->id))
            ids.append(item->id);
    if (ids.isEmpty())
        co_return items;
    const QList<LibrarySong> songs = co_await getLibrarySongsByIds(ids);
    QHash<QString, QueueItem> full;
    for (const LibrarySong &song : songs)
        full.insert(song.id, queueItemFromSong(song));
    for (QueueItem &item : items)
        if (item->partial)
            item = full.value(item->id, item);
    co_return items;
}
