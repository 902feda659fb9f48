#include "qmlguard.h"
#include "testenvironment.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

class TestQmlSmoke : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("root window") << u"qrc:/Velloria/shell/Main.qml"_s;
        QTest::newRow("desktop lyrics overlay")
            << u"qrc:/Velloria/shell/DesktopLyricsOverlay.qml"_s;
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
        QTest::qWait(50);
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
        QVERIFY(item);
        QTRY_VERIFY(!guard.warnings().isEmpty());
        QVERIFY(guard.warnings().join(u'\n').contains(u"undefinedThing"_s));
    }
};

VELLORIA_TEST_GUI_MAIN(TestQmlSmoke)
#include "tst_qmlsmoke.moc"
