// From process start to the first frame of the main window, and the resident
// memory at that moment: once with an empty library, once with 100,000 songs.
// Then the memory of that library in use: the Songs page showing every song,
// before anything plays and while a 5-minute FLAC plays for 10 s, streamed
// from a loopback server through the caching source, and what 20 more songs
// (about 1.5 s each) add.
//
//   bench_startup [--runs 5] [--songs 100000] [--no-play]
//
// The bench starts itself again as the app (same start-up, same root view) in a
// fresh XDG home per library and times each start from the moment it spawns
// the process to the line the process prints at its first frame. For the
// playing figures the library's configured server is the bench's own
// loopback server, which streams the same FLAC (made by sox) for every song;
// the app waits for its home page's start-up load of the library to end, and
// plays on the null audio output, which keeps real time. Run it from the
// Release build (dev preset) under Xvfb with QT_QPA_PLATFORM=xcb for the
// figure a desktop sees; the offscreen platform draws in software.
//
// Where the memory goes: BENCH_APP_WRAPPER="heaptrack -o <file>" runs the
// playing app under the heap tracer, and BENCH_APP_EXIT_AT=playing (or
// "played song=20 ") leaves it at that figure, so that what the trace
// reports as never freed is what the app held there.

#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/appruntime.h"
#include "core/clock.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/secretstore.h"
#include "core/secretvault.h"
#include "core/tasks.h"
#include "data/encodings.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "playback/localplayback.h"
#include "playback/playermanager.h"
#include "startup.h"
#include "ui/library/songsourcemodel.h"
#include "ui/shell/router.h"
#include "ui/shell/sidebarrules.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kChildArgument = "--as-app";
// Followed by the number of songs: the child shows and plays them.
constexpr const char *kPlayArgument = "--play";
constexpr int kFirstPlaySeconds = 10;
constexpr int kMoreSongs = 20;
constexpr double kMoreSongSeconds = 1.5;
constexpr int kFlacSeconds = 300;

// VmRSS of this process in kilobytes.
long residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// One line to the bench. BENCH_APP_EXIT_AT=<start of a line> leaves the app
// right after that line: under a heap tracer, what the app holds there is
// then what the trace reports as never freed.
void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    const QByteArray exitAt = qgetenv("BENCH_APP_EXIT_AT");
    if (!exitAt.isEmpty() && line.startsWith(exitAt))
        std::exit(0);
}

QByteArray withResident(const QByteArray &text)
{
    return text + " rss=" + QByteArray::number(qlonglong(residentKb()));
}

// The list of the Songs page once the router shows it, or none.
SongSourceModel *songsPageList(QQuickWindow *window)
{
    QQuickItem *page = findItem(window->contentItem(), u"songListPage"_s);
    QQuickItem *view = page ? findItem(page, u"songSourceView"_s) : nullptr;
    return view ? qobject_cast<SongSourceModel *>(view->property("model").value<QObject *>())
                : nullptr;
}

QCoro::Task<bool> waitUntil(std::function<bool()> done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return true;
}

// How far the song playing now has got, counted only once a position near
// its start came: the last positions of the song before a skip do not count.
struct Listening {
    QString before;
    bool started = false;
    double seconds = 0;

    void follow(const PositionInfo &info)
    {
        const std::optional<QueueItem> item = PlayerManager::instance().currentQueueItem();
        if (!item || (*item)->id == before)
            return;
        const double at = double(info.position.count()) / 1e6;
        if (at < 1.0)
            started = true;
        if (started)
            seconds = at;
    }
    void skipped()
    {
        const std::optional<QueueItem> item = PlayerManager::instance().currentQueueItem();
        before = item ? (*item)->id : QString();
        started = false;
        seconds = 0;
    }
};

// Set once the home page's start-up load of the library ends.
bool homeDataLoaded = false;

