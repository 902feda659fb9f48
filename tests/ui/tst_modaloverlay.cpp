/*
 * Drives the modal overlay and the toast list through shows, closes, drags and timeouts without
 * real waiting: hand-moved timers replace the shell's, and each test advances them itself. Tasks
 * returned by the overlay go into watcher coroutines that write to a shared Outcome, so a test can
 * check the answer right after the call that should give it. A new overlay is built before each
 * test and destroyed after it, which must end the tasks still waiting. The timers, the QML engine,
 * the two panels and the toast singleton are shared between tests.
 */
#include "core/localization.h"
#include "servers/httptypes.h"
#include "servers/mserror.h"
#include "testenvironment.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Before the table that carries it: the declaration must come first.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The end of a task as it happens: tasks resume as soon as the overlay
// completes them, so a test reads this without running the loop.
template <typename T> struct Outcome {
    bool done = false;
    T value{};
};

// The task and the outcome are taken by value so that both live in the coroutine's frame: the
// watcher can still write its result after the function that started it has returned. If the task
// throws, done stays false.
QCoro::Task<> watch(QCoro::Task<QVariant> task, std::shared_ptr<Outcome<QVariant>> out)
{
    out->value = co_await std::move(task);
    out->done = true;
}

// A close has no value to hand on, so only done means anything here and value stays false.
QCoro::Task<> watchClose(QCoro::Task<> task, std::shared_ptr<Outcome<bool>> out)
{
    co_await std::move(task);
    out->done = true;
}

QCoro::Task<> watchBool(QCoro::Task<bool> task, std::shared_ptr<Outcome<bool>> out)
{
    out->value = co_await std::move(task);
    out->done = true;
}

// Makes a task that has already failed when the caller gets it, because QCoro tasks start running
// at the call.
QCoro::Task<> failWith(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being stored in the task.
    co_return;
}

// The counterpart of failWith: a task that is already complete when it is returned.
QCoro::Task<> succeed()
{
    co_return;
}

// The kind and the request stay the same for every case. What varies is the server's error info
// and the message, and either can be absent.
HttpError httpError(std::optional<MSErrorInfo> info, std::optional<QString> message)
{
    HttpRequest request;
    request.url = QUrl(u"http://127.0.0.1:1/rest/getSong?id=1&p=secret"_s);
    return HttpError(HttpErrorKind::badResponse, request, std::nullopt, std::move(info),
                     std::move(message));
}

} // namespace

// The window's one modal overlay, driven by hand-moved time.
class TestModalOverlay : public QObject {
    Q_OBJECT

    ManualShellTimers m_timers;
    // Declared before the panels and the overlay, so it is destroyed after them: components must
    // not outlive their engine.
    QQmlEngine m_engine;
    std::unique_ptr<QQmlComponent> m_panelA;
    std::unique_ptr<QQmlComponent> m_panelB;
    std::unique_ptr<ModalOverlayNotifier> m_overlay;
    // Holds the watchers until cleanup, which checks that each one has ended, including those
    // whose panel a test left open.
    std::vector<QCoro::Task<>> m_watchers;

    // The QML is given inline, so no file is loaded. Tests compare components by address, which is
    // how panel A and panel B are told apart.
    std::unique_ptr<QQmlComponent> panel()
    {
        auto component = std::make_unique<QQmlComponent>(&m_engine);
        component->setData("import QtQuick\nItem { width: 300; height: 200 }", QUrl());
        return component;
    }

    // Opens a panel and returns at once. The outcome fills when the panel is closed, replaced or
    // lost, and an invalid value means that nobody gave an answer.
    std::shared_ptr<Outcome<QVariant>> show(QQmlComponent *content,
                                            ModalOverlayOptions options = {})
    {
        auto out = std::make_shared<Outcome<QVariant>>();
        m_watchers.push_back(watch(m_overlay->showModalOverlay(content, {}, options), out));
        return out;
    }

    // The returned outcome is for the closer, and ends with the animation. The result passed in
    // goes to the outcome of the show. Without an argument that result is an invalid QVariant.
    std::shared_ptr<Outcome<bool>> close(QVariant result = {})
    {
        auto out = std::make_shared<Outcome<bool>>();
        m_watchers.push_back(watchClose(m_overlay->closeModalOverlay(std::move(result)), out));
        return out;
    }

