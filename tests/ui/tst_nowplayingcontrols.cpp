/*
 * Checks the logic behind the now playing page without drawing it: which parts fit a given size,
 * and how the controls model turns queue, lyric, transcoding and volume events into what is shown.
 * Layout tests set sizes on a NowPlayingArrangement and read its answers. Model tests build a
 * World, which starts a PlayerManager with a recording output, and then post events to it. The
 * last test couples the router with the global open flag. Delays of the pager run on hand-moved
 * timers shared by all tests.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/sleeptimer.h"
#include "playbackfakes.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "ui/appstate/globalflags.h"
#include "ui/nowplaying/nowplayingarrangement.h"
#include "ui/nowplaying/nowplayingcontrolsmodel.h"
#include "ui/nowplaying/nowplayingpageopener.h"
#include "ui/overlay/shelltimers.h"
#include "ui/shell/router.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Gives items with the ids s0, s1 and so on, so position and id agree.
QList<QueueItem> songs(int count)
{
    QList<QueueItem> items;
    for (int i = 0; i < count; ++i) {
        QueueItemData d;
        d.id = u"s"_s + QString::number(i);
        d.title = u"Song "_s + QString::number(i);
        items << QueueItem(std::move(d));
    }
    return items;
}
} // namespace

class TestNowPlayingControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppSettings::useFreshDefaultsForTests();
        // Installed before any model exists, so that the pager's delay follows advance().
        setShellTimers(&m_timers);
    }
    void cleanupTestCase()
    {
        setShellTimers(nullptr);
        AppSettings::resetForTests();
    }

    // The large landscape page's left half by its height: the disc takes
    // what the column leaves (at least 280 px), and the column shows what
    // fits the height it gets; without room under the disc the column takes all.
    void theLeftHalfFollowsItsHeight_data()
    {
        // With a disc the column gets the height less 280: 570 leaves 290 and shows everything,
        // 569 leaves 289 and drops the lyric line, 529 leaves 249 and drops the progress, and 400
        // leaves 120, enough only for the row. Above 570 the disc takes the rest, so 700 gives it
        // 410 and the column 290.
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("disc");
        QTest::addColumn<double>("discHeight");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("lyricLine");
        QTest::addColumn<bool>("progress");
        QTest::newRow("700: a taller disc") << 700.0 << true << 410.0 << true << true << true;
        QTest::newRow("570: all four") << 570.0 << true << 280.0 << true << true << true;
        QTest::newRow("569: no lyric line") << 569.0 << true << 280.0 << true << false << true;
        QTest::newRow("530: progress from here") << 530.0 << true << 280.0 << true << false << true;
        QTest::newRow("529: no progress") << 529.0 << true << 280.0 << true << false << false;
        QTest::newRow("485: the title") << 485.0 << true << 280.0 << true << false << false;
        QTest::newRow("400: only the row") << 400.0 << true << 280.0 << false << false << false;
        QTest::newRow("397: still a disc") << 397.0 << true << 280.0 << false << false << false;
        // One pixel less than 397 would leave the column 116 beside a 280 disc. The disc goes
        // instead, and the column has all 396 to itself, so every item is back.
        QTest::newRow("396: no disc, all four") << 396.0 << false << 0.0 << true << true << true;
        QTest::newRow("289: no lyric line") << 289.0 << false << 0.0 << true << false << true;
        QTest::newRow("204: only the row") << 204.0 << false << 0.0 << false << false << false;
    }

    void theLeftHalfFollowsItsHeight()
    {
        QFETCH(double, height);
        QFETCH(bool, disc);
        QFETCH(double, discHeight);
        QFETCH(bool, title);
        QFETCH(bool, lyricLine);
        QFETCH(bool, progress);
        NowPlayingArrangement arrangement;
        arrangement.setLarge(true);
        arrangement.setLandscape(true);
        arrangement.setBodyHeight(height);
        QCOMPARE(arrangement.leftDisc(), disc);
        QCOMPARE(arrangement.discHeight(), discHeight);
        QCOMPARE(arrangement.showTitle(), title);
        QCOMPARE(arrangement.showLyricLine(), lyricLine);
        QCOMPARE(arrangement.showProgress(), progress);
    }

    // Only the large landscape page gives its column a height: the others
    // show every item however low the body, and no disc on the left.
    void otherLayoutsShowTheWholeColumn_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("small landscape") << false << true;
        QTest::newRow("small portrait") << false << false;
        QTest::newRow("large portrait") << true << false;
    }

    void otherLayoutsShowTheWholeColumn()
    {
        QFETCH(bool, large);
        QFETCH(bool, landscape);
        NowPlayingArrangement arrangement;
        arrangement.setLarge(large);
        arrangement.setLandscape(landscape);
        // Low enough to leave only the row on the large landscape page, so seeing all items here
        // proves that the height is ignored.
        arrangement.setBodyHeight(150);
        QVERIFY(!arrangement.leftDisc());
        QVERIFY(arrangement.showTitle() && arrangement.showLyricLine() &&
                arrangement.showProgress());
    }

    // The limit itself still counts as narrow.
    void theRowIsWideAbove252()
    {
        NowPlayingArrangement arrangement;
        arrangement.setRowWidth(252);
        QVERIFY(!arrangement.wideRow());
        arrangement.setRowWidth(253);
        QVERIFY(arrangement.wideRow());
    }

    // With three tabs all are shown. With two, a wide page leaves out the songs and a tall one
    // leaves out the lyrics. The titles keep the order of the tabs.
    void theTabsFollowTheControllerAndOrientation_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("three tabs")
            << 3 << true << QStringList{u"recommend"_s, u"songs"_s, u"lyrics"_s}
            << QStringList{u"Suggestion"_s, u"Song"_s, u"Lyrics"_s};
        QTest::newRow("large, wide") << 2 << true << QStringList{u"recommend"_s, u"lyrics"_s}
                                     << QStringList{u"Suggestion"_s, u"Lyrics"_s};
        QTest::newRow("large, tall") << 2 << false << QStringList{u"recommend"_s, u"songs"_s}
                                     << QStringList{u"Suggestion"_s, u"Song"_s};
    }

    void theTabsFollowTheControllerAndOrientation()
    {
        QFETCH(int, length);
        QFETCH(bool, landscape);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, titles);
        NowPlayingArrangement arrangement;
        arrangement.setTabCount(length);
        arrangement.setLandscape(landscape);
        QCOMPARE(arrangement.tabs(), tabs);
        QCOMPARE(arrangement.tabTitles(), titles);
    }

    // Previous and next follow the queue: none without one, and no next at
    // the last position without loop mode.
    void previousAndNextFollowTheQueue()
    {
        World world;
        NowPlayingControlsModel model(*world.manager, AppRuntime::eventBus());
        QVERIFY(!model.hasPrevious());
        QVERIFY(!model.hasNext());
        world.manager->queueManager().setState(QueueState(songs(3), 1, {}, u"q"_s, PlayMode::all));
        // The state was set on the queue directly, so the current item is announced to the model
        // before its answers are read.
        world.postCurrent();
        QVERIFY(model.hasPrevious());
        QVERIFY(model.hasNext());
        // Index 2 is the last of three songs, and PlayMode::all does not wrap round to the first.
        world.manager->queueManager().setState(QueueState(songs(3), 2, {}, u"q"_s, PlayMode::all));
        world.postCurrent();
        QVERIFY(model.hasPrevious());
        QVERIFY(!model.hasNext());
    }

    // Transcoding wins over the sleep timer; when the wait ends the
    // remaining time shows again; with neither there is no badge.
    void theBadgeShowsTranscodingOverTheSleepTimer()
    {
        // The clock stands still, so the remaining time reads 10:00 however long the waits below
        // take. It must be in place before the sleep timer starts.
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        setAppClock(&clock);
        World world;
        NowPlayingControlsModel model(*world.manager, AppRuntime::eventBus());
        QVERIFY(!model.badgeVisible());
        world.manager->sleepTimer().startSleepTimer(10min);
        QTRY_VERIFY(model.badgeVisible());
        QVERIFY(!model.transcoding());
        const QString remaining = model.badgeText();
        QCOMPARE(remaining, u"10:00"_s);
        AppRuntime::eventBus().post(TranscodeWaitEvent(true));
        QTRY_VERIFY(model.transcoding());
        QCOMPARE(model.badgeText(), u"Transcoding"_s);
        AppRuntime::eventBus().post(TranscodeWaitEvent(false));
        QTRY_VERIFY(!model.transcoding());
        // The timer kept running underneath, and its text is unchanged because the clock never
        // moved.
        QCOMPARE(model.badgeText(), remaining);
        world.manager->sleepTimer().cancelSleepTimer();
        QTRY_VERIFY(!model.badgeVisible());
        // The clock is local to this test, so the global pointer must not outlive it.
        setAppClock(nullptr);
    }

    void theLyricLineFollowsItsEvents()
    {
        World world;
        NowPlayingControlsModel model(*world.manager, AppRuntime::eventBus());
        QVERIFY(!model.hasLyricLine());
        CurrentLyricLine line;
        line.index = 0;
        line.currentLine = u"la la"_s;
        // Checked without waiting, so the event has to reach the model within post().
        world.manager->events().post(PlayerEvent::ofLyricLine(line));
        QVERIFY(model.hasLyricLine());
        QCOMPARE(model.lyricLine(), u"la la"_s);
        // An event without a line clears the one that was shown.
        world.manager->events().post(PlayerEvent::ofLyricLine(std::nullopt));
        QVERIFY(!model.hasLyricLine());
    }

    // Three swipes to the volume-up page raise the volume three steps, and
    // each asks the pager back to the middle 300 ms later.
    void eachSwipeStepsTheVolumeOnceAndReturns()
    {
        World world;
        NowPlayingControlsModel model(*world.manager, AppRuntime::eventBus());
        QSignalSpy back(&model, &NowPlayingControlsModel::returnToMiddlePage);
        for (int i = 0; i < 3; ++i) {
            // Page 2 raises the volume and page 0 lowers it. The request to return comes at 300 ms
            // exactly, so the count is still i after 299 ms and i + 1 one millisecond later.
            model.onVolumePagerSwiped(2);
            m_timers.advance(299ms);
            QCOMPARE(back.count(), i);
            m_timers.advance(1ms);
            QCOMPARE(back.count(), i + 1);
        }
        model.onVolumePagerSwiped(0);
        m_timers.advance(300ms);
        // The whole list is compared, so a swipe that stepped twice, or a return to the middle
        // that counted as a swipe, would fail here.
        QCOMPARE(world.player->calls,
                 (QStringList{u"volumeUp"_s, u"volumeUp"_s, u"volumeUp"_s, u"volumeDown"_s}));
    }

    // Without an output the swipe changes nothing, yet the pager returns.
    void withoutAnOutputTheSwipeOnlyReturns()
    {
        // This manager has no player hook and is never initialised, so there is no output to
        // receive the step.
        PlayerManager manager;
        NowPlayingControlsModel model(manager, AppRuntime::eventBus());
        QSignalSpy back(&model, &NowPlayingControlsModel::returnToMiddlePage);
        model.onVolumePagerSwiped(2);
        m_timers.advance(300ms);
        QCOMPARE(back.count(), 1);
    }

    // A standing window opens now playing as the page and closing leaves
    // it; a lying one leaves the router to the panel.
    void aStandingWindowOpensThePage()
    {
        EventBus bus;
        Router router(bus);
        GlobalFlags &flags = GlobalFlags::instance();
        // The flags are one object for the whole process, so the test starts from a known state
        // and leaves it closed again at the end.
        flags.setNowPlayingOpen(false);
        NowPlayingPageOpener opener(router);
        // The orientation is set before the flag, because it decides whether opening goes to the
        // router.
        opener.setPortrait(true);
        flags.setNowPlayingOpen(true);
        QCOMPARE(router.location(), u"/now_playing"_s);
        QVERIFY(opener.pageShown());
        flags.setNowPlayingOpen(false);
        QCOMPARE(router.location(), u"/"_s);
        QVERIFY(!opener.pageShown());

        // Leaving the page through the sidebar closes now playing.
        flags.setNowPlayingOpen(true);
        // The link runs both ways: the flag moves the router, and a route change away from the
        // page clears the flag.
        QVERIFY(router.go(u"/songs"_s));
        QVERIFY(!flags.nowPlayingOpen());

        opener.setPortrait(false);
        flags.setNowPlayingOpen(true);
        // The location is still the one from the sidebar step, so opening in a lying window did
        // not touch the router.
        QCOMPARE(router.location(), u"/songs"_s);
        flags.setNowPlayingOpen(false);
    }

private:
    // A started PlayerManager with its recording output. The hook captures this object's address,
    // so a World must stay where it was built.
    struct World {
        World()
        {
            manager = std::make_unique<PlayerManager>();
            manager->hooks().createPlayer =
                [this](PlayerType type, PlayQueueManager &queue) -> std::unique_ptr<Player> {
                if (type != PlayerType::local)
                    return nullptr;
                auto made = std::make_unique<RecordingPlayer>(queue, type);
                player = made.get();
                return made;
            };
            // Run to its end after the hook is set, so the player made during the start is the
            // recording one and the pointer is filled.
            runTask(manager->initPlayerManager());
        }
        // Posts the queue's current item as an audio info event, as a stand for playback reaching
        // it.
        void postCurrent()
        {
            manager->events().post(PlayerEvent::ofAudioInfo(manager->queueManager().currentItem()));
        }
        std::unique_ptr<PlayerManager> manager;
        // Owned by the manager and null until the hook has made a local player.
        RecordingPlayer *player = nullptr;
    };

    ManualShellTimers m_timers;
};

QTEST_GUILESS_MAIN(TestNowPlayingControls)
#include "tst_nowplayingcontrols.moc"
