// The library sync against a real server of any kind: logs in with the engine,
// runs a full sync into a fresh database, then an incremental one, and prints
// one "figure:" line per measurement.
//
//   bench_sync --kind subsonic --url http://127.0.0.1:4040/ --user u --password p
//
// For Plex the address is that of the account service, which lists the media
// servers; the first one listed is taken. The client's own time is the CPU time
// of this process (parsing, mapping and the database worker), which leaves out
// the time spent waiting for the server, the ticks below and the metering of
// the loop's events (their own CPU time is printed apart: a slow server makes
// many of them).
//
// While a sync runs, a 60 Hz timer ticks on the UI loop as a frame clock would:
// the longest gap between two ticks is how long a window on this loop could
// have gone without a frame, whatever held the loop (an event of ours, or the
// thread waiting for a core on a busy machine); less the timer's period, it is
// how late the worst tick came.

#include "benchprobes.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/secretstore.h"
#include "core/secretvault.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/encodings.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/mserror.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct Options {
    MusicServerType kind = MusicServerType::subsonic;
    QString url;
    QString user;
    QString password;
    QString db;
};

struct RunFigures {
    double wallMs = 0;
    double cpuMs = 0;
    double longestBlockMs = 0;
    double longestBlockCpuMs = 0;
    double longestTickGapMs = 0;
    double longestTickDelayMs = 0;
    double loopCpuMs = 0;
    double databaseCpuMs = 0;
    double tickerCpuMs = 0;
    double meteringCpuMs = 0;
    MeteredApplication::Dispatched withinLongestGap;
    double waitedInLongestGapMs = 0;
};

// Ticks at 60 Hz on the loop it was made on and keeps the longest gap between
// two ticks.
class FrameTicker {
public:
    FrameTicker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1000 / 60);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const double cpuBefore = threadCpuMs();
            const qint64 now = m_clock.nsecsElapsed();
            const double gapMs = double(now - m_lastTick) / 1e6;
            const MeteredApplication::Dispatched within = app()->takeDispatched();
            const double runDelayMs = m_runDelay.waitedMs();
            if (gapMs > m_longestGapMs) {
                m_longestGapMs = gapMs;
                m_withinLongestGap = within;
                m_waitedInLongestGapMs = runDelayMs - m_lastRunDelayMs;
            }
            m_lastTick = now;
            m_lastRunDelayMs = runDelayMs;
            m_ownCpuMs += threadCpuMs() - cpuBefore;
        });
        app()->takeDispatched();
        m_lastRunDelayMs = m_runDelay.waitedMs();
        m_clock.start();
        m_timer.start();
    }

    double longestGapMs() const { return m_longestGapMs; }
    double periodMs() const { return m_timer.interval(); }
    // The events the loop dispatched during the longest gap.
    MeteredApplication::Dispatched withinLongestGap() const { return m_withinLongestGap; }
    // The CPU time the ticks themselves took: the bench's, not the client's.
    double ownCpuMs() const { return m_ownCpuMs; }
    // How much of the longest gap the loop thread spent waiting for a core.
    double waitedInLongestGapMs() const { return m_waitedInLongestGapMs; }

private:
    static MeteredApplication *app()
    {
        return static_cast<MeteredApplication *>(QCoreApplication::instance());
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    double m_longestGapMs = 0;
    MeteredApplication::Dispatched m_withinLongestGap;
    RunDelayProbe m_runDelay;
    double m_ownCpuMs = 0;
    double m_lastRunDelayMs = 0;
    double m_waitedInLongestGapMs = 0;
};

// "audiostation" as the fake-server runner spells it, or "audioStation".
std::optional<MusicServerType> kindNamed(const QString &name)
{
    const QMetaEnum kinds = QMetaEnum::fromType<MusicServerType>();
    for (int i = 0; i < kinds.keyCount(); ++i) {
        if (name.compare(QLatin1StringView(kinds.key(i)), Qt::CaseInsensitive) == 0)
            return MusicServerType(kinds.value(i));
    }
    return std::nullopt;
}

QCoro::Task<qint64> countRows(QString table)
{
    auto db = libraryDatabase();
    // The table names are this file's own constants.
    auto work = [table](SqliteConnection &c) {
        return c.selectInteger(u"select count(*) from "_s + table);
    };
    co_return co_await db->run(work);
}

// The CPU time the database worker has used so far.
QCoro::Task<double> databaseWorkerCpuMs()
{
    auto db = libraryDatabase();
    auto work = [](SqliteConnection &) { return threadCpuMs(); };
    co_return co_await db->run(work);
}

