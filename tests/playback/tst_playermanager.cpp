/*
 * Drives a playback manager with recording outputs, so that a test can compare the calls an output
 * received and the events that came out of the app-wide stream. Each test gets a fresh manager
 * with its stream already connected, but outputs exist only after the factory hook is set and
 * initPlayerManager() has run, in that order. An event posted on an output or on the queue passes
 * through the manager, which decides whether the app-wide stream sees it. Clock, localizations,
 * settings and the debounced queue save are shared by the whole process, so cleanup() puts them
 * back between tests.
 */
#include "servers/musicserversettings.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/localization.h"
#include "logcapture.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// The id also goes into the source string, so queues built for different ids differ in source as
// well as in content. The song at index 0 is current.
QueueState oneSongQueue(const QString &id)
{
    QueueItemData data;
    data.id = id;
    return QueueState({QueueItem(data)}, 0, {}, u"song_list="_s + id, PlayMode::all);
}

// The id fills both text fields, which lets a test rebuild the expected device from type and id
// alone.
PlayableDevice device(PlayerType type, const QString &id)
{
    return PlayableDevice{type, ConnectingState::disconnected, id, id};
}

} // namespace

class TestPlayerManager : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlayerManager> m_manager;
    // Both pointers are borrowed. The manager owns the outputs, so they are valid only while
    // m_manager lives.
    RecordingPlayer *m_local = nullptr;
    RecordingPlayer *m_dlna = nullptr;
    // Counts factory calls, which shows whether a second initialisation builds outputs again.
    int m_created = 0;
    QList<PlayerEvent> m_events;

    void installOutputs()
    {
        // Must be set before initPlayerManager(), which calls it for each output type.
        m_manager->hooks().createPlayer = [this](PlayerType type, PlayQueueManager &queue) {
            ++m_created;
            const QString id = type == PlayerType::local ? u"local"_s : u"renderer"_s;
            auto player = std::make_unique<RecordingPlayer>(queue, type, QList{device(type, id)});
            (type == PlayerType::local ? m_local : m_dlna) = player.get();
            return player;
        };
    }

    void initialise()
    {
        installOutputs();
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        QVERIFY(m_manager->initialized());
    }