    void advance(int ms) { m_timers.advance(std::chrono::milliseconds(ms)); }

    // Hidden, Shown or Closing, with the content's token.
    QString state() const
    {
        // An overlay that is hidden but still has content reads as "broken", so each comparison
        // with "hidden" also proves that the content was let go.
        if (!m_overlay->visible())
            return m_overlay->hasContent() ? u"broken"_s : u"hidden"_s;
        return m_overlay->showing() ? u"shown"_s : u"closing"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before init builds the first overlay, so that its waits run on hand-moved
        // time.
        setShellTimers(&m_timers);
        m_panelA = panel();
        m_panelB = panel();
    }

    void init()
    {
        m_overlay = std::make_unique<ModalOverlayNotifier>();
        // Wider than tall, so a panel opened without options is a side sheet unless the test sets
        // another size.
        m_overlay->setWindowSize({1000, 600});
        // The list is one object for the whole process, and several tests compare its full
        // contents.
        ToastList::instance().clear();
    }

    void cleanup()
    {
        // The overlay goes first, because a panel left open is answered only by its end. The
        // answers arrive through the event loop, so the events are processed before the watchers
        // are checked.
        m_overlay.reset();
        // Every task the overlay held ends with it.
        QCoreApplication::processEvents();
        for (const QCoro::Task<> &watcher : m_watchers)
            QVERIFY(watcher.isReady());
        m_watchers.clear();
        // Longer than the 3000 ms of a toast and the 200 ms of a close, so no timer started in one
        // test fires in the next.
        advance(10000);
        // Back to having no language, which the "before the first frame" cases rely on.
        setCurrentLocalizations(nullptr);
    }

    // The timers are a member of this object, so the global pointer to them must be dropped before
    // it is destroyed.
    void cleanupTestCase() { setShellTimers(nullptr); }

    // The opener has its result as soon as the close is requested, while the panel stays up for
    // the animation. At 199 ms it is still closing with its content in place, and at 200 ms the
    // closer's task ends and the content is gone.
    void closingGivesTheResultAndHidesAfterTheAnimation()
    {
        auto shown = show(m_panelA.get());
        QCOMPARE(state(), u"shown"_s);
        QCOMPARE(m_overlay->content(), m_panelA.get());
        auto closed = close(u"yes"_s);
        QVERIFY(shown->done);
        QCOMPARE(shown->value, QVariant(u"yes"_s));
        QCOMPARE(state(), u"closing"_s);
        QCOMPARE(m_overlay->content(), m_panelA.get());
        advance(199);
        QVERIFY(!closed->done);
        QCOMPARE(state(), u"closing"_s);
        advance(1);
        QVERIFY(closed->done);
        QCOMPARE(state(), u"hidden"_s);
        QVERIFY(!m_overlay->content());
        // Closing twice is harmless; a late result is dropped.
        auto again = close(u"late"_s);
        advance(200);
        QVERIFY(again->done);
        QCOMPARE(shown->value, QVariant(u"yes"_s));
        QCOMPARE(state(), u"hidden"_s);
    }

    // Showing B over A closes A without a result and makes B wait for the 200 ms of A's animation.
    // Until then the overlay still describes A, and B's content and options take effect together.
    void aReplacedPanelGivesNoneAndTheNextShowsAfterTheAnimation()
    {
        auto first = show(m_panelA.get());
        const int firstToken = m_overlay->contentToken();
        auto second = show(m_panelB.get(), {.centeredInLandscape = true});
        QVERIFY(first->done);
        QVERIFY(!first->value.isValid());
        QCOMPARE(state(), u"closing"_s);
        QCOMPARE(m_overlay->content(), m_panelA.get());
        // B's options must not apply yet, or A would jump to the centre while it is leaving.
        QVERIFY(!m_overlay->centeredInLandscape());
        advance(199);
        QCOMPARE(m_overlay->content(), m_panelA.get());
        advance(1);
        QCOMPARE(state(), u"shown"_s);
        QCOMPARE(m_overlay->content(), m_panelB.get());
        // The token changes with the content, so one showing can be told from the next.
        QVERIFY(m_overlay->contentToken() != firstToken);
        QVERIFY(m_overlay->centeredLayout());
        QVERIFY(!second->done);
        close(42);
        // Read with no time advanced, since the result does not wait for the animation.
        QCOMPARE(second->value, QVariant(42));
    }

