/*
 * Puts the playback prompts into a real window and answers them through their own buttons. Each
 * test gets a new engine, window and settings from init(); it starts a question through
 * ViewPlayContext, waits for the panel to appear, taps, and then runs the event loop until the
 * answer arrives. The overlay notifier belongs to the engine, so the context and the test's checks
 * look at the same overlay. cleanup() closes what is still open and fails the test if QML gave a
 * warning.
 */
#include "core/appsettings.h"
#include "logcapture.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/viewplaycontext.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Keeps the statically linked plugin in the program, so that the scene's module import resolves.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// The window's overlay layer, as the main window has it.
const QByteArray kScene = R"(
import QtQuick
import Velloria
Window {
    width: 1000
    height: 600
    visible: true
    ModalOverlayLayer { anchors.fill: parent }
}
)";

// Runs the loop until `done` or five seconds have passed.
template <typename F> bool waitUntil(F done)
{
    // The condition runs once per pass and once more at the end, so it must be cheap and harmless
    // to repeat. That last call counts an event handled in the final pass even if the time is up
    // by then.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

} // namespace

// The play commands' questions in the window's overlay, answered by taps.
class TestPlayPrompts : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<QQmlEngine> m_engine;
    // Watches the engine for QML warnings, so it is released before the engine is.
    std::unique_ptr<QmlWarningGuard> m_guard;
    // Owned by the test: the component hands over what it creates, and cleanup() deletes it while
    // the engine still exists.
    QQuickWindow *m_window = nullptr;

    // Looks the singleton up in the current engine each time, because init() makes a new engine,
    // and with it a new notifier, for every test and data row.
    ModalOverlayNotifier *overlay()
    {
        return m_engine->singletonInstance<ModalOverlayNotifier *>(
            qmlTypeId("Velloria", 1, 0, "ModalOverlayNotifier"));
    }
    // Finds a panel by its object name and waits until it can be used: visible, laid out with a
    // width above 0, and the overlay reporting that it is showing. The result is null if the last
    // look found no such item.
    QQuickItem *shown(const char *name)
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            found = m_window->findChild<QQuickItem *>(QString::fromLatin1(name));
            return found && found->isVisible() && found->width() > 0 && overlay()->showing();
        });
        return found;
    }
    // A tap on a button, as its handler sees it: the panel may still be
    // sliding in, so no coordinates are involved.
    static void tap(QQuickItem *button)
    {
        // These checks return from this helper only, so a caller that has to stop on a missing
        // button verifies it before the call.
        QVERIFY(button);
        QVERIFY(button->isEnabled() && button->isVisible());
        // Emits the button's clicked signal by name, which runs its QML handler without a mouse
        // event.
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    }