// As a user would once the start-up's loads have ended: the Songs page from
// the sidebar, a tap on its first row, 10 s of that song, then the next songs,
// briefly each. Prints the resident memory at each step and leaves.
QCoro::Task<> showSongsAndPlay(QQuickWindow *window, int songs)
{
    const auto fail = [](const char *what) {
        say(QByteArray("failed ") + what);
        QCoreApplication::exit(1);
    };
    // The figures are those of the library in use, not of its start: the
    // home page's loads (the playlists with their songs among them) end first.
    if (!co_await waitUntil([] { return homeDataLoaded; }, 120000))
        co_return fail("the home data did not load");
    Router::instance().go(songListLocation(SongSourceType::allMusic, u"Songs"_s));
    const bool shown = co_await waitUntil(
        [window, songs] {
            SongSourceModel *list = songsPageList(window);
            return list && !list->loading() && list->count() == songs;
        },
        120000);
    if (!shown)
        co_return fail("the Songs page did not show every song");
    say(withResident("list-shown"));

    static Listening listening;
    QObject::connect(&PlayerManager::instance().events(), &PlayerEvents::position, qApp,
                     [](const PositionInfo &info) { listening.follow(info); });
    if (!songsPageList(window)->tap(0))
        co_return fail("the first row took no tap");
    if (!co_await waitUntil([] { return listening.seconds >= kFirstPlaySeconds; }, 120000))
        co_return fail("the first song did not play");
    say(withResident("playing"));

    for (int song = 1; song <= kMoreSongs; ++song) {
        listening.skipped();
        co_await PlayerManager::instance().playerManagerNext();
        if (!co_await waitUntil([] { return listening.seconds >= kMoreSongSeconds; }, 60000))
            co_return fail("a next song did not play");
        say(withResident("played song=" + QByteArray::number(song)));
    }
    QCoreApplication::exit(0);
}

// The app as `main` starts it; at the first frame of the main window it
// prints its resident memory and leaves, or with kPlayArgument goes on to
// show and play the library's songs.
int runAsApp(int argc, char **argv)
{
    int playSongs = -1;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], kPlayArgument) == 0)
            playSongs = std::atoi(argv[i + 1]);
    pinLocalTimeZone();
    Startup::tuneMemoryAllocator();
    QApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    app.setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    // The account's secret is not the point here: no keychain round trip.
    setSecretStore(std::make_unique<MemorySecretStore>());
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                     [playSongs](QObject *root, const QUrl &) {
                         auto *window = qobject_cast<QQuickWindow *>(root);
                         if (!window)
                             return;
                         QObject::connect(
                             window, &QQuickWindow::frameSwapped, qApp,
                             [window, playSongs] {
                                 static bool first = true;
                                 if (!std::exchange(first, false))
                                     return;
                                 say(withResident("first-frame"));
                                 if (playSongs < 0)
                                     QCoreApplication::exit(0);
                                 else
                                     fireAndForget(showSongsAndPlay(window, playSongs), u"bench"_s);
                             },
                             Qt::QueuedConnection);
                     });
    const Subscription homeData = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
        &app, [](const BackgroundTaskEvent &event) {
            if (event.type == BackgroundTaskType::loadHomeData && !event.running)
                homeDataLoaded = true;
        });
    auto started = Startup::runMain(&engine);
    // This machine has no sound device; the null output keeps real time. In
    // place before the home shell makes the player.
    if (playSongs >= 0)
        installLocalPlayback(PlayerManager::instance(), {{"ao", "null"}});
    return app.exec();
}

struct Home {
    QTemporaryDir dir;
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"data", "config", "cache", "runtime", "home"})
            QDir().mkpath(dir.filePath(QString::fromLatin1(name)));
        QFile::setPermissions(dir.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"HOME"_s, dir.filePath(u"home"_s));
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"runtime"_s));
        return env;
    }
};

// The current server of the preferences: a Subsonic account at `host`.
void configureServer(const Home &home, const QString &host)
{
    const QString configDir = home.dir.filePath(u"config/velloria"_s);
    QDir().mkpath(configDir);
    QSettings preferences(configDir + u"/preferences.ini"_s, QSettings::IniFormat);
    const QString servers =
        uR"({"deviceId":"bench","clientName":"Velloria","clientVersion":"1","device":"pc",)"
        uR"("deviceName":"bench","osVersion":"","currentServerId":"s1","servers":[{"id":"s1",)"
        uR"("serverType":0,"hosts":[")"_s +
        host + uR"("],"credentials":[{"username":"me"}],"username":"me"}]})"_s;
    preferences.setValue(u"music_server"_s, servers);
    preferences.sync();
}