private Q_SLOTS:
    void init()
    {
        // Comes before the manager is built, so that a setting read during construction already
        // has its default.
        AppSettings::useFreshDefaultsForTests();
        m_manager = std::make_unique<PlayerManager>();
        m_local = m_dlna = nullptr;
        m_created = 0;
        m_events.clear();
        connect(&m_manager->events(), &PlayerEvents::playerEvent, this,
                [this](const PlayerEvent &event) { m_events.append(event); });
    }

    void cleanup()
    {
        m_manager.reset();
        // A test may have installed a clock that lives on its own stack, and the next test must
        // not find it.
        setAppClock(nullptr);
        setCurrentLocalizations(nullptr);
        // A playing event leaves this save pending. Left alone, it would reach the next test,
        // where isPending() is itself checked.
        AppSettings::saveQueueDebounced().cancel();
        AppSettings::resetForTests();
    }

    // The restore hook sets the queue and then waits at a gate. That stops initialisation at the
    // point where a queue exists but no output does, so both sides of that moment can be checked.
    void nothingBeforeInitialisation()
    {
        Gate restored;
        m_manager->hooks().restoreLastQueue =
            [&restored](PlayQueueManager &queue) -> QCoro::Task<> {
            queue.setState(oneSongQueue(u"A"_s));
            co_await restored.wait();
        };
        installOutputs();
        // The task starts running at the call and stops at the gate, so the checks below see the
        // half-finished state without any loop turns.
        QCoro::Task<> starting = m_manager->initPlayerManager();
        // The queue is back, but there is no output to play it yet.
        QCOMPARE(m_manager->playerFor(), nullptr);
        // Index and item list are answered from the queue alone, while the current item stays
        // empty until there is an output.
        QCOMPARE(m_manager->currentQueueItem(), std::nullopt);
        QCOMPARE(m_manager->currentQueueIndex(), std::optional(0));
        QCOMPARE(m_manager->currentQueueItems().size(), 1);
        restored.open();
        QVERIFY(!runTask(std::move(starting)).failed());
        QCOMPARE(m_manager->playerFor(), m_local);
        QCOMPARE((*m_manager->currentQueueItem())->id, u"A"_s);
    }

    void outputsInRegistrationOrder()
    {
        initialise();
        const auto players = m_manager->players();
        QCOMPARE(players.size(), 2);
        QCOMPARE(players[0].first, PlayerType::local);
        QCOMPARE(players[1].first, PlayerType::dlna);
        QCOMPARE(m_manager->playerFor(), m_local);
        QCOMPARE(m_manager->playerFor(PlayerType::dlna), m_dlna);
        QCOMPARE(m_manager->playableDevices(), (QList{device(PlayerType::local, u"local"_s),
                                                      device(PlayerType::dlna, u"renderer"_s)}));

        // Initialising a second time succeeds but builds nothing, so the factory count stays at 2.
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        QCOMPARE(m_created, 2);
    }

    // Which output events reach the app-wide stream, and whether a playing
    // event schedules the queue save.
    void forwarding_data()
    {
        QTest::addColumn<bool>("fromLocal");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("forwarded");
        // The local output is the selected one. Its events are expected to pass and those of the
        // dlna output to be dropped, except for device lists, which pass from either side.
        for (bool local : {true, false}) {
            const char *side = local ? "local " : "dlna ";
            QTest::newRow(QByteArray(side).append("playing").constData())
                << local << int(PlayerEventType::playing) << local;
            QTest::newRow(QByteArray(side).append("playState").constData())
                << local << int(PlayerEventType::playState) << local;
            QTest::newRow(QByteArray(side).append("duration").constData())
                << local << int(PlayerEventType::duration) << local;
            QTest::newRow(QByteArray(side).append("position").constData())
                << local << int(PlayerEventType::position) << local;
            QTest::newRow(QByteArray(side).append("devices").constData())
                << local << int(PlayerEventType::playableDevices) << true;
        }
    }

    void forwarding()
    {
        QFETCH(bool, fromLocal);
        QFETCH(int, type);
        QFETCH(bool, forwarded);
        initialise();
        RecordingPlayer *output = fromLocal ? m_local : m_dlna;
        PlayerEvent event;
        switch (PlayerEventType(type)) {
        case PlayerEventType::playing:
            event = PlayerEvent::ofPlaying(true);
            break;
        case PlayerEventType::playState:
            event = PlayerEvent::ofPlayState(PlayerProcessingState::buffering);
            break;
        case PlayerEventType::duration:
            event = PlayerEvent::ofDuration(std::chrono::seconds(200));
            break;
        case PlayerEventType::position:
            event = PlayerEvent::ofPosition(PositionInfo{std::chrono::seconds(3), {}, {}});
            break;
        default:
            // This list is empty, yet the forwarded event must hold two devices. The manager
            // therefore gathers the list from its outputs instead of passing this one on.
            event = PlayerEvent::ofPlayableDevices({});
        }
        output->events().post(event);

        if (!forwarded) {
            QVERIFY(m_events.isEmpty());
        } else {
            QCOMPARE(m_events.size(), 1);
            QCOMPARE(int(m_events[0].type), type);
        }
        if (PlayerEventType(type) == PlayerEventType::playableDevices)
            QCOMPARE(m_events[0].devices->size(), 2); // every output's devices
        // Without the forwarded condition the dlna row would read the first entry of an empty
        // list.
        if (PlayerEventType(type) == PlayerEventType::position && forwarded)
            QCOMPARE(m_events[0].position->position, std::chrono::seconds(3));
        // Only a forwarded playing event schedules the save. A local duration event is forwarded
        // and a dlna playing event is dropped, and neither leaves a save pending.
        const bool savesQueue = forwarded && PlayerEventType(type) == PlayerEventType::playing;
        QCOMPARE(AppSettings::saveQueueDebounced().isPending(), savesQueue);
        if (savesQueue)
            QVERIFY(m_log.contains(u"播放状态: true"_s));
    }

    void queueItemsReachTheAppStreamAndTheSleepTimer()
    {
        int stops = 0;
        bool stopAtEnd = false;
        // Captured by reference, so the answer can change in the middle of the test without
        // setting the hook again.
        m_manager->hooks().stopAtSongEnd = [&stopAtEnd] { return stopAtEnd; };
        m_manager->hooks().stopForSleepTimer = [&stops] { ++stops; };
        initialise();
        QList<std::optional<QueueItem>> items;
        connect(&m_manager->events(), &PlayerEvents::audioInfo, this,
                [&items](const std::optional<QueueItem> &i) { items.append(i); });
        PlayerEvents &queueEvents = m_manager->queueManager().events();
        queueEvents.post(PlayerEvent::ofAudioInfo(oneSongQueue(u"A"_s).currentItem()));
        QCOMPARE(items.size(), 1);
        QCOMPARE(stops, 0);
        stopAtEnd = true;
        queueEvents.post(PlayerEvent::ofAudioInfo(std::nullopt));
        QCOMPARE(stops, 0); // no item: nothing to stop at
        queueEvents.post(PlayerEvent::ofAudioInfo(oneSongQueue(u"B"_s).currentItem()));
        QCOMPARE(stops, 1);
        // Queue events stay on the queue's own stream.
        queueEvents.post(PlayerEvent::ofQueue({}));
        // A, no item and B make three on both counts. A relayed queue event would have made
        // m_events hold four.
        QCOMPARE(items.size(), 3);
        QCOMPARE(m_events.size(), 3);
    }

    // A listener may take events on a later turn of the loop.
    void queuedListeners()
    {
        std::optional<QueueItem> item;
        std::optional<PositionInfo> position;
        PlayerEvents &events = m_manager->events();
        // A queued connection copies the argument into an event, so the signal's types must be
        // known to Qt's meta-type system. A direct connection would not test that.
        connect(
            &events, &PlayerEvents::audioInfo, this,
            [&item](const std::optional<QueueItem> &i) { item = i; }, Qt::QueuedConnection);
        connect(
            &events, &PlayerEvents::position, this,
            [&position](const PositionInfo &p) { position = p; }, Qt::QueuedConnection);
        events.post(PlayerEvent::ofAudioInfo(oneSongQueue(u"A"_s).currentItem()));
        events.post(PlayerEvent::ofPosition(PositionInfo{std::chrono::seconds(1), {}, {}}));
        // Control has not gone back to the event loop yet, so neither slot can have run.
        QVERIFY(!item && !position);
        QTRY_VERIFY(item && position);
        QCOMPARE((*item)->id, u"A"_s);
        QCOMPARE(position->position, std::chrono::seconds(1));
    }

    // Requests come at 0, 100 and 600 ms of the manual clock. B follows A too closely and is
    // dropped without an error; C, 500 ms after B, is accepted. That leaves two starts and C as
    // the current song.
    void playRequestsAreThrottled()
    {
        ManualClock clock;
        setAppClock(&clock);
        initialise();
        auto context = std::make_shared<RecordingViewContext>();
        const auto started = [&context] {
            return int(context->calls.filter(u"showLoading"_s).size());
        };
        QVERIFY(!runTask(m_manager->startQueue(context, oneSongQueue(u"A"_s))).failed());
        QTRY_COMPARE(started(), 1);
        clock.advanceMs(100);
        QVERIFY(!runTask(m_manager->startQueue(context, oneSongQueue(u"B"_s))).failed());
        clock.advanceMs(500);
        QVERIFY(!runTask(m_manager->startQueue(context, oneSongQueue(u"C"_s))).failed());
        QTRY_COMPARE(started(), 2);
        // filter() matches substrings, so an entry such as "nowPlaying true" counts too.
        QTRY_COMPARE(context->calls.filter(u"nowPlaying"_s).size(), 2);
        QCOMPARE((*m_manager->currentQueueItem())->id, u"C"_s);
    }

    // With no output ready the request only shows a message and leaves the queue unset. The first
    // call has no localizations and gives the Chinese text, the second uses the English ones.
    void startBeforeInitialisationOnlyTells()
    {
        auto context = std::make_shared<RecordingViewContext>();
        QVERIFY(!runTask(m_manager->startQueue(context, oneSongQueue(u"A"_s))).failed());
        setAppLanguage(u"en"_s);
        setCurrentLocalizations(&appLocalizations());
        QVERIFY(!runTask(m_manager->startQueue(context, oneSongQueue(u"A"_s))).failed());
        QCOMPARE(context->calls, (QStringList{u"info 请等待播放器初始化完成"_s,
                                              u"info Connecting to the server"_s}));
        QCOMPARE(m_manager->queueManager().state(), std::nullopt);
    }

    void failedRestoreStillStartsThePlayer()
    {
        // The co_return after the throw makes this lambda a coroutine. Without it the exception
        // would leave the call itself instead of being stored in the task and raised where that is
        // awaited.
        m_manager->hooks().restoreLastQueue = [](PlayQueueManager &) -> QCoro::Task<> {
            throw std::runtime_error("damaged queue");
            co_return;
        };
        initialise();
        QVERIFY(m_manager->playerFor());
        QVERIFY(m_log.contains(u"恢复播放队列失败：damaged queue"_s));
    }

    void nextAndPreviousGoThroughTheQueue()
    {
        initialise();
        QueueState state = oneSongQueue(u"A"_s);
        m_manager->queueManager().setState(state);
        QVERIFY(!runTask(m_manager->playerManagerNext()).failed());
        QVERIFY(!runTask(m_manager->playerManagerPrevious()).failed());
        // One song without loop: next rewinds and pauses; previous stays on it.
        QCOMPARE(m_local->calls, (QStringList{u"seek 0"_s, u"pause"_s, u"seek 0"_s, u"play"_s}));
        // The first two recorded calls come from next and the last two from previous. Both went to
        // the selected output alone.
        QVERIFY(m_dlna->calls.isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file instead
// of a header.
VELLORIA_TEST_MAIN(TestPlayerManager)
#include "tst_playermanager.moc"
