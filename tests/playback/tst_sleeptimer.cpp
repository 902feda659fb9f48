/*
 * Drives the sleep timer by hand: a manual clock replaces the app's clock, and each test moves it
 * and calls the tick itself, so no real time passes. Player events are posted to the manager's bus
 * to imitate playback, and the recorded output calls show whether playback was paused. The tests
 * cover when the timer announces itself, how it is cancelled, and the stop that waits for the end
 * of the playing song. Every test gets a new world and clock from init().
 */
#include "logcapture.h"
#include "playback/sleeptimer.h"
#include "playcommandworld.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;
using namespace std::chrono;

class TestSleepTimer : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlayCommandWorld> m_world;
    // The app clock is a plain pointer to this object, so cleanup() withdraws it before the next
    // init() replaces the object.
    std::unique_ptr<ManualClock> m_clock;
    // Counts SleepTimerEvent only. Read it through events(), because posted events are not counted
    // until the loop has run.
    int m_events = 0;
    QList<LibrarySong> m_songs;

    SleepTimer &timer() { return m_world->manager->sleepTimer(); }
    // The events delivered so far (the bus delivers on the loop).
    int events()
    {
        // The second pass picks up events that were posted while the first was delivering.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return m_events;
    }
    // The tests check the result right after posting, without running the loop, so they rely on
    // this bus delivering at once, unlike the app's event bus.
    void post(const PlayerEvent &event) { m_world->manager->events().post(event); }
    // The time is up while the first song plays.
    void runOut()
    {
        // 61 seconds on a one-minute timer is one second past the end, so a single tick is enough
        // to finish it.
        timer().startSleepTimer(minutes(1));
        m_clock->advanceMs(61000);
        timer().sleepTimerTick();
    }

