// Serves a generated library as one server kind on 127.0.0.1, for benchmarks
// and for trying the app by hand:
//   velloria-fake-server --kind subsonic --port 4533 --songs 5000
// Without --albums, --artists and --playlists the library has the proportions of
// a large personal one: 100,000 songs on 8,000 albums by 3,000 artists, in 200 playlists.

#include "core/utils.h"
#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
// The handler does nothing but set this flag, because hardly any library call, quitting an event
// loop included, may be made from a signal handler. The volatile sig_atomic_t type makes the write
// legal there, and the timer in main does the actual quitting.
volatile std::sig_atomic_t g_stop = 0;
void requestStop(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"velloria-fake-server"_s);
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Serves a generated music library as a media server."_s);
    parser.addHelpOption();
    const QCommandLineOption kindOption(u"kind"_s, fakeKindNames().join(u'|'), u"kind"_s);
    const QCommandLineOption portOption(u"port"_s, u"Port on 127.0.0.1; 0 picks a free one."_s,
                                        u"port"_s, u"0"_s);
    const QCommandLineOption songsOption(u"songs"_s, u"Number of songs."_s, u"n"_s, u"100"_s);
    const QCommandLineOption albumsOption(u"albums"_s, u"Number of albums."_s, u"n"_s);
    const QCommandLineOption artistsOption(u"artists"_s, u"Number of artists."_s, u"n"_s);
    const QCommandLineOption playlistsOption(u"playlists"_s, u"Number of playlists."_s, u"n"_s);
    const QCommandLineOption secondsOption(u"seconds"_s, u"Length of each song's audio."_s, u"s"_s,
                                           u"1"_s);
    const QCommandLineOption latencyOption(
        u"latency-ms"_s, u"Wait before every answer, as over a slow link."_s, u"ms"_s, u"0"_s);
    parser.addOptions({kindOption, portOption, songsOption, albumsOption, artistsOption,
                       playlistsOption, secondsOption, latencyOption});
    // Ends the process by itself on --help or an unknown option, so the code below sees only
    // options it knows.
    parser.process(app);

    const QString kind = parser.value(kindOption).toLower();
    bool portOk = false;
    bool songsOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const int songs = parser.value(songsOption).toInt(&songsOk);
    bool shapeOk = true;
    // Reads an optional count. An absent option gives the fallback; a given one that is negative
    // or not a number clears shapeOk but is still returned, so no result may be used before the
    // check below has passed.
    const auto countOf = [&](const QCommandLineOption &option, int fallback) {
        if (!parser.isSet(option))
            return fallback;
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        shapeOk = shapeOk && ok && value >= 0;
        return value;
    };
    FakeLibraryShape shape;
    shape.songs = songs;
    // The defaults scale with the songs: 5000 give 400 albums, 150 artists and 10 playlists. 10
    // songs would give 0 albums, which qMax lifts to 1, while playlists may stay at 0. The
    // multiplication runs in qint64 since songs * 8 overflows an int from about 268 million on.
    shape.albums = countOf(albumsOption, qMax(1, int(qint64(songs) * 8 / 100)));
    shape.artists = countOf(artistsOption, qMax(1, int(qint64(songs) * 3 / 100)));
    shape.playlists = countOf(playlistsOption, songs / 500);
    // isSet is false for an option left at its declared default, so these fallbacks decide and
    // have to match the defaults declared above.
    const int seconds = countOf(secondsOption, 1);
    const int latencyMs = countOf(latencyOption, 0);
    shapeOk = shapeOk && seconds >= 1 && seconds <= 600 && latencyMs <= 60'000;
    // Without the port bound the quint16 cast below would turn 65536 into 0, which means any free
    // port.
    if (!fakeKindNames().contains(kind) || !portOk || port > 65535 || !songsOk || songs < 0 ||
        !shapeOk) {
        err << parser.helpText() << Qt::endl;
        return 2;
    }
    const FakeKindInstaller install = fakeKindInstaller(kind);
    if (!install) {
        err << "the fake " << kind << " server is not built yet" << Qt::endl;
        return 3;
    }

    FakeHttpServer server{quint16(port), FakeHttpServer::Manner::standalone};
    if (!server.isListening()) {
        err << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 4;
    }
    server.setLatency(latencyMs);
    FakeLibrary library(shape);
    library.setAudioSeconds(seconds);
    const FakeAccount account{u"velloria"_s, randomString(12)};
    install(server, library, account);
    // The port is read back from the server because 0 lets the system choose one. Qt::endl
    // flushes, so a script reading through a pipe gets the line at once.
    out << "listening on http://127.0.0.1:" << server.port() << " user=" << account.username
        << " password=" << account.password << Qt::endl;

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (g_stop)
            QCoreApplication::quit();
    });
    // A signal is noticed within about 200 ms; exec then returns and main's locals are destroyed
    // in the normal way.
    stopCheck.start(200);
    return app.exec();
}
