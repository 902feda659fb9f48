#include "consolecapture.h"
#include "core/clock.h"
#include "playback/castplayback.h"
#include "playback/dlnaplayer.h"
#include "playback/localplayer.h"
#include "playback/playqueuemanager.h"
#include "playcommandworld.h"
#include "storage/playablefile.h"
#include "testenvironment.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// A renderer on the test's side of the cast layer. It pulls the stream it
// is given from the loopback server, as a real renderer would, and reports
// the position and volume the test sets.
class FakeRenderer : public CastRenderer {
public:
    QStringList calls;
    QStringList urls;
    int pendingFetches = 0;
    QList<int> fetchedStatus;
    std::optional<PlayerDuration> reportedPosition;
    std::optional<int> volume;
    std::optional<QString> refusal;

    QCoro::Task<> castAudioFromUrl(QString url, CastMediaMetadata) override
    {
        urls << url;
        if (refusal)
            throw std::runtime_error(refusal->toStdString());
        ++pendingFetches;
        QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(url)));
        co_await qCoro(reply, &QNetworkReply::finished);
        fetchedStatus << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        --pendingFetches;
    }
    QCoro::Task<> play() override
    {
        calls << u"play"_s;
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << u"pause"_s;
        co_return;
    }
    QCoro::Task<> setPosition(PlayerDuration position) override
    {
        calls << u"seek "_s + QString::number(duration_cast<milliseconds>(position).count());
        co_return;
    }
    QCoro::Task<std::optional<PlayerDuration>> getPosition() override
    {
        co_return reportedPosition;
    }
    QCoro::Task<std::optional<int>> getVolume() override { co_return volume; }
    QCoro::Task<> setVolume(int value) override
    {
        calls << u"volume "_s + QString::number(value);
        volume = value;
        co_return;
    }

private:
    QNetworkAccessManager m_network;
};

QString failure(const QString &command, const QString &reason)
{
    return u"[audio_cast] Error while executing "_s + command + u": "_s + reason;
}

const QString kNoDevice = u"no device is currently connected."_s;
const QString kNotPlaying = u"Audio isn't playing so it cant't be paused"_s;

} // namespace

// The DLNA output over the cast layer: what each command prints without a
// renderer, what reaches a renderer, the position it mirrors between polls,
// and that the engine publishes nothing of it but its devices.
class TestDlnaPlayer : public QObject {
    Q_OBJECT

    // Outlive the world: the output refers to them.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ManualRepeatingTimers> m_timers;
    std::unique_ptr<CastLayer> m_cast;
    std::unique_ptr<FakeRenderer> m_renderer;
    std::unique_ptr<PlayCommandWorld> m_world;

