// The albums grid over 8,000 albums and the artists index over 3,000
// artists: from the page's creation to the frame that shows its first cells
// or rows, the slowest keystroke of a typed search on the shown page (and the
// albums model's own share of it, without a view), the artists' sort and
// index letters, and the longest UI-loop event meanwhile.
// Prints one "figure:" line per measurement.
#include "core/clock.h"
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "data/albumqueries.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "servers/musicserversettings.h"
#include "ui/library/albumgridmodel.h"
#include "ui/library/artistindexmodel.h"
#include "ui/library/browserules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

namespace {

constexpr int kRounds = 5;

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest UI-loop event of the pages, leaving out each bench window's
// own start: the app opens a page in a window that already draws.
double g_longestPageEventMs = 0;

// A shown page, its model, and when its first cells reached the screen.
template <typename Model> struct ShownPage {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> page;
    Model *model = nullptr;
    double firstFrameMs = -1;

    ShownPage() = default;
    ShownPage(ShownPage &&) = default;
    ~ShownPage()
    {
        // Cells a view let go of are deleted later: let them go before
        // their engine does.
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Whether the first screen is all there: every cell the albums grid shows
// holds its card, or the artists index holds its first rows.
using FirstScreenReady = std::function<bool(QQuickItem *page)>;

bool albumCardsShown(QQuickItem *page)
{
    auto *grid = page->findChild<QQuickItem *>(u"albumGrid"_s);
    if (!grid || !grid->isVisible())
        return false;
    const double bottom = grid->property("contentY").toDouble() + grid->height();
    auto *content = grid->property("contentItem").value<QQuickItem *>();
    int cells = 0;
    for (QQuickItem *cell : content->childItems()) {
        if (!cell->isVisible() || !cell->objectName().startsWith(u"album"_s) || cell->y() >= bottom)
            continue;
        if (!cell->findChild<QQuickItem *>(u"albumCard"_s))
            return false;
        ++cells;
    }
    return cells > 0;
}

template <typename Model>
ShownPage<Model> showPage(MeteredLoop<QGuiApplication> &app, const QString &type,
                          const FirstScreenReady &ready)
{
    ShownPage<Model> shown;
    shown.engine = std::make_unique<QQmlEngine>();
    shown.window = std::make_unique<QQuickWindow>();
    // As the app's window does: what a page makes asynchronously is made
    // between this window's frames.
    shown.engine->setIncubationController(shown.window->incubationController());
    shown.window->resize(1000, 700);
    g_longestPageEventMs = std::max(g_longestPageEventMs, app.longestEventMs());
    showAndDrawOnce(*shown.window);
    app.resetLongestEvent();
    QQmlComponent component(shown.engine.get());
    component.setData((u"import Velloria\n"_s + type + u" {}"_s).toUtf8(),
                      QUrl(u"qrc:/bench/page.qml"_s));
    QElapsedTimer clock;
    clock.start();
    shown.page.reset(component.create());
    auto *item = qobject_cast<QQuickItem *>(shown.page.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    item->setSize(QSizeF(1000, 700));
    item->setParentItem(shown.window->contentItem());
    shown.model = item->template findChild<Model *>();
    if (!shown.model) {
        std::fprintf(stderr, "no model in %s\n", qPrintable(type));
        std::exit(1);
    }
    // The first frame after the first screen is all there shows it.
    bool filled = false;
    QObject::connect(shown.window.get(), &QQuickWindow::frameSwapped, shown.window.get(), [&] {
        if (shown.firstFrameMs < 0 && filled)
            shown.firstFrameMs = elapsedMs(clock);
        if (ready(item))
            filled = true;
    });
    while (shown.firstFrameMs < 0) {
        shown.window->update();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QObject::disconnect(shown.window.get(), &QQuickWindow::frameSwapped, nullptr, nullptr);
    // Typing begins on the whole list, read after the first screen.
    runUntil([&] { return !shown.model->loading(); });
    return shown;
}

// The slowest keystroke of typing `text` one character at a time and
// deleting it again, each change followed by the frame it causes.
template <typename Model> double slowestKeystroke(ShownPage<Model> &shown, const QString &text)
{
    double slowest = 0;
    QStringList steps;
    for (int i = 1; i <= text.size(); ++i)
        steps << text.left(i);
    for (int i = text.size() - 1; i >= 0; --i)
        steps << text.left(i);
    for (const QString &step : steps) {
        QElapsedTimer clock;
        clock.start();
        shown.model->setSearchText(step);
        slowest = std::max(slowest, elapsedMs(clock));
        shown.window->update();
        QCoreApplication::processEvents();
    }
    return slowest;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    MeteredLoop<QGuiApplication> app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    AppSettings::useFreshDefaultsForTests();
    QTemporaryDir dir;
    QRandomGenerator random(20240601);
    setLibraryDatabase(await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s))));
    const QList<LibraryAlbum> albums = makeAlbums(random);
    const QList<LibraryArtist> artists = makeArtists();
    awaitVoid(saveLibraryAlbums(albums));
    awaitVoid(saveLibraryArtists(artists));
    app.resetLongestEvent();

    double albumsFirst = 1e9;
    double albumsKey = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        ShownPage<AlbumGridModel> shown =
            showPage<AlbumGridModel>(app, u"AlbumsPage"_s, albumCardsShown);
        albumsFirst = std::min(albumsFirst, shown.firstFrameMs);
        albumsKey = std::min(albumsKey, slowestKeystroke(shown, u"ar 1"_s));
        if (shown.model->allAlbums().size() != albums.size())
            std::printf("loaded %lld albums\n", (long long)shown.model->allAlbums().size());
    }
    // The model's own share of a keystroke: the albums that pass, without a view.
    AlbumGridModel headless;
    awaitVoid(headless.reloadAlbumList());
    double albumsModelKey = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double slowest = 0;
        for (const QString &step : {u"a"_s, u"ar"_s, u"ar1"_s, u"ar"_s, u"a"_s, QString()}) {
            QElapsedTimer clock;
            clock.start();
            headless.setSearchText(step);
            slowest = std::max(slowest, elapsedMs(clock));
        }
        albumsModelKey = std::min(albumsModelKey, slowest);
    }
    printFigure("albums_page_first_cells", albumsFirst, "ms", albums.size());
    printFigure("albums_filter_model_keystroke_max", albumsModelKey, "ms", albums.size());
    printFigure("albums_filter_keystroke_max", albumsKey, "ms", albums.size());

