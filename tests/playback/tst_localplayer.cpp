#include "playback/lastplaylist.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "data/songrows.h"
#include "logcapture.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/playbackfailedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 15000;

// A flac file whose header claims 2^35 samples, some fifty days at 8 kHz,
// while one second of sound follows.
QByteArray flacClaimingDays(QByteArray flac)
{
    // The stream info follows "fLaC" and its block header; its bytes 10 to 17
    // end in the 36-bit count of samples.
    quint64 field = 0;
    for (int i = 18; i < 26; ++i)
        field = field << 8 | quint8(flac.at(i));
    field = (field & ~((quint64(1) << 36) - 1)) | (quint64(1) << 35);
    for (int i = 25; i >= 18; --i, field >>= 8)
        flac[i] = char(field & 0xFF);
    return flac;
}

} // namespace

class TestLocalPlayer : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlaybackWorld> m_world;
    std::unique_ptr<PlayerManager> m_manager;

    LocalPlayer &start(bool timed = false)
    {
        installLocalPlayback(*m_manager, testPlayerOptions(timed));
        const auto started = runTask(m_manager->initPlayerManager());
        if (started.failed() || !m_manager->playerFor())
            qFatal("the player did not start");
        return *static_cast<LocalPlayer *>(m_manager->playerFor());
    }

    LocalPlayer &player() { return *static_cast<LocalPlayer *>(m_manager->playerFor()); }
    PlayQueueManager &queue() { return m_manager->queueManager(); }

    bool playQueue(const QList<QueueItem> &items, PlayMode mode = PlayMode::all)
    {
        auto context = std::make_shared<RecordingViewContext>();
        return !runTask(
                    queue().replaceQueueAndPlay(context, QueueState(items, 0, {}, u"test"_s, mode)))
                    .failed();
    }

    QString currentId()
    {
        const std::optional<QueueItem> current = queue().currentItem();
        return current ? (*current)->id : QString();
    }
    QStringList entries() { return player().platformPlayer().entryItemIds(); }
    int logCount(const QString &needle) const { return int(m_log.lines().filter(needle).size()); }
    // The failures told to the user.
    QStringList m_failures;
    Subscription m_failureSubscription;
    bool completedAt(const QString &id)
    {
        return currentId() == id && player().processingState() == PlayerProcessingState::completed;
    }

