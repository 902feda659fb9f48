#include "core/appsettings.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/player/speedpanelmodel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The speed panel over the real local player (libmpv with a null audio
// output) playing a generated tone.
class TestSpeedPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<PlaybackWorld> m_world;
    std::unique_ptr<PlayerManager> m_manager;

    LocalPlayer &player() { return *static_cast<LocalPlayer *>(m_manager->playerFor()); }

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

    // A slider let go at 0 applies 0.1 (libmpv refuses a speed of 0), the
    // presets apply as chosen, and a drag alone applies nothing.
    void theSpeedReachesThePlayer()
    {
        installLocalPlayback(*m_manager, testPlayerOptions());
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        QVERIFY(m_manager->playerFor());
        const QList<QueueItem> items{m_world->addTone(u"A"_s, u"wav"_s, 2.0)};
        auto context = std::make_shared<RecordingViewContext>();
        QVERIFY(!runTask(m_manager->queueManager().replaceQueueAndPlay(
                             context, QueueState(items, 0, {}, u"test"_s, PlayMode::all)))
                     .failed());

        SpeedPanelModel panel(*m_manager);
        QCOMPARE(panel.speed(), 1.0);
        QCOMPARE(panel.speedText(), u"1.0x"_s);

        panel.dragTo(0.0);
        QCOMPARE(panel.speedText(), u"0.0x"_s);
        QCOMPARE(player().platformPlayer().speed(), 1.0);
        panel.release(0.0);
        QCOMPARE(panel.speed(), 0.1);
        QCOMPARE(panel.speedText(), u"0.1x"_s);
        QTRY_COMPARE(player().platformPlayer().speed(), 0.1);
        QCOMPARE(player().speed(), 0.1);

        panel.choosePreset(1.5);
        QTRY_COMPARE(player().platformPlayer().speed(), 1.5);
        // A drag between the steps lands on a tenth.
        panel.release(0.73);
        QCOMPARE(panel.speed(), 0.7);
        QTRY_COMPARE(player().platformPlayer().speed(), 0.7);

        // The next panel starts from the player's speed.
        QCOMPARE(SpeedPanelModel(*m_manager).speedText(), u"0.7x"_s);
    }

    // Without an output the panel still shows and changes its speed.
    void withoutAnOutputNothingIsApplied()
    {
        SpeedPanelModel panel(*m_manager);
        QCOMPARE(panel.speed(), 1.0);
        panel.release(0.0);
        QCOMPARE(panel.speedText(), u"0.1x"_s);
        QVERIFY(!runTask(panel.applySpeedSelection()).failed());
    }
};

VELLORIA_TEST_MAIN(TestSpeedPanel)
#include "tst_speedpanel.moc"
