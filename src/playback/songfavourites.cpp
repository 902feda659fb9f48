/*
 * Changes favourites on the server first and then repeats the accepted changes in the library. A
 * failure during the server calls is held back until the overlay is closed and the library has
 * been brought in line, and is then rethrown. The toggle for the current song takes the same path
 * with a single id.
 */
#include "songfavourites.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/songqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/playviewcontext.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"

#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The library follows the server: the accepted ids change there, whatever
// happened to the others.
QCoro::Task<> mirrorInLibrary(QPointer<PlayerManager> manager, bool star, QStringList accepted,
                              bool notify)
{
    if (accepted.isEmpty())
        co_return;
    for (const QString &id : accepted) {
        if (star)
            co_await setSongStar(id);
        else
            co_await clearSongStar(id);
    }
    // Tested after the awaits above, during which the manager may have been destroyed.
    const std::optional<QueueItem> current = manager ? manager->currentQueueItem() : std::nullopt;
    // Not awaited, so the caller's result does not wait for the refresh, and a failure of it is
    // handled apart from the star change.
    if (current && accepted.contains((*current)->id))
        fireAndForget(manager->queueManager().refreshCurrentItem(), u"获取歌曲信息失败："_s);
    if (!notify)
        co_return;
    AppRuntime::eventBus().post(LibraryChangedEvent{});
    // Read again after the writes, so the event carries the records with their new star state.
    const QList<LibrarySong> songs = co_await getLibrarySongsByIds(accepted);
    if (!songs.isEmpty())
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(songs.constFirst(), songs));
}

} // namespace

QCoro::Task<bool> setSongsStarred(PlayerManager &manager, bool star, QStringList ids, bool notify,
                                  std::shared_ptr<PlayViewContext> context)
{
    // The engine outlives every request in the app; a test's may not.
    const QPointer<PlayerManager> alive(&manager);
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api || !isOnline()) {
        if (context)
            context->closeOverlayWithInfoToast(
                pickText(u"当前处于离线模式，无法操作"_s,
                         u"Currently in offline mode, operation not allowed"_s));
        co_return false;
    }

    QStringList accepted;
    std::exception_ptr failure;
    try {
        const int count = int(ids.size());
        for (int i = 0; i < count; ++i) {
            // Shows what is finished before the request starts: with four ids the third one
            // reports 0.5 and "2/4".
            if (count > 1 && context)
                context->showLoadingProgress(double(i) / count,
                                             QString::number(i) + u'/' + QString::number(count));
            const ItemIds item{ids.at(i), std::nullopt, std::nullopt};
            const bool done = star ? co_await api->star(item) : co_await api->unstar(item);
            // A refusal ends the loop. With ids a, b, c and b refused, c is not sent, the library
            // changes a alone and the result is false.
            if (!done)
                break;
            accepted.append(ids.at(i));
        }
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and the ids
        // accepted before the failure must still reach the library.
        failure = std::current_exception();
    }
    if (context)
        context->closeModalOverlay();

    co_await mirrorInLibrary(alive, star, accepted, notify);
    if (failure)
        std::rethrow_exception(failure);
    // The empty list is tested separately, as 0 accepted of 0 would otherwise count as success.
    if (!ids.isEmpty() && accepted.size() == ids.size())
        co_return true;
    if (notify && context)
        context->closeOverlayWithInfoToast(pickText(u"操作失败"_s, u"Operation failed"_s));
    co_return false;
}

QCoro::Task<> toggleCurrentSongStarSilently(PlayerManager &manager)
{
    const std::optional<QueueItem> item = manager.currentQueueItem();
    if (!item)
        co_return;
    // A named list: g++ 12 cannot pass a braced list into a coroutine here.
    const QStringList ids(1, (*item)->id);
    // The default notify applies, so the library events are posted although no view context is
    // given.
    co_await setSongsStarred(manager, !(*item)->starred, ids);
}
