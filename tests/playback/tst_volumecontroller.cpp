/*
 * Checks the loudness of playback at three levels. A table tests the replay gain arithmetic, a
 * recording player shows when the controller passes a volume on, and a real player writes two WAV
 * files whose measured levels are compared. The settings are shared by the whole program, so
 * cleanup() resets them after each test.
 */
#include "servers/musicserversettings.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "logcapture.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/volumecontroller.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 15000;

// Gains are in decibels. As the table below shows, 0 stands for a gain that is not there.
QueueItem gainItem(double albumGain, double trackGain)
{
    QueueItemData data;
    data.id = u"A"_s;
    data.details().albumGain = albumGain;
    data.details().trackGain = trackGain;
    return QueueItem(data);
}

// The RMS amplitude sox measures of an audio file.
double measuredRms(const QString &file)
{
    // The null output makes sox only analyse the file, and its stat report goes to standard error,
    // which is why that stream is read. The result is -1 when sox can't be run or prints no such
    // line, a value no real measurement can give.
    QProcess sox;
    sox.start(u"sox"_s, {file, u"-n"_s, u"stat"_s});
    if (!sox.waitForFinished(30000))
        return -1;
    static const QRegularExpression rms(u"RMS\\s+amplitude:\\s+([0-9.]+)"_s);
    const QRegularExpressionMatch match = rms.match(QString::fromUtf8(sox.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace

class TestVolumeController : public QObject {
    Q_OBJECT

    LogCapture m_log;

    // Plays one song to its end into a WAV file, with replay gain on and the
    // song's track gain; the output closes the file when it goes.
    void playInto(PlaybackWorld &world, double trackGain, const QString &file)
    {
        // A slow first song outlasts the queue save's quiet second; the next
        // player would then start with that saved queue instead of this one.
        AppSettings::saveQueueDebounced().cancel();
        lastPlaylist().reset();
        AppSettings::replayGain().enable = true;
        AppSettings::replayGain().preferAlbumGain = true;
        const QueueItem song = world.addSong(u"gain"_s + QString::number(trackGain), u"flac"_s,
                                             toneBytes(u"flac"_s, 1.0), 1, false, trackGain);
        PlayerManager manager;
        manager.queueManager().setState(QueueState({song}, 0, {}, u"test"_s, PlayMode::all));
        // The pcm output writes the sound to a file instead of a device. It is installed before
        // the manager is initialised, so that the player is created with it.
        installLocalPlayback(manager, {{"ao", "pcm"}, {"ao-pcm-file", file.toUtf8()}});
        QVERIFY(!runTask(manager.initPlayerManager()).failed());
        auto *output = static_cast<LocalPlayer *>(manager.playerFor());
        AppRuntime::eventBus().post(VolumeChangedEvent());
        const double expected = LocalPlayer::platformVolumeFor(
            replayGainVolume(1.0, AppSettings::replayGain(), song).volume);
        // Playback starts only once the volume has arrived. Otherwise the beginning of the file
        // could be written at another level and spoil the measurement.
        QTRY_COMPARE_WITH_TIMEOUT(output->platformPlayer().volume(), expected, kWaitMs);
        QVERIFY(!runTask(output->play()).failed());
        QTRY_COMPARE_WITH_TIMEOUT(output->processingState(), PlayerProcessingState::completed,
                                  kWaitMs);
    }

private Q_SLOTS:
    void cleanup() { AppSettings::resetForTests(); }

    void theGainLowersTheSetting_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("preferAlbum");
        QTest::addColumn<double>("preAmp");
        QTest::addColumn<double>("albumGain");
        QTest::addColumn<double>("trackGain");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("applied");
        // -6 dB is a factor of 10^(-6/20) = 10^-0.3, about 0.501, so a setting of 0.8 becomes
        // about 0.401.
        const double half = 0.8 * std::pow(10.0, -0.3);
        QTest::newRow("no album gain: the track's")
            << true << true << 0.0 << 0.0 << -6.0 << half << true;
        // Taking the track's -1 dB by mistake would give about 0.713, so the two gains can't be
        // confused.
        QTest::newRow("album preferred") << true << true << 0.0 << -6.0 << -1.0 << half << true;
        QTest::newRow("track preferred") << true << false << 0.0 << -1.0 << -6.0 << half << true;
        QTest::newRow("no track gain: the album's")
            << true << false << 0.0 << -6.0 << 0.0 << half << true;
        QTest::newRow("no gain: the setting") << true << true << 0.0 << 0.0 << 0.0 << 0.8 << false;
        // +3 dB would give about 1.13. The result never exceeds the setting, yet the gain still
        // counts as applied.
        QTest::newRow("+3 dB is cut to the setting")
            << true << true << 0.0 << 3.0 << 0.0 << 0.8 << true;
        // -3 + 5 = +2 dB, which is cut in the same way.
        QTest::newRow("-3 dB with +5 dB pre-amplification")
            << true << true << 5.0 << -3.0 << 0.0 << 0.8 << true;
        // -3 - 3 = -6 dB, the same factor as in the first rows.
        QTest::newRow("pre-amplification lowers too")
            << true << true << -3.0 << -3.0 << 0.0 << 0.8 * std::pow(10.0, -0.3) << true;
        QTest::newRow("off") << false << true << 0.0 << -6.0 << -6.0 << 0.8 << false;
    }

    void theGainLowersTheSetting()
    {
        QFETCH(bool, enable);
        QFETCH(bool, preferAlbum);
        QFETCH(double, preAmp);
        QFETCH(double, albumGain);
        QFETCH(double, trackGain);
        QFETCH(double, volume);
        QFETCH(bool, applied);
        ReplayGainSettings settings;
        settings.enable = enable;
        settings.preferAlbumGain = preferAlbum;
        settings.preAmplification = preAmp;
        const ReplayGainVolume result =
            replayGainVolume(0.8, settings, gainItem(albumGain, trackGain));
        // Compared within a tiny margin, because the powers are not exact in floating point.
        QVERIFY2(std::abs(result.volume - volume) < 1e-9,
                 qPrintable(QString::number(result.volume)));
        QCOMPARE(result.gainApplied, applied);
    }

    // The controller sets the output only when told, and only for a song.
    void theVolumeFollowsTheEventAndTheSong()
    {
        AppSettings::useFreshDefaultsForTests();
        AppSettings::player().volume = 0.5;
        PlayerManager manager;
        // Owned by the manager; this pointer is only for reading the recorded volumes.
        RecordingPlayer *local = nullptr;
        manager.hooks().createPlayer =
            [&local](PlayerType type, PlayQueueManager &queue) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(queue, type);
            local = player.get();
            return player;
        };
        QVERIFY(!runTask(manager.initPlayerManager()).failed());
        VolumeController controller(manager);

        // Heard after the controller, so the controller has had each event.
        int told = 0;
        QObject listener; // ends the listening with this test
        AppRuntime::eventBus().listen<VolumeChangedEvent>(
            &listener, [&told](const VolumeChangedEvent &) { ++told; });

        // No song: nothing to set, even when told.
        AppRuntime::eventBus().post(VolumeChangedEvent());
        QTRY_COMPARE(told, 1);
        // A direct call without a song also ends normally and sets nothing.
        QVERIFY(!runTask(controller.applyVolume()).failed());
        QVERIFY(local->volumes.isEmpty());

        manager.queueManager().setState(
            QueueState({gainItem(0.0, -6.0)}, 0, {}, u"q"_s, PlayMode::all));
        // The arrival of a song sets the volume without a VolumeChangedEvent. It is the plain 0.5
        // in spite of the song's -6 dB, because replay gain is not yet enabled.
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
        QTRY_COMPARE(local->volumes, QList<double>{0.5});

        // A new setting counts once the event says so.
        AppSettings::player().volume = 0.25;
        AppSettings::replayGain().enable = true;
        // Changing the settings alone reaches no output; the count is still 1 until the event is
        // posted.
        QCOMPARE(local->volumes.size(), 1);
        AppRuntime::eventBus().post(VolumeChangedEvent());
        QTRY_COMPARE(told, 2);
        QTRY_COMPARE(local->volumes.size(), 2);
        // 0.25 times about 0.501 is about 0.125: the new setting and the gain both count.
        QVERIFY(std::abs(local->volumes.last() - 0.25 * std::pow(10.0, -0.3)) < 1e-9);
    }

    // Measured, not assumed: the software volume is cubic, and -6 dB of
    // replay gain halves what comes out.
    void minusSixDecibelsHalveTheOutput()
    {
        QTemporaryDir out;
        PlaybackWorld world;
        const QString plain = out.filePath(u"plain.wav"_s);
        const QString lowered = out.filePath(u"lowered.wav"_s);
        playInto(world, 0.0, plain);
        // A failed check inside playInto() leaves only that function, so the test has to stop
        // itself here before measuring an unfinished file.
        if (QTest::currentTestFailed())
            return;
        playInto(world, -6.0, lowered);
        if (QTest::currentTestFailed())
            return;
        const double plainRms = measuredRms(plain);
        const double loweredRms = measuredRms(lowered);
        // Rules out a silent file and the -1 of a failed measurement, with which the ratio would
        // mean nothing.
        QVERIFY2(plainRms > 0.1, qPrintable(QString::number(plainRms)));
        const double ratio = loweredRms / plainRms;
        // Allows 5 % either way, so 0.475 to 0.525; the exact factor of -6 dB is about 0.501.
        QVERIFY2(std::abs(ratio - 0.5) <= 0.5 * 0.05, qPrintable(QString::number(ratio)));
    }
};

VELLORIA_TEST_MAIN(TestVolumeController)
#include "tst_volumecontroller.moc"