private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<PlaybackWorld>();
        m_manager = std::make_unique<PlayerManager>();
        setAppLanguage(u"zh"_s);
        m_failures.clear();
        m_failureSubscription = AppRuntime::eventBus().listen<PlaybackFailedEvent>(
            this, [this](const PlaybackFailedEvent &e) { m_failures.append(e.text); });
    }

    void cleanup()
    {
        // What the player went through, for a failure that shows only here.
        if (QTest::currentTestFailed()) {
            const QStringList lines = m_log.lines();
            for (const QString &line : lines.mid(std::max<qsizetype>(0, lines.size() - 120)))
                qWarning().noquote() << line;
        }
        m_failureSubscription.cancel();
        m_manager.reset();
        m_world.reset();
        AppSettings::saveQueueDebounced().cancel();
        lastPlaylist().reset();
    }

    // The main path in real time: each song hands over to the next entry by
    // itself, the queue follows once per song, and the playlist is brought back
    // to [current, next] while the song plays.
    void aQueuePlaysThroughSongBySong()
    {
        LocalPlayer &output = start(true);
        const QList<QueueItem> items{m_world->addTone(u"A"_s, u"wav"_s, 0.6),
                                     m_world->addTone(u"B"_s, u"flac"_s, 0.8),
                                     m_world->addTone(u"C"_s, u"wav"_s, 0.6)};
        int positions = 0;
        connect(&output.events(), &PlayerEvents::position, this, [&positions] { ++positions; });
        const QString skip = u"切换到下一首歌曲"_s;
        const int skipsBefore = logCount(skip);
        QElapsedTimer elapsed;
        elapsed.start();

        QVERIFY(playQueue(items));
        QCOMPARE(entries(), (QStringList{u"A"_s, u"B"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(
            currentId() == u"B"_s && entries() == QStringList({u"B"_s, u"C"_s}), kWaitMs);
        QCOMPARE(logCount(skip) - skipsBefore, 1);

        QTRY_VERIFY_WITH_TIMEOUT(completedAt(u"C"_s), kWaitMs);
        QCOMPARE(entries(), QStringList{u"C"_s});
        QCOMPARE(logCount(skip) - skipsBefore, 2);
        QVERIFY(!output.playing());
        // Every song came through the caching source into the audio cache.
        for (const QString &file : {u"A.wav"_s, u"B.flac"_s, u"C.wav"_s})
            QVERIFY2(QFile::exists(m_world->cacheFile(file)), qPrintable(file));
        // Positions are coalesced for the views: about ten a second at most.
        QVERIFY(positions > 3);
        QVERIFY2(positions <= elapsed.elapsed() / MpvPlayer::positionIntervalMs + 6,
                 qPrintable(QString::number(positions)));
    }

    // A queue made from a list's narrow rows: every entry the player gets
    // carries the song's full record (its format, so the cache file's
    // name), also the one that comes next as the queue moves on.
    void aQueueOfListRowsPlaysWholeRecords()
    {
        start();
        m_world->addTone(u"A"_s, u"wav"_s, 0.3);
        m_world->addTone(u"B"_s, u"flac"_s, 0.3);
        m_world->addTone(u"C"_s, u"wav"_s, 0.3);
        QList<QueueItem> items;
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s}) {
            const std::optional<LibrarySong> song = awaitTask(getLibrarySongById(id));
            QVERIFY(song);
            items.append(queueItemFromRow(songRowFromSong(*song)));
        }
        const auto entriesAreWhole = [this] {
            const MpvPlayer &platform = player().platformPlayer();
            for (int i = 0; i < platform.entryCount(); ++i)
                if (platform.entryAt(i).item->partial)
                    return false;
            return true;
        };
        QVERIFY(playQueue(items));
        QTRY_COMPARE_WITH_TIMEOUT(entries(), (QStringList{u"A"_s, u"B"_s}), kWaitMs);
        QVERIFY(entriesAreWhole());
        QCOMPARE(player().platformPlayer().entryAt(1).item->suffix, u"flac"_s);
        QTRY_VERIFY_WITH_TIMEOUT(completedAt(u"C"_s), kWaitMs);
        QVERIFY(entriesAreWhole());
        for (const QString &file : {u"A.wav"_s, u"B.flac"_s, u"C.wav"_s})
            QVERIFY2(QFile::exists(m_world->cacheFile(file)), qPrintable(file));
    }

    void loopOneRepeatsTheSongUntilTheModeChanges()
    {
        // In real time, and longer than the output's delay: faster, libmpv
        // repeats the file without telling the time between.
        LocalPlayer &output = start(true);
        const QList<QueueItem> items{m_world->addTone(u"A"_s, u"wav"_s, 0.8),
                                     m_world->addTone(u"B"_s, u"wav"_s, 0.3)};
        QList<PlayerDuration> positions;
        connect(&output.events(), &PlayerEvents::position, this,
                [&positions](const PositionInfo &info) { positions.append(info.position); });
        const auto restarts = [&positions] {
            int count = 0;
            for (qsizetype i = 1; i < positions.size(); ++i)
                count += positions.at(i) < positions.at(i - 1) ? 1 : 0;
            return count;
        };
        const int skipsBefore = logCount(u"切换到下一首歌曲"_s);

        QVERIFY(playQueue(items, PlayMode::one));
        QTRY_VERIFY_WITH_TIMEOUT(restarts() >= 2, kWaitMs);
        QCOMPARE(currentId(), u"A"_s);
        QCOMPARE(output.currentIndex(), std::optional(0));
        QCOMPARE(logCount(u"切换到下一首歌曲"_s), skipsBefore);

        queue().setPlayMode(PlayMode::all);
        QTRY_VERIFY_WITH_TIMEOUT(completedAt(u"B"_s), kWaitMs);
        QCOMPARE(entries(), QStringList{u"B"_s});
    }

    // The playlist follows queue changes that are not a song ending.
    void thePlaylistFollowsTheQueue()
    {
        const QueueItem a = m_world->addTone(u"A"_s, u"wav"_s, 1);
        const QueueItem b = m_world->addTone(u"B"_s, u"wav"_s, 1);
        const QueueItem c = m_world->addTone(u"C"_s, u"wav"_s, 1);
        const QueueItem d = m_world->addTone(u"D"_s, u"wav"_s, 1);
        queue().setState(QueueState({a}, 0, {}, u"test"_s, PlayMode::all));
        LocalPlayer &output = start();
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::ready, kWaitMs);
        QCOMPARE(entries(), QStringList{u"A"_s});
        QVERIFY(!output.playing()); // loaded, not started

        // A song added after the only one joins it.
        queue().insertIntoQueue(1, b);
        QTRY_COMPARE_WITH_TIMEOUT(entries(), (QStringList{u"A"_s, u"B"_s}), kWaitMs);
        QVERIFY(output.isCurrentItemLoaded());

        // Fresh sources (a stream the server has finished transcoding) take
        // the place of both entries, and the new first one is loaded.
        const QUrl before = output.platformPlayer().entryAt(0).source.url();
        QVERIFY(!runTask(output.reloadSources()).failed());
        QCOMPARE(entries(), (QStringList{u"A"_s, u"B"_s}));
        QVERIFY(output.platformPlayer().entryAt(0).source.url() != before);
        QCOMPARE(output.currentIndex(), std::optional(0));
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::ready, kWaitMs);

        // A song picked from outside the playlist replaces both entries.
        queue().insertIntoQueue(2, c);
        queue().insertIntoQueue(3, d);
        QVERIFY(!runTask(queue().skipToQueueIndex(2)).failed());
        QVERIFY(!output.isCurrentItemLoaded());
        QVERIFY(!runTask(output.syncLocalPlaylist()).failed());
        QCOMPARE(entries(), (QStringList{u"C"_s, u"D"_s}));
        QVERIFY(output.isCurrentItemLoaded());

        // At the last position the next song is the first only in loop mode.
        AppSettings::playMode().loopMode = true;
        QVERIFY(!runTask(queue().skipToQueueIndex(3)).failed());
        QVERIFY(!runTask(output.syncLocalPlaylist()).failed());
        QCOMPARE(entries(), (QStringList{u"D"_s, u"A"_s}));
    }

    void aRestoredQueueStartsWhereItWasLeft_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("wav resumes at the saved position") << u"wav"_s << true;
        QTest::newRow("flac starts from the beginning") << u"flac"_s << false;
    }

    void aRestoredQueueStartsWhereItWasLeft()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, resumes);
        const QueueItem a = m_world->addTone(u"A"_s, suffix, 3);
        awaitTask(saveQueueOrder({u"A"_s}));
        const QueueState saved({a}, 0, {}, u"test"_s, PlayMode::all, std::nullopt, 1500);
        lastPlaylist() = queueStateFromJson(queueStateToJson(saved));
        QList<PlayerDuration> positions;
        connect(&m_manager->events(), &PlayerEvents::position, this,
                [&positions](const PositionInfo &info) { positions.append(info.position); });

        LocalPlayer &output = start();
        QCOMPARE(currentId(), u"A"_s);
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::ready, kWaitMs);
        QVERIFY(!runTask(output.play()).failed());
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::completed,
                                  kWaitMs);

        // Every position the song showed, from the first on.
        QVERIFY(!positions.isEmpty());
        const PlayerDuration earliest = *std::min_element(positions.begin(), positions.end());
        if (resumes)
            QVERIFY2(earliest >= 1500ms, qPrintable(QString::number(earliest.count())));
        else
            QCOMPARE(earliest, PlayerDuration(0));
    }

    void playbackErrors_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("stops");
        // Each failing song fails once or, when the queue reaches it after the
        // player gave up on it, twice.
        QTest::newRow("four failing songs stop playback") << 4 << true;
        QTest::newRow("two failing songs do not") << 2 << false;
    }

    void playbackErrors()
    {
        QFETCH(int, failing);
        QFETCH(bool, stops);
        // In real time: the output without a clock plays a song of seconds
        // in a moment, before anyone could see it playing.
        LocalPlayer &output = start(true);
        QList<QueueItem> items;
        // The songs that answer last long enough to be seen playing on a
        // busy machine.
        for (int i = 0; i < 5; ++i)
            items.append(m_world->addTone(QString(QChar(u'A' + i)), u"wav"_s,
                                          i < failing ? 0.3 : 3.0, i < failing));
        const int errorsBefore = logCount(u"播放异常："_s);
        const int stopsBefore = logCount(u"重试失败，停止播放"_s);

        QVERIFY(playQueue(items));
        if (stops) {
            QTRY_VERIFY_WITH_TIMEOUT(logCount(u"重试失败，停止播放"_s) > stopsBefore, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!output.playing(), kWaitMs);
            QCOMPARE(logCount(u"播放异常："_s) - errorsBefore, 4);
            QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::idle,
                                      kWaitMs);
            // The user is told once, with libmpv's reason; the event bus
            // delivers on a later turn of the loop.
            QTRY_VERIFY_WITH_TIMEOUT(!m_failures.isEmpty(), kWaitMs);
            QCOMPARE(m_failures.size(), 1);
            QVERIFY2(m_failures.first().startsWith(u"播放失败："_s),
                     qPrintable(m_failures.first()));
            QVERIFY(m_failures.first().size() > QString(u"播放失败："_s).size());
        } else {
            // The first song that answers plays.
            QTRY_VERIFY_WITH_TIMEOUT(currentId() == u"C"_s &&
                                         output.processingState() !=
                                             PlayerProcessingState::loading &&
                                         output.processingState() != PlayerProcessingState::idle,
                                     kWaitMs);
            QCOMPARE(logCount(u"重试失败，停止播放"_s), stopsBefore);
            QVERIFY(m_failures.isEmpty());
            const int errors = logCount(u"播放异常："_s) - errorsBefore;
            QVERIFY2(errors >= 2 && errors <= 3, qPrintable(QString::number(errors)));
        }
        QVERIFY(m_world->server().requestsTo(u"/stream/A"_s).size() >= 1);
    }

    // Without a working audio output every song fails alike: playback stops
    // at the first failure, on the song the user chose, and says why once;
    // the next play tries that song again.
    void anOutputThatCannotOpenStopsOnTheChosenSong()
    {
        QTemporaryDir dir;
        // The file output cannot open a file in a folder that does not exist.
        const QByteArray target = QFile::encodeName(dir.filePath(u"gone/out.wav"_s));
        installLocalPlayback(*m_manager, {{"ao", "pcm"}, {"ao-pcm-file", target}});
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        LocalPlayer &output = player();
        QList<QueueItem> items;
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s})
            items.append(m_world->addTone(id, u"wav"_s, 1.0));
        const QString skip = u"切换到下一首歌曲"_s;
        const int skipsBefore = logCount(skip);

        QVERIFY(playQueue(items));
        QTRY_VERIFY_WITH_TIMEOUT(!m_failures.isEmpty(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::idle, kWaitMs);
        QVERIFY(!output.playing());
        QCOMPARE(m_failures.size(), 1);
        QCOMPARE(m_failures.first(), u"播放失败：audio output initialization failed"_s);
        QCOMPARE(currentId(), u"A"_s);
        QCOMPARE(logCount(skip), skipsBefore);
        const std::optional<int> index = output.platformPlayer().currentIndex();
        QVERIFY(index);
        QCOMPARE(output.platformPlayer().entryAt(*index).item->id, u"A"_s);

        // Pressing play again meets the same output: one more notice, same song.
        QVERIFY(!runTask(output.play()).failed());
        QTRY_COMPARE_WITH_TIMEOUT(m_failures.size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::idle, kWaitMs);
        QCOMPARE(currentId(), u"A"_s);
        QCOMPARE(logCount(skip), skipsBefore);
    }

    // A length the file cannot have is replaced by the song's own.
    void anImplausibleDurationShowsTheSongsOwn()
    {
        const QueueItem a =
            m_world->addSong(u"A"_s, u"flac"_s, flacClaimingDays(toneBytes(u"flac"_s, 1.0)), 181);
        LocalPlayer &output = start();
        QList<PlayerDuration> durations;
        connect(&output.events(), &PlayerEvents::duration, this,
                [&durations](PlayerDuration d) { durations.append(d); });
        QVERIFY(playQueue({a}));
        QTRY_VERIFY_WITH_TIMEOUT(!durations.isEmpty() && durations.last() != PlayerDuration(0),
                                 kWaitMs);
        QVERIFY(output.platformPlayer().duration().value_or(PlayerDuration(0)) > 24h);
        QCOMPARE(durations.last(), PlayerDuration(181s));
    }

    void theVolumeIsSentOnTheCubicScale()
    {
        LocalPlayer &output = start();
        QVERIFY(!runTask(output.setVolume(0.125)).failed());
        QCOMPARE(output.platformPlayer().volume(), 50.0);
        QVERIFY(!runTask(output.setVolume(1.0)).failed());
        QCOMPARE(output.platformPlayer().volume(), 100.0);
        QCOMPARE(output.playableDevices().size(), 1);
        QCOMPARE(output.playableDevices().first().id, u"local"_s);
    }
};

VELLORIA_TEST_MAIN(TestLocalPlayer)
#include "tst_localplayer.moc"