// A configured server (nothing listens there) and a library of `songs` songs,
// as a user who synced it has them. With `streamed`, every song is a file of
// that many bytes and kFlacSeconds, as the server that streams it says.
void prepare(const Home &home, int songs, std::optional<qint64> streamed = std::nullopt)
{
    configureServer(home, u"http://127.0.0.1:9/"_s);
    const QString dataDir = home.dir.filePath(u"data/velloria"_s);
    QDir().mkpath(dataDir);
    auto db = await(openLibraryDatabaseAt(dataDir + u"/velloria.db"_s));
    setLibraryDatabase(db);
    if (songs > 0) {
        QRandomGenerator random(20240501);
        QList<LibrarySong> all = BenchLibrary::makeSongs(random, songs);
        if (streamed)
            for (LibrarySong &song : all) {
                song.size = *streamed;
                song.duration = kFlacSeconds;
            }
        for (qsizetype i = 0; i < all.size(); i += 2500)
            awaitVoid(saveLibrarySongs(all.mid(i, 2500)));
        BenchLibrary::saveAlbumsArtistsAndPlaylists(random, all);
    }
    setLibraryDatabase(nullptr);
    db->waitForIdle();
}

// A 5-minute stereo FLAC at 44.1 kHz whose noise keeps it near the size of
// recorded music (about 25 MB), so that the decoder and the caching source
// handle what they handle for a user's file.
QByteArray makeFlac(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"song.flac"_s);
    QProcess sox;
    sox.start(u"sox"_s,
              {u"-n"_s, u"-r"_s, u"44100"_s, u"-c"_s, u"2"_s, u"-b"_s, u"16"_s, path, u"synth"_s,
               QString::number(kFlacSeconds), u"pinknoise"_s, u"vol"_s, u"0.3"_s});
    if (!sox.waitForFinished(120000) || sox.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray subsonicEnvelope(const QByteArray &body = {})
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                            "status=\"ok\" version=\"1.16.1\"";
    return body.isEmpty() ? QByteArray(head + "/>")
                          : QByteArray(head + ">" + body + "</subsonic-response>");
}

// The library's server, on loopback: every song streams as `flac` and the
// scan status says the library is in step, so no sync starts. What else the
// app asks while it plays (the ping, the played song's record, its lyrics,
// similar and top songs, the play reports) gets an empty answer, as from a
// server that knows nothing more; covers it has none.
void serveLibrary(FakeHttpServer &server, const QByteArray &flac, int songs)
{
    server.setFallback([](const FakeRequest &) { return FakeResponse::xml(subsonicEnvelope()); });
    server.get(u"/rest/getCoverArt*"_s, FakeResponse::text("no cover", 404));
    server.get(u"/rest/getScanStatus*"_s,
               FakeResponse::xml(subsonicEnvelope("<scanStatus scanning=\"false\" count=\"" +
                                                  QByteArray::number(songs) + "\"/>")));
    server.get(u"/rest/stream*"_s, FakeResponse::bytes(flac, "audio/flac"));
}

struct Start {
    double ms = -1;
    double rssMb = -1;
};

Start startOnce(const Home &home)
{
    QProcess app;
    app.setProcessEnvironment(home.environment());
    app.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    app.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildArgument)});
    Start start;
    while (app.waitForReadyRead(30000)) {
        while (app.canReadLine()) {
            const QByteArray line = app.readLine().trimmed();
            if (line.startsWith("first-frame")) {
                start.ms = double(clock.nsecsElapsed()) / 1e6;
                start.rssMb = line.mid(line.indexOf("rss=") + 4).toDouble() / 1024.0;
            }
        }
        if (start.ms >= 0)
            break;
    }
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
    }
    if (start.ms < 0)
        std::fprintf(stderr, "no first frame: %s\n", app.readAllStandardError().constData());
    return start;
}

struct Playing {
    double listShownMb = -1;        // the Songs page shown, before the tap
    double listShownPlayingMb = -1; // the Songs page shown, 10 s into the first song
    double afterFirstMoreMb = -1;   // after the first of the songs played next
    double afterLastMoreMb = -1;    // after the last of them
};

