// The list of every song at 100,000 songs (8,000 albums, 3,000 artists): how
// soon its first rows and the whole list arrive, the longest the UI loop is
// held meanwhile, a keystroke of the search, an artist's songs, what the
// held list costs in memory, and a tap that plays the list: how soon its
// queue is installed and what the queue adds to the heap. Prints one
// "figure:" line per measurement.

#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "data/songrows.h"
#include "data/sqlite.h"
#include "servers/musicserversettings.h"
#include "playback/playcommands.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "startup.h"
#include "ui/library/songsourcemodel.h"
#include "ui/search/searchpagemodel.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>

#include <malloc.h>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the bytes its allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kSyncChunk = 2'500;

// The heap in use in every arena (the reads run on a worker, whose arena the
// main one's figures leave out): what the system gave, less what is free.
double heapInUseMb()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator serves every block; malloc's arenas hold none.
    return double(__sanitizer_get_current_allocated_bytes()) / 1048576.0;
#endif
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const QByteArray xml(text, qsizetype(size));
    std::free(text);
    // The totals of all arenas come last, after the last </heap>.
    const QByteArray totals = xml.mid(xml.lastIndexOf("</heap>"));
    const auto sizeOf = [&totals](const QByteArray &tag) {
        const qsizetype at = totals.indexOf(tag);
        if (at < 0)
            return 0.0;
        const qsizetype from = totals.indexOf("size=\"", at) + 6;
        return totals.mid(from, totals.indexOf('"', from) - from).toDouble();
    };
    const double inUse = sizeOf("<system type=\"current\"") - sizeOf("<total type=\"fast\"") -
                         sizeOf("<total type=\"rest\"") + sizeOf("<total type=\"mmap\"");
    return inUse / 1048576.0;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Loads every song into a fresh model; returns it with the three times.
struct LoadTimes {
    double firstRowsMs = 0;
    double wholeListMs = 0;
    double longestEventMs = 0;
    double longestEventCpuMs = 0;
};

// One search of the search page, from its start to its end.
struct SearchTimes {
    double firstRowsMs = -1; // none: no songs found
    double wholeMs = 0;
    double longestEventMs = 0;
    qsizetype songs = 0;
};

SearchTimes searchPage(MeteredApplication &app, const QString &text)
{
    SearchTimes times;
    SongSourceModel source;
    SearchPageModel page;
    page.setSource(&source);
    page.setKeyword(text);
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&source, &SongSourceModel::rowsLoaded, &loop, [&] {
        if (times.firstRowsMs < 0 && source.count() > 0)
            times.firstRowsMs = elapsedMs(timer);
    });
    QObject::connect(&page, &SearchPageModel::changed, &loop, [&] {
        if (page.searched())
            loop.quit();
    });
    app.resetLongestEvent();
    timer.start();
    fireAndForget(page.runLocalSearch(), u"search"_s);
    loop.exec();
    times.wholeMs = elapsedMs(timer);
    times.longestEventMs = app.longestEventMs();
    times.songs = source.count();
    return times;
}

