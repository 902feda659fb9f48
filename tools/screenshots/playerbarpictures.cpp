/*
 * Photographs the player bar, the queue sheet and the now-playing panel with its lyric, offset
 * column and suggestions. It makes sure the player is started and a song is current, posts a fixed
 * position, then brings up one surface after another through global flags, invoked methods and
 * properties of objects found by name. Each surface is settled, saved, counted and put away before
 * the next that would clash with it. Surfaces whose object is not found are skipped, so the
 * returned count can be lower than six.
 */
#include "playerbarpictures.h"
#include "picturefile.h"

#include "data/songqueries.h"
#include "lyricstext/lrctext.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "storage/storagepaths.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> settleFrame(QQuickWindow *window)
{
    // The tint's tween takes 500 ms, the panel's slide 200 ms.
    co_await QCoro::sleepFor(700ms);
    // The 700 ms cover the longer of the two animations; the extra frame and 50 ms let the end
    // state be drawn.
    window->update();
    co_await QCoro::sleepFor(50ms);
}

// A bright cover of the image cache, so the backdrop shows its blur.
QString writeSampleCover()
{
    // QImage::save does not create directories, so the cache directory has to exist first.
    QDir().mkpath(StoragePaths::imageCacheDir());
    const QString file = QDir(StoragePaths::imageCacheDir()).filePath(u"screenshot-cover.png"_s);
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, QColor(0xE0, 0x4A, 0x2F));
    gradient.setColorAt(1, QColor(0x2F, 0x6F, 0xE0));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(0xF5, 0xD0, 0x40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(300, 300), 160, 160);
    // The painter must be finished before the image it paints on is saved.
    painter.end();
    image.save(file);
    return file;
}

// Each time stamp stands twice, first with the English line and then with its Chinese translation;
// splitLyricTranslation turns the text into the list stored as parsedLyrics.
const QString kSampleLyric =
    u"[00:10.000]Morning light across the river\n[00:10.000]晨光洒在河面上\n"
    "[00:40.000]Every window slowly waking\n[00:40.000]每扇窗慢慢醒来\n"
    "[01:20.000]We walk the long way home tonight\n[01:20.000]今夜我们绕远路回家\n"
    "[01:30.000]Under streetlights softly humming\n[01:30.000]路灯轻声哼唱\n"
    "[01:45.000]Keep the rhythm, keep it steady\n[01:45.000]保持节奏，稳稳地\n"
    "[02:00.000]Till the city falls asleep\n[02:00.000]直到城市入睡\n"_s;

} // namespace

