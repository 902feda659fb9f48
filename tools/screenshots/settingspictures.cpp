/*
 * Photographs settings pages, dialogs, the downloads page and the server status sheet in states
 * that a fresh start would not show. Each section sets up its state in the global settings, the
 * current server's configuration, the event bus or the task table, opens a route or dialog,
 * settles, and saves. Dialogs are started, pictured, closed and only then awaited. The sections
 * run in sequence in one window, so a state changed for one picture is changed back before it can
 * show in a later one.
 */
#include "settingspictures.h"
#include "picturefile.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/enums.h"
#include "data/downloadtaskqueries.h"
#include "downloads/songdownload.h"
#include "servers/musicserversettings.h"
#include "data/songqueries.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/versionupdatenotifier.h"
#include "ui/overlay/dialogroutes.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/modulepanels.h"
#include "ui/settings/autoplaydialogstate.h"
#include "ui/settings/downloadsettingsdialogstate.h"
#include "servers/musicserversettings.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// 300 ms and ten frames of 20 ms make at least half a second.
QCoro::Task<> settleFrames(QQuickWindow *window)
{
    // The overlay's and the routes' 200 ms, and frames enough for the blur.
    co_await QCoro::sleepFor(300ms);
    for (int i = 0; i < 10; ++i) {
        window->update();
        co_await QCoro::sleepFor(20ms);
    }
}

} // namespace

