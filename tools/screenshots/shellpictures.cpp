/*
 * Photographs the shell: the sidebar with background tasks, the task panel, and on request the
 * home page in the default theme. The tasks are not real; events on the application's bus announce
 * them before the first picture and end them after the panel. The theme is switched through the
 * settings and the theme notifier together and switched back afterwards. The count returned is
 * between one and three, depending on the indicator being found and on defaultTheme.
 */
#include "shellpictures.h"
#include "picturefile.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/playlistsnotifier.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/router.h"
#include "ui/theme/themenotifier.h"

#include <QCoroTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Waits out the transitions with some margin, then gives a requested frame 50 ms to be drawn.
QCoro::Task<> settleFrame(QQuickWindow *window)
{
    // The overlay's and the routes' transitions take 200 ms.
    co_await QCoro::sleepFor(350ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
}

// Announces a task's state on the event bus without starting any work; a missing text or route is
// sent as empty.
void post(BackgroundTaskType type, bool running, bool panel, int count, std::optional<QString> text,
          std::optional<QString> route = std::nullopt)
{
    BackgroundTaskEvent event;
    event.type = type;
    event.running = running;
    event.showInPanel = panel;
    event.count = count;
    event.text = std::move(text);
    event.route = std::move(route);
    AppRuntime::eventBus().post(event);
}

} // namespace

QCoro::Task<int> takeShellPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir,
                                   bool defaultTheme)
{
    int written = 0;
    // Loads the playlists before the first picture, so that the sidebar has them to list.
    if (PlaylistsNotifier *playlists = appNotifier<PlaylistsNotifier>(engine))
        co_await playlists->reloadSongLists();
    // The sidebar on the list of all songs, with downloads waiting and a sync running.
    Router::instance().push(u"/songs?type=all_music&pageTitle=Songs&pageSubTitle=&id="_s);
    // The download is given by its count and a route, the sync by a ready text with a count of 0,
    // which shows both kinds of entry.
    post(BackgroundTaskType::downloadAudio, true, true, 120, std::nullopt, u"/downloads"_s);
    post(BackgroundTaskType::loadingSong, true, true, 0, u"正在同步歌曲数据 (1500)"_s);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"shell_sidebar"_s))
        co_return -1;
    ++written;

    QObject *indicator = window->findChild<QObject *>(u"backgroundTaskIndicator"_s);
    if (indicator) {
        QMetaObject::invokeMethod(indicator, "open");
        co_await settleFrame(window);
        if (!savePicture(window, dir, u"shell_task_panel"_s))
            co_return -1;
        ++written;
        // The panel is closed through the overlay before the next pictures, or it would cover
        // them.
        if (auto *overlay = appNotifier<ModalOverlayNotifier>(engine))
            co_await overlay->closeModalOverlay();
        co_await settleFrame(window);
    }
    // The same two types with running off, which ends what the first events announced.
    post(BackgroundTaskType::downloadAudio, false, true, 0, std::nullopt);
    post(BackgroundTaskType::loadingSong, false, true, 0, std::nullopt);

    if (defaultTheme) {
        // Remembered so that the theme in use can be set again after the picture.
        const ThemeType kept = AppSettings::theme().themeType;
        AppSettings::theme().themeType = ThemeType::defaultTheme;
        // Changing the setting alone would not reach the notifier, which is given a configuration
        // built from the settings; the way back needs both steps too.
        ThemeNotifier::instance().setConfig(ThemeConfig::fromSettings(AppSettings::theme()));
        Router::instance().go(u"/"_s);
        co_await settleFrame(window);
        if (!savePicture(window, dir, u"shell_default_theme"_s))
            co_return -1;
        ++written;
        AppSettings::theme().themeType = kept;
        ThemeNotifier::instance().setConfig(ThemeConfig::fromSettings(AppSettings::theme()));
    }
    // Ends on the home page with the kept theme, settled for whatever is pictured next.
    Router::instance().go(u"/"_s);
    co_await settleFrame(window);
    co_return written;
}
