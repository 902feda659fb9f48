/*
 * Saves the play queue and brings it back. Saving writes the songs' order numbers first and the
 * queue's state as JSON last. Restoring loads the songs, rebuilds the items, drops the places of
 * lost songs from the order, and installs the result only if unrestorableReason finds nothing
 * against it. Both coroutines check a QPointer after their waits, since the manager they work on
 * may be destroyed in the meantime.
 */
#include "queuepersistence.h"
#include "playback/lastplaylist.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "data/localsongqueries.h"
#include "playback/longaudioprogress.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"

#include <QPointer>

using namespace Qt::StringLiterals;

QCoro::Task<> saveQueueState(PlayerManager &manager)
{
    const QPointer<PlayerManager> alive(&manager);
    PlayQueueManager &queue = manager.queueManager();
    if (!queue.state())
        co_return;
    // Taken once, before the order numbers are written: a queue installed
    // while they are is not the one they number, nor is the output's
    // position then that of this queue's current item.
    QueueState state = *queue.state();
    const quint64 revision = queue.revision();
    const std::optional<QueueItem> current = state.currentItem();
    std::optional<PlayerDuration> position;
    if (Player *output = manager.playerFor())
        position = output->position();

    QStringList ids;
    // Beyond the limit the list stays empty, and saveQueueOrder still runs with it.
    if (state.items.size() <= kMaxSavedQueueItems) {
        ids.reserve(state.items.size());
        for (const QueueItem &item : state.items)
            ids.append(item->id);
    }
    co_await saveQueueOrder(ids);
    if (!alive)
        co_return;

    if (position) {
        state.position = std::chrono::duration_cast<std::chrono::milliseconds>(*position).count();
        // The live queue takes the position only if it is still the same queue at the same place;
        // otherwise one song's position would be given to another.
        if (queue.revision() == revision && queue.state() &&
            queue.state()->currentIndex == state.currentIndex)
            queue.setSavedPosition(state.position);
        // Stored for the item that was current when the position was read, not for the one current
        // now.
        if (current)
            co_await storeLongAudioPosition(*current, *position);
        if (!alive)
            co_return;
    }
    // With no wait between these two steps, the copy in memory and the stored text describe the
    // same state.
    lastPlaylist() = state;
    saveSetting(u"last_playlist"_s, queueStateToJson(state));
}

std::optional<QString> unrestorableReason(const QueueState &saved, qsizetype songCount)
{
    const qsizetype length = saved.effectiveIndices.size();
    if (songCount == 0)
        return u"数据库中没有队列歌曲"_s;
    // A song deleted, without local state, or a queue too long to keep its
    // order: the songs found are not the songs saved.
    if (songCount != length)
        return u"队列歌曲数量 "_s + QString::number(songCount) + u" 与播放顺序长度 "_s +
               QString::number(length) + u" 不一致"_s;
    // As many entries as places, all in range and none repeated, must be a permutation: 2, 0, 1
    // passes, while 0, 0, 2 fails at the second 0.
    QList<bool> seen(length, false);
    for (const int index : saved.effectiveIndices) {
        if (index < 0 || index >= length || seen.at(index))
            return u"播放顺序不是 0 到 "_s + QString::number(length - 1) + u" 的排列"_s;
        seen[index] = true;
    }
    if (!saved.currentIndex || *saved.currentIndex < 0 || *saved.currentIndex >= length)
        return u"当前位置 "_s +
               (saved.currentIndex ? QString::number(*saved.currentIndex) : u"null"_s) +
               u" 超出播放队列"_s;
    return std::nullopt;
}

QList<QueueItem> savedQueueItems(const QueueState &saved, const QList<LibrarySong> &songs)
{
    QList<QueueItem> items;
    // Without saved ids the items keep the order of the songs, so these must come sorted by order
    // number for effectiveIndices to fit.
    if (saved.savedSongIds.isEmpty()) {
        items.reserve(songs.size());
        for (const LibrarySong &song : songs)
            items.append(queueItemFromSong(song));
        return items;
    }
    // Each song came once, at the order number of its last place.
    QHash<QString, const LibrarySong *> byId;
    for (const LibrarySong &song : songs)
        byId.insert(song.id, &song);
    items.reserve(saved.savedSongIds.size());
    // Walking the ids restores repeats: A, B, A with the songs A and B gives three items.
    for (const QString &id : saved.savedSongIds) {
        const LibrarySong *song = byId.value(id);
        if (!song)
            return {}; // a song gone: this is no longer the queue saved
        items.append(queueItemFromSong(*song));
    }
    return items;
}