QCoro::Task<RunFigures> timedSync(LibrarySyncer *syncer)
{
    const double databaseBefore = co_await databaseWorkerCpuMs();
    auto *app = static_cast<MeteredApplication *>(QCoreApplication::instance());
    app->resetLongestEvent();
    QElapsedTimer wall;
    wall.start();
    const qint64 eventsBefore = app->meteredEvents();
    const double cpuBefore = processCpuMs();
    const double loopBefore = threadCpuMs();
    const FrameTicker ticker;
    co_await syncer->syncLibrary();
    RunFigures figures;
    figures.longestTickGapMs = ticker.longestGapMs();
    figures.longestTickDelayMs = std::max(0.0, ticker.longestGapMs() - ticker.periodMs());
    figures.withinLongestGap = ticker.withinLongestGap();
    figures.waitedInLongestGapMs = ticker.waitedInLongestGapMs();
    figures.wallMs = double(wall.nsecsElapsed()) / 1e6;
    // Less what the ticks and the metering of events cost, which only the bench spends.
    figures.meteringCpuMs = MeteredApplication::meteringCpuMs(app->meteredEvents() - eventsBefore);
    const double benchOnlyMs = ticker.ownCpuMs() + figures.meteringCpuMs;
    figures.cpuMs = processCpuMs() - cpuBefore - benchOnlyMs;
    figures.loopCpuMs = threadCpuMs() - loopBefore - benchOnlyMs;
    figures.tickerCpuMs = ticker.ownCpuMs();
    figures.databaseCpuMs = co_await databaseWorkerCpuMs() - databaseBefore;
    figures.longestBlockMs = app->longestEventMs();
    figures.longestBlockCpuMs = app->longestEventCpuMs();
    co_return figures;
}

QCoro::Task<> waitWhileLoading(ServerLoginController *controller)
{
    while (controller->loginState() == LoginState::loading)
        co_await qCoro(controller, &ServerLoginController::loginStateChanged);
}

// Signs in as the login pages would; for Plex the server choice goes on with
// the server the account lists first.
QCoro::Task<bool> logIn(Options options, ServerLoginController *controller)
{
    controller->selectServerType(options.kind);
    LoginInput input;
    input.username = options.user;
    input.password = options.password;
    if (options.kind == MusicServerType::plex)
        OutsideServices::instance().plexAccountService = options.url;
    else if (options.kind == MusicServerType::audioStation)
        input.quickConnect = options.url;
    else
        input.address = options.url;
    co_await submitLogin(controller, input);
    co_await waitWhileLoading(controller);

    if (controller->loginState() == LoginState::selectPlexServer) {
        if (!co_await connectSelectedPlexServer(controller)) {
            std::fprintf(stderr, "the Plex server did not answer\n");
            co_return false;
        }
        co_await waitWhileLoading(controller);
    }
    if (controller->loginState() != LoginState::success) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(controller->statusMessageText()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<int> runBench(Options options, QString workDir)
{
    // The login clears the cache and download folders: keep them in the work folder.
    StoragePaths::setCacheRoot(QDir(workDir).filePath(u"cache"_s));
    StoragePaths::setMusicDir(QDir(workDir).filePath(u"songs"_s));
    const QString dbPath =
        options.db.isEmpty() ? QDir(workDir).filePath(u"velloria.db"_s) : options.db;
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s})
        QFile::remove(dbPath + suffix);
    setLibraryDatabase(co_await openLibraryDatabaseAt(dbPath));

    AppSettings::setGroups({});
    AppSettings::setMusicServer(std::make_shared<MusicServerSettings>(
        randomString(24), u"Velloria"_s, u"bench"_s, u"PC"_s, u"bench"_s, QString()));
    AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    AppRuntime::setConnectivity(ConnectivityType::ethernet);

    ServerLoginController controller;
    // An address without a scheme offers several; the bench takes the first,
    // once the choice is waiting for an answer.
    QObject::connect(&controller, &ServerLoginController::loginUrlChoiceRequested, &controller,
                     [&controller](const QStringList &urls) {
                         const QString first = urls.value(0);
                         QTimer::singleShot(0, &controller, [&controller, first] {
                             controller.chooseLoginUrl(first);
                         });
                     });
    if (!co_await logIn(options, &controller))
        co_return 1;

    LibrarySyncer &syncer = AppRuntime::librarySyncer();
    const RunFigures full = co_await timedSync(&syncer);
    const qint64 songs = co_await countRows(u"song"_s);
    const qint64 albums = co_await countRows(u"album"_s);
    const qint64 artists = co_await countRows(u"artist"_s);
    const qint64 playlists = co_await countRows(u"song_list"_s);
    const qint64 entries = co_await countRows(u"song_list_relation"_s);
    const RunFigures incremental = co_await timedSync(&syncer);

    printFigure("songs_stored", double(songs), "count");
    printFigure("albums_stored", double(albums), "count");
    printFigure("artists_stored", double(artists), "count");
    printFigure("playlists_stored", double(playlists), "count");
    printFigure("playlist_entries_stored", double(entries), "count");
    printFigure("full_sync_wall", full.wallMs, "ms", songs);
    printFigure("full_sync_client_cpu", full.cpuMs, "ms", songs);
    // Of it: the UI loop's thread, the database worker, and the rest (reading
    // the replies on the worker pool, and the network thread).
    printFigure("full_sync_loop_cpu", full.loopCpuMs, "ms", songs);
    printFigure("full_sync_database_cpu", full.databaseCpuMs, "ms", songs);
    printFigure("full_sync_ticker_cpu", full.tickerCpuMs, "ms", songs);
    printFigure("full_sync_metering_cpu", full.meteringCpuMs, "ms", songs);
    printFigure("full_sync_other_threads_cpu", full.cpuMs - full.loopCpuMs - full.databaseCpuMs,
                "ms", songs);
    printFigure("full_sync_client_share", full.wallMs > 0 ? full.cpuMs / full.wallMs : 0, "ratio",
                songs);
    printFigure("full_sync_longest_loop_block", full.longestBlockMs, "ms", songs);
    printFigure("full_sync_longest_loop_block_cpu", full.longestBlockCpuMs, "ms", songs);
    printFigure("full_sync_longest_tick_gap", full.longestTickGapMs, "ms", songs);
    printFigure("full_sync_longest_tick_delay", full.longestTickDelayMs, "ms", songs);
    // Within that gap: how many events the loop ran, and for how long.
    printFigure("full_sync_longest_gap_events", full.withinLongestGap.events, "count", songs);
    printFigure("full_sync_longest_gap_busy", full.withinLongestGap.wallMs, "ms", songs);
    printFigure("full_sync_longest_gap_busy_cpu", full.withinLongestGap.cpuMs, "ms", songs);
    printFigure("full_sync_longest_gap_waiting_for_core", full.waitedInLongestGapMs, "ms", songs);
    printFigure("incremental_sync_wall", incremental.wallMs, "ms", songs);
    printFigure("incremental_sync_client_cpu", incremental.cpuMs, "ms", songs);
    printFigure("incremental_sync_longest_loop_block", incremental.longestBlockMs, "ms", songs);
    printFigure("incremental_sync_longest_loop_block_cpu", incremental.longestBlockCpuMs, "ms",
                songs);
    printFigure("incremental_sync_longest_tick_gap", incremental.longestTickGapMs, "ms", songs);
    printFigure("incremental_sync_longest_tick_delay", incremental.longestTickDelayMs, "ms", songs);
    printFigure("peak_memory", peakMemoryMb(), "MB", songs);
    co_return 0;
}

