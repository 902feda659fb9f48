// bench_covers [--covers 200] [--size 56] [--no-window] [--backdrop] [--cold-shaders]: one
// grid asks for every cover at once, from a loopback server, through the
// cover cache and the cover image provider. Prints the grid's build (its
// views made and its first frame drawn), then the longest time the UI loop
// was blocked while the covers loaded and showed (a 1 ms timer measures the
// gaps), the time until every cover showed, and the same with the cache warm.

#include "benchprobes.h"
#include "core/clock.h"
#include "servers/serverruntime.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakehttpserver.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "storage/storagepaths.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// A 600 x 600 JPEG cover with a gradient, so that decoding has real work.
QByteArray coverBytes(int n)
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 180, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QPoint(300, 300), 100 + n % 150, 100 + n % 150);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

const char *kGrid = R"(
import QtQuick
import Velloria

Item {
    id: root
    property int count: 0
    property real cell: 60
    property real coverSize: 56
    property int shown: 0
    // With a picture: the default theme's blurred page background below the
    // grid and a frosted bar over its foot, as the window draws them.
    property url backgroundUrl
    readonly property bool backdrop: backgroundUrl.toString().length > 0
    width: 1280
    height: 800

    Item {
        id: page
        anchors.fill: parent

        BackgroundPicture {
            anchors.fill: parent
            source: root.backgroundUrl
            blur: root.backdrop ? 20 : 0
        }

        GridView {
            anchors.fill: parent
            cellWidth: root.cell
            cellHeight: root.cell
            cacheBuffer: 4000
            model: root.count
            delegate: CoverImageView {
                required property int index
                size: root.coverSize
                radius: 5
                coverKey: ({type: 0, id: "album-" + index, title: "Album " + index,
                            artistNames: "Artist"})
                onHasPictureChanged: if (hasPicture) root.shown++
            }
        }
    }

    FrostedBackdrop {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        source: root.backdrop ? page : null
        windowY: root.height - height
    }
}
)";

struct Round {
    double buildMs = 0;
    // The UI loop's gap that ended with the first frame: the views made and
    // that frame drawn (in the threaded render loop the UI waits for it).
    double firstFrameBlockMs = 0;
    double longestBlockMs = 0;
    double longestBlockAtMs = 0; // when the longest block began
    double allShownMs = 0;
    int shown = 0;
};

// Builds the grid in a fresh engine and window, then runs the loop until
// every cover shows (or 60 s pass), timing the gaps of a 1 ms timer.
Round runRound(int covers, double size, bool paint, const QUrl &background)
{
    Round round;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData(kGrid, QUrl(u"qrc:/bench/Grid.qml"_s));
    QQuickWindow window;
    window.resize(1280, 800);
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return round;
    }
    auto *item = qobject_cast<QQuickItem *>(root.get());
    item->setParentItem(window.contentItem());
    if (paint) {
        window.show();
    } else {
        // Nothing is drawn: the loading alone, without the software painter's frames.
        QTimer::singleShot(0, &window, [&window] { Q_EMIT window.frameSwapped(); });
    }
    item->setProperty("backgroundUrl", background);
    item->setProperty("cell", size + 4);
    item->setProperty("coverSize", size);

    QElapsedTimer clock;
    clock.start();
    item->setProperty("count", covers);

    // The grid's build ends with its first frame on screen; the loading of
    // the covers is measured from there. The gap that the first frame closes
    // is the build's own (its last part, the first frame drawn, is given on
    // its own), so the timer's gaps are counted from that frame on.
    bool firstFrame = false;
    qint64 last = clock.nsecsElapsed();
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (firstFrame)
            return;
        firstFrame = true;
        const qint64 now = clock.nsecsElapsed();
        round.buildMs = now / 1e6;
        round.firstFrameBlockMs = (now - last) / 1e6;
        round.longestBlockMs = 0;
        last = now;
    });
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (firstFrame && (now - last) / 1e6 - 1.0 > round.longestBlockMs) {
            round.longestBlockMs = (now - last) / 1e6 - 1.0;
            round.longestBlockAtMs = last / 1e6;
        }
        last = now;
        if (item->property("shown").toInt() >= covers || now > 60'000'000'000LL)
            loop.quit();
    });
    ticker.start();
    loop.exec();
    round.allShownMs = clock.nsecsElapsed() / 1e6;
    round.shown = item->property("shown").toInt();
    return round;
}

