/*
 * Carries out two choices from the song menu: playing a song next and rating it. playNextFromMenu
 * changes the queue through PlayerManager and its queue manager, testing again after waits whether
 * the song is current. updateSongRating goes from the server to the library and then to the event
 * bus, so listeners hear of the song after it is stored.
 */
#include "songmenuactions.h"

#include "core/appruntime.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queueitem.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"
#include "ui/overlay/errortoast.h"

using namespace Qt::StringLiterals;

namespace {

bool isCurrentSong(PlayerManager &manager, const QString &songId)
{
    const std::optional<QueueItem> current = manager.currentQueueItem();
    return current && (*current)->id == songId;
}

// The fetched song travels through the shared readBack because the task itself yields nothing.
// When the server does not accept the rating, readBack stays empty, which updateSongRating turns
// into none.
QCoro::Task<> rateAndReadBack(std::shared_ptr<MusicServerApi> api, QString songId, int rating,
                              std::shared_ptr<std::optional<Song>> readBack)
{
    ItemIds ids;
    ids.songId = songId;
    const bool accepted = co_await api->setRating(rating, ids);
    if (!accepted) {
        logWarning(u"服务器未接受评分："_s + songId);
        co_return;
    }
    *readBack = co_await api->getSong(songId);
}

// Takes the state by value so the coroutine owns it: the detached save can outlive the caller's
// song.
QCoro::Task<> storeLocalState(LocalSong state)
{
    co_await saveLocalSong(std::move(state));
}

} // namespace

QCoro::Task<PlayNextOutcome>
playNextFromMenu(PlayerManager &manager, std::shared_ptr<PlayViewContext> context, LibrarySong song)
{
    PlayQueueManager &queue = manager.queueManager();
    if (!queue.state()) {
        QueueState state(QList<QueueItem>{queueItemFromSong(song)}, 0, QList<int>(),
                         randomString(10), PlayMode::all);
        co_await manager.startQueue(std::move(context), std::move(state));
        // Starting the queue reports no result here, so success is judged by whether the song has
        // become current.
        if (!isCurrentSong(manager, song.id))
            co_return PlayNextOutcome::nothing;
        co_return PlayNextOutcome::startedQueue;
    }
    if (isCurrentSong(manager, song.id))
        co_return PlayNextOutcome::nothing;

    // Any queued copy goes first, so the insertion below moves the song instead of doubling it.
    // The loop stops at the first match.
    const QList<QueueItem> ordered = manager.currentQueueItems();
    for (int p = 0; p < ordered.size(); ++p) {
        if (ordered.at(p)->id == song.id) {
            co_await queue.removeQueueItem(p);
            break;
        }
    }
    // The song may have become current while the removal was awaited.
    if (isCurrentSong(manager, song.id))
        co_return PlayNextOutcome::nothing;
    // Must precede the insertion, so that the queue item is built from a song that has a local
    // state. The save is not awaited and does not delay the queue change.
    if (!song.localSong) {
        song.localSong = LocalSong(song.id);
        fireAndForget(storeLocalState(*song.localSong), u"保存歌曲本地状态失败："_s);
    }
    // Read after the removal, since taking out an earlier item can shift the current one. With the
    // current song at index 2 the song goes in at 3; with no current index it goes in at 1.
    const std::optional<int> currentIndex = manager.currentQueueIndex();
    queue.insertIntoQueue(currentIndex ? *currentIndex + 1 : 1, queueItemFromSong(song));
    co_return PlayNextOutcome::queued;
}

QCoro::Task<std::optional<LibrarySong>> updateSongRating(QString songId, int rating)
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!isOnline() || !api)
        co_return std::nullopt;
    auto readBack = std::make_shared<std::optional<Song>>();
    const bool ok = co_await runWithErrorToast(rateAndReadBack(api, songId, rating, readBack));
    if (!ok || !*readBack)
        co_return std::nullopt;
    // The stored row keeps its sync and folder; only the server's fields change.
    const std::optional<LibrarySong> stored = co_await getLibrarySongById(songId);
    LibrarySong fresh(**readBack);
    // A song already in the library is merged with its stored row; one that is not is saved as a
    // new row from the server's data alone.
    if (stored)
        fresh = co_await saveRefreshedSong(*stored, **readBack);
    else
        co_await saveLibrarySong(fresh);
    AppRuntime::eventBus().post(LibraryItemUpdatedEvent(fresh));
    co_return fresh;
}