private Q_SLOTS:
    void init()
    {
        // Comes before the engine, so that QML bindings read default settings from their first
        // evaluation.
        AppSettings::useFreshDefaultsForTests();
        m_engine = std::make_unique<QQmlEngine>();
        m_guard = std::make_unique<QmlWarningGuard>(*m_engine);
        QQmlComponent scene(m_engine.get());
        scene.setData(kScene, QUrl(u"qrc:/test/Scene.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(scene.create());
        QVERIFY2(m_window, qPrintable(scene.errorString()));
        // Panels get their size and visibility from a window that is really on screen, so no test
        // starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        // Closing comes before the warning check, so a warning raised while a panel goes away also
        // fails the test.
        if (overlay()->visible())
            runTask(overlay()->closeModalOverlay());
        QCOMPARE(m_guard->warnings(), QStringList());
        // Torn down from the inside out: the window's items need the engine, and so does the
        // guard, so the engine goes last.
        delete m_window;
        m_window = nullptr;
        m_guard.reset();
        m_engine.reset();
        AppSettings::resetForTests();
    }

    void theMobileNetworkPrompt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<MobileNetworkAnswer>("answer");
        QTest::newRow("lift") << u"liftButton"_s << MobileNetworkAnswer::lift;
        QTest::newRow("this time") << u"liftOnceButton"_s << MobileNetworkAnswer::liftThisTime;
        QTest::newRow("cancel") << u"cancelButton"_s << MobileNetworkAnswer::cancel;
        // The empty name stands for a tap beside the prompt, which has to count as a cancel.
        QTest::newRow("the barrier") << QString() << MobileNetworkAnswer::cancel;
    }
    void theMobileNetworkPrompt()
    {
        QFETCH(QString, button);
        QFETCH(MobileNetworkAnswer, answer);
        ViewPlayContext context(m_engine.get());
        // Stays empty until the question is answered, which keeps "no answer yet" apart from a
        // real cancel.
        std::optional<MobileNetworkAnswer> got;
        // The context and the result come in as parameters, not captures, so the coroutine's frame
        // holds the references itself and does not depend on the lambda object.
        auto asking = [](ViewPlayContext &c,
                         std::optional<MobileNetworkAnswer> &out) -> QCoro::Task<> {
            out = co_await c.confirmMobileNetworkPlayback();
        };
        // The task starts running at once and stops at its co_await, so the prompt has already
        // been asked for when the next line looks for it.
        QCoro::Task<> task = asking(context, got);
        QQuickItem *prompt = shown("mobileNetworkPrompt");
        QVERIFY(prompt);
        if (button.isEmpty()) {
            overlay()->barrierTapped();
        } else {
            QQuickItem *target = prompt->findChild<QQuickItem *>(button);
            QVERIFY(target);
            tap(target);
        }
        // The tap only triggers the answer; the coroutine may resume in a later pass of the event
        // loop, so the result is waited for.
        QVERIFY(waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, answer);
    }

    void theTranscodeQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << u"confirmButton"_s << true;
        QTest::newRow("no") << u"cancelButton"_s << false;
    }
    void theTranscodeQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        ViewPlayContext context(m_engine.get());
        // An optional, because a plain false could not be told from a question that nobody has
        // answered.
        std::optional<bool> got;
        auto asking = [](ViewPlayContext &c, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await c.confirmDialog(u"Wait?"_s, u"Yes"_s, u"No"_s);
        };
        QCoro::Task<> task = asking(context, got);
        QQuickItem *dialog = shown("playQuestionDialog");
        QVERIFY(dialog);
        tap(dialog->findChild<QQuickItem *>(button));
        QVERIFY(waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, answer);
    }

    // The wait's own button gives up waiting; the command's close does not.
    void theTranscodeWaitPanel()
    {
        ViewPlayContext context(m_engine.get());
        int cancels = 0;
        // Nothing is awaited here: the panel reports back through the callback, which the counter
        // records.
        context.showCancellableLoading(u"Transcoding..."_s, [&cancels] { ++cancels; });
        QQuickItem *panel = shown("transcodeWaitPanel");
        QVERIFY(panel);
        QCOMPARE(panel->property("text").toString(), u"Transcoding..."_s);
        tap(panel->findChild<QQuickItem *>(u"stopWaitingButton"_s));
        // The callback must run once for the tap, and the overlay must then close without the test
        // asking for it.
        QVERIFY(waitUntil([&] { return cancels == 1; }));
        QVERIFY(waitUntil([&] { return !overlay()->visible(); }));
    }

    // With no engine there is no overlay to ask in, so the questions resolve by themselves to the
    // refusing answers, cancel and false. Opening the now playing view still works, as it only
    // sets a global flag.
    void withoutAViewNothingIsAsked()
    {
        const std::shared_ptr<PlayListContext> context = viewPlayContext(nullptr);
        QCOMPARE(awaitTask(context->confirmMobileNetworkPlayback()), MobileNetworkAnswer::cancel);
        QCOMPARE(awaitTask(context->confirmDialog(u"?"_s, u"Yes"_s, u"No"_s)), false);
        context->setNowPlayingOpen(true);
        QVERIFY(GlobalFlags::instance().nowPlayingOpen());
        // The flags object is a singleton that outlives this test, so the value is put back for
        // the tests that follow.
        GlobalFlags::instance().setNowPlayingOpen(false);
    }
};

VELLORIA_TEST_MAIN_WITH(QApplication, TestPlayPrompts)
#include "tst_playprompts.moc"
