#include "core/appsettings.h"
#include "logcapture.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <dlfcn.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 15000;

bool libmpvLoaded()
{
    void *library = dlopen(VELLORIA_MPV_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library);
    return library != nullptr;
}

} // namespace

// libmpv is opened by the player's first request, not when the player is
// made: an app with nothing to play holds none of it. The tests run in one
// process, so in this order; what is loaded stays loaded.
class TestMpvStart : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlaybackWorld> m_world;
    std::unique_ptr<PlayerManager> m_manager;

    LocalPlayer &start()
    {
        installLocalPlayback(*m_manager, testPlayerOptions());
        const auto started = runTask(m_manager->initPlayerManager());
        if (started.failed() || !m_manager->playerFor())
            qFatal("the player did not start");
        return *static_cast<LocalPlayer *>(m_manager->playerFor());
    }

    bool playQueue(const QList<QueueItem> &items)
    {
        auto context = std::make_shared<RecordingViewContext>();
        return !runTask(m_manager->queueManager().replaceQueueAndPlay(
                            context, QueueState(items, 0, {}, u"test"_s, PlayMode::all)))
                    .failed();
    }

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

    // What the player observes from its start (the file's duration, the
    // pause flag, the end of the file) reaches it from a libmpv started later.
    void theFirstPlayOpensLibmpvAndPlays()
    {
        QVERIFY(!libmpvLoaded());
        LocalPlayer &output = start();
        QCOMPARE(output.processingState(), PlayerProcessingState::idle);
        QVERIFY(!libmpvLoaded());

        const QueueItem song = m_world->addTone(u"A"_s, u"wav"_s, 0.5);
        QVERIFY(playQueue({song}));
        QVERIFY(libmpvLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(output.playing(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(output.platformPlayer().duration().has_value(), kWaitMs);
        QVERIFY(qAbs(output.platformPlayer().duration()->count() - 500000) < 50000);
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::completed,
                                  kWaitMs);
        QVERIFY(!output.playing());
        QVERIFY(output.platformPlayer().isValid());
    }

    // A second player in the same process starts its own libmpv instance.
    void aLaterPlayerStartsItsOwnInstance()
    {
        LocalPlayer &output = start();
        QVERIFY(output.platformPlayer().isValid());
        const QueueItem song = m_world->addTone(u"B"_s, u"wav"_s, 0.3);
        QVERIFY(playQueue({song}));
        QTRY_COMPARE_WITH_TIMEOUT(output.processingState(), PlayerProcessingState::completed,
                                  kWaitMs);
    }
};

VELLORIA_TEST_MAIN(TestMpvStart)
#include "tst_mpvstart.moc"