    // A third show while the second still waits for the first to leave: the
    // second never appears and gives none; the third follows its own wait.
    void aShowThatNeverAppearedGivesNone()
    {
        auto first = show(m_panelA.get());
        auto second = show(m_panelB.get());
        advance(100);
        auto third = show(m_panelA.get());
        QVERIFY(second->done);
        QVERIFY(!second->value.isValid());
        // The third show came at 100 ms and waits its own 200 ms. At 200 ms, when the second would
        // have appeared, the overlay is therefore still closing, and at 300 ms the third panel is
        // up.
        advance(100);
        QCOMPARE(state(), u"closing"_s);
        advance(100);
        QCOMPARE(state(), u"shown"_s);
        QCOMPARE(m_overlay->content(), m_panelA.get());
        QVERIFY(!third->done);
    }

    // closeOverlayWith*Toast does not wait for its close: the next panel
    // arrives during the close's 200 ms and must survive its end.
    void aShowDuringACloseIsNotWiped_data()
    {
        // The milliseconds between the close and the next show, all of them below the 200 ms that
        // the close takes.
        QTest::addColumn<int>("showAfter");
        QTest::newRow("at once") << 0;
        QTest::newRow("halfway") << 100;
        QTest::newRow("just before the end") << 199;
    }

    void aShowDuringACloseIsNotWiped()
    {
        QFETCH(int, showAfter);
        auto first = show(m_panelA.get());
        m_overlay->closeOverlayWithSuccessToast(u"Saved"_s);
        QVERIFY(first->done);
        advance(showAfter);
        auto next = show(m_panelB.get());
        // The next panel is up 200 ms after it was asked for. With showAfter 100 that is 300 ms
        // after the close, so the close's own end at 200 ms has passed without taking the panel
        // away.
        advance(200);
        QCOMPARE(state(), u"shown"_s);
        QCOMPARE(m_overlay->content(), m_panelB.get());
        // One more second lets any timer left over from the close run out while the panel is up.
        advance(1000);
        QCOMPARE(state(), u"shown"_s);
        QVERIFY(!next->done);
        auto closed = close(u"done"_s);
        QCOMPARE(next->value, QVariant(u"done"_s));
        advance(200);
        QVERIFY(closed->done);
        QCOMPARE(state(), u"hidden"_s);
        // At most 199 + 200 + 1000 + 200 = 1599 ms have passed, so the toast from the first close
        // is still within its three seconds.
        QCOMPARE(ToastList::instance().toasts().size(), 1);
    }

    // The loading overlay replaces a dialog and the work ends before it has
    // appeared: the close is for the loading overlay, which never shows.
    void aCloseForAPanelStillWaitingForItsTurn()
    {
        auto dialog = show(m_panelA.get(), {.centeredInLandscape = true});
        auto loading = std::make_shared<Outcome<QVariant>>();
        m_watchers.push_back(watch(m_overlay->showLoadingOverlay(), loading));
        QVERIFY(dialog->done);
        advance(50);
        m_overlay->closeOverlayWithSuccessToast(u"Saved"_s);
        QVERIFY(loading->done);
        // At 200 ms the loading overlay's turn would have come, but its close at 50 ms cancelled
        // it. That close runs its own 200 ms, so the overlay is still closing here and hidden at
        // 250 ms.
        advance(150);
        QVERIFY(!m_overlay->loading());
        QCOMPARE(state(), u"closing"_s);
        advance(50);
        QCOMPARE(state(), u"hidden"_s);
        advance(1000);
        QCOMPARE(state(), u"hidden"_s);
    }