QCoro::Task<int> takePlayerBarPictures(QQuickWindow *window, QDir dir)
{
    PlayerManager &manager = PlayerManager::instance();
    // The home start-up starts the player after the first connection; the
    // pictures do not wait for it.
    if (!manager.initialized())
        co_await manager.initPlayerManager();
    // Asked again after the start, since the call above may have returned without an initialized
    // player.
    if (!manager.initialized()) {
        std::fprintf(stderr, "the player did not start\n");
        co_return -1;
    }
    // A queue of library songs with the third current, as a list would start
    // it, without sound: the bar shows what the queue and its events say.
    if (!manager.queueManager().currentItem()) {
        const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
        QList<QueueItem> items;
        // At most the first twelve songs in order of adding.
        for (qsizetype i = 0; i < std::min<qsizetype>(songs.size(), 12); ++i)
            items << queueItemFromSong(songs[i]);
        // An empty library is no failure: there is nothing to show, so the count is 0.
        if (items.isEmpty())
            co_return 0;
        // Index 2 where there are three songs or more, otherwise the last: two songs give index 1.
        manager.queueManager().setState(QueueState(items, std::min<int>(2, int(items.size()) - 1),
                                                   {}, u"pictures"_s, PlayMode::all));
        co_await manager.queueManager().refreshCurrentItem();
    }
    // 83 s of 245 s played and 150 s buffered; the same position is posted again with the lyric
    // below, where 1:23 falls between the lines at 1:20 and 1:30.
    PositionInfo position;
    position.position = std::chrono::seconds(83);
    position.bufferedPosition = std::chrono::seconds(150);
    position.duration = std::chrono::seconds(245);
    manager.events().post(PlayerEvent::ofPosition(position));

    int written = 0;
    Router::instance().go(u"/"_s);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"player_bar_playing"_s))
        co_return -1;
    ++written;

    // The queue sheet, as the bar's queue button opens it.
    if (QObject *shell = window->findChild<QObject *>(u"homeShell"_s)) {
        QMetaObject::invokeMethod(shell, "openPlayQueue");
        co_await settleFrame(window);
        if (!savePicture(window, dir, u"play_queue_sheet"_s))
            co_return -1;
        ++written;
        // The sheet is closed before going on, otherwise it would still lie over the window when
        // the panel opens.
        if (auto *overlay = appNotifier<ModalOverlayNotifier>(qmlEngine(shell))) {
            auto closed = overlay->closeModalOverlay();
            co_await std::move(closed);
        }
        co_await settleFrame(window);
    }

    // The panel is opened by this shared flag and stays open through the lyric, offset and
    // suggestion pictures, until the flag is cleared at the end.
    GlobalFlags::instance().setNowPlayingOpen(true);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"now_playing_panel"_s))
        co_return -1;
    ++written;

    // The lyric at 1:23 over the blurred cover, then the offset column.
    if (const std::optional<QueueItem> current = manager.queueManager().currentItem()) {
        const QString cover = writeSampleCover();
        const QStringList pair = splitLyricTranslation(kSampleLyric);
        // Replaces cover and lyrics even where the item has its own, so these pictures do not
        // depend on what the library holds.
        manager.queueManager().updateCurrentItem((*current)->id, [&](QueueItem &item) {
            item.edit().details().coverImage = cover;
            item.edit().details().parsedLyrics = pair;
        });
        // Posted after the update and with the item read anew, so the event carries the new cover
        // and lyrics; the position follows it, to apply to this song.
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
        manager.events().post(PlayerEvent::ofPosition(position));
        // A first cover shows at once; a later one fades in about 3.5 s on.
        co_await QCoro::sleepFor(3800ms);
        co_await settleFrame(window);
        if (!savePicture(window, dir, u"now_playing_panel_lyric"_s))
            co_return -1;
        ++written;
        if (QObject *adjuster = window->findChild<QObject *>(u"lyricOffsetPanel"_s)) {
            // The found panel only leads to the object that holds the offset state; its "adjuster"
            // property may be empty, and then the picture is left out.
            QObject *owner = adjuster->property("adjuster").value<QObject *>();
            if (owner) {
                owner->setProperty("panelVisible", true);
                // One step up, so the column is drawn with a changed offset; the reset after the
                // picture takes it back.
                QMetaObject::invokeMethod(owner, "increaseLyricOffset");
                co_await settleFrame(window);
                if (!savePicture(window, dir, u"now_playing_panel_offset"_s))
                    co_return -1;
                ++written;
                QMetaObject::invokeMethod(owner, "resetLyricOffset");
                owner->setProperty("panelVisible", false);
            }
        }
        if (QObject *panel = window->findChild<QObject *>(u"nowPlayingPanel"_s)) {
            QObject *model = panel->property("model").value<QObject *>();
            // Pane 1 is the one pictured as suggestions; pane 0 is set again afterwards.
            model->setProperty("shownPane", 1);
            // Extra time for the pane's content, on top of the frame's own settling.
            co_await QCoro::sleepFor(1500ms);
            co_await settleFrame(window);
            if (!savePicture(window, dir, u"now_playing_panel_suggestions"_s))
                co_return -1;
            ++written;
            model->setProperty("shownPane", 0);
        }
    }
    // Closes the panel and lets it slide away, so the next pictures start from the plain window.
    GlobalFlags::instance().setNowPlayingOpen(false);
    co_await settleFrame(window);
    co_return written;
}