QCoro::Task<int> takeSettingsPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    auto *routes = appNotifier<DialogRoutes>(engine);
    auto *versions = appNotifier<VersionUpdateNotifier>(engine);
    // The dialogs and the version notice depend on these three, so nothing is attempted without
    // them.
    if (!overlay || !routes || !versions)
        co_return -1;
    int written = 0;

    // The about page while a newer build is published.
    AppRuntime::setPackageInfo({u"1.1.0"_s, u"110"_s});
    // Build 120 against the running 110 is what makes this version the newer one.
    versions->setLatest(LatestVersionInfo{
        u"1.2.0"_s, 120, {u"歌词翻译支持更多语言"_s}, {u"Lyric translation in more languages"_s}});
    Router::instance().go(u"/settings/about"_s);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"settings_about_update"_s))
        co_return -1;
    ++written;

    // The download settings dialog over the page, for a few songs.
    QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
    // The first three songs; a smaller library gives fewer, even none.
    songs = songs.mid(0, 3);
    // Kept and not awaited until the overlay is closed, as the dialog has to be open for the
    // picture.
    auto shown = showDownloadSettingsDialog(window, songs);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"dialog_download_settings"_s))
        co_return -1;
    co_await overlay->closeModalOverlay();
    co_await std::move(shown);
    ++written;

    // The auto-play countdown, at its first second.
    auto offer = showAutoPlayDialog(*routes);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"dialog_auto_play"_s))
        co_return -1;
    // Dismissing the route ends the dialog, so that the offer awaited below can finish.
    for (int i = 0; i < routes->count(); ++i)
        routes->dismiss(routes->data(routes->index(i), DialogRoutes::RouteIdRole).toInt());
    co_await std::move(offer);
    co_await settleFrames(window);
    ++written;

    // The overview as a Navidrome and a Plex server show it: the kind decides
    // which tiles are there.
    if (const auto server = AppSettings::musicServer().currentServerConfig()) {
        // The configuration is changed in place through its shared pointer, so the real kind is
        // remembered here and set again after the loop.
        const MusicServerType kind = server->serverType;
        for (const auto &[drawnKind, name] :
             {std::pair(MusicServerType::navidrome, u"settings_navidrome"_s),
              std::pair(MusicServerType::plex, u"settings_plex"_s)}) {
            server->serverType = drawnKind;
            // Leaves the settings page first, so that each kind is drawn by opening it anew.
            Router::instance().go(u"/"_s);
            co_await settleFrames(window);
            Router::instance().go(u"/settings"_s);
            co_await settleFrames(window);
            if (!savePicture(window, dir, name))
                co_return -1;
            ++written;
        }
        server->serverType = kind;
    }

    // The online quality as a Navidrome server offers it: the wait switch.
    const std::shared_ptr<ServerConfig> server = AppSettings::musicServer().currentServerConfig();
    if (server) {
        const MusicServerType kind = server->serverType;
        server->serverType = MusicServerType::navidrome;
        Router::instance().go(u"/settings/audio_quality"_s);
        co_await settleFrames(window);
        // The result is held back so that the server's kind is restored before a failed save
        // returns; the sections below use the same order.
        const bool saved = savePicture(window, dir, u"settings_audio_quality_navidrome"_s);
        server->serverType = kind;
        if (!saved)
            co_return -1;
        ++written;
    }

    // Replay gain on, with its preference and preamplifier sections.
    AppSettings::replayGain().enable = true;
    // A value other than zero, to show the preamplifier away from its middle.
    AppSettings::replayGain().preAmplification = -2.5;
    Router::instance().go(u"/settings/replay_gain"_s);
    co_await settleFrames(window);
    const bool gainSaved = savePicture(window, dir, u"settings_replay_gain_on"_s);
    // Sets the whole group to its defaults, not to what it held before.
    AppSettings::replayGain() = ReplayGainSettings();
    if (!gainSaved)
        co_return -1;
    ++written;

    // The lyric settings with the desktop-lyric section, and the lyric style
    // page in both orientations.
    AppSettings::player().enableDesktopLyric = true;
    AppSettings::player().enableStatusBarLyric = true;
    Router::instance().go(u"/settings/lyrics"_s);
    co_await settleFrames(window);
    const bool lyricsSaved = savePicture(window, dir, u"settings_lyrics_desktop_lyric"_s);
    // Both switches end up off, whatever they were before this section.
    AppSettings::player().enableDesktopLyric = false;
    AppSettings::player().enableStatusBarLyric = false;
    if (!lyricsSaved)
        co_return -1;
    ++written;
    const QSize landscape = window->size();
    Router::instance().go(u"/settings/theme/lyric"_s);
    window->resize(600, 900);
    co_await settleFrames(window);
    const bool portraitSaved = savePicture(window, dir, u"settings_lyric_style_portrait"_s);
    // The landscape size comes back before the result is looked at, so a failure does not leave
    // the window narrow.
    window->resize(landscape);
    co_await settleFrames(window);
    if (!portraitSaved)
        co_return -1;
    ++written;

    // The downloads page while one of its tasks downloads. The tasks are
    // only rows: the runner is not started for them.
    QList<DownloadTask> tasks;
    // Songs four to seven, apart from the three used for the dialog; with three songs or fewer the
    // list is empty and the page is pictured without tasks.
    const QList<LibrarySong> few = (co_await getAllLibrarySongs(SortType::addTimeAsc)).mid(3, 4);
    for (qsizetype i = 0; i < few.size(); ++i) {
        DownloadTask task;
        task.id = few[i].id;
        task.title = few[i].artists.join(u", "_s) + u" - "_s + few[i].title;
        task.suffix = u"flac"_s;
        // One second apart, so the tasks have distinct creation times in list order.
        task.createTime = QDateTime::currentDateTimeUtc().addSecs(i);
        // The fourth task, when there is one, shows the failed state; the others wait.
        task.status = i == 3 ? DownloadStatus::failed : DownloadStatus::pending;
        tasks << task;
    }
    // The rows are stored before the page opens, so they are there when it loads.
    co_await insertDownloadTasks(tasks);
    Router::instance().go(u"/downloads"_s);
    co_await settleFrames(window);
    if (!tasks.isEmpty()) {
        // A copy: the stored row stays pending and only the event says that it downloads. The
        // event is posted after the page has settled, so that the page is there to receive it.
        DownloadTask running = tasks.first();
        running.status = DownloadStatus::downloading;
        // 4250 of 10000 bytes, a progress of 42.5 percent.
        running.downloadedBytes = 4250;
        running.totalBytes = 10000;
        AppRuntime::eventBus().post(DownloadTaskEvent(running));
    }
    co_await settleFrames(window);
    const bool downloadsSaved = savePicture(window, dir, u"downloads_running"_s);
    // Empties the task table before the result is looked at, so the sample rows are gone after a
    // failure too.
    co_await clearDownloadTasks();
    if (!downloadsSaved)
        co_return -1;
    ++written;

    Router::instance().go(u"/"_s);
    co_await settleFrames(window);

    // The status sheet over the home page, as the sidebar opens it.
    auto status = showModulePanel(engine, u"ServerStatusSheet"_s);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"sheet_server_status"_s))
        co_return -1;
    co_await overlay->closeModalOverlay();
    co_await std::move(status);
    ++written;
    // Eleven with a current server, eight without, as three of the pictures need one.
    co_return written;
}
