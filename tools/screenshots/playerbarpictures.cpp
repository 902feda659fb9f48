#include "playerbarpictures.h"

#include "data/songqueries.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "ui/shell/globalflags.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> settleFrame(QQuickWindow *window)
{
    // The tint's tween takes 500 ms, the panel's slide 200 ms.
    co_await QCoro::sleepFor(700ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
}

bool save(QQuickWindow *window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + u".png"_s);
    if (window->grabWindow().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

QCoro::Task<int> takePlayerBarPictures(QQuickWindow *window, QDir dir)
{
    PlayerManager &manager = PlayerManager::instance();
    // The home start-up starts the player after the first connection; the
    // pictures do not wait for it.
    if (!manager.initialized())
        co_await manager.initPlayerManager();
    if (!manager.initialized()) {
        std::fprintf(stderr, "the player did not start\n");
        co_return -1;
    }
    // A queue of library songs with the third current, as a list would start
    // it, without sound: the bar shows what the queue and its events say.
    if (!manager.queueManager().currentItem()) {
        const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
        QList<QueueItem> items;
        for (qsizetype i = 0; i < std::min<qsizetype>(songs.size(), 12); ++i)
            items << queueItemFromSong(songs[i]);
        if (items.isEmpty())
            co_return 0;
        manager.queueManager().setState(QueueState(items, std::min<int>(2, int(items.size()) - 1),
                                                   {}, u"pictures"_s, PlayMode::all));
        co_await manager.queueManager().refreshCurrentItem();
    }
    PositionInfo position;
    position.position = std::chrono::seconds(83);
    position.bufferedPosition = std::chrono::seconds(150);
    position.duration = std::chrono::seconds(245);
    manager.events().post(PlayerEvent::ofPosition(position));

    int written = 0;
    Router::instance().go(u"/"_s);
    co_await settleFrame(window);
    if (!save(window, dir, u"player_bar_playing"_s))
        co_return -1;
    ++written;

    GlobalFlags::instance().setNowPlayingOpen(true);
    co_await settleFrame(window);
    if (!save(window, dir, u"now_playing_panel"_s))
        co_return -1;
    ++written;
    GlobalFlags::instance().setNowPlayingOpen(false);
    co_await settleFrame(window);
    co_return written;
}
