// The Songs page over 100,000 songs, scrolled a screen per frame for two
// seconds: the longest time from one frame to the next and the longest
// UI-loop event meanwhile. Offscreen by default; QT_QPA_PLATFORM=xcb under
// Xvfb gives the software renderer's figure ("--cold-shaders": with the
// driver's shader cache empty). Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/appsettings.h"
#include "servers/musicserversettings.h"
#include "core/logging.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

namespace {

constexpr int kScrollMs = 2'000;

const char *kPage = R"(
import QtQuick
import Velloria

SongListPage {
    routeArgs: ({ "type": "all_music", "pageTitle": "Songs", "pageSubTitle": "" })
}
)";

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QTemporaryDir home;
    keepDriverShaderCache(argc, argv, home.path());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredLoop<QGuiApplication> app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    AppSettings::useFreshDefaultsForTests();
    QRandomGenerator random(20240601);
    const QList<LibrarySong> songs = makeSongs(random);
    setLibraryDatabase(await(openLibraryDatabaseAt(home.filePath(u"velloria.db"_s))));
    for (qsizetype i = 0; i < songs.size(); i += 2'500)
        awaitVoid(saveLibrarySongs(songs.mid(i, 2'500)));

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1000, 700);
    window.show();
    // As the app's window does: rows in the list's buffer are then made
    // between frames, not all at once in the frame that asks for them.
    engine.setIncubationController(window.incubationController());
    QQmlComponent component(&engine);
    component.setData(kPage, QUrl(u"qrc:/bench/page.qml"_s));
    std::unique_ptr<QObject> page(component.create());
    auto *item = qobject_cast<QQuickItem *>(page.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1000, 700));
    QQuickItem *list = findItem(item, u"songSourceView"_s);
    if (!list) {
        std::fprintf(stderr, "no song list on the page\n");
        return 1;
    }
    runUntil([list, &songs] {
        return list->property("count").toInt() >= songs.size() &&
               list->property("contentHeight").toDouble() > list->height() * 10;
    });

    // A screen further at each frame, wrapping at the end.
    double longestFrameMs = 0;
    int frames = 0;
    QElapsedTimer clock;
    QElapsedTimer sinceFrame;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (frames > 0)
            longestFrameMs = std::max(longestFrameMs, double(sinceFrame.nsecsElapsed()) / 1e6);
        sinceFrame.start();
        ++frames;
        const double end = list->property("contentHeight").toDouble() - list->height();
        double y = list->property("contentY").toDouble() + list->height();
        if (y > end)
            y = 0;
        list->setProperty("contentY", y);
        window.update();
    });
    app.resetLongestEvent();
    clock.start();
    window.update();
    runUntil([&clock] { return clock.elapsed() >= kScrollMs; });
    QObject::disconnect(connection);

    printFigure("song_list_scroll_longest_frame", longestFrameMs, "ms", songs.size());
    printFigure("song_list_scroll_longest_loop_event", app.longestEventMs(), "ms", songs.size());
    printFigure("song_list_scroll_frames", frames, "count", songs.size());
    return 0;
}