    const QList<LibraryArtist> stored = await(getAllArtists());
    double sortIndex = 1e9;
    qsizetype letters = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The page wraps the artists it read, as it moves them in.
        QList<LibraryArtist> read = stored;
        read.detach();
        QElapsedTimer clock;
        clock.start();
        QList<ArtistIndexEntry> entries;
        entries.reserve(read.size());
        for (LibraryArtist &artist : read)
            entries.append({std::move(artist)});
        sortArtistIndexEntries(entries);
        letters = artistIndexLetters(entries).size();
        sortIndex = std::min(sortIndex, elapsedMs(clock));
    }
    if (letters == 0)
        std::printf("no index letters\n");
    printFigure("artists_sort_and_index", sortIndex, "ms", stored.size());

    double artistsFirst = 1e9;
    double artistsKey = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        ShownPage<ArtistIndexModel> shown =
            showPage<ArtistIndexModel>(app, u"ArtistsPage"_s, [](QQuickItem *page) {
                return page->findChild<ArtistIndexModel *>()->count() >= 2;
            });
        artistsFirst = std::min(artistsFirst, shown.firstFrameMs);
        artistsKey = std::min(artistsKey, slowestKeystroke(shown, u"ar 1"_s));
    }
    printFigure("artists_page_first_rows", artistsFirst, "ms", stored.size());
    printFigure("artists_filter_keystroke_max", artistsKey, "ms", stored.size());
    printFigure("browse_longest_loop_event", std::max(g_longestPageEventMs, app.longestEventMs()),
                "ms");
    return 0;
}
