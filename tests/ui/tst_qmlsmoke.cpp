/*
 * Loads the application's real QML in a live engine and fails on warnings. The warning guard is
 * attached to the engine before anything loads, the window is shown and exposed, and the collected
 * warnings are checked last. One test walks the route table through the shared router and counts
 * the route events, and another feeds the guard a broken binding, so that an empty warning list
 * means something.
 */
#include "core/appruntime.h"
#include "qmlguard.h"
#include "testenvironment.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The QML module comes in as a static plugin. Without this import nothing here would refer to it,
// and its registration could be left out of the test program.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

class TestQmlSmoke : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("root window") << u"qrc:/Velloria/Main.qml"_s;
        QTest::newRow("desktop lyrics overlay") << u"qrc:/Velloria/DesktopLyricsOverlay.qml"_s;
    }

    void pagesLoadWithoutWarnings()
    {
        QFETCH(QString, url);
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        engine.load(QUrl(url));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Bindings and timers can still run after the window is first exposed, so the event loop
        // gets 50 ms more before the warnings are read.
        QTest::qWait(50);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

    // Every route of the table opens its page in the running window, each
    // change with exactly one route event, and nothing warns.
    void everyRouteOpensItsPage()
    {
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        QObject context;
        QList<RouteChangedEvent> events;
        AppRuntime::eventBus().listen<RouteChangedEvent>(
            &context, [&events](const RouteChangedEvent &e) { events << e; });
        engine.load(QUrl(u"qrc:/Velloria/Main.qml"_s));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
        QVERIFY(navigator);
        // The navigator's first page counts as pushed.
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().type, RouteChangedType::didPush);

        // Starts at 1 for the first page's push. Going to a location that is already showing must
        // not add an event, so the loop counts up only when the location differs.
        int changes = 1;
        for (const RouteDefinition &route : appRouteTable()) {
            QString location = route.path.startsWith(u'/') ? route.path : u"/"_s + route.path;
            location.replace(u":keyword"_s, u"word"_s);
            // These pages get arguments, some of them bad on purpose: album_count=x is no number
            // and songIds=1,,2 has an empty id in the middle. The pages must still open without a
            // warning.
            if (route.path == u"songs"_s)
                location += u"?type=album&id=a1&pageTitle=Blue&pageSubTitle=Someone"_s;
            else if (route.path == u"artist_info"_s)
                location += u"?_id=ar1&name=Someone&album_count=x&isDark=true"_s;
            else if (route.path == u"duplicate_detail"_s)
                location += u"?songIds=1,,2"_s;
            if (Router::instance().location() != location)
                ++changes;
            QVERIFY(Router::instance().go(location));
            // The navigator may still be changing pages when go() returns, so its current item is
            // read only once it is no longer busy.
            QTRY_VERIFY(!navigator->property("busy").toBool());
            auto *page = navigator->property("currentItem").value<QObject *>();
            QVERIFY2(page, qPrintable(location));
            QCOMPARE(page->property("pageType").toString(), route.pageType);
            QCOMPARE(page->property("routeLocation").toString(), location);
            QTRY_COMPARE(events.size(), changes);
        }
        // The home page opens again at the bottom of the stack.
        QVERIFY(Router::instance().go(u"/settings"_s));
        QVERIFY(Router::instance().push(u"/settings/about"_s));
        QCOMPARE(navigator->property("depth").toInt(), 3);
        QVERIFY(Router::instance().pop());
        QCOMPARE(navigator->property("depth").toInt(), 2);
        QVERIFY(Router::instance().go(u"/"_s));
        QCOMPARE(navigator->property("depth").toInt(), 1);
        // Everything posted so far is delivered before a marker posted now.
        struct Drained : AppEvent {};
        bool drained = false;
        AppRuntime::eventBus().listen<Drained>(&context,
                                               [&drained](const Drained &) { drained = true; });
        AppRuntime::eventBus().post(Drained());
        QTRY_VERIFY(drained);
        // Four more changes follow the loop: go to settings, push about, pop, go home. The marker
        // has come through by now, so a surplus event would already be in the list.
        QCOMPARE(events.size(), changes + 4);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

    // Proves the guard catches what it is there to catch.
    void brokenBindingIsCaught()
    {
        QQmlEngine engine;
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { width: undefinedThing.width }", QUrl());
        std::unique_ptr<QObject> item(component.create());
        // A failing binding only warns and the item is still created, so checking the object alone
        // would not reveal the error.
        QVERIFY(item);
        QTRY_VERIFY(!guard.warnings().isEmpty());
        QVERIFY(guard.warnings().join(u'\n').contains(u"undefinedThing"_s));
    }
};

VELLORIA_TEST_GUI_MAIN(TestQmlSmoke)
#include "tst_qmlsmoke.moc"
