/*
 * Feeds player events into a world built anew for each test and checks what the play trackers do
 * in return: report a play, ask for upcoming streams, wait out a transcoding, resume or store the
 * place in a long track. The PlayTracker tests fill the queue, build the tracker and replace its
 * hooks before the first event is posted or a wait is started. Results come back through counters
 * in the hooks, the output's recorded calls, the log and the wait events gathered from the
 * app-wide bus. Tests that depend on passing time move a manual clock instead of waiting.
 */
#include "core/events.h"
#include "data/localsongqueries.h"
#include "logcapture.h"
#include "playback/longaudiotracker.h"
#include "playback/playtracker.h"
#include "playback/proxy/cachingsource.h"
#include "playback/streamready.h"
#include "playcommandworld.h"
#include "storage/playablefile.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// The middle field stays zero because these tests vary only position and duration. A duration of 0
// plays the part of a track whose length is unknown.
PositionInfo at(milliseconds position, seconds duration)
{
    return PositionInfo{position, PlayerDuration(0), duration};
}

} // namespace

class TestPlayTracking : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlayCommandWorld> m_world;
    // The app clock gets a bare pointer to this object, so it has to live until cleanup() sets the
    // app clock back to null.
    std::unique_ptr<ManualClock> m_clock;
    // The waiting flag of each TranscodeWaitEvent in order of delivery; init() empties it for
    // every test and data row.
    QList<bool> m_waitEvents;

    // Six songs queued, the first current and playing.
    QList<LibrarySong> startSixSongs(int duration = 240)
    {
        QList<LibrarySong> songs;
        for (int i = 0; i < 6; ++i)
            songs.append(m_world->addSong(u"s"_s + QString::number(i), duration));
        // The queue is set before initialise(), so the world starts with the six songs already in
        // it. s0 is current, which makes s2, s3 and s4 the songs two, three and four ahead.
        m_world->manager->queueManager().setState(PlayCommandWorld::queueOf(songs));
        m_world->initialise();
        m_world->output->isPlaying = true;
        return songs;
    }

