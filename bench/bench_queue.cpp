// How long the play queue's operations take on a long queue: the navigation
// (next, previous, online and offline), insert and remove as the queue manager
// runs them (with the queue event they post), a skip including the library
// read of the new song, and the palette of a large cover.
// Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "core/appsettings.h"
#include "core/utils.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "playback/coverpalette.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 10000;
constexpr int kRounds = 200;

struct Timing {
    double meanUs = 0;
    double maxUs = 0;
};

// Runs `step` kRounds times, letting the loop finish what each round started
// (the refresh of the current song) outside the measured time.
Timing measure(const std::function<void()> &step, const std::function<void()> &between = {})
{
    std::vector<double> samples;
    samples.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        samples.push_back(double(timer.nsecsElapsed()) / 1000.0);
        if (between)
            between();
    }
    Timing t;
    for (double s : samples)
        t.meanUs += s;
    t.meanUs /= double(samples.size());
    t.maxUs = *std::max_element(samples.begin(), samples.end());
    return t;
}

void figure(const char *name, const Timing &t, int n)
{
    std::printf("figure: %s_mean value=%.1f unit=us n=%d\n", name, t.meanUs, n);
    std::printf("figure: %s_max value=%.1f unit=us n=%d\n", name, t.maxUs, n);
}

LibrarySong song(int i)
{
    Song s;
    s.id = u"song-"_s + QString::number(i);
    s.title = u"Title "_s + QString::number(i);
    s.album = u"Album "_s + QString::number(i / 12);
    s.albumId = u"al-"_s + QString::number(i / 12);
    s.artists = {u"Artist "_s + QString::number(i % 300)};
    s.artistIds = {u"ar-"_s + QString::number(i % 300)};
    s.type = u"music"_s;
    s.duration = 200 + i % 100;
    s.suffix = u"flac"_s;
    LibrarySong library(s);
    library.localSong = LocalSong(s.id);
    return library;
}

template <typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void drain(LibraryDatabase &database)
{
    for (int i = 0; i < 4; ++i) {
        database.waitForIdle();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    setLibraryDatabase(wait(openLibraryDatabaseAt(QDir(work.path()).filePath(u"velloria.db"_s))));
    LibraryDatabase &database = *libraryDatabase();
    AppSettings::setGroups(AppSettings::Groups{});
    AppSettings::setMusicServer(std::make_shared<MusicServerSettings>(
        randomString(24), u"Velloria"_s, u"bench"_s, u"PC"_s, u"bench"_s, QString()));

    QList<LibrarySong> songs;
    QList<QueueItem> items;
    for (int i = 0; i < kItems; ++i) {
        songs.append(song(i));
        items.append(queueItemFromSong(songs.last()));
    }
    wait(saveLibrarySongs(songs));

    PlayerManager manager;
    PlayQueueManager &queue = manager.queueManager();
    int queueEvents = 0;
    QObject::connect(&queue.events(), &PlayerEvents::queue, &app,
                     [&queueEvents](const QList<QueueItem> &ordered) {
                         queueEvents += ordered.isEmpty() ? 0 : 1;
                     });
    queue.setState(QueueState(items, kItems / 2, {}, u"song_list=bench"_s, PlayMode::all));
    queue.setPlayMode(PlayMode::shuffle);
    drain(database);

    NavigationRules online;
    online.loopMode = true;
    NavigationRules offline = online;
    offline.offline = true;
    // One song in a hundred was downloaded; the walk passes over the others.
    QSet<QString> local;
    for (int i = 0; i < kItems; i += 100)
        local.insert(songs.at(i).id);
    offline.hasLocalFile = [&local](const QueueItem &item) { return local.contains(item->id); };

    volatile int sink = 0;
    const QueueState &state = *queue.state();
    figure("queue_next_online", measure([&] { sink = sink + state.nextIndex(online).value_or(0); }),
           kItems);
    figure("queue_previous_online",
           measure([&] { sink = sink + state.previousIndex(online).value_or(0); }), kItems);
    figure("queue_next_offline",
           measure([&] { sink = sink + state.nextIndex(offline).value_or(0); }), kItems);
    figure("queue_previous_offline",
           measure([&] { sink = sink + state.previousIndex(offline).value_or(0); }), kItems);
    figure("queue_upcoming_two",
           measure([&] { sink = sink + int(state.upcomingItems(2, online).size()); }), kItems);

    int nextSong = kItems;
    figure("queue_insert",
           measure([&] { queue.insertIntoQueue(kItems / 3, queueItemFromSong(song(nextSong++))); },
                   [&] { drain(database); }),
           kItems);
    figure("queue_remove",
           measure([&] { queue.removeQueueItem(kItems / 3); }, [&] { drain(database); }), kItems);
    // The whole skip, up to the second audioInfo of the new song: the library
    // read on the database thread included.
    figure("queue_skip_to_next_with_refresh", measure([&] { wait(queue.skipToNext()); }), kItems);

    QImage cover(1200, 1200, QImage::Format_ARGB32);
    {
        QPainter painter(&cover);
        for (int i = 0; i < 12; ++i)
            painter.fillRect(i * 100, 0, 100, 1200,
                             QColor::fromHsl(i * 30, 160 + i * 5, 90 + i * 8));
    }
    std::vector<double> paletteMs;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        const CoverPalette palette = paletteFromImage(cover);
        sink = sink + (palette.vibrant ? 1 : 0);
        paletteMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(paletteMs.begin(), paletteMs.end());
    std::printf("figure: palette_1200px_median value=%.2f unit=ms n=1440000\n",
                paletteMs[paletteMs.size() / 2]);
    std::printf("figure: queue_events value=%d unit=count n=%d\n", queueEvents, kItems);

    setLibraryDatabase(nullptr);
    return 0;
}
