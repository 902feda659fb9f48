/*
 * Tests the event bus and the pieces that decide when work runs: the background task list fed by
 * bus events, the debouncer, the debounced queue save and the throttle. Bus tests build their own
 * EventBus, post events and let the event loop deliver them before they compare what the listeners
 * recorded. Debounce tests wait in real time, while the throttle test moves a manual clock. The
 * queue saver and the app clock are global, so the tests that set them clear them again.
 */
#include "core/appsettings.h"
#include "core/backgroundtasklist.h"
#include "core/clock.h"
#include "core/debounce.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "testenvironment.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
struct Ping : AppEvent {
    explicit Ping(int v) : value(v) {}
    int value;
};
// A subtype without members of its own, used to show that listeners for Ping and for AppEvent also
// receive what derives from them.
struct SpecialPing : Ping {
    using Ping::Ping;
};

BackgroundTaskEvent task(BackgroundTaskType type, bool running, int count = 0)
{
    BackgroundTaskEvent e;
    e.type = type;
    e.running = running;
    e.count = count;
    return e;
}

QList<BackgroundTaskType> types(const BackgroundTaskList &list)
{
    QList<BackgroundTaskType> out;
    for (const auto &t : list.tasks())
        out << t.type;
    return out;
}
} // namespace

class TestEventBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Listeners run in the order they subscribed, and events in the order they were posted.
    // Ping(1) reaches a, any and b, the lifecycle event reaches life and any, and SpecialPing(2)
    // reaches a, any and b: 3 + 2 + 3 = 8 entries.
    void deliversLaterInOrderByType()
    {
        EventBus bus;
        QObject context;
        QStringList seen;
        bus.listen<Ping>(&context,
                         [&](const Ping &p) { seen << u"a"_s + QString::number(p.value); });
        bus.listen<AppLifecycleEvent>(&context, [&](const AppLifecycleEvent &e) {
            seen << u"life:"_s + lifecycleStateText(e.state);
        });
        bus.listen<AppEvent>(&context, [&](const AppEvent &) { seen << u"any"_s; });
        bus.listen<Ping>(&context,
                         [&](const Ping &p) { seen << u"b"_s + QString::number(p.value); });

        bus.post(Ping(1));
        bus.post(AppLifecycleEvent(Qt::ApplicationHidden));
        bus.post(SpecialPing(2));
        QVERIFY(seen.isEmpty()); // never inside the post
        QTRY_COMPARE(seen.size(), 8);
        QCOMPARE(seen, (QStringList{u"a1"_s, u"any"_s, u"b1"_s, u"life:AppLifecycleState.paused"_s,
                                    u"any"_s, u"a2"_s, u"any"_s, u"b2"_s}));
    }

    void onlyEventsPostedAfterSubscribing()
    {
        EventBus bus;
        QObject context;
        // Posted before anyone listens and still undelivered when the listener subscribes below,
        // yet it must not arrive.
        bus.post(Ping(1));
        QList<int> seen;
        bus.listen<Ping>(&context, [&](const Ping &p) { seen << p.value; });
        bus.post(Ping(2));
        QTRY_COMPARE(seen, QList<int>{2});
        // The extra wait gives a late or repeated delivery time to show up.
        QTest::qWait(20);
        QCOMPARE(seen, QList<int>{2});
    }

    void cancelAndContextEndDelivery()
    {
        EventBus bus;
        QList<int> seen;
        auto *context = new QObject;
        QObject keep;
        // The two subscriptions end in different ways: this one by cancel() while its context
        // lives on, the other by the deletion of its context. The offset of 100 tells their
        // entries apart.
        Subscription s = bus.listen<Ping>(&keep, [&](const Ping &p) { seen << p.value; });
        bus.listen<Ping>(context, [&](const Ping &p) { seen << 100 + p.value; });
        bus.post(Ping(1));
        QTRY_COMPARE(seen, (QList<int>{1, 101}));
        delete context;
        s.cancel();
        QVERIFY(!s.isActive());
        bus.post(Ping(2));
        QTest::qWait(20);
        QCOMPARE(seen, (QList<int>{1, 101}));
        // Both must also leave the listener list, not merely stay silent.
        QCOMPARE(bus.listenerCount(), 0);
    }

    // The newest start stands first. Starting a type that is already listed moves it to the front
    // instead of adding a second entry, and a stop removes it.
    void backgroundTaskListSequence()
    {
        EventBus bus;
        BackgroundTaskList list(bus);
        bus.post(task(BackgroundTaskType::loadingSong, true));
        bus.post(task(BackgroundTaskType::loadingAlbum, true));
        QTRY_COMPARE(types(list),
                     (QList{BackgroundTaskType::loadingAlbum, BackgroundTaskType::loadingSong}));
        bus.post(task(BackgroundTaskType::loadingSong, true));
        QTRY_COMPARE(types(list),
                     (QList{BackgroundTaskType::loadingSong, BackgroundTaskType::loadingAlbum}));
        bus.post(task(BackgroundTaskType::loadingSong, false));
        QTRY_COMPARE(types(list), (QList{BackgroundTaskType::loadingAlbum}));

        bus.post(task(BackgroundTaskType::downloadAudio, true, 1));
        bus.post(task(BackgroundTaskType::downloadAudio, true, 3));
        QTRY_COMPARE(list.tasks().size(), 2);
        // The second start replaced the count 1 with 3, and the size of 2 is this task plus the
        // album still loading.
        QCOMPARE(list.tasks().first().count, 3);
        bus.post(task(BackgroundTaskType::downloadAudio, false));
        QTRY_COMPARE(types(list), (QList{BackgroundTaskType::loadingAlbum}));
    }

    void standardTexts()
    {
        // The second argument selects the language: true gives the Chinese text, false the English
        // one.
        QCOMPARE(backgroundTaskStandardText(BackgroundTaskType::connectServer, true),
                 u"正在连接服务器"_s);
        QCOMPARE(backgroundTaskStandardText(BackgroundTaskType::loadingSong, false),
                 u"Getting song..."_s);
    }

    void debounceRunsOnceAfterTheLastCall()
    {
        int runs = 0;
        QElapsedTimer sinceLast;
        qint64 ranAfter = -1;
        Debouncer debouncer(200ms, [&] {
            ++runs;
            ranAfter = sinceLast.elapsed();
        });
        debouncer.call();
        // Half the delay passes, so the second call comes while the first is still pending and
        // must restart the wait. Otherwise the run would come about 100 ms after the second call
        // and fail the check below.
        QTest::qWait(100);
        debouncer.call();
        sinceLast.start();
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
        // Leaves 10 ms of tolerance for a timer that fires slightly early.
        QVERIFY2(ranAfter >= 190, qPrintable(QString::number(ranAfter)));
        // Longer than the 200 ms delay, so a second run left over from the first call would be
        // counted.
        QTest::qWait(300);
        QCOMPARE(runs, 1);
    }

    void queueSaveIsDebouncedByOneSecond()
    {
        int runs = 0;
        AppSettings::setQueueSaver([&] { ++runs; });
        QElapsedTimer timer;
        AppSettings::saveQueueDebounced().call();
        QTest::qWait(500);
        AppSettings::saveQueueDebounced().call();
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 3000);
        QVERIFY(timer.elapsed() >= 990);
        // The saver refers to the local counter and must be gone before the test returns.
        AppSettings::setQueueSaver(nullptr);
    }

    void throttleIsLeadingEdge()
    {
        ManualClock clock;
        setAppClock(&clock);
        Throttle throttle(500ms);
        QVERIFY(throttle.tryAcquire());
        // At 499 ms the attempt is refused, at 500 ms the next one passes. The refused attempt
        // therefore does not restart the interval.
        clock.advanceMs(499);
        QVERIFY(!throttle.tryAcquire());
        clock.advanceMs(1);
        QVERIFY(throttle.tryAcquire());
        setAppClock(nullptr);
    }
};

VELLORIA_TEST_MAIN(TestEventBus)
#include "tst_eventbus.moc"