private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<PlayCommandWorld>();
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(20, 0)));
        setAppClock(m_clock.get());
        m_waitEvents.clear();
        AppRuntime::eventBus().listen<TranscodeWaitEvent>(
            m_world->manager.get(),
            [this](const TranscodeWaitEvent &e) { m_waitEvents.append(e.waiting); });
    }
    void cleanup()
    {
        // The world goes first, while the clock it was using is still in place; only then is the
        // app clock detached.
        m_world.reset();
        setAppClock(nullptr);
    }

    void streamReadiness_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("ready");
        // The number of HEAD requests the server should have seen: 0 where the answer is known
        // without asking, 1 where the server had to be consulted.
        QTest::addColumn<int>("heads");
        QTest::newRow("no item") << u"none"_s << true << 0;
        QTest::newRow("original quality") << u"origin"_s << true << 0;
        QTest::newRow("a local file with content") << u"file"_s << true << 0;
        QTest::newRow("an empty local file asks the server") << u"emptyFile"_s << true << 1;
        QTest::newRow("the server reports no length yet") << u"notReady"_s << false << 1;
        QTest::newRow("the server reports a length") << u"ready"_s << true << 1;
        QTest::newRow("a failing server counts as ready") << u"failing"_s << true << 1;
    }
    void streamReadiness()
    {
        QFETCH(QString, situation);
        QFETCH(bool, ready);
        QFETCH(int, heads);
        const QueueItem item = queueItemFromSong(m_world->addSong(u"x"_s));
        std::optional<QueueItem> asked = item;
        if (situation == u"none"_s)
            asked.reset();
        if (situation == u"origin"_s)
            AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        if (situation == u"file"_s || situation == u"emptyFile"_s) {
            // The path is derived from the item, so the file lies where playback itself would look
            // for it. Opening for writing creates it empty and only one row adds bytes. The QFile
            // closes at the end of this block, which flushes them before readiness is asked.
            const QString path = playableFilePath(playableItemOf(item));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (situation == u"file"_s)
                file.write("audio");
        }
        if (situation == u"notReady"_s)
            m_world->setNotReadyHeads(1);
        // Even a 500 must come out as ready, so a broken check does not hold playback back; the
        // failure shows only in the log.
        if (situation == u"failing"_s)
            m_world->server().route(u"HEAD"_s, u"/stream/*"_s, FakeResponse::text("no", 500));
        QCOMPARE(awaitTask(checkStreamReady(asked)), ready);
        QCOMPARE(m_world->headedSongs().size(), heads);
        if (situation == u"failing"_s)
            QTRY_VERIFY(m_log.contains(u"通知歌曲失败："_s));
    }

    // A 4-minute track: reported once, when the position passes 60 s; the
    // streams of the songs two, three and four ahead are asked for at the
    // quarter marks; seeking back reports nothing again.
    void aPlayIsReportedOnceAQuarterIn()
    {
        startSixSongs();
        PlayTracker tracker(*m_world->manager);
        QList<PlayRecord> reports;
        QList<std::pair<int, QString>> checks; // (second, song id)
        int second = 0;
        tracker.hooks().reportPlayed = [&reports](PlayRecord play) -> QCoro::Task<> {
            reports.append(play);
            co_return;
        };
        // The reference to second stamps each check with the position event being handled when it
        // was made, which is how the expected list can name exact seconds.
        tracker.hooks().checkStreamReady =
            [&checks, &second](std::optional<QueueItem> item) -> QCoro::Task<bool> {
            checks.append({second, item ? (*item)->id : QString()});
            co_return true;
        };
        const QDateTime started = m_clock->now();
        m_world->manager->events().post(PlayerEvent::ofPlaying(true));
        QCOMPARE(tracker.songId(), u"s0"_s);
        QCOMPARE(tracker.startTime(), started);

        const auto playTo = [&](int from, int to) {
            for (second = from; second <= to; ++second)
                m_world->manager->events().post(
                    PlayerEvent::ofPosition(at(seconds(second), seconds(240))));
        };
        playTo(0, 239);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().songId, u"s0"_s);
        QCOMPARE(reports.first().startTime, started);
        // A 240 s track has its quarter marks at 60, 120 and 180 s. A mark has to be passed, not
        // just reached, so with one event a second the checks fall at 61, 121 and 181.
        const QList<std::pair<int, QString>> expected{
            {61, u"s2"_s}, {121, u"s3"_s}, {181, u"s4"_s}};
        QCOMPARE(checks, expected);
        QCOMPARE(m_world->output->calls.count(u"syncNext"_s), 3);

        // A seek back and on again, and pausing and resuming the same song.
        m_world->manager->events().post(PlayerEvent::ofPlaying(false));
        m_world->manager->events().post(PlayerEvent::ofPlaying(true));
        // This crosses the 60 s mark a second time. Resuming s0 is not a new play, so both the
        // single report and the first start time must stand.
        playTo(10, 100);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(tracker.startTime(), started);
    }

    void aTrackWithoutDurationIsNeverReported()
    {
        startSixSongs();
        PlayTracker tracker(*m_world->manager);
        int reports = 0;
        tracker.hooks().reportPlayed = [&reports](PlayRecord) -> QCoro::Task<> {
            ++reports;
            co_return;
        };
        m_world->manager->events().post(PlayerEvent::ofPlaying(true));
        // The library gives these songs 240 s, but the events carry a duration of 0 and that
        // decides: with no quarter to measure, playing up to 295 s yields no report.
        for (int s = 0; s < 300; s += 5)
            m_world->manager->events().post(PlayerEvent::ofPosition(at(seconds(s), seconds(0))));
        QCOMPARE(reports, 0);
    }

    // On Navidrome a stream still being transcoded: an event with true at
    // each re-check until it is ready, then the sources are reloaded and
    // playback goes to the wall-clock time since the song started.
    void theTranscodingWaitReChecksThenSeeks()
    {
        startSixSongs();
        PlayTracker tracker(*m_world->manager);
        tracker.setTimings({milliseconds(1), milliseconds(5), seconds(60)});
        int asked = 0;
        tracker.hooks().checkStreamReady = [this,
                                            &asked](std::optional<QueueItem>) -> QCoro::Task<bool> {
            ++asked;
            m_clock->advanceMs(1000); // each re-check is a second later
            // Checks one to three answer false and each gives a true event; the fourth answers
            // true and gives the closing false. Four checks move the clock 4 s past the start,
            // hence the seek to 4000000 microseconds.
            co_return asked > 3;
        };
        m_world->manager->events().post(PlayerEvent::ofPlaying(true));
        // Drops whatever starting playback recorded, so the exact list compared below holds only
        // what the wait causes.
        m_world->output->calls.clear();
        m_world->manager->events().post(
            PlayerEvent::ofAudioInfo(m_world->manager->currentQueueItem()));
        QTRY_COMPARE(m_waitEvents, (QList<bool>{true, true, true, false}));
        QCOMPARE(asked, 4);
        QCOMPARE(m_world->output->calls, (QStringList{u"reload"_s, u"seek 4000000"_s, u"play"_s}));
    }

    void theTranscodingWaitEndsAtItsBoundOrWhenCancelled_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("60 s without a stream") << false;
        QTest::newRow("cancelled") << true;
    }
    void theTranscodingWaitEndsAtItsBoundOrWhenCancelled()
    {
        QFETCH(bool, cancel);
        startSixSongs();
        PlayTracker tracker(*m_world->manager);
        // The millisecond delays keep the re-checks quick in real time, while the 60 s bound is
        // measured on the manual clock, which here only the hook moves.
        tracker.setTimings({milliseconds(1), milliseconds(5), seconds(60)});
        int asked = 0;
        tracker.hooks().checkStreamReady = [this,
                                            &asked](std::optional<QueueItem>) -> QCoro::Task<bool> {
            ++asked;
            // Each check costs 30 s, so the second reaches the 60 s bound: two true events, then
            // false. A cancelled wait may end earlier, so for that row only the last event is
            // compared.
            m_clock->advanceMs(30000);
            co_return false;
        };
        m_world->manager->events().post(PlayerEvent::ofPlaying(true));
        m_world->output->calls.clear();
        m_world->manager->events().post(
            PlayerEvent::ofAudioInfo(m_world->manager->currentQueueItem()));
        // Cancelling tests something only once the wait has begun, and last() below needs a list
        // that is not empty.
        QTRY_VERIFY(!m_waitEvents.isEmpty());
        if (cancel)
            tracker.cancelTranscodeWait();
        QTRY_COMPARE(m_waitEvents.last(), false);
        // Either way out must leave no re-check armed and no wait open; a late re-check could
        // otherwise reload a song that is already playing on.
        QVERIFY(!tracker.recheckPending());
        QVERIFY(!tracker.waiting());
        // The song plays on as it is.
        QVERIFY(!m_world->output->calls.contains(u"reload"_s));
        if (!cancel)
            QCOMPARE(m_waitEvents, (QList<bool>{true, true, false}));
    }

    void noWaitOffNavidrome()
    {
        // The server type is fixed when the world is built, so the one from init() is replaced.
        // Resetting first destroys it before the new one is constructed; plain assignment would
        // have both alive for a moment.
        m_world.reset();
        m_world = std::make_unique<PlayCommandWorld>(MusicServerType::subsonic);
        startSixSongs();
        PlayTracker tracker(*m_world->manager);
        int asked = 0;
        tracker.hooks().checkStreamReady = [&asked](std::optional<QueueItem>) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        };
        // The hook would answer false and keep a wait going, so a prompt return with no call to it
        // shows that the server type is checked first.
        awaitTask(tracker.waitForTranscoding());
        QCOMPARE(asked, 0);
        QCoreApplication::processEvents();
        QVERIFY(m_waitEvents.isEmpty());
    }

    // A stored progress of 600 s resumes a long track once it is ready
    // within its first 10 s; one of 5 s is not applied.
    void aLongTrackResumes_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("readyAt");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("600 s") << 600 << 3 << QStringList{u"seek 600000000"_s};
        QTest::newRow("5 s") << 5 << 3 << QStringList();
        QTest::newRow("ready past 10 s") << 600 << 12 << QStringList();
    }
    void aLongTrackResumes()
    {
        QFETCH(int, stored);
        QFETCH(int, readyAt);
        QFETCH(QStringList, calls);
        AppSettings::player().saveLongAudioProgress = true;
        AppSettings::player().longAudioMinDuration = 7;
        const LibrarySong book = m_world->addSong(u"book"_s, 3600);
        LocalSong local(book.id);
        local.lastPlayProgress = stored;
        awaitTask(saveLocalSong(local));
        m_world->manager->queueManager().setState(PlayCommandWorld::queueOf({book}));
        m_world->initialise();
        LongAudioTracker tracker(*m_world->manager);
        m_world->manager->events().post(PlayerEvent::ofAudioInfo(queueItemFromSong(book)));
        // The stored progress may arrive some time after the audio info event, and the ready event
        // must not overtake it. Each branch waits for its own trace: 600 s shows up as pending
        // progress, while 5 s is only logged.
        if (stored > 10)
            QTRY_COMPARE(tracker.pendingProgress(), std::optional<int>(stored));
        else
            QTRY_VERIFY(m_log.contains(u"设置长音频播放进度：5"_s));
        // The output's position at the moment of readiness decides: at 3 s the stored 600 s
        // becomes a seek to 600000000 microseconds, at 12 s the window has passed and no seek is
        // made.
        m_world->output->currentPosition = seconds(readyAt);
        m_world->manager->events().post(PlayerEvent::ofPlayState(PlayerProcessingState::ready));
        QCOMPARE(m_world->output->calls, calls);
    }

    // The queue keeps the position of a long track before the current song
    // changes, and only when the output has that song loaded.
    void aLongTrackIsStoredBeforeTheSongChanges_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<std::optional<int>>("stored");
        QTest::newRow("loaded") << true << std::optional<int>(480);
        QTest::newRow("still loading") << false << std::optional<int>();
    }
    void aLongTrackIsStoredBeforeTheSongChanges()
    {
        QFETCH(bool, loaded);
        QFETCH(std::optional<int>, stored);
        AppSettings::player().saveLongAudioProgress = true;
        AppSettings::player().longAudioMinDuration = 7;
        const LibrarySong book = m_world->addSong(u"book"_s, 600);
        const LibrarySong next = m_world->addSong(u"next"_s, 200);
        // No tracker is built by hand here; the wiring this call sets up has to save the position
        // when the queue moves on.
        installPlayTracking(*m_world->manager);
        m_world->manager->queueManager().setState(PlayCommandWorld::queueOf({book, next}));
        m_world->initialise();
        // The output stands at 480 s in both rows, so the loaded flag alone decides whether the
        // book is stored with 480 or with nothing.
        m_world->output->currentPosition = seconds(480);
        m_world->output->currentLoaded = loaded;
        // Waiting for the skip to finish ensures that the progress is read back only after the
        // song change is complete.
        awaitTask(m_world->manager->queueManager().skipToNext());
        QCOMPARE(awaitTask(getLocalSong(book.id))->lastPlayProgress, stored);
    }

    void eachWholeMinuteSavesTheQueue()
    {
        startSixSongs();
        LongAudioTracker tracker(*m_world->manager);
        // 59.9 s still lies in minute 0 and 60.2 s in minute 1, so the first event must leave the
        // debounced save unarmed and the second must arm it.
        m_world->manager->events().post(
            PlayerEvent::ofPosition(at(milliseconds(59900), seconds(600))));
        QVERIFY(!AppSettings::saveQueueDebounced().isPending());
        m_world->manager->events().post(
            PlayerEvent::ofPosition(at(milliseconds(60200), seconds(600))));
        QVERIFY(AppSettings::saveQueueDebounced().isPending());
    }
};

VELLORIA_TEST_MAIN(TestPlayTracking)
#include "tst_playtracking.moc"
