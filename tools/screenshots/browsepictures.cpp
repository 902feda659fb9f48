/*
 * Drives the albums and artists pages into narrowed states and saves a picture of each. A page is
 * opened through the router, settledModel waits for its model, and the search, filter and index
 * are then set on the model or on named items. Each state is undone before the next, so that a
 * picture shows one narrowing at a time. A missing model or a failed save ends the run with -1.
 */
#include "browsepictures.h"
#include "picturefile.h"

#include "data/entities.h"
#include "ui/library/albumgridmodel.h"
#include "ui/library/artistindexmodel.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The page's model once it has loaded and a frame shows it.
template <typename Model> QCoro::Task<Model *> settledModel(QQuickWindow *window, QString pageName)
{
    // Polls for up to 250 * 20 ms = 5 s, passing over rounds in which the navigator is busy. When
    // the time runs out the model last found is still returned, so a library with a single row
    // gets its pictures after the full wait; null means that no page or model was found.
    Model *model = nullptr;
    for (int i = 0; i < 250; ++i) {
        co_await QCoro::sleepFor(20ms);
        QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
        if (navigator && navigator->property("busy").toBool())
            continue;
        QQuickItem *page = visibleNamed(window->contentItem(), pageName);
        model = page ? page->findChild<Model *>() : nullptr;
        if (model && !model->loading() && model->count() > 1)
            break;
    }
    co_await QCoro::sleepFor(500ms);
    co_return model;
}

// dir and name are references held across suspensions, so the call has to be awaited in the
// expression that makes it; that keeps a temporary name alive until the picture is saved.
QCoro::Task<bool> shot(QQuickWindow *window, const QDir &dir, const QString &name)
{
    co_await QCoro::sleepFor(400ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
    co_return savePicture(window, dir, name);
}

} // namespace

QCoro::Task<int> takeBrowsePictures(QQuickWindow *window, QDir dir)
{
    int written = 0;
    Router::instance().go(u"/albums"_s);
    AlbumGridModel *albums = co_await settledModel<AlbumGridModel>(window, u"albumsPage"_s);
    if (!albums) {
        std::fprintf(stderr, "the albums page did not load\n");
        co_return -1;
    }
    albums->setSearchText(u" 1"_s);
    if (!co_await shot(window, dir, u"albums_searched"_s))
        co_return -1;
    ++written;
    albums->setSearchText(QString());
    // The decade of the first album, so that the grid is narrowed, not empty.
    const int year = albums->allAlbums().isEmpty() ? 2020 : albums->allAlbums().first().year;
    // Rounds down to the decade: 1987 - 7 gives 1980.
    albums->chooseDecade(year - year % 10);
    if (!co_await shot(window, dir, u"albums_filtered"_s))
        co_return -1;
    ++written;
    albums->setFilter(std::nullopt);
    QQuickItem *sortButton = visibleNamed(window->contentItem(), u"albumSortButton"_s);
    // Emits the button's signal in place of a real click. Without a button the picture is still
    // taken, just without the menu.
    if (sortButton)
        QMetaObject::invokeMethod(sortButton, "clicked");
    if (!co_await shot(window, dir, u"albums_sort_menu"_s))
        co_return -1;
    ++written;
    if (QObject *menu = window->findChild<QObject *>(u"albumSortMenu"_s))
        QMetaObject::invokeMethod(menu, "close");

    Router::instance().go(u"/artists"_s);
    ArtistIndexModel *artists = co_await settledModel<ArtistIndexModel>(window, u"artistsPage"_s);
    if (!artists) {
        std::fprintf(stderr, "the artists page did not load\n");
        co_return -1;
    }
    artists->setSearchText(u"a"_s);
    if (!co_await shot(window, dir, u"artists_searched"_s))
        co_return -1;
    ++written;
    artists->setSearchText(QString());
    QQuickItem *bar = visibleNamed(window->contentItem(), u"artistIndexBar"_s);
    const QStringList letters = artists->indexLetters();
    // The integer division picks the middle of the index: 27 letters give 18.0 * 13 + 2 = 236. The
    // argument travels as a QVariant because that is how untyped QML function parameters are
    // declared to C++.
    if (bar && letters.size() > 2)
        QMetaObject::invokeMethod(bar, "jumpTo",
                                  Q_ARG(QVariant, QVariant(18.0 * (letters.size() / 2) + 2)));
    if (!co_await shot(window, dir, u"artists_index"_s))
        co_return -1;
    ++written;
    if (bar)
        bar->setProperty("active", QString());
    Router::instance().go(u"/"_s);
    co_return written;
}