// The longest gap of the same 1 ms timer over an idle loop: what the machine's
// own load adds to every figure above (other processes take the core too).
double idleLongestGapMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    qint64 last = clock.nsecsElapsed();
    double longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6 - 1.0);
        last = now;
        if (now > qint64(ms) * 1'000'000)
            loop.quit();
    });
    ticker.start();
    loop.exec();
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QTemporaryDir home;
    keepDriverShaderCache(argc, argv, home.path());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);

    QCommandLineParser parser;
    parser.addOption({u"covers"_s, u"Covers in the grid."_s, u"n"_s, u"200"_s});
    parser.addOption({u"size"_s, u"Side of a cover in pixels."_s, u"px"_s, u"56"_s});
    parser.addOption({u"no-window"_s, u"Load the grid without showing it."_s});
    parser.addOption({u"backdrop"_s, u"A blurred page picture below the grid and a frosted bar "
                                     u"over it."_s});
    parser.addOption({u"cold-shaders"_s, u"The GL driver's shader cache empty, as at the first "
                                         u"start on a machine."_s});
    parser.process(app);
    const int covers = std::max(1, parser.value(u"covers"_s).toInt());
    const double size = std::max(8.0, parser.value(u"size"_s).toDouble());

    std::vector<QByteArray> pictures;
    for (int i = 0; i < covers; ++i)
        pictures.push_back(coverBytes(i));
    FakeHttpServer server;
    server.route(u"GET"_s, u"/Items/*"_s, [&pictures](const FakeRequest &request) {
        // "/Items/album-N/Images/Primary"
        const int n = request.path.section(u'/', 2, 2).section(u'-', 1).toInt();
        return FakeResponse::bytes(pictures[size_t(n) % pictures.size()], "image/jpeg");
    });

    AppSettings::useFreshDefaultsForTests();
    StoragePaths::setCacheRoot(home.filePath(u"cache"_s));
    ServerCredential credential(u"bench"_s, u"pw"_s);
    credential.token = u"bench-token"_s;
    auto config = ServerConfig::create(QList<ServerCredential>{credential},
                                       QStringList{server.baseUrl()}, MusicServerType::jellyfin);
    AppSettings::musicServer().addServerConfig(config, true);
    AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());

    const double idle = idleLongestGapMs(2000);
    const bool paint = !parser.isSet(u"no-window"_s);
    QUrl background;
    if (parser.isSet(u"backdrop"_s)) {
        const QString file = home.filePath(u"background.jpg"_s);
        QImage picture = QImage::fromData(coverBytes(7)).scaled(1280, 800);
        picture.save(file, "JPEG", 90);
        background = QUrl::fromLocalFile(file);
    }
    const Round cold = runRound(covers, size, paint, background);
    const Round warm = runRound(covers, size, paint, background);
    std::printf("figure: cover_grid_build value=%.1f unit=ms n=%d\n", cold.buildMs, covers);
    std::printf("figure: cover_grid_first_frame_block value=%.1f unit=ms n=%d\n",
                cold.firstFrameBlockMs, covers);
    std::printf("figure: cover_grid_longest_ui_block value=%.1f unit=ms n=%d\n",
                cold.longestBlockMs, covers);
    std::printf("figure: cover_grid_all_shown value=%.1f unit=ms n=%d\n", cold.allShownMs, covers);
    std::printf("figure: cover_grid_warm_longest_ui_block value=%.1f unit=ms n=%d\n",
                warm.longestBlockMs, covers);
    std::printf("figure: cover_grid_warm_all_shown value=%.1f unit=ms n=%d\n", warm.allShownMs,
                covers);
    std::printf("figure: idle_loop_longest_gap value=%.1f unit=ms\n", idle);
    std::printf("figure: cover_grid_server_requests value=%d unit=count n=%d\n",
                server.requestCount(), covers);
    if (cold.shown < covers || warm.shown < covers) {
        std::fprintf(stderr, "only %d and %d of %d covers showed\n", cold.shown, warm.shown,
                     covers);
        return 1;
    }
    AppRuntime::musicServerClient().detachServerSettings();
    return 0;
}
