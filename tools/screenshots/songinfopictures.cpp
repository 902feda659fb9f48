/*
 * Opens the details page of the library's newest song through the router, waits until its model
 * has the song, and saves its top and then, when a scroller is found, its end. An empty library
 * gives 0 before any navigation. A failed picture returns -1 with the details page still open;
 * success goes back to the root route.
 */
#include "songinfopictures.h"
#include "picturefile.h"

#include "data/songqueries.h"
#include "ui/library/songinfomodel.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Until the page shows its song and a frame has drawn it.
QCoro::Task<QQuickItem *> settledSongInfoPage(QQuickWindow *window)
{
    // A page whose model does not exist yet reads as not ready, the same as a model without its
    // song.
    return settledPage(window, u"songInfoPage"_s, [](QQuickItem *page) {
        const auto *model = page->findChild<SongInfoModel *>();
        return model && model->hasSong();
    });
}

} // namespace

QCoro::Task<int> takeSongInfoPictures(QQuickWindow *window, QDir dir)
{
    const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeDesc);
    if (songs.isEmpty())
        co_return 0;
    int written = 0;
    Router::instance().go(u"/"_s);
    Router::instance().push(buildLocation(u"/song_info"_s, {{u"id"_s, songs.first().id}}));
    QQuickItem *page = co_await settledSongInfoPage(window);
    if (!page || !savePicture(window, dir, u"song_info_song"_s))
        co_return -1;
    ++written;

    if (QQuickItem *scroller = visibleNamed(page, u"songInfoScroller"_s)) {
        // Content 1500 high in a scroller 600 high gives 900, which puts its last line at the
        // lower edge; content shorter than the scroller gives a negative number, raised to 0.
        const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
        scroller->setProperty("contentY", std::max<qreal>(0, end));
        co_await QCoro::sleepFor(200ms);
        window->update();
        co_await QCoro::sleepFor(50ms);
        if (!savePicture(window, dir, u"song_info_song_end"_s))
            co_return -1;
        ++written;
    }
    Router::instance().go(u"/"_s);
    co_return written;
}
