/*
 * Photographs the artist page for one artist, tab by tab, first in plain colors and then with a
 * fixed tint. The artist comes from the stored songs, the page is opened through the router with
 * the colors in its location, and the tabs are switched by setting a property on the tab bar.
 * Three tabs in two color sets make six pictures. The first failure ends the run with -1.
 */
#include "artistpictures.h"
#include "picturefile.h"

#include "data/albumqueries.h"
#include "data/songqueries.h"
#include "ui/library/artistdetailmodel.h"
#include "ui/library/artistopening.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Until the page has loaded and a frame shows it.
QCoro::Task<QQuickItem *> settledArtistPage(QQuickWindow *window)
{
    // The page item can exist before its model has data, so the wait also asks the model.
    return settledPage(window, u"artistDetailPage"_s, [](QQuickItem *page) {
        const auto *model = page->findChild<ArtistDetailModel *>();
        return model && model->loaded();
    });
}

} // namespace

QCoro::Task<int> takeArtistPictures(QQuickWindow *window, QDir dir, bool light)
{
    const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
    std::optional<LibraryArtist> artist;
    // Looks only at the first artist id of a song, and goes on to the next song when that id has
    // no stored artist.
    for (const LibrarySong &song : songs) {
        if (!song.artistIds.isEmpty())
            artist = co_await getLibraryArtistById(song.artistIds.first());
        if (artist)
            break;
    }
    if (!artist) {
        std::fprintf(stderr, "no artist in the library for the artist page\n");
        co_return -1;
    }
    // A muted tint of the kind a picture gives, for each theme.
    PageColors tint;
    tint.isDark = !light;
    tint.backgroundColor = light ? qRgb(0xE6, 0xD8, 0xC8) : qRgb(0x2C, 0x38, 0x42);
    tint.primaryColor = qRgb(0xB0, 0x5A, 0x3C);
    tint.titleColor = titleTextColor(*tint.primaryColor);
    // Only the theme is set here; the color fields keep their defaults, which makes this the
    // untinted round.
    PageColors plain;
    plain.isDark = !light;

    const QStringList tabs{u"albums"_s, u"songs"_s, u"similar"_s};
    int written = 0;
    for (const auto &[suffix, colors] :
         {std::pair{QString(), plain}, std::pair{u"_tinted"_s, tint}}) {
        Router::instance().go(u"/"_s);
        if (!Router::instance().push(artistDetailLocation(*artist, colors))) {
            std::fprintf(stderr, "no artist page\n");
            co_return -1;
        }
        QQuickItem *page = co_await settledArtistPage(window);
        QQuickItem *tabBar = page ? visibleNamed(page, u"artistTabBar"_s) : nullptr;
        if (!tabBar) {
            std::fprintf(stderr, "the artist page did not settle\n");
            co_return -1;
        }
        for (int i = 0; i < tabs.size(); ++i) {
            // The tab is chosen by position, while its name goes only into the file name, so the
            // order of tabs must be that of the tab bar.
            tabBar->setProperty("currentIndex", i);
            co_await QCoro::sleepFor(600ms);
            // Asks for a fresh frame, so that the picture shows the tab after its change.
            window->update();
            co_await QCoro::sleepFor(50ms);
            if (!savePicture(window, dir, u"artist_"_s + tabs[i] + suffix))
                co_return -1;
            ++written;
        }
    }
    Router::instance().go(u"/"_s);
    co_return written;
}