QCoro::Task<> runAndQuit(Options options, QString workDir, int *exitCode)
{
    try {
        *exitCode = co_await runBench(options, workDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench failed: %s\n", qPrintable(errorMessageOf(e)));
        *exitCode = 1;
    }
    AppRuntime::musicServerClient().detachServerSettings();
    if (const auto db = libraryDatabase())
        db->waitForIdle();
    setLibraryDatabase(nullptr);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    // Settings, logs and secrets of this run stay in a folder of its own: the
    // user's preferences and keychain are never touched.
    QTemporaryDir work;
    // Tracing keeps the folder: its log tells what the long events were.
    if (qEnvironmentVariableIsSet("BENCH_TRACE_EVENTS")) {
        work.setAutoRemove(false);
        std::fprintf(stderr, "work folder %s\n", qPrintable(work.path()));
    }
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    const std::pair<const char *, const char *> folders[] = {
        {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto &[variable, folder] : folders) {
        const QString path = work.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        qputenv(variable, path.toUtf8());
    }
    setSecretStore(std::make_unique<MemorySecretStore>());

    // As the app does: local-time conversions without a zone file read each time.
    pinLocalTimeZone();
    MeteredApplication app(argc, argv);
    app.setApplicationName(u"velloria-bench-sync"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Full and incremental library sync against a server."_s);
    parser.addHelpOption();
    const QCommandLineOption kindOption(
        u"kind"_s, u"subsonic, navidrome, jellyfin, emby, audiostation or plex."_s, u"kind"_s);
    const QCommandLineOption urlOption(
        u"url"_s, u"The server's address (for Plex: the account service's)."_s, u"url"_s);
    const QCommandLineOption userOption(u"user"_s, u"User name."_s, u"user"_s);
    const QCommandLineOption passwordOption(u"password"_s, u"Password."_s, u"password"_s);
    const QCommandLineOption dbOption(u"db"_s, u"Database file to create (replaced)."_s, u"path"_s);
    parser.addOptions({kindOption, urlOption, userOption, passwordOption, dbOption});
    parser.process(app);

    const std::optional<MusicServerType> kind = kindNamed(parser.value(kindOption));
    if (!kind || !parser.isSet(urlOption) || !parser.isSet(userOption)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    Options options;
    options.kind = *kind;
    options.url = parser.value(urlOption);
    options.user = parser.value(userOption);
    options.password = parser.value(passwordOption);
    options.db = parser.value(dbOption);

    AppLog::initLogger(work.filePath(u"data"_s));
    // Timed here, outside every event: inside one it would be that event's work.
    MeteredApplication::meteringCpuMs(0);
    int exitCode = 0;
    QTimer::singleShot(0, &app, [&] {
        fireAndForget(runAndQuit(options, work.path(), &exitCode), u"同步测试失败："_s);
    });
    app.exec();
    AppLog::flush();
    return exitCode;
}
