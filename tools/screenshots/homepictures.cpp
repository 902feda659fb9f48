/*
 * Saves four pictures of the home page: one with its section data emptied and three with the
 * sections loaded, the last two of them scrolled. It works on the shared home notifier and on the
 * song table itself. The order matters: the emptied page is drawn first, then plays are written,
 * and only then are the sections read, so that the played ones find those plays.
 */
#include "homepictures.h"
#include "picturefile.h"

#include "data/librarydatabase.h"
#include "data/sqlite.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Plays for the first songs, so that the two played sections have items.
QCoro::Task<> givePlays()
{
    auto db = libraryDatabase();
    if (!db)
        co_return;
    // Counts run from 1 to 7 and times grow with the rowid, so the result is the same on every
    // run: rowid 10 gets 1 + 3 = 4 plays and a time ten minutes after the start.
    co_await db->run([](SqliteConnection &c) {
        c.execute(u"update song set play_count = 1 + (rowid % 7), "
                  "last_play_time = datetime('2026-01-01', '+' || rowid || ' minutes') "
                  "where rowid in (select rowid from song order by rowid limit 30)"_s);
    });
}

QCoro::Task<> settleFrame(QQuickWindow *window)
{
    co_await QCoro::sleepFor(400ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
}

} // namespace

QCoro::Task<int> takeHomePictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *home = appNotifier<HomeDataNotifier>(engine);
    if (!home) {
        std::fprintf(stderr, "no home data notifier\n");
        co_return -1;
    }
    // A restart over a stored library: the first frame of the home page, its
    // sections not read yet.
    home->recentAlbums.reset();
    home->suggestedSongs.reset();
    home->recentlyPlayedSongs.reset();
    home->mostPlayedSongs.reset();
    home->recentlyPlayedAlbums.reset();
    home->mostPlayedAlbums.reset();
    home->randomAlbums.reset();
    // Another page is shown first, so that the later route to the home page enters it anew with
    // its sections already emptied.
    Router::instance().go(u"/settings/about"_s);
    co_await settleFrame(window);
    home->notify();
    Router::instance().go(u"/"_s);
    // About 50 ms in all instead of the 450 ms of settleFrame, which would show a later moment
    // than the first frame.
    co_await QCoro::sleepFor(20ms);
    window->update();
    co_await QCoro::sleepFor(30ms);
    if (!savePicture(window, dir, u"home_restart_first_frame"_s))
        co_return -1;

    co_await givePlays();
    co_await home->loadHomeSections();
    Router::instance().go(u"/"_s);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"home_sections"_s))
        co_return -1;
    auto *list = window->findChild<QQuickItem *>(u"homeSectionsList"_s);
    if (!list) {
        std::fprintf(stderr, "no home section list\n");
        co_return -1;
    }
    // The furthest scroll position, held at 0 for content shorter than the view: 1800 in a view of
    // 700 gives 1100, while 500 gives 0.
    const double end = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
    // The played sections from their titles, then the end of the list.
    auto *played = window->findChild<QQuickItem *>(u"sectionRecentlyPlayed"_s);
    list->setProperty("contentY", std::min(end, played ? played->y() : end));
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"home_sections_played"_s))
        co_return -1;
    list->setProperty("contentY", end);
    co_await settleFrame(window);
    const bool saved = savePicture(window, dir, u"home_sections_end"_s);
    list->setProperty("contentY", 0.0);
    co_return saved ? 4 : -1;
}