private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<PlayCommandWorld>();
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(23, 0)));
        setAppClock(m_clock.get());
        m_events = 0;
        AppRuntime::eventBus().listen<SleepTimerEvent>(
            m_world->manager.get(), [this](const SleepTimerEvent &) { ++m_events; });
        m_songs = {m_world->addSong(u"a"_s, 200), m_world->addSong(u"b"_s, 200)};
        m_world->manager->queueManager().setState(PlayCommandWorld::queueOf(m_songs));
        m_world->initialise();
        // The output has to count as playing, or the end of the timer would pause at once instead
        // of waiting for the song. Calls made during initialisation are cleared so that the tests
        // see only their own.
        m_world->output->isPlaying = true;
        m_world->output->calls.clear();
    }
    void cleanup()
    {
        m_world.reset();
        setAppClock(nullptr);
    }

    // A 15-minute timer posts at its start, at each tick whose remaining
    // whole seconds are a multiple of 20, at every tick of the last minute
    // and at its end; a late tick that skips a multiple posts nothing.
    void theCadence()
    {
        timer().startSleepTimer(minutes(15));
        QVERIFY(timer().isRunning());
        QCOMPARE(timer().endTime(), m_clock->now().addSecs(900));
        // Starting posts one event before any tick has run.
        QCOMPARE(events(), 1);
        QList<int> posted; // remaining whole seconds at each tick that posted
        // Events are drained before the tick as well as after it, so a step is noted only when its
        // own tick posted. Whole seconds come from integer division: 760.5 s left is noted as 760.
        const auto tickAfter = [&](int ms) {
            m_clock->advanceMs(ms);
            const int before = events();
            timer().sleepTimerTick();
            if (events() > before)
                posted.append(int(m_clock->now().msecsTo(*timer().endTime()) / 1000));
        };
        for (int t = 1; t <= 100; ++t)
            tickAfter(1000);
        QCOMPARE(posted, (QList<int>{880, 860, 840, 820, 800}));
        posted.clear();
        // 799.5 s left, then 778.5: a tick that lands past 780 posts nothing.
        tickAfter(500);
        tickAfter(21000);
        QVERIFY(posted.isEmpty());
        posted.clear();
        // Starts at 778.5 s left and ends at 62.5 s. The half second stays, so 760.5 s still
        // counts as 760, a multiple of 20, and posts.
        while (m_clock->now().msecsTo(*timer().endTime()) > 62500)
            tickAfter(1000);
        QCOMPARE(posted, (QList<int>{760, 740, 720, 700, 680, 660, 640, 620, 600, 580, 560, 540,
                                     520, 500, 480, 460, 440, 420, 400, 380, 360, 340, 320, 300,
                                     280, 260, 240, 220, 200, 180, 160, 140, 120, 100, 80}));
        posted.clear();
        // 62 ticks run from 61.5 s left down to 0.5 s. The first has 61 whole seconds left and
        // posts nothing; the other 61 post 60 down to 0.
        for (int i = 0; i < 62; ++i)
            tickAfter(1000);
        QCOMPARE(posted.size(), 61); // 61.5 s .. 0.5 s left: 60 is a multiple of 20
        QCOMPARE(posted.first(), 60);
        QCOMPARE(posted.last(), 0);
        // Past the end: the timer cancels itself (one event) and stops (another).
        const int before = events();
        // From 0.5 s before the end to 0.5 s after it.
        m_clock->advanceMs(1000);
        timer().sleepTimerTick();
        QCOMPARE(events(), before + 2);
        QVERIFY(!timer().isRunning());
        QVERIFY(!timer().endTime());
        QCOMPARE(m_world->output->calls, QStringList{u"pause"_s});
        QVERIFY(m_log.contains(u"到达预设定时停止时间"_s));
        QVERIFY(m_log.contains(u"自动停止播放"_s));
    }

    void cancellingStopsNothing()
    {
        timer().startSleepTimer(minutes(5));
        // Taken after the start, so the event of the start is not counted as one of the
        // cancellation.
        const int before = events();
        timer().cancelSleepTimer();
        QCOMPARE(events(), before + 1);
        QVERIFY(!timer().endTime());
        QVERIFY(!timer().isRunning());
        // 400 seconds would be well past the end of the five-minute timer, so a tick that still
        // acted on it would pause here.
        m_clock->advanceMs(400000);
        timer().sleepTimerTick();
        QVERIFY(m_world->output->calls.isEmpty());
    }

    // With "stop when the song finished" on, the song that was playing plays
    // to its end; what counts as its end, and what drops the pending stop.
    void stopAtTheSongsEnd_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("paused");
        QTest::newRow("the next song becomes current") << u"next"_s << true;
        QTest::newRow("the same song is refreshed") << u"refresh"_s << false;
        QTest::newRow("play mode one starts it again") << u"loopOne"_s << true;
        QTest::newRow("a seek within the song") << u"seek"_s << false;
        QTest::newRow("the queue ends") << u"completed"_s << true;
        QTest::newRow("a pause, then a later list") << u"pauseThenNext"_s << false;
    }
    void stopAtTheSongsEnd()
    {
        QFETCH(QString, then);
        QFETCH(bool, paused);
        AppSettings::player().stopWhenSongFinished = true;
        runOut();
        QVERIFY(timer().stopAtSongEnd());
        // The time is up, but the song plays on: only the pending stop has been noted.
        QVERIFY(m_world->output->calls.isEmpty());
        const QueueItem a = queueItemFromSong(m_songs.at(0));
        const QueueItem b = queueItemFromSong(m_songs.at(1));
        const auto position = [](double s) {
            return PlayerEvent::ofPosition(
                PositionInfo{duration_cast<PlayerDuration>(duration<double>(s)), PlayerDuration(0),
                             seconds(200)});
        };
        // Gives the timer a last known position in mid-song, against which the later positions are
        // a jump.
        post(position(150));
        if (then == u"next"_s) {
            post(PlayerEvent::ofAudioInfo(b));
        } else if (then == u"refresh"_s) {
            // Still the same song with only its star changed, so a new item alone must not count
            // as the song's end.
            QueueItem starred = a;
            starred.edit().starred = true;
            post(PlayerEvent::ofAudioInfo(starred));
        } else if (then == u"loopOne"_s) {
            // From 199.6 s of 200 back to 0.3 s is a restart after the end. The seek below also
            // goes back, from 150 s to 20 s, but starts far from the end and so must not stop
            // anything.
            post(position(199.6));
            post(position(0.3));
        } else if (then == u"seek"_s) {
            post(position(20));
        } else if (then == u"completed"_s) {
            post(PlayerEvent::ofPlayState(PlayerProcessingState::completed));
        } else if (then == u"pauseThenNext"_s) {
            // Pausing drops the pending stop, so resuming and then moving to another song plays
            // on.
            post(PlayerEvent::ofPlaying(false));
            QVERIFY(!timer().stopAtSongEnd());
            post(PlayerEvent::ofPlaying(true));
            post(PlayerEvent::ofAudioInfo(b));
        }
        QCOMPARE(m_world->output->calls.contains(u"pause"_s), paused);
        // In every other row exactly one of the two holds: the stop is still pending or it has
        // been carried out. After a pause neither does, hence the exception.
        QVERIFY(timer().stopAtSongEnd() != paused || then == u"pauseThenNext"_s);
        if (then == u"pauseThenNext"_s)
            QVERIFY(!timer().stopAtSongEnd());
    }

    void pausedPlaybackStopsAtOnce()
    {
        AppSettings::player().stopWhenSongFinished = true;
        // With nothing playing there is no song end to wait for, so the setting makes no
        // difference.
        m_world->output->isPlaying = false;
        runOut();
        QVERIFY(!timer().stopAtSongEnd());
        QCOMPARE(m_world->output->calls, QStringList{u"pause"_s});
    }

    void aNewTimerDropsThePendingStop()
    {
        AppSettings::player().stopWhenSongFinished = true;
        runOut();
        QVERIFY(timer().stopAtSongEnd());
        timer().cancelSleepTimer();
        // Cancelling leaves a stop that is already pending; only the new timer below drops it.
        QVERIFY(timer().stopAtSongEnd());
        timer().startSleepTimer(minutes(30));
        QVERIFY(!timer().stopAtSongEnd());
        // The change to the second song would have paused playback had the stop still been
        // pending.
        post(PlayerEvent::ofAudioInfo(queueItemFromSong(m_songs.at(1))));
        QVERIFY(m_world->output->calls.isEmpty());
    }
};

VELLORIA_TEST_MAIN(TestSleepTimer)
#include "tst_sleeptimer.moc"