LoadTimes loadAll(MeteredApplication &app, SongSourceModel &model)
{
    LoadTimes times;
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&model, &SongSourceModel::rowsLoaded, &loop, [&](bool complete) {
        if (!complete) {
            times.firstRowsMs = elapsedMs(timer);
            return;
        }
        times.wholeListMs = elapsedMs(timer);
        loop.quit();
    });
    model.setType(SongSourceType::allMusic);
    app.resetLongestEvent();
    timer.start();
    model.load();
    loop.exec();
    times.longestEventMs = app.longestEventMs();
    times.longestEventCpuMs = app.longestEventCpuMs();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    // The allocator as the app sets it: what a long list's frees cost later
    // depends on it.
    Startup::tuneMemoryAllocator();
    MeteredApplication app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    QTemporaryDir dir;
    QRandomGenerator random(20240501);
    {
        // What keeping the artists' list in step costs the sync's save: the
        // same songs saved into a file without its triggers, then with them.
        QList<LibrarySong> songs = makeSongs(random);
        const auto saveAll = [&songs] {
            QElapsedTimer timer;
            timer.start();
            for (qsizetype i = 0; i < songs.size(); i += kSyncChunk)
                awaitVoid(saveLibrarySongs(songs.mid(i, kSyncChunk)));
            return elapsedMs(timer);
        };
        auto plain = await(openLibraryDatabaseAt(dir.filePath(u"plain.db"_s)));
        auto dropTriggers = [](SqliteConnection &c) {
            for (const char *trigger : {"insert", "update", "delete"})
                c.execute(u"DROP TRIGGER idx_song_artist_"_s + QLatin1StringView(trigger));
            return 0;
        };
        await(plain->run(std::move(dropTriggers)));
        setLibraryDatabase(plain);
        const double withoutList = saveAll();
        setLibraryDatabase(nullptr);
        plain.reset();
        auto db = await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s)));
        setLibraryDatabase(db);
        const double withList = saveAll();
        printFigure("save_all_songs_without_artist_list", withoutList, "ms", kSongs);
        printFigure("save_all_songs_with_artist_list", withList, "ms", kSongs);
        // What a sync of the whole list does instead: the song table's
        // indexes (the artists' list among them) set aside, then made once
        // from the songs stored.
        auto remake = [](SqliteConnection &c) {
            QElapsedTimer timer;
            timer.start();
            SqlTransaction transaction(c);
            setSongIndexesAside(c);
            restoreSongIndexes(c);
            transaction.commit();
            return elapsedMs(timer);
        };
        printFigure("make_song_indexes_in_bulk", await(db->run(std::move(remake))), "ms", kSongs);
        saveAlbumsArtistsAndPlaylists(random, songs);
    }
    malloc_trim(0);

    // A warm-up read, so that the file is in the page cache for every run.
    await(getAllSongRows(SortType::addTimeDesc));

    std::vector<double> first, whole, longest, longestCpu;
    for (int run = 0; run < 5; ++run) {
        SongSourceModel model;
        const LoadTimes times = loadAll(app, model);
        // What the running loop does between a load and the next: the
        // finished reads' watchers go before the list does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        first.push_back(times.firstRowsMs);
        whole.push_back(times.wholeListMs);
        longest.push_back(times.longestEventMs);
        longestCpu.push_back(times.longestEventCpuMs);
    }
    printFigure("all_songs_first_rows", median(first), "ms", kSongs);
    printFigure("all_songs_whole_list", median(whole), "ms", kSongs);
    // The median run's longest event; its CPU time is what a busy machine inflates least.
    printFigure("all_songs_longest_ui_event", median(longest), "ms", kSongs);
    printFigure("all_songs_longest_ui_event_cpu", median(longestCpu), "ms", kSongs);

    // What the held list costs: the heap in use with the model, against without.
    QThreadPool::globalInstance()->waitForDone(); // the lists given away are gone
    const double before = heapInUseMb();
    auto model = std::make_unique<SongSourceModel>();
    loadAll(app, *model);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
    printFigure("all_songs_list_memory", heapInUseMb() - before, "MB", kSongs);
    {
        const double fullBefore = heapInUseMb();
        const QList<LibrarySong> full = await(getAllLibrarySongs(SortType::addTimeDesc));
        printFigure("all_songs_full_records_memory", heapInUseMb() - fullBefore, "MB", full.size());
    }

    // Typing "night r" and deleting it again, one keystroke at a time; and a
    // Chinese word.
    std::vector<double> typing, deleting;
    const QString typed = u"night r"_s;
    for (int i = 1; i <= typed.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        model->setSearchText(typed.left(i));
        typing.push_back(elapsedMs(timer));
    }
    for (int i = int(typed.size()) - 1; i >= 0; --i) {
        QElapsedTimer timer;
        timer.start();
        model->setSearchText(typed.left(i));
        deleting.push_back(elapsedMs(timer));
    }
    for (const QString &text : {u"月"_s, u"月光"_s, u"artist 12"_s}) {
        QElapsedTimer timer;
        timer.start();
        model->setSearchText(text);
        typing.push_back(elapsedMs(timer));
        model->setSearchText(QString());
    }
    printFigure("search_keystroke_median", median(typing), "ms", kSongs);
    printFigure("search_keystroke_max", *std::max_element(typing.begin(), typing.end()), "ms",
                kSongs);
    printFigure("search_delete_keystroke_max", *std::max_element(deleting.begin(), deleting.end()),
                "ms", kSongs);

    // Play All: the full records read on demand.
    {
        QElapsedTimer timer;
        timer.start();
        const QList<LibrarySong> full = await(model->fullSongs());
        printFigure("all_songs_full_records_for_play", elapsedMs(timer), "ms", full.size());
    }

    // A tap in the middle of the list: from the tap to the installed queue,
    // through the play commands as the view calls them, into an engine
    // without outputs.
    {
        // The play commands read the player's and the stream's settings.
        AppSettings::useFreshDefaultsForTests();
        PlayerManager engine;
        engine.hooks().createPlayer = [](PlayerType, PlayQueueManager &) {
            return std::unique_ptr<Player>();
        };
        awaitVoid(engine.initPlayerManager());
        setPlayCommandEngine(&engine);
        // What the reads before freed on their threads is given back first.
        await(getLibrarySongById(u"none"_s));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
        const double heapBefore = heapInUseMb();
        const auto installed = [&engine] {
            const std::optional<QueueState> &state = engine.queueManager().state();
            return state && !state->items.isEmpty();
        };
        QElapsedTimer timer;
        timer.start();
        model->tap(model->count() / 2);
        runUntil(installed);
        const double tapMs = elapsedMs(timer);
        const qsizetype queued = engine.queueManager().state()->items.size();
        // The local states the play writes are in before this read runs.
        await(getLibrarySongById(u"none"_s));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
        printFigure("all_songs_play_to_queue", tapMs, "ms", queued);
        printFigure("all_songs_play_memory", heapInUseMb() - heapBefore, "MB", queued);
        setPlayCommandEngine(nullptr);
    }
    model.reset();

    std::vector<double> artist;
    qsizetype artistSongs = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        artistSongs = await(getArtistSongs(u"artist-42"_s)).size();
        artist.push_back(elapsedMs(timer));
    }
    printFigure("artist_songs", median(artist), "ms", artistSongs);

    // The search page. A text in few songs, albums and artists: the three
    // lists of the library, read one after the other.
    std::vector<double> rare;
    qsizetype rareSongs = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        rareSongs = await(searchLibrary(u"Artist 1234"_s)).songs.size();
        rare.push_back(elapsedMs(timer));
    }
    printFigure("search_library_rare", median(rare), "ms", rareSongs);
    // One letter finds most of the library: its first rows show before the rest.
    std::vector<double> firstRows, oneLetterWhole;
    double blockMax = 0;
    qsizetype found = 0;
    for (const QString &text : {u"a"_s, u"e"_s, u"1"_s, u"t"_s, u"o"_s}) {
        const SearchTimes times = searchPage(app, text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        firstRows.push_back(times.firstRowsMs);
        oneLetterWhole.push_back(times.wholeMs);
        blockMax = std::max(blockMax, times.longestEventMs);
        found = times.songs;
    }
    for (const QString &text : {u"love"_s, u"月光"_s, u"Artist 1234"_s}) {
        const SearchTimes times = searchPage(app, text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        blockMax = std::max(blockMax, times.longestEventMs);
    }
    printFigure("search_one_letter_first_rows", median(firstRows), "ms", found);
    printFigure("search_one_letter_whole", median(oneLetterWhole), "ms", found);
    printFigure("search_loop_block_max", blockMax, "ms", kSongs);
    setLibraryDatabase(nullptr);
    return 0;
}