    // Two closes of one panel (a barrier tap and a button, say), and the
    // next panel shown between their ends: the later close leaves it alone.
    void aSecondCloseDoesNotWipeTheNextPanel()
    {
        show(m_panelA.get());
        close();
        advance(100);
        // A tap while the panel is already leaving must be harmless too.
        m_overlay->barrierTapped();
        close();
        advance(100);
        QCOMPARE(state(), u"hidden"_s);
        // The first close ended at 200 ms, so this panel appears at once. The second close began
        // at 100 ms and ends at 300 ms, while the new panel is up, and it must not hide it.
        auto next = show(m_panelB.get());
        QCOMPARE(state(), u"shown"_s);
        advance(100);
        QCOMPARE(state(), u"shown"_s);
        QCOMPARE(m_overlay->content(), m_panelB.get());
        QVERIFY(!next->done);
        close(u"kept"_s);
        QCOMPARE(next->value, QVariant(u"kept"_s));
    }

    void barrierTaps_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("closes");
        QTest::newRow("sheet") << false << true << true;
        QTest::newRow("panel not dismissible") << false << false << false;
        QTest::newRow("loading overlay") << true << true << false;
    }

    void barrierTaps()
    {
        QFETCH(bool, loading);
        QFETCH(bool, dismissible);
        QFETCH(bool, closes);
        std::shared_ptr<Outcome<QVariant>> shown;
        // The loading overlay is opened without options, so dismissible reaches the overlay only
        // in the other rows.
        if (loading) {
            shown = std::make_shared<Outcome<QVariant>>();
            m_watchers.push_back(watch(m_overlay->showLoadingOverlay(0.5, u"Syncing"_s), shown));
            QVERIFY(m_overlay->loading());
            QVERIFY(m_overlay->transparentBarrier());
            QVERIFY(m_overlay->centeredLayout());
            QCOMPARE(m_overlay->loadingProgress(), QVariant(0.5));
            QCOMPARE(m_overlay->loadingText(), QVariant(u"Syncing"_s));
        } else {
            shown = show(m_panelA.get(), {.barrierDismissible = dismissible});
        }
        m_overlay->barrierTapped();
        QCOMPARE(shown->done, closes);
        // Waiting out a full animation also shows that an ignored tap did not start a close that
        // would end later.
        advance(200);
        QCOMPARE(state(), closes ? u"hidden"_s : u"shown"_s);
        // A tap on the barrier closes without an answer, which the opener sees as an invalid
        // value.
        if (closes)
            QVERIFY(!shown->value.isValid());
        else
            close();
    }

    // Each move is a step from the last position, so two steps of 60 make 120. In these rows a
    // slow release closes the sheet from 110 px and leaves it at 80 px, while a speed of 900
    // towards the edge closes it after only 30 px.
    void dragging_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<QPointF>("velocity");
        QTest::addColumn<QPointF>("offsetAtRelease");
        QTest::addColumn<bool>("closes");
        const QSizeF portrait(600, 900);
        const QSizeF landscape(1000, 600);
        QTest::newRow("bottom sheet, 120 px slowly") << portrait << QList<QPointF>{{0, 60}, {0, 60}}
                                                     << QPointF(0, 40) << QPointF(0, 120) << true;
        QTest::newRow("bottom sheet, 80 px slowly springs back")
            << portrait << QList<QPointF>{{0, 50}, {0, 30}} << QPointF(0, 40) << QPointF(0, 80)
            << false;
        QTest::newRow("bottom sheet, a short fast flick")
            << portrait << QList<QPointF>{{0, 30}} << QPointF(0, 900) << QPointF(0, 30) << true;
        QTest::newRow("bottom sheet, dragged up does not move")
            << portrait << QList<QPointF>{{0, -40}, {0, -20}} << QPointF(0, -900) << QPointF(0, 0)
            << false;
        // Steps away from the edge are dropped, not subtracted: the offset is 50, stays 50 after
        // the -70, and the last 10 makes it 60.
        QTest::newRow("bottom sheet, down then up past its place")
            << portrait << QList<QPointF>{{0, 50}, {0, -70}, {0, 10}} << QPointF(0, 10)
            << QPointF(0, 60) << false;
        // A side sheet moves only sideways: 70 and 50 make 120, and the 3 and 2 downwards are
        // lost.
        QTest::newRow("side sheet, 120 px to the right")
            << landscape << QList<QPointF>{{70, 3}, {50, 2}} << QPointF(30, 0) << QPointF(120, 0)
            << true;
        QTest::newRow("side sheet, a fast flick to the left stays")
            << landscape << QList<QPointF>{{-30, 0}} << QPointF(-900, 0) << QPointF(0, 0) << false;
        QTest::newRow("side sheet ignores a downward drag")
            << landscape << QList<QPointF>{{0, 150}} << QPointF(0, 900) << QPointF(0, 0) << false;
        // A square window is landscape for the overlay.
        QTest::newRow("square window drags sideways")
            << QSizeF(800, 800) << QList<QPointF>{{110, 0}} << QPointF(0, 0) << QPointF(110, 0)
            << true;
    }

    void dragging()
    {
        QFETCH(QSizeF, window);
        QFETCH(QList<QPointF>, moves);
        QFETCH(QPointF, velocity);
        QFETCH(QPointF, offsetAtRelease);
        QFETCH(bool, closes);
        // Set before the drag, because the layout decides which axis counts and which direction
        // leads out.
        m_overlay->setWindowSize(window);
        auto shown = show(m_panelA.get());
        for (const QPointF &move : moves)
            m_overlay->dragUpdate(move.x(), move.y());
        QCOMPARE(QPointF(m_overlay->dragOffsetX(), m_overlay->dragOffsetY()), offsetAtRelease);
        m_overlay->dragEnd(velocity.x(), velocity.y());
        QCOMPARE(shown->done, closes);
        // The offset stays where the finger left it for the whole 200 ms, whether the sheet closes
        // or springs back, and becomes zero only at the end. Clearing it at release would make the
        // sheet jump before its animation.
        advance(199);
        QCOMPARE(QPointF(m_overlay->dragOffsetX(), m_overlay->dragOffsetY()), offsetAtRelease);
        advance(1);
        QCOMPARE(QPointF(m_overlay->dragOffsetX(), m_overlay->dragOffsetY()), QPointF(0, 0));
        QCOMPARE(state(), closes ? u"hidden"_s : u"shown"_s);
        if (!closes)
            close();
    }

    // In the 1000 by 600 window this option centres the panel, so a drag of 150 px and a speed of
    // 2000 both do nothing, although a sheet closes at less.
    void aCentredDialogDoesNotDrag()
    {
        auto shown = show(m_panelA.get(), {.centeredInLandscape = true});
        m_overlay->dragUpdate(0, 150);
        m_overlay->dragEnd(0, 2000);
        QCOMPARE(m_overlay->dragOffsetY(), 0.0);
        QVERIFY(!shown->done);
        close();
    }

    // The orientation decides which of the two flags counts. With only centeredInLandscape set, a
    // panel is centred at 1000 by 600 but is a bottom sheet at 600 by 1000. Equal sides count as
    // landscape.
    void layoutFollowsTheWindowAndTheOptions_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("centeredInLandscape");
        QTest::addColumn<bool>("centeredInPortrait");
        QTest::addColumn<int>("layout");
        const int centered = int(OverlayLayout::centered);
        const int side = int(OverlayLayout::sideSheet);
        const int bottom = int(OverlayLayout::bottomSheet);
        QTest::newRow("landscape sheet") << QSizeF(1000, 600) << false << false << side;
        QTest::newRow("portrait sheet") << QSizeF(600, 1000) << false << false << bottom;
        QTest::newRow("square is landscape") << QSizeF(800, 800) << false << false << side;
        QTest::newRow("dialog, landscape") << QSizeF(1000, 600) << true << false << centered;
        QTest::newRow("dialog, portrait") << QSizeF(600, 1000) << true << false << bottom;
        QTest::newRow("loading, portrait") << QSizeF(600, 1000) << true << true << centered;
    }

    void layoutFollowsTheWindowAndTheOptions()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, centeredInLandscape);
        QFETCH(bool, centeredInPortrait);
        QFETCH(int, layout);
        QCOMPARE(int(overlayLayoutFor(window, centeredInLandscape, centeredInPortrait)), layout);
    }

    // A window turned from landscape to portrait moves an open sheet from
    // the right edge to the bottom.
    void resizingMovesTheSheet()
    {
        show(m_panelA.get());
        // Created after the show, so it counts only the change that the resize causes.
        QSignalSpy layout(m_overlay.get(), &ModalOverlayNotifier::layoutChanged);
        QVERIFY(m_overlay->sideSheet());
        m_overlay->setWindowSize({600, 1000});
        QVERIFY(m_overlay->bottomSheet());
        QCOMPARE(layout.size(), 1);
        close();
    }

    // The page that made the panel went away: nobody can answer it.
    void aPanelWhoseComponentIsGoneCloses()
    {
        auto component = panel();
        auto shown = show(component.get());
        // Losing the component works like a close without a result: the opener is answered at once
        // and the overlay hides 200 ms later.
        component.reset();
        QVERIFY(shown->done);
        QVERIFY(!shown->value.isValid());
        advance(200);
        QCOMPARE(state(), u"hidden"_s);

        // The same for one still waiting for its turn: the panel before it
        // leaves all the same.
        auto first = show(m_panelA.get());
        auto waiting = panel();
        auto second = show(waiting.get());
        // The first panel began to leave when the second was asked for. Losing the second must
        // neither stop that nor leave the overlay waiting for a panel that cannot come.
        waiting.reset();
        advance(200);
        QVERIFY(second->done);
        QCOMPARE(state(), u"hidden"_s);
    }

    // Each toast has its own three seconds. "Saved" starts at 0 ms and the other two at 1000 ms,
    // so there are three at 2999 ms, two from 3000 to 3999 ms and none at 4000 ms.
    void toastsCloseAfterThreeSeconds()
    {
        ToastList &toasts = ToastList::instance();
        showSuccessToast(u"Saved"_s);
        advance(1000);
        // An error without a message still makes a toast, with empty text.
        showErrorToast(std::nullopt);
        showInfoToast(u"Queued"_s);
        using Toast = std::pair<ToastKind, QString>;
        // The newest toast comes first.
        QCOMPARE(toasts.toasts(), (QList<Toast>{{ToastKind::info, u"Queued"_s},
                                                {ToastKind::error, QString()},
                                                {ToastKind::success, u"Saved"_s}}));
        // The model gives the kind as a string rather than as the enum's number.
        QCOMPARE(toasts.data(toasts.index(0), ToastList::KindRole), QVariant(u"info"_s));
        advance(1999);
        QCOMPARE(toasts.count(), 3);
        advance(1);
        QCOMPARE(toasts.count(), 2);
        advance(999);
        QCOMPARE(toasts.count(), 2);
        advance(1);
        QCOMPARE(toasts.count(), 0);
        // The close button takes one away early; its timer then finds nothing.
        const int id = toasts.show(ToastKind::success, u"Copied"_s);
        toasts.dismiss(id);
        QCOMPARE(toasts.count(), 0);
        advance(3000);
        QCOMPARE(toasts.count(), 0);
    }

    void closingWithAToast()
    {
        auto shown = show(m_panelA.get());
        m_overlay->closeOverlayWithErrorToast(u"Delete failed"_s);
        QVERIFY(shown->done);
        // The toast is there as soon as the close is requested, not after the animation.
        QCOMPARE(ToastList::instance().toasts(),
                 (QList<std::pair<ToastKind, QString>>{{ToastKind::error, u"Delete failed"_s}}));
        advance(200);
        QCOMPARE(state(), u"hidden"_s);
    }

    void copyingTellsTheUser_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("toast");
        // An empty language leaves the localizations unset, and the text then falls back to
        // Chinese.
        QTest::newRow("before the first frame") << QString() << u"复制成功"_s;
        QTest::newRow("English") << u"en"_s << u"Copy Success"_s;
        QTest::newRow("Chinese") << u"zh"_s << u"复制成功"_s;
    }

    void copyingTellsTheUser()
    {
        QFETCH(QString, language);
        QFETCH(QString, toast);
        if (!language.isEmpty())
            setCurrentLocalizations(&lookupAppLocalizations(QLocale(language)));
        show(m_panelA.get());
        m_overlay->copyTextWithToast(u"Blue in Green"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Blue in Green"_s);
        // value(0) gives an empty pair for an empty list, so a toast that is missing fails the
        // comparison instead of reading out of range.
        QCOMPARE(ToastList::instance().toasts().value(0).second, toast);
        QCOMPARE(state(), u"closing"_s);
    }

    // A known kind such as notFound is shown in the app's language and wins over the server's
    // message. With no language set, the server's message is used. A serverError and an error
    // without HTTP show their own message, and other exceptions show their what() text.
    void aFailedActionBecomesAnErrorToast_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("toast");
        const MSErrorInfo notFound(MSExceptionType::notFound);
        QTest::newRow("not found, English")
            << std::make_exception_ptr(httpError(notFound, u"Song not found"_s)) << u"en"_s
            << u"Request resource not found"_s;
        QTest::newRow("not found, Chinese")
            << std::make_exception_ptr(httpError(notFound, u"Song not found"_s)) << u"zh"_s
            << u"请求的资源不存在"_s;
        QTest::newRow("not found before the first frame")
            << std::make_exception_ptr(httpError(notFound, u"Song not found"_s)) << QString()
            << u"Song not found"_s;
        QTest::newRow("server error with a message")
            << std::make_exception_ptr(
                   httpError(MSErrorInfo(MSExceptionType::serverError), u"Wrong parameter"_s))
            << u"en"_s << u"Wrong parameter"_s;
        // Nothing can be said here, yet the toast still appears, with empty text.
        QTest::newRow("HTTP error without a message")
            << std::make_exception_ptr(httpError(std::nullopt, std::nullopt)) << u"en"_s
            << QString();
        QTest::newRow("server failure without HTTP")
            << std::make_exception_ptr(
                   MSError(MSErrorInfo(MSExceptionType::insufficientPermissions),
                           u"Not allowed to delete"_s))
            << u"en"_s << u"Not allowed to delete"_s;
        QTest::newRow("any other failure")
            << std::make_exception_ptr(std::runtime_error("disk full")) << u"en"_s
            << u"disk full"_s;
    }

    void aFailedActionBecomesAnErrorToast()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, language);
        QFETCH(QString, toast);
        if (!language.isEmpty())
            setCurrentLocalizations(&lookupAppLocalizations(QLocale(language)));
        auto out = std::make_shared<Outcome<bool>>();
        // The exception must not come out of runWithErrorToast: it becomes the toast, and the
        // caller learns of it only through the false result.
        m_watchers.push_back(watchBool(runWithErrorToast(failWith(failure)), out));
        QVERIFY(out->done);
        QVERIFY(!out->value);
        QCOMPARE(ToastList::instance().toasts(),
                 (QList<std::pair<ToastKind, QString>>{{ToastKind::error, toast}}));
    }

    // True tells the caller that the action finished, so it can go on to its own success message.
    void aSuccessfulActionShowsNothing()
    {
        auto out = std::make_shared<Outcome<bool>>();
        m_watchers.push_back(watchBool(runWithErrorToast(succeed()), out));
        QVERIFY(out->done);
        QVERIFY(out->value);
        QCOMPARE(ToastList::instance().count(), 0);
    }

    // A message that quotes the request's address keeps its secrets off screen.
    void theToastMasksSecrets()
    {
        // Checks only that the value of p is gone, and leaves open what stands in its place.
        const QString text = errorToastText(std::make_exception_ptr(
            httpError(std::nullopt, u"failed: http://127.0.0.1/rest/ping?u=me&p=hunter2"_s)));
        QVERIFY2(!text.contains(u"hunter2"_s), qPrintable(text));
    }

    // An overlay that goes away answers every task still waiting, once it is gone.
    void waitingTasksEndWithTheOverlay()
    {
        auto shown = show(m_panelA.get());
        auto replaced = show(m_panelB.get());
        auto closing = close();
        // Destroyed while the close is still in its animation. No time is advanced, so the
        // closer's task can end only through the overlay's destruction.
        m_overlay.reset();
        QCoreApplication::processEvents();
        QVERIFY(shown->done);
        QVERIFY(replaced->done);
        QVERIFY(!replaced->value.isValid());
        QVERIFY(closing->done);
        m_overlay = std::make_unique<ModalOverlayNotifier>();
    }
};

// The clipboard test needs a GUI application, so a main without one would not do.
VELLORIA_TEST_GUI_MAIN(TestModalOverlay)
#include "tst_modaloverlay.moc"
