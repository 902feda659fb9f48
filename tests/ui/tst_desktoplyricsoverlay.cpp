/*
 * Covers the model behind the desktop lyrics window, the QML window that shows it, and the mapping
 * from window and application states to a lifecycle state. Each message carries the playback state
 * and may carry lines or settings; the model keeps the last settings, and its lines through a
 * pause, so tests usually send settings first and lines after. The model is a single shared
 * instance, cleared by init() before each test. The view test sends the same messages as JSON,
 * while the lifecycle tests use a plain callback and a window of their own.
 */
#include "core/localization.h"
#include "lyrics/desktoplyricmessage.h"
#include "qmlguard.h"
#include "testenvironment.h"
#include "ui/appstate/applifecyclewatcher.h"
#include "ui/lyrics/desktoplyricsoverlaymodel.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

// The view test loads its window from this module, which has to be linked in.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// An absent first line means the message brings no lines of its own; useLast then asks for the
// earlier ones.
DesktopLyricMessage playing(std::optional<QString> first, std::optional<QString> second = {},
                            bool useLast = false)
{
    DesktopLyricMessage m;
    m.isPlaying = true;
    m.firstLine = std::move(first);
    m.secondLine = std::move(second);
    m.useLastLyric = useLast;
    return m;
}

// Built on a playing message, so besides the settings it also brings "line" as the current text.
DesktopLyricMessage withSettings(PlayerSettings settings)
{
    DesktopLyricMessage m = playing(u"line"_s);
    m.playerSettings = settings;
    return m;
}

// Everything but the switch keeps its default value.
PlayerSettings enabled()
{
    PlayerSettings s;
    s.enableDesktopLyric = true;
    return s;
}

} // namespace

class TestDesktopLyricsOverlay : public QObject {
    Q_OBJECT

    DesktopLyricsOverlayModel &model() { return DesktopLyricsOverlayModel::instance(); }

private Q_SLOTS:
    void init()
    {
        setAppLanguage(u"en"_s);
        model().clear();
    }

    void nothingShowsUntilSettingsTurnItOn()
    {
        // No settings have arrived since the clear, and a playing line alone must not open the
        // overlay.
        QVERIFY(!model().shown());
        model().applyMessage(playing(u"a"_s));
        QVERIFY(!model().shown());
        // Default settings leave desktop lyrics off, so receiving settings is not enough either.
        PlayerSettings off;
        model().applyMessage(withSettings(off));
        QVERIFY(!model().shown());
        model().applyMessage(withSettings(enabled()));
        QVERIFY(model().shown());
        // A message without settings keeps the ones it has.
        model().applyMessage(playing(u"b"_s));
        QVERIFY(model().shown());
    }

    void linesFollowTheMessage()
    {
        model().applyMessage(withSettings(enabled()));
        model().applyMessage(playing(u"one"_s, u"two"_s));
        QCOMPARE(model().firstLine(), u"one"_s);
        QVERIFY(model().hasSecondLine());
        QCOMPARE(model().secondLine(), u"two"_s);

        // Paused: the pause text, no second line; the lines are kept for later.
        DesktopLyricMessage paused;
        // isPlaying keeps its default, which counts as paused, and inBackground picks between the
        // two pause texts.
        paused.inBackground = true;
        model().applyMessage(paused);
        QCOMPARE(model().firstLine(), u"Music is paused, desktop lyrics will be hidden soon"_s);
        QVERIFY(!model().hasSecondLine());
        paused.inBackground = false;
        model().applyMessage(paused);
        QCOMPARE(model().firstLine(), u"Lyrics will be displayed when the song is playing"_s);

        // Playing again with the last lines kept.
        model().applyMessage(playing(std::nullopt, std::nullopt, true));
        // Two paused messages without lines came in between, and neither erased the pair.
        QCOMPARE(model().firstLine(), u"one"_s);
        QCOMPARE(model().secondLine(), u"two"_s);
        // A message that brings its own lines replaces them, missing ones too.
        model().applyMessage(playing(u"three"_s));
        QCOMPARE(model().firstLine(), u"three"_s);
        QVERIFY(!model().hasSecondLine());

        // The paused message, last set to foreground, is applied again after the change and now
        // gives the Chinese text.
        setAppLanguage(u"zh"_s);
        model().applyMessage(paused);
        QCOMPARE(model().firstLine(), u"将在歌曲播放时显示歌词"_s);
    }

