/*
 * Photographs the "/now_playing" page in three window shapes, once with an empty queue and once
 * with a current song. takeNowPlayingPictures first puts the player's queue and audio info into a
 * state, then takeEveryShape resizes the window, opens the route, posts the player events and
 * saves a picture per shape. Both work on the PlayerManager and Router singletons, so the queue
 * has to be in place before the shapes are walked.
 */
#include "nowplayingpictures.h"
#include "picturefile.h"

#include "data/songqueries.h"
#include "lyricstext/lrctext.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> settlePage(QQuickWindow *window)
{
    // The route's slide, the layout's measure after a resize, the covers.
    co_await QCoro::sleepFor(1200ms);
    // Asks for a fresh frame after the long wait and leaves 50 ms for it, so the grab that follows
    // has the settled page.
    window->update();
    co_await QCoro::sleepFor(50ms);
}

// At the posted position of 83 s the second line is in effect, since 80 <= 83 < 90; counted from
// zero that is index 1.
const QString kLyric = u"[00:10.000]Morning light across the river\n"
                       "[01:20.000]We walk the long way home tonight\n"
                       "[01:30.000]Under streetlights softly humming\n"_s;

// What the player says while the song plays, told again to every page that opened.
void postPlayingEvents(PlayerManager &manager)
{
    // With an empty queue nothing is posted, which leaves the idle pictures without a position or
    // a lyric line.
    const std::optional<QueueItem> current = manager.queueManager().currentItem();
    if (!current)
        return;
    PositionInfo position;
    position.position = std::chrono::seconds(83);
    position.bufferedPosition = std::chrono::seconds(150);
    position.duration = std::chrono::seconds(245);
    manager.events().post(PlayerEvent::ofPosition(position));
    CurrentLyricLine line;
    line.index = 1;
    // The line carries the id of the current song, so it belongs to the same song as the audio
    // info.
    line.songId = (*current)->id;
    line.currentLine = u"We walk the long way home tonight"_s;
    manager.events().post(PlayerEvent::ofLyricLine(line));
}

// The shapes of the window, each with its picture name.
QCoro::Task<bool> takeEveryShape(QQuickWindow *window, const QDir &dir, const QString &state)
{
    const QSize normal = window->size();
    const QList<std::pair<QSize, QString>> shapes{{normal, u"landscape"_s},
                                                  {QSize(440, 820), u"portrait"_s},
                                                  {QSize(700, 1000), u"portrait_large"_s}};
    for (const auto &[size, shape] : shapes) {
        window->resize(size);
        // The page has to be open and settled before the events are posted; the second wait then
        // gives it time to draw them.
        Router::instance().go(u"/now_playing"_s);
        co_await settlePage(window);
        postPlayingEvents(PlayerManager::instance());
        co_await settlePage(window);
        // The name joins shape and state, for example now_playing_page_portrait_large_idle.png.
        if (!savePicture(window, dir, u"now_playing_page_"_s + shape + u'_' + state))
            co_return false;
    }
    window->resize(normal);
    Router::instance().go(u"/"_s);
    co_await settlePage(window);
    co_return true;
}

} // namespace

QCoro::Task<int> takeNowPlayingPictures(QQuickWindow *window, QDir dir)
{
    PlayerManager &manager = PlayerManager::instance();
    if (!manager.initialized())
        co_await manager.initPlayerManager();
    if (!manager.initialized()) {
        std::fprintf(stderr, "the player did not start\n");
        co_return -1;
    }
    PlayQueueManager &queue = manager.queueManager();
    // Copied before the queue is emptied below, because the playing pictures put this state back.
    const std::optional<QueueState> kept = queue.state();

    // Idle: no queue, so the page shows its placeholders.
    queue.setState(std::nullopt);
    manager.events().post(PlayerEvent::ofAudioInfo(std::nullopt));
    if (!co_await takeEveryShape(window, dir, u"idle"_s))
        co_return -1;

    // Playing: a library song with a lyric line in effect, 1:23 into it.
    if (kept) {
        queue.setState(kept);
    } else {
        const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
        QList<QueueItem> items;
        // Twelve songs at most; a smaller library gives what it has.
        for (qsizetype i = 0; i < std::min<qsizetype>(songs.size(), 12); ++i)
            items << queueItemFromSong(songs[i]);
        // The three idle pictures are already written by now, so an empty library counts 3 and is
        // no failure.
        if (items.isEmpty())
            co_return 3;
        // The third song is current, or the last one of a shorter list: 12 songs give index 2, a
        // single song gives index 0.
        queue.setState(QueueState(items, std::min<int>(2, int(items.size()) - 1), {}, u"pictures"_s,
                                  PlayMode::all));
        co_await queue.refreshCurrentItem();
    }
    if (const std::optional<QueueItem> current = queue.currentItem()) {
        const QStringList pair = splitLyricTranslation(kLyric);
        // Lyrics the item already has are kept; the sample goes in only where there are none.
        queue.updateCurrentItem((*current)->id, [&](QueueItem &item) {
            if (!item->details().parsedLyrics)
                item.edit().details().parsedLyrics = pair;
        });
    }
    // The item is read from the queue again, after the update, so the event carries the lyric just
    // added.
    manager.events().post(PlayerEvent::ofAudioInfo(queue.currentItem()));
    if (!co_await takeEveryShape(window, dir, u"playing"_s))
        co_return -1;
    // Two states by three shapes.
    co_return 6;
}
