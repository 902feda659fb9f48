#include "core/appsettings.h"
#include "logcapture.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/mpvplayer.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

// Run with a library path whose libmpv cannot be loaded (tests/playback's
// CMakeLists.txt puts a file there that is none): the player fails every
// request as when libmpv refuses to start, says why once, and the app goes on.
class TestMpvMissing : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlaybackWorld> m_world;
    std::unique_ptr<PlayerManager> m_manager;

    int logCount(const QString &needle) const { return int(m_log.lines().filter(needle).size()); }

private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<PlaybackWorld>();
        m_manager = std::make_unique<PlayerManager>();
    }

    void cleanup()
    {
        m_manager.reset();
        m_world.reset();
        AppSettings::saveQueueDebounced().cancel();
        lastPlaylist().reset();
    }

    void everyRequestFails()
    {
        MpvPlayer player(testPlayerOptions());
        const QueueItem song = m_world->addTone(u"A"_s, u"wav"_s, 0.3);

        const auto volume = runTask(player.setVolume(50));
        QVERIFY(volume.failureAs<MpvError>());
        QVERIFY2(QByteArray(volume.failureAs<MpvError>()->what()).startsWith("volume: "),
                 volume.failureAs<MpvError>()->what());
        QCOMPARE(player.volume(), 100.0);
        QVERIFY(!player.isValid());

        QVERIFY(runTask(player.append({PlaylistEntry{buildCachingSource(song), song}}))
                    .failureAs<MpvError>());
        QCOMPARE(player.entryCount(), 0);
        QVERIFY(runTask(player.play()).failureAs<MpvError>());
        QVERIFY(runTask(player.stop()).failureAs<MpvError>());
        QCOMPARE(player.processingState(), PlayerProcessingState::idle);

        // Told once, however many requests met it.
        QCOMPARE(logCount(u"加载播放器库失败"_s), 1);
        QCOMPARE(logCount(u"创建播放器失败"_s), 1);
    }

    // The app starts, and a play fails as a request, not as a crash.
    void theAppStartsAndAPlayFails()
    {
        installLocalPlayback(*m_manager, testPlayerOptions());
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        auto *output = static_cast<LocalPlayer *>(m_manager->playerFor());
        QVERIFY(output);

        const QueueItem song = m_world->addTone(u"B"_s, u"wav"_s, 0.3);
        auto context = std::make_shared<RecordingViewContext>();
        const auto played = runTask(m_manager->queueManager().replaceQueueAndPlay(
            context, QueueState({song}, 0, {}, u"test"_s, PlayMode::all)));
        QVERIFY(played.failureAs<MpvError>());
        QVERIFY(!output->playing());
        QCOMPARE(output->platformPlayer().entryCount(), 0);
        // The library is tried once per process.
        QCOMPARE(logCount(u"加载播放器库失败"_s), 1);
    }
};

VELLORIA_TEST_MAIN(TestMpvMissing)
#include "tst_mpvmissing.moc"
