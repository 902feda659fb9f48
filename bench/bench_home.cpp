// The home page over a 100,000-song library (8,000 albums): from the first
// frame of the section list to the frame that shows its sections, on the
// first start of a day (a new suggestion batch is drawn) and on a restart the
// same day (the stored batch is read). Prints one "figure:" line for each.
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/albumqueries.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "data/sqlite.h"
#include "servers/musicserversettings.h"
#include "ui/appstate/homedatanotifier.h"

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

#include <cstdio>
#include <memory>

// Fills a temporary database with generated songs, albums and plays, then builds the home view
// twice in one process and times each build until its sections are painted. Both builds share the
// process-wide database and settings, so the second finds what the first left there and their
// order decides what each figure means. The single queries run last, using the suggestion id held
// in the settings by then.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

namespace {

struct ShowTimes {
    double fromFirstFrameMs = -1;
    double fromCreationMs = -1;
    int sections = 0;
};

// A fresh engine, as at a start: its notifier loads when the view makes it.
ShowTimes showHome()
{
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1000, 700);
    window.show();
    QQmlComponent component(&engine);
    component.setData("import Velloria\nHomeSectionsView {}", QUrl(u"qrc:/bench/home.qml"_s));
    QElapsedTimer sinceCreation;
    sinceCreation.start();
    // The view is declared after the engine and window, so it is destroyed before them;
    // setParentItem sets only the visual parent and leaves ownership here.
    std::unique_ptr<QObject> view(component.create());
    auto *item = qobject_cast<QQuickItem *>(view.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1000, 700));
    QObject *model = item->findChild<QObject *>(u"homeSectionsModel"_s);

    ShowTimes times;
    QElapsedTimer sinceFirstFrame;
    bool loaded = false;
    bool shown = false;
    // With the window as context, the lambda runs in the window's thread even if a render thread
    // emits the signal, so the plain flags need no lock.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!sinceFirstFrame.isValid())
            sinceFirstFrame.start();
        // Only the first swap handled after loading counts. If loading is done before any swap is
        // handled, both branches run in one call and fromFirstFrameMs is close to zero, while
        // fromCreationMs still covers the whole wait.
        if (loaded && !shown) {
            shown = true;
            times.fromFirstFrameMs = double(sinceFirstFrame.nsecsElapsed()) / 1e6;
            times.fromCreationMs = double(sinceCreation.nsecsElapsed()) / 1e6;
        }
    });
    const auto sectionCount = [model] {
        int count = 0;
        for (const char *name :
             {"recentAlbums", "suggestions", "recentlyPlayed", "mostPlayed", "randomAlbums"})
            count += model->property(name).toList().isEmpty() ? 0 : 1;
        return count;
    };
    while (!shown) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // All five lists must be non-empty; if one stays empty, the loop ends at the 60-second
        // limit with exit code 1.
        if (!loaded && sectionCount() == 5) {
            loaded = true;
            // Asks for another frame, since the handler can set shown only on a swap and an idle
            // window might not paint again.
            window.update();
        }
        if (sinceCreation.elapsed() > 60'000) {
            std::fprintf(stderr, "the sections did not show\n");
            std::exit(1);
        }
    }
    times.sections = sectionCount();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    // Must precede QGuiApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    AppSettings::useFreshDefaultsForTests();
    QTemporaryDir dir;
    auto db = await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s)));
    setLibraryDatabase(db);
    // The fixed seed repeats the same random sequence on every run, which keeps figures
    // comparable.
    QRandomGenerator random(42);
    const QList<LibrarySong> songs = makeSongs(random);
    for (qsizetype i = 0; i < songs.size(); i += 2'500)
        awaitVoid(saveLibrarySongs(songs.mid(i, 2'500)));
    saveAlbumsArtistsAndPlaylists(random, songs);
    // A library that has been listened to: plays on 2,000 songs.
    await(db->run([](SqliteConnection &c) {
        // Row 50 gets 1 + 50 % 9 = 6 plays, the last at 00:50 on 2026-01-01; row 51 is left alone.
        // The played lists need such rows to fill.
        return c.execute(u"update song set play_count = 1 + (rowid % 9), "
                         "last_play_time = datetime('2026-01-01', '+' || rowid || ' minutes') "
                         "where rowid % 50 = 0"_s);
    }));
    // Set before the first view exists, because the notifier loads as soon as the view makes it.
    HomeDataNotifier::setSectionsLoader(HomeDataNotifier::libraryLoader);

    const ShowTimes firstOfDay = showHome();
    printFigure("home_sections_first_start_of_day", firstOfDay.fromFirstFrameMs, "ms", kSongs);
    printFigure("home_sections_first_start_of_day_from_creation", firstOfDay.fromCreationMs, "ms",
                kSongs);
    const ShowTimes sameDay = showHome();
    printFigure("home_sections_same_day", sameDay.fromFirstFrameMs, "ms", kSongs);
    printFigure("home_sections_same_day_from_creation", sameDay.fromCreationMs, "ms", kSongs);

    // Each query alone, warm, to tell where the time goes.
    const auto timed = [](const char *name, auto makeTask) {
        // The timer starts before makeTask is called, so creating the task is timed too.
        QElapsedTimer timer;
        timer.start();
        await(makeTask());
        printFigure(name, double(timer.nsecsElapsed()) / 1e6, "ms", kSongs);
    };
    const QString key = AppSettings::dataFetch().suggestionListId;
    timed("query_suggested_songs",
          [&key] { return getSuggestedSongs(key, SortType::addTimeDesc); });
    timed("query_random_short_songs", [] { return getRandomShortSongs(50, 420); });
    timed("query_recent_albums", [] { return getAlbumsByKind(); });
    timed("query_random_albums", [] { return getAlbumsByKind(Sort::random); });
    timed("query_recently_played_songs", [] { return getRecentlyPlayedSongs(); });
    timed("query_most_played_songs", [] { return getMostPlayedSongs(); });
    timed("query_recently_played_albums", [] { return getRecentlyPlayedAlbums(std::nullopt); });
    timed("query_most_played_albums", [] { return getMostPlayedAlbums(std::nullopt); });
    setLibraryDatabase(nullptr);
    return 0;
}
