#include "songmenupictures.h"
#include "picturefile.h"

#include "data/songqueries.h"
#include "playback/playermanager.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/player/volumecontrolstate.h"
#include "ui/songmenu/songactionmenumodel.h"
#include "ui/songmenu/songmenus.h"

#include <QCoroTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> settleFrames(QQuickWindow *window)
{
    // The overlay's 200 ms and frames enough for the blur behind a panel.
    co_await QCoro::sleepFor(400ms);
    for (int i = 0; i < 5; ++i) {
        window->update();
        co_await QCoro::sleepFor(20ms);
    }
}

// Shows a panel, takes its picture, closes it and waits until it is gone.
QCoro::Task<bool> picturePanel(QQuickWindow *window, QDir dir, QString name,
                               QCoro::Task<QVariant> shown, ModalOverlayNotifier *overlay)
{
    co_await settleFrames(window);
    const bool saved = savePicture(window, dir, name);
    co_await overlay->closeModalOverlay();
    co_await std::move(shown);
    co_return saved;
}

QCoro::Task<QVariant> asShown(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return QVariant();
}

} // namespace

QCoro::Task<int> takeSongMenuPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    PlayerManager &manager = PlayerManager::instance();
    if (!overlay || !manager.initialized())
        co_return -1;
    const QList<LibrarySong> songs = (co_await getAllLibrarySongs(SortType::addTimeAsc)).mid(0, 2);
    if (songs.size() < 2) {
        std::fprintf(stderr, "the song menu needs two songs\n");
        co_return -1;
    }
    int written = 0;

    // The menu as it looks on either kind of rating: stars on Plex, the
    // artist line and the server delete on Jellyfin.
    LibrarySong rated = songs.at(0);
    rated.rating = 7;
    for (const MusicServerType kind :
         QList<MusicServerType>{MusicServerType::plex, MusicServerType::jellyfin}) {
        const QString name =
            kind == MusicServerType::plex ? u"songmenu_plex"_s : u"songmenu_jellyfin"_s;
        auto menu = std::make_unique<SongActionMenuModel>(engine, manager, rated, true, kind);
        QQmlEngine::setObjectOwnership(menu.get(), QQmlEngine::CppOwnership);
        QVariantMap properties;
        properties.insert(u"menu"_s, QVariant::fromValue(menu.get()));
        auto shown = showModulePanel(engine, u"SongActionMenu"_s, properties);
        if (!co_await picturePanel(window, dir, name, std::move(shown), overlay))
            co_return -1;
        co_await QCoro::sleepFor(200ms);
        ++written;
    }

    if (!co_await picturePanel(window, dir, u"dialog_delete_local_files"_s,
                               asShown(openDeleteLocalFilesDialog(engine, songs.mid(0, 1))),
                               overlay))
        co_return -1;
    ++written;

    QVariantMap chooser;
    chooser.insert(u"toast"_s, true);
    if (!co_await picturePanel(window, dir, u"sleep_timer_chooser"_s,
                               showModulePanel(engine, u"SleepTimerChooser"_s, chooser), overlay))
        co_return -1;
    ++written;

    if (!co_await picturePanel(window, dir, u"speed_panel"_s, asShown(openSpeedPanel(engine)),
                               overlay))
        co_return -1;
    ++written;

    // The volume bar of the now-playing panel's lyric side, unfolded, with
    // the pointer hovering past the fill.
    GlobalFlags::instance().setNowPlayingOpen(true);
    co_await settleFrames(window);
    auto *control = window->findChild<QQuickItem *>(u"lyricVolume"_s);
    auto *state = control ? control->property("model").value<VolumeControlState *>() : nullptr;
    if (!state) {
        std::fprintf(stderr, "no volume bar in the now-playing panel\n");
        co_return -1;
    }
    state->openVolumeBar();
    state->hover(state->fill() + 30);
    co_await settleFrames(window);
    const bool saved = savePicture(window, dir, u"volume_bar"_s);
    // Left unfolded: its fold would still animate while the next pictures
    // wait for a quiet frame. The panel leaves with it.
    GlobalFlags::instance().setNowPlayingOpen(false);
    co_await QCoro::sleepFor(800ms);
    if (!saved)
        co_return -1;
    ++written;
    co_return written;
}
