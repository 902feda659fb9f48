// From process start to the first frame of the main window, and the resident
// memory at that moment: once with an empty library, once with 100,000 songs.
//
//   bench_startup [--runs 5] [--songs 100000]
//
// The bench starts itself again as the app (same start-up, same root view) in a
// fresh XDG home per library and times each start from the moment it spawns
// the process to the line the process prints at its first frame. Run it from
// the Release build (dev preset) under Xvfb with QT_QPA_PLATFORM=xcb for the
// figure a desktop sees; the offscreen platform draws in software.

#include "core/clock.h"
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/logging.h"
#include "core/secretstore.h"
#include "core/secretvault.h"
#include "data/encodings.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kChildArgument = "--as-app";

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

// The app as `main` starts it; at the first frame of the main window it
// prints its resident memory and leaves.
int runAsApp(int argc, char **argv)
{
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
                     [](QObject *root, const QUrl &) {
                         auto *window = qobject_cast<QQuickWindow *>(root);
                         if (!window)
                             return;
                         QObject::connect(
                             window, &QQuickWindow::frameSwapped, qApp,
                             [] {
                                 std::printf("first-frame rss=%ld\n", residentKb());
                                 std::fflush(stdout);
                                 QCoreApplication::exit(0);
                             },
                             Qt::QueuedConnection);
                     });
    auto started = Startup::runMain(&engine);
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

// A configured server (nothing listens there) and a library of `songs` songs,
// as a user who synced it has them.
void prepare(const Home &home, int songs)
{
    const QString configDir = home.dir.filePath(u"config/velloria"_s);
    QDir().mkpath(configDir);
    QSettings preferences(configDir + u"/preferences.ini"_s, QSettings::IniFormat);
    preferences.setValue(
        u"music_server"_s,
        uR"({"deviceId":"bench","clientName":"Velloria","clientVersion":"1","device":"pc",)"
        uR"("deviceName":"bench","osVersion":"","currentServerId":"s1","servers":[{"id":"s1",)"
        uR"("serverType":0,"hosts":["http://127.0.0.1:9/"],"credentials":[{"username":"me"}],)"
        uR"("username":"me"}]})"_s);
    preferences.sync();
    const QString dataDir = home.dir.filePath(u"data/velloria"_s);
    QDir().mkpath(dataDir);
    auto db = await(openLibraryDatabaseAt(dataDir + u"/velloria.db"_s));
    setLibraryDatabase(db);
    if (songs > 0) {
        QRandomGenerator random(20240501);
        const QList<LibrarySong> all = BenchLibrary::makeSongs(random, songs);
        for (qsizetype i = 0; i < all.size(); i += 2500)
            awaitVoid(saveLibrarySongs(all.mid(i, 2500)));
        BenchLibrary::saveAlbumsArtistsAndPlaylists(random, all);
    }
    setLibraryDatabase(nullptr);
    db->waitForIdle();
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
    parser.addOptions({runsOption, songsOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int songs = std::max(0, parser.value(songsOption).toInt());
    // The preparing database's own log lines are not part of the figures.
    QTemporaryDir logs;
    AppLog::initLogger(logs.path());

    int failures = 0;
    for (const int size : {0, songs}) {
        Home home;
        prepare(home, size);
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
    }
    return failures == 0 ? 0 : 1;
}
