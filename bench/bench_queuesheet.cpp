// The play-queue sheet over a 10,000-song queue: from creating the sheet to
// its first frame, then a scroll through the list frame by frame, keeping the
// longest frame.
#include "core/clock.h"
#include "core/appsettings.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>

// Fills the shared player's queue, then builds the sheet from a one-line QML document inside a
// bare window. A flag set by the window's frameSwapped signal ends each wait, both for the opening
// and for each scroll step, so the times run up to a finished frame.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppSettings::useFreshDefaultsForTests();
    constexpr int count = 10000;
    QList<QueueItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        QueueItemData d;
        d.id = u"s"_s + QString::number(i);
        d.title = u"Song "_s + QString::number(i);
        d.artist = u"Artist "_s + QString::number(i % 97);
        items << QueueItem(std::move(d));
    }
    // Song 5,000 is the current one, which leaves thousands of rows on either side of it.
    PlayerManager::instance().queueManager().setState(
        QueueState(items, count / 2, {}, u"bench"_s, PlayMode::all));

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1000, 700);
    window.show();
    QQmlComponent component(&engine);
    component.setData("import Velloria\nPlayQueueSheet {}", QUrl(u"qrc:/bench/sheet.qml"_s));

    // Started after setData, so the figure covers creating the sheet and its first frame but not
    // reading the QML text.
    QElapsedTimer opened;
    opened.start();
    std::unique_ptr<QObject> sheet(component.create());
    auto *item = qobject_cast<QQuickItem *>(sheet.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(400, 700));
    bool framed = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] { framed = true; });
    // processEvents returns once nothing is pending, so this polls until a swap is reported.
    while (!framed)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("figure: queue_sheet_open_10000 value=%.2f unit=ms\n",
                double(opened.nsecsElapsed()) / 1e6);

    QObject *list = item->findChild<QObject *>(u"playQueueList"_s);
    double longest = 0;
    const double start = list->property("contentY").toDouble();
    for (int step = 1; step <= 200; ++step) {
        QElapsedTimer frame;
        frame.start();
        // Cleared before the move, so a frame reported earlier cannot end this step's wait.
        framed = false;
        // Counted from the fixed start: step 1 is 120 pixels above it, step 200 is 24,000.
        list->setProperty("contentY", start - step * 120.0);
        // Asks for a frame even if the move changed nothing visible; otherwise the wait might not
        // end.
        window.update();
        while (!framed)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, double(frame.nsecsElapsed()) / 1e6);
    }
    std::printf("figure: queue_sheet_longest_scroll_frame value=%.2f unit=ms\n", longest);
    // Destroys the sheet while the settings it ran with are still in place.
    sheet.reset();
    AppSettings::resetForTests();
    return 0;
}