// Closes the gaps that lost songs leave in the order. Take the order 2, 0, 3, 1 with current
// position 1 and the song numbered 0 lost: songs 1, 2, 3 become items 0, 1, 2, the order becomes
// 1, 2, 0, and the current position stays 1 but now means the old song 3, played from its start.
QueueState withoutLostPlaces(const QueueState &saved, const QList<LibrarySong> &songs)
{
    const qsizetype length = saved.effectiveIndices.size();
    if (!saved.savedSongIds.isEmpty() || songs.isEmpty() || songs.size() >= length)
        return saved;
    // Item index of each place still held, in order-number order.
    QList<int> renumbered(length, -1);
    int kept = 0;
    for (const LibrarySong &song : songs) {
        const std::optional<int> order =
            song.localSong ? song.localSong->lastQueueOrder : std::nullopt;
        // With a number missing, out of range or used twice, the places cannot be matched. The
        // unchanged state is then longer than the song list, and unrestorableReason refuses it.
        if (!order || *order < 0 || *order >= length || renumbered.at(*order) >= 0)
            return saved;
        // Only a mark for a held place; the loop below gives the real index.
        renumbered[*order] = 0;
    }
    for (int &index : renumbered) {
        if (index >= 0)
            index = kept++;
    }
    QueueState state = saved;
    state.effectiveIndices.clear();
    const int current = saved.currentIndex.value_or(0);
    std::optional<int> newCurrent;
    for (int p = 0; p < length; ++p) {
        const int item = saved.effectiveIndices.at(p);
        if (item < 0 || item >= length)
            return saved; // no permutation: the caller says why
        if (renumbered.at(item) < 0)
            continue;
        // The first kept place at or after the old current one becomes current. The saved position
        // survives only if that is the very same place.
        if (!newCurrent && p >= current) {
            newCurrent = int(state.effectiveIndices.size());
            if (p != current)
                state.position = 0;
        }
        state.effectiveIndices.append(renumbered.at(item));
    }
    if (!newCurrent) {
        // Every place from the current one on was lost: the last one kept.
        newCurrent = int(state.effectiveIndices.size()) - 1;
        // The saved position belonged to a song that is gone.
        state.position = 0;
    }
    state.currentIndex = newCurrent;
    return state;
}

QCoro::Task<> restoreLastQueue(PlayQueueManager &queue)
{
    // A copy, so a save made during the wait below does not change what is being restored.
    const std::optional<QueueState> saved = lastPlaylist();
    if (!saved || saved->effectiveIndices.isEmpty())
        co_return;
    if (!saved->currentIndex || *saved->currentIndex < 0) {
        logWarning(u"播放列表未恢复：没有当前位置"_s);
        co_return;
    }
    const QPointer<PlayQueueManager> alive(&queue);
    const QList<LibrarySong> songs = co_await getQueueSongs();
    if (!alive)
        co_return;
    const QList<QueueItem> items = savedQueueItems(*saved, songs);
    logInfo(u"上次播放队列歌曲数量："_s + QString::number(items.size()));
    QueueState state = withoutLostPlaces(*saved, songs);
    // The shortened order is checked against the rebuilt items, so a queue that only lost some
    // places can still pass.
    if (const std::optional<QString> reason = unrestorableReason(state, items.size())) {
        // The saved text and the order numbers stay until the next save.
        logWarning(u"播放列表未恢复："_s + *reason);
        co_return;
    }
    if (state.effectiveIndices.size() != saved->effectiveIndices.size())
        logWarning(u"播放列表恢复时略去 "_s +
                   QString::number(saved->effectiveIndices.size() - state.effectiveIndices.size()) +
                   u" 个已不在数据库中的位置"_s);
    state.items = items;
    // The items now carry the ids, repeats included.
    state.savedSongIds.clear();
    queue.setState(std::move(state));
    // Started after setState, so that the restored item is the one refreshed; the restore does not
    // wait for it.
    fireAndForget(queue.refreshCurrentItem(), u"获取歌曲信息失败："_s);
    logInfo(u"播放列表恢复完成"_s);
}