    DlnaPlayer &dlna()
    {
        return *qobject_cast<DlnaPlayer *>(m_world->manager->playerFor(PlayerType::dlna));
    }
    PlayQueueManager &queue() { return m_world->manager->queueManager(); }
    QString streamUrlOf(const QString &id)
    {
        for (const QueueItem &queued : queue().orderedItems()) {
            if (queued->id == id)
                return streamUrlFor(playableItemOf(queued));
        }
        return {};
    }
    // The renderer is in use and reports playing at `position`.
    void startRendering(PlayerDuration position)
    {
        m_cast->setRenderer(m_renderer.get());
        m_renderer->reportedPosition = position;
        awaitTask(dlna().play());
        m_cast->setPlaybackState(PlaybackState::playing);
    }
    static QList<qint64> positionsMs(const QSignalSpy &spy)
    {
        QList<qint64> out;
        for (const QList<QVariant> &args : spy)
            out << duration_cast<milliseconds>(args.at(0).value<PositionInfo>().position).count();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(20, 0)));
        setAppClock(m_clock.get());
        m_timers = std::make_unique<ManualRepeatingTimers>(m_clock.get());
        m_cast = std::make_unique<CastLayer>();
        m_renderer = std::make_unique<FakeRenderer>();
        m_world = std::make_unique<PlayCommandWorld>();
        m_world->server().route(u"GET"_s, u"/stream/*"_s,
                                FakeResponse::bytes(QByteArray(1000, 'a'), "audio/flac"));
        installCastPlayback(*m_world->manager, *m_cast, *m_timers);
        QList<LibrarySong> songs;
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
            songs << m_world->addSong(id, 10);
        queue().setState(PlayCommandWorld::queueOf(songs));
        m_world->initialise();
    }
    void cleanup()
    {
        // Nothing new is cast from here; fetches under way end first.
        m_cast->setPlaybackState(PlaybackState::noAudio);
        QTRY_COMPARE(m_renderer->pendingFetches, 0);
        m_world.reset();
        m_cast->setRenderer(nullptr);
        m_cast.reset();
        m_timers.reset();
        setAppClock(nullptr);
        m_clock.reset();
    }

    // Registered second, with its 2 s poll and 200 ms advance; what it posts
    // of the renderer's state stays off the app-wide stream, its devices do not.
    void theEnginePublishesOnlyItsDevices()
    {
        const QList<std::pair<PlayerType, Player *>> players = m_world->manager->players();
        QCOMPARE(players.size(), 2);
        QCOMPARE(players[0].first, PlayerType::local);
        QCOMPARE(players[1].first, PlayerType::dlna);
        QVERIFY(qobject_cast<DlnaPlayer *>(players[1].second));
        QCOMPARE(m_timers->intervals(), (std::vector<milliseconds>{2000ms, 200ms}));
        QVERIFY(dlna().playableDevices().isEmpty());

        QSignalSpy published(&m_world->manager->events(), &PlayerEvents::playerEvent);
        QSignalSpy own(&dlna().events(), &PlayerEvents::playerEvent);
        startRendering(3s);
        m_timers->advance(2s);
        QVERIFY(own.size() > 10);
        QCOMPARE(published.size(), 0);

        m_cast->setDevices({{u"uuid:room"_s, u"Living room"_s}});
        QCOMPARE(published.size(), 1);
        const PlayerEvent event = published.at(0).at(0).value<PlayerEvent>();
        QCOMPARE(event.type, PlayerEventType::playableDevices);
        QList<PlayableDevice> expected = m_world->output->playableDevices();
        expected << PlayableDevice{PlayerType::dlna, ConnectingState::disconnected, u"uuid:room"_s,
                                   u"Living room"_s};
        QCOMPARE(event.devices, std::optional(expected));
    }

    // Without a renderer every command prints one line per failed cast call
    // and completes; the output posts nothing for them.
    void commandsWithoutARendererPrintTheirFailure_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("printed");
        const QString cast = u"castAudioFromUrl(%1, {})"_s;
        QTest::newRow("play") << u"play"_s << QStringList{failure(cast, kNoDevice)};
        QTest::newRow("toggle") << u"toggle"_s << QStringList{failure(cast, kNoDevice)};
        QTest::newRow("play again")
            << u"play again"_s
            << QStringList{failure(u"play()"_s, kNoDevice), failure(u"pause()"_s, kNotPlaying),
                           failure(u"play()"_s, kNoDevice)};
        QTest::newRow("pause") << u"pause"_s << QStringList{failure(u"pause()"_s, kNotPlaying)};
        QTest::newRow("stop") << u"stop"_s << QStringList{failure(u"pause()"_s, kNotPlaying)};
        QTest::newRow("seek") << u"seek"_s
                              << QStringList{failure(u"setPosition(0:01:23.500000)"_s,
                                                     u"No audio is currently playing"_s)};
        QTest::newRow("volume up")
            << u"volume up"_s
            << QStringList{failure(u"getVolume()"_s, kNoDevice),
                           failure(u"increaseVolume(1)"_s, u"Current volume can't be null"_s)};
        QTest::newRow("volume down")
            << u"volume down"_s
            << QStringList{failure(u"getVolume()"_s, kNoDevice),
                           failure(u"lowerVolume(1)"_s, u"Current volume can't be null"_s)};
    }
    void commandsWithoutARendererPrintTheirFailure()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, printed);
        const QString url = streamUrlOf(u"a"_s);
        QVERIFY(url.startsWith(m_world->server().baseUrl()));
        for (QString &line : printed)
            line.replace(u"%1"_s, url);
        if (command == u"play again"_s) {
            ConsoleCapture first;
            awaitTask(dlna().play());
        }
        QSignalSpy own(&dlna().events(), &PlayerEvents::playerEvent);
        ConsoleCapture console;
        if (command == u"play"_s || command == u"play again"_s)
            awaitTask(dlna().play());
        else if (command == u"toggle"_s)
            awaitTask(dlna().togglePlayPause());
        else if (command == u"pause"_s)
            awaitTask(dlna().pause());
        else if (command == u"stop"_s)
            awaitTask(dlna().stop());
        else if (command == u"seek"_s)
            awaitTask(dlna().seek(83500ms));
        else if (command == u"volume up"_s)
            awaitTask(dlna().volumeUp());
        else
            awaitTask(dlna().volumeDown());
        QCOMPARE(console.lines(), printed);
        QCOMPARE(own.size(), 0);
        if (command.startsWith(u"play"_s) || command == u"toggle"_s) {
            // The failed cast still leaves the song's source and a fresh start.
            QCOMPARE(dlna().playlist().size(), 1);
            QCOMPARE(dlna().playlist().at(0).itemId, u"a"_s);
            QVERIFY(dlna().freshStart());
            QCOMPARE(dlna().dlnaSongId(), std::optional(u"a"_s));
        }
        // With no renderer nothing pulled the stream.
        QVERIFY(m_world->server().requestsTo(u"/stream/a"_s).isEmpty());
    }

    // With a renderer connected the commands reach it once their state
    // allows; the renderer gets the whole stream URL, the console a URL
    // without the query that carries a server's token.
    void aConnectedRendererGetsTheCommands()
    {
        m_cast->setRenderer(m_renderer.get());
        QCOMPARE(m_cast->connectionState(), CastState::connected);
        {
            ConsoleCapture console;
            awaitTask(dlna().play());
            QCOMPARE(console.lines(), QStringList{});
        }
        QCOMPARE(m_renderer->urls, QStringList{streamUrlOf(u"a"_s)});
        QCOMPARE(m_renderer->fetchedStatus, QList<int>{200});
        QCOMPARE(m_world->server().requestsTo(u"/stream/a"_s).size(), 1);

        m_cast->setPlaybackState(PlaybackState::playing);
        m_renderer->volume = 0;
        ConsoleCapture console;
        awaitTask(dlna().play()); // the same song: play, pause, play
        awaitTask(dlna().seek(2s));
        awaitTask(dlna().volumeUp());
        awaitTask(dlna().volumeDown());
        awaitTask(dlna().volumeDown()); // stays at 0
        m_renderer->refusal = u"renderer refused"_s;
        const QString secret = m_world->server().baseUrl() +
                               u"/rest/stream.view?id=a&u=me&t=0123456789abcdef&s=salt"_s;
        awaitTask(m_cast->castAudioFromUrl(secret, {u"Harbour"_s, u"Mira"_s, {}}));
        // The renderer still reports playing when the second play comes.
        QCOMPARE(console.lines(),
                 (QStringList{failure(u"play()"_s, u"Audio is already playing"_s),
                              failure(u"play()"_s, u"Audio is already playing"_s),
                              failure(u"castAudioFromUrl("_s + m_world->server().baseUrl() +
                                          u"/rest/stream.view, {title: Harbour, artist: Mira})"_s,
                                      u"renderer refused"_s)}));
        QCOMPARE(m_renderer->calls, (QStringList{u"pause"_s, u"seek 2000"_s, u"volume 1"_s,
                                                 u"volume 0"_s, u"volume 0"_s}));
        QCOMPARE(m_renderer->urls.last(), secret);
    }

    // While the renderer plays, the position moves 200 ms every 200 ms and
    // each 2 s poll takes the renderer's own position, posting only when it
    // lands on another whole second.
    void thePositionAdvancesBetweenPolls()
    {
        QSignalSpy positions(&dlna().events(), &PlayerEvents::position);
        QSignalSpy playing(&dlna().events(), &PlayerEvents::playing);
        QSignalSpy states(&dlna().events(), &PlayerEvents::playState);
        m_cast->setRenderer(m_renderer.get());
        m_renderer->reportedPosition = 400ms;
        awaitTask(dlna().play());
        m_cast->setPlaybackState(PlaybackState::buffering);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<PlayerProcessingState>(),
                 PlayerProcessingState::buffering);
        m_timers->advance(2s); // not playing: neither poll nor advance
        QCOMPARE(positions.size(), 0);

        m_cast->setPlaybackState(PlaybackState::playing);
        QCOMPARE(states.at(1).at(0).value<PlayerProcessingState>(), PlayerProcessingState::ready);
        // The poll at the start finds the same whole second (0): nothing.
        QCOMPARE(positions.size(), 0);
        QVERIFY(dlna().freshStart());
        m_renderer->reportedPosition = 3000ms;
        m_timers->advance(2s); // the poll at 2 s comes before that tick's advance
        QCOMPARE(positionsMs(positions),
                 (QList<qint64>{200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 3000, 3200}));
        QVERIFY(!dlna().freshStart());
        QCOMPARE(dlna().positionInfo().duration, PlayerDuration(10s));

        positions.clear();
        const qsizetype playingBefore = playing.size();
        m_renderer->reportedPosition = 5900ms; // the same whole second as 5.0 s
        m_timers->advance(2s);
        QCOMPARE(positionsMs(positions),
                 (QList<qint64>{3400, 3600, 3800, 4000, 4200, 4400, 4600, 4800, 5000, 5200}));
        QCOMPARE(playing.size(), playingBefore);
    }

    // At the duration the queue moves on through the 1 s throttle, however
    // often the 200 ms advance finds the end reached.
    void reachingTheDurationMovesOnAtMostOncePerSecond()
    {
        QList<std::pair<qint64, int>> moves; // (ms since start, new index)
        int index = *queue().state()->currentIndex;
        const qint64 start = m_clock->steadyMicros();
        connect(&dlna().events(), &PlayerEvents::position, this, [&] {
            const int now = *queue().state()->currentIndex;
            if (now != index)
                moves.append({(m_clock->steadyMicros() - start) / 1000, index = now});
        });
        // A renderer that keeps reporting 12 s of a 10 s song.
        startRendering(12s);
        QCOMPARE(dlna().positionInfo().position, PlayerDuration(12s));
        m_timers->advance(2500ms);
        // The index is read at the position event after the move.
        QCOMPARE(moves, (QList<std::pair<qint64, int>>{{400, 1}, {1400, 2}, {2400, 3}}));
    }

    // A new current song while the renderer plays is cast at once and its
    // position starts again at 0 with the new duration.
    void aNewSongWhilePlayingIsCast()
    {
        startRendering(5s);
        QCOMPARE(m_renderer->urls, QStringList{streamUrlOf(u"a"_s)});
        m_renderer->reportedPosition = 0s;
        awaitTask(queue().skipToNext());
        QTRY_COMPARE(dlna().dlnaSongId(), std::optional(u"b"_s));
        QTRY_COMPARE(m_renderer->fetchedStatus.size(), 2);
        QCOMPARE(m_renderer->urls.last(), streamUrlOf(u"b"_s));
        QCOMPARE(dlna().positionInfo().position, PlayerDuration(0));
        QCOMPARE(dlna().playlist().size(), 1);
        QCOMPARE(dlna().playlist().at(0).itemId, u"b"_s);
    }
};

VELLORIA_TEST_MAIN(TestDlnaPlayer)
#include "tst_dlnaplayer.moc"