    // Settings come from outside the overlay: sizes, opacity and offset are
    // kept within what a screen can show.
    void sizesAreClamped_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("offset");
        // The offset's upper limit depends on the screen, so each row names its height.
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<double>("expectedSize");
        QTest::addColumn<double>("expectedOpacity");
        QTest::addColumn<double>("expectedTop");
        QTest::newRow("plain") << 20.0 << 0.5 << 40.0 << 1000.0 << 20.0 << 0.5 << 40.0;
        // Each value is below its range: the size rises to the minimum, while opacity and offset
        // stop at 0.
        QTest::newRow("tiny and negative") << -5.0 << -1.0 << -100.0 << 1000.0
                                           << DesktopLyricsOverlayModel::minTextSize << 0.0 << 0.0;
        QTest::newRow("huge") << 1e9 << 3.0 << 1e12 << 1000.0
                              << DesktopLyricsOverlayModel::maxTextSize << 1.0
                              << 1000.0 - 2 * DesktopLyricsOverlayModel::maxTextSize - 4;
        // The lowest allowed top leaves room for two lines of text and 4 more: 1000 - 2 * 30 - 4 =
        // 936, so 1200 becomes 936.
        QTest::newRow("offset below the screen")
            << 30.0 << 1.0 << 1200.0 << 1000.0 << 30.0 << 1.0 << 1000.0 - 2 * 30 - 4;
        // Comparisons with NaN are false, so a plain clamp would let it through. Each value falls
        // back to a fixed one instead: size 14, opacity 1, offset 20.
        QTest::newRow("not a number")
            << std::nan("") << std::nan("") << std::nan("") << 1000.0 << 14.0 << 1.0 << 20.0;
    }
    void sizesAreClamped()
    {
        QFETCH(double, size);
        QFETCH(double, opacity);
        QFETCH(double, offset);
        QFETCH(double, screenHeight);
        QFETCH(double, expectedSize);
        QFETCH(double, expectedOpacity);
        QFETCH(double, expectedTop);
        PlayerSettings s = enabled();
        s.desktopLyricTextSize = size;
        s.desktopLyricOpacity = opacity;
        s.desktopLyricOffset = offset;
        model().applyMessage(withSettings(s));
        QCOMPARE(model().textSize(), expectedSize);
        QCOMPARE(model().lineHeight(), expectedSize + 14);
        QCOMPARE(model().textOpacity(), expectedOpacity);
        // The offset is limited when asked for, against the height passed in, so the same settings
        // can serve screens of different heights.
        QCOMPARE(model().topOffset(screenHeight), expectedTop);
    }

    void colourIsTheLowThirtyTwoBits()
    {
        PlayerSettings s = enabled();
        // Wider than 32 bits on purpose of the check: dropping the leading 0x7F leaves 0x80FF0000,
        // which is red with alpha 0x80.
        s.desktopLyricTextColor = 0x7F'80FF0000LL;
        model().applyMessage(withSettings(s));
        QCOMPARE(model().textColor(), QColor::fromRgba(0x80FF0000));
    }

    void theViewShowsTheLines()
    {
        QQmlApplicationEngine engine;
        // Set up before the load, so that warnings raised while the window is being created are
        // caught too.
        QmlWarningGuard guard(engine);
        engine.load(QUrl(u"qrc:/Velloria/DesktopLyricsOverlay.qml"_s));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        // init() cleared the model, so the window loads without appearing.
        QVERIFY(!window->isVisible());
        const Qt::WindowFlags flags = window->flags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Mouse input has to pass through to whatever lies under the lyrics.
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));

        PlayerSettings s = enabled();
        s.desktopLyricOffset = 120;
        s.desktopLyricTextSize = 24;
        // Goes through the JSON form, so writing and reading a message are both covered. The
        // settings come first; the second message has none and relies on them being kept.
        model().applyLine(desktopLyricMessageToJson(withSettings(s)));
        model().applyLine(desktopLyricMessageToJson(playing(u"第一行"_s, u"second"_s)));
        QTRY_VERIFY(window->isVisible());
        auto *first = window->findChild<QQuickItem *>(u"firstLine"_s);
        auto *second = window->findChild<QQuickItem *>(u"secondLine"_s);
        QVERIFY(first && second);
        QCOMPARE(first->property("text").toString(), u"第一行"_s);
        QCOMPARE(second->property("text").toString(), u"second"_s);
        QVERIFY(second->isVisible());
        // Text size 24 plus 14.
        QCOMPARE(first->height(), 38.0);
        // The offset counts from the top of the window's screen, which need not be at 0 on a
        // desktop with several screens.
        QCOMPARE(window->y(), window->screen()->geometry().y() + 120);
        // Two lines of 38. Polled, as the window may be resized a little after it appears.
        QTRY_COMPARE(window->height(), 76);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

    void lifecycleOfTheDesktopApp_data()
    {
        QTest::addColumn<QWindow::Visibility>("window");
        QTest::addColumn<Qt::ApplicationState>("application");
        // The app's state: paused is Qt::ApplicationHidden, resumed Qt::ApplicationActive.
        QTest::addColumn<Qt::ApplicationState>("state");
        // A hidden window means paused even while the application itself is active.
        QTest::newRow("hidden window")
            << QWindow::Hidden << Qt::ApplicationActive << Qt::ApplicationHidden;
        QTest::newRow("minimised window")
            << QWindow::Minimized << Qt::ApplicationInactive << Qt::ApplicationHidden;
        // Still visible behind another app, so it is inactive and not paused.
        QTest::newRow("another app in front")
            << QWindow::Windowed << Qt::ApplicationInactive << Qt::ApplicationInactive;
        QTest::newRow("in front") << QWindow::Maximized << Qt::ApplicationActive
                                  << Qt::ApplicationActive;
        // Here the application's state outweighs a window that is still showing.
        QTest::newRow("suspended")
            << QWindow::Windowed << Qt::ApplicationSuspended << Qt::ApplicationHidden;
    }
    void lifecycleOfTheDesktopApp()
    {
        QFETCH(QWindow::Visibility, window);
        QFETCH(Qt::ApplicationState, application);
        QFETCH(Qt::ApplicationState, state);
        QCOMPARE(lifecycleStateFor(window, application), state);
    }

    void hidingTheWindowIsReportedOnce()
    {
        // Declared before the watcher, whose callback writes into it by reference.
        QList<Qt::ApplicationState> states;
        AppLifecycleWatcher watcher([&states](Qt::ApplicationState s) { states.append(s); });
        // Destroyed before the watcher and the list, so a report sent while the window closes
        // still finds both.
        QWindow window;
        window.show();
        watcher.attach(&window);
        // Drops anything reported while attaching; the counts below start from the visible window.
        states.clear();
        window.hide();
        // The window is already hidden, so this must add no second report.
        window.hide();
        QCOMPARE(states, QList<Qt::ApplicationState>{Qt::ApplicationHidden});
        window.show();
        QCOMPARE(states.size(), 2);
        // Whether the shown window is active or inactive depends on the platform giving it focus,
        // so only "no longer hidden" is required.
        QVERIFY(states.last() != Qt::ApplicationHidden);
    }
};

VELLORIA_TEST_GUI_MAIN(TestDesktopLyricsOverlay)
#include "tst_desktoplyricsoverlay.moc"
