// Serves a generated library as one server kind on 127.0.0.1, for benchmarks
// and for trying the app by hand:
//   velloria-fake-server --kind subsonic --port 4533 --songs 5000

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
    parser.addOptions({kindOption, portOption, songsOption});
    parser.process(app);

    const QString kind = parser.value(kindOption).toLower();
    bool portOk = false;
    bool songsOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const int songs = parser.value(songsOption).toInt(&songsOk);
    if (!fakeKindNames().contains(kind) || !portOk || port > 65535 || !songsOk || songs < 0) {
        err << parser.helpText() << Qt::endl;
        return 2;
    }
    const FakeKindInstaller install = fakeKindInstaller(kind);
    if (!install) {
        err << "the fake " << kind << " server is not built yet" << Qt::endl;
        return 3;
    }

    FakeHttpServer server{quint16(port)};
    if (!server.isListening()) {
        err << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 4;
    }
    const FakeLibrary library(songs);
    const FakeAccount account{u"velloria"_s, randomString(12)};
    install(server, library, account);
    out << "listening on http://127.0.0.1:" << server.port() << " user=" << account.username
        << " password=" << account.password << Qt::endl;

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (g_stop)
            QCoreApplication::quit();
    });
    stopCheck.start(200);
    return app.exec();
}
