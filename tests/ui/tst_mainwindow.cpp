/*
 * Loads the app's Main.qml and drives the resulting window through rebuilds, closing, resizing,
 * layout and theme changes. init() opens a new engine and window for each test, and cleanup()
 * first checks that QML gave no warnings, then takes them down. Posted events, frames and timers
 * need the event loop, so their effects are awaited with QTRY checks, while effects expected at
 * once are checked directly. The window manager, size saver, player source and theme are
 * process-wide and are set back after use.
 */
#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "qmlguard.h"
#include "testenvironment.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/globalflags.h"
#include "ui/appstate/playerstatesource.h"
#include "ui/appstate/screenlayoutnotifier.h"
#include "ui/appstate/shellevents.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/windowmanager.h"
#include "ui/theme/themenotifier.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {
class FakePlayer : public PlayerStateSource {
public:
    // An empty output is enough here, as the tests emit the player's audioInfo signal themselves.
    OutputSnapshot currentOutput() const override { return {}; }
};
} // namespace

// The main window as the root view builds it, offscreen.
class TestMainWindow : public QObject {
    Q_OBJECT

    FakePlayer m_player;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<QmlWarningGuard> m_guard;
    // This and m_state point into the engine's object tree, so they are invalid from
    // m_engine.reset() until open() assigns them again.
    QQuickWindow *m_window = nullptr;
    MainWindow *m_state = nullptr;

    void open(bool show = true)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        // The guard is created before loading, so warnings raised while Main.qml is built count as
        // well.
        m_guard = std::make_unique<QmlWarningGuard>(*m_engine);
        m_engine->load(QUrl(u"qrc:/Velloria/Main.qml"_s));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_state = m_window->findChild<MainWindow *>();
        QVERIFY(m_state);
        if (!show)
            return;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

private Q_SLOTS:
    void init()
    {
        // The source is set before the window is built and cleared after the engine is gone, so
        // the window does not outlive it.
        setPlayerStateSource(&m_player);
        open();
    }

    void cleanup()
    {
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(m_guard->warnings().join(u'\n')));
        WindowManager::instance().resetForTests();
        MainWindow::setWindowSizeSaver(nullptr);
        m_guard.reset();
        m_engine.reset();
        setPlayerStateSource(nullptr);
    }

    void buildsAgainOncePerChange()
    {
        const int start = m_state->buildCount();
        QSignalSpy rebuilt(m_state, &MainWindow::rebuilt);
        const QVariant item = QVariantMap{{u"id"_s, u"s1"_s}};
        Q_EMIT m_player.audioInfo(item);
        Q_EMIT m_player.audioInfo(QVariantMap{{u"id"_s, u"s2"_s}});
        // Both signals have rebuilt the window by now, without the event loop. The two bus events
        // below arrive later, which makes 2 + 2 = 4 and needs a wait.
        QCOMPARE(rebuilt.size(), 2);
        AppRuntime::eventBus().post(SettingsChangedEvent());
        AppRuntime::eventBus().post(ThemeAppliedEvent());
        QTRY_COMPARE(rebuilt.size(), 4);
        QCOMPARE(m_state->buildCount(), start + 4);
    }

    void closingHidesAndSavesNothing()
    {
        int saves = 0;
        MainWindow::setWindowSizeSaver([&saves](QSizeF) { ++saves; });
        WindowManager::instance().attach(m_window);
        // With closing prevented, close() turns into a "close" event and a hidden window, and the
        // root object survives.
        WindowManager::instance().setPreventClose(true);
        QSignalSpy events(&WindowManager::instance(), &WindowManager::windowEvent);
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(events.first().at(0).toString(), u"close"_s);
        QCOMPARE(m_engine->rootObjects().size(), 1);
        QCOMPARE(saves, 0);
        // Shown again, it is the same window with the same pages.
        WindowManager::instance().show();
        QVERIFY(m_window->isVisible());
    }

    void resizingSavesOnceAfterAPause()
    {
        QList<QSizeF> saved;
        QElapsedTimer sinceLastResize;
        qint64 savedAfter = -1;
        // The callback records the size and the time since the last resize began, so one save
        // shows both what was written and how long it waited.
        MainWindow::setWindowSizeSaver([&](QSizeF size) {
            saved << size;
            savedAfter = sinceLastResize.elapsed();
        });
        WindowManager::instance().attach(m_window);
        for (int step = 0; step < 8; ++step) {
            // Timed from before the call: the pause counts from the resize
            // event, which the events processed after it may follow by a while.
            sinceLastResize.start();
            m_window->resize(1000 + step * 10, 600 + step * 5);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 5000);
        // The last step is 7, giving 1000 + 70 by 600 + 35. A save made during the loop would have
        // carried an earlier, smaller size.
        QCOMPARE(saved.first(), QSizeF(1070, 635));
        QVERIFY2(savedAfter >= 480, qPrintable(QString::number(savedAfter)));
    }

    // The layout is measured after the frame that laid it out.
    void screenLayoutFollowsTheNextFrame()
    {
        auto *layout = appNotifier<ScreenLayoutNotifier>(m_engine.get());
        QVERIFY(layout);
        m_window->resize(1000, 600);
        QTRY_VERIFY(layout->landscape() && layout->large());
        // The spy starts after the first layout has settled, so the frames it counts come from the
        // second resize or later.
        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        m_window->resize(500, 800);
        // Right after resize() the old answer still stands: the notifier changes once a frame has
        // been drawn.
        QVERIFY(layout->landscape());
        QTRY_VERIFY(!layout->landscape());
        QVERIFY(!frames.isEmpty());
        QVERIFY(!layout->large());
    }

    void firstFrameSetsTheLocalizations()
    {
        // init() has already shown a window, so the localizations are cleared and a second window
        // is loaded without showing it. Running the loop then has to leave them unset until
        // show().
        setCurrentLocalizations(nullptr);
        m_engine.reset();
        m_guard.reset();
        open(false);
        QCoreApplication::processEvents();
        QVERIFY(!currentLocalizations());
        m_window->show();
        QTRY_VERIFY(currentLocalizations());
        QCOMPARE(currentLocalizations(), &appLocalizations());
    }

    void themeChangeClosesTheNowPlayingPanel()
    {
        GlobalFlags::instance().setNowPlayingOpen(true);
        QSignalSpy rebuilt(m_state, &MainWindow::rebuilt);
        ThemeNotifier::instance().applyThemeChange({0xFF204060, ThemeNotifier::ThemeMode::light});
        // The panel closes inside applyThemeChange() itself, so no waiting is needed.
        QVERIFY(!GlobalFlags::instance().nowPlayingOpen());
        // Built again once the theme event arrives, half a second later.
        QTRY_COMPARE_WITH_TIMEOUT(rebuilt.size(), 1, 5000);
        // The notifier outlives this test, so the default theme is put back for the next one.
        ThemeNotifier::instance().setConfig(ThemeConfig());
    }
};

VELLORIA_TEST_GUI_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