// One start of the app that shows the Songs page and plays; -1 where it
// did not get there.
Playing playOnce(const Home &home, int songs)
{
    QProcess app;
    app.setProcessEnvironment(home.environment());
    app.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments = {QCoreApplication::applicationFilePath(),
                             QString::fromLatin1(kChildArgument),
                             QString::fromLatin1(kPlayArgument), QString::number(songs)};
    // BENCH_APP_WRAPPER="heaptrack -o <file>" runs the app under a tool.
    arguments = QProcess::splitCommand(qEnvironmentVariable("BENCH_APP_WRAPPER")) + arguments;
    const QString program = arguments.takeFirst();
    app.start(program, arguments);
    Playing playing;
    const auto rssMb = [](const QByteArray &line) {
        return line.mid(line.indexOf("rss=") + 4).toDouble() / 1024.0;
    };
    bool ended = false;
    while (!ended && app.waitForReadyRead(180000)) {
        while (app.canReadLine()) {
            const QByteArray line = app.readLine().trimmed();
            if (line.startsWith("list-shown"))
                playing.listShownMb = rssMb(line);
            else if (line.startsWith("playing"))
                playing.listShownPlayingMb = rssMb(line);
            else if (line.startsWith("played song=1 "))
                playing.afterFirstMoreMb = rssMb(line);
            else if (line.startsWith(
                         QByteArray("played song=" + QByteArray::number(kMoreSongs) + ' ')))
                playing.afterLastMoreMb = rssMb(line);
            else if (line.startsWith("failed"))
                std::fprintf(stderr, "%s\n", line.constData());
            ended = playing.afterLastMoreMb >= 0 || line.startsWith("failed");
        }
    }
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
    }
    if (playing.afterLastMoreMb < 0) {
        std::fprintf(stderr, "the playing run did not finish: %s\n",
                     app.readAllStandardError().constData());
        // What the app logged says why.
        const QDir logs(home.dir.filePath(u"data/velloria/vo_caches/logs"_s));
        for (const QFileInfo &log : logs.entryInfoList(QDir::Files, QDir::Time)) {
            QFile file(log.filePath());
            if (file.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s:\n%s\n", qPrintable(log.fileName()),
                             file.readAll().right(6000).constData());
            break;
        }
    }
    return playing;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kChildArgument) == 0)
            return runAsApp(argc, argv);

    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(u"runs"_s, u"Starts per library."_s, u"n"_s, u"5"_s);
    const QCommandLineOption songsOption(u"songs"_s, u"Songs of the large library."_s, u"n"_s,
                                         QString::number(BenchLibrary::kSongs));
    const QCommandLineOption noPlayOption(u"no-play"_s,
                                          u"Leaves out the figures of the library playing."_s);
    parser.addOptions({runsOption, songsOption, noPlayOption});
    parser.process(app);
    const bool play = !parser.isSet(noPlayOption);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int songs = std::max(0, parser.value(songsOption).toInt());
    // The preparing database's own log lines are not part of the figures.
    QTemporaryDir logs;
    AppLog::initLogger(logs.path());

    // The song every song streams as, made first: the library says its size.
    QTemporaryDir audio;
    const QByteArray flac = play ? makeFlac(audio) : QByteArray();
    if (play && flac.isEmpty()) {
        std::fprintf(stderr, "sox could not make the FLAC\n");
        return 1;
    }

    int failures = 0;
    for (const int size : {0, songs}) {
        Home home;
        prepare(home, size, play ? std::optional<qint64>(flac.size()) : std::nullopt);
        startOnce(home); // the first start after a build warms the disk caches
        std::vector<double> times;
        std::vector<double> memory;
        for (int run = 0; run < runs; ++run) {
            const Start start = startOnce(home);
            if (start.ms < 0) {
                ++failures;
                continue;
            }
            times.push_back(start.ms);
            memory.push_back(start.rssMb);
        }
        const char *name = size == 0 ? "startup_first_frame_empty" : "startup_first_frame_library";
        const char *rss = size == 0 ? "startup_rss_empty" : "startup_rss_library";
        printFigure(name, median(times), "ms", size);
        printFigure(rss, median(memory), "MB", size);
        if (size == 0 || !play)
            continue;

        // The same library, now with a server that streams its songs.
        FakeHttpServer server;
        serveLibrary(server, flac, size);
        configureServer(home, server.baseUrl());
        const Playing playing = playOnce(home, size);
        if (playing.afterLastMoreMb < 0)
            ++failures;
        printFigure("rss_list_shown", playing.listShownMb, "MB", size);
        printFigure("rss_list_shown_playing", playing.listShownPlayingMb, "MB", size);
        const bool both = playing.afterFirstMoreMb >= 0 && playing.afterLastMoreMb >= 0;
        printFigure("rss_growth_20_songs",
                    both ? playing.afterLastMoreMb - playing.afterFirstMoreMb : -1, "MB", size);
    }
    return failures == 0 ? 0 : 1;
}
