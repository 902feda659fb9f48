/*
 * Checks that starring songs keeps the server, the library and the playing queue in step. Each
 * test fills the library and the queue with songs A, B and C, calls the starring function against
 * a fake server, and then compares the requests made, the messages shown and the stars stored.
 * Events are gathered by two listeners that init() attaches once the player manager is ready. The
 * last test reaches the same switch through the media session and the status bar.
 */
#include "core/events.h"
#include "core/localization.h"
#include "data/songqueries.h"
#include "desktop/appaudiohandler.h"
#include "logcapture.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/songfavourites.h"
#include "playbackfakes.h"
#include "servers/serverruntime.h"
#include "starringserver.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// A favourite is marked by a time, not by a flag: having any time counts as starred, so the date
// here is arbitrary.
LibrarySong song(const QString &id, bool starred = false)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.album = u"Album"_s;
    s.artists = {u"Artist"_s};
    s.type = u"music"_s;
    s.duration = 180;
    if (starred)
        s.starred = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
    return LibrarySong(s);
}

} // namespace

class TestSongFavourites : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<CurrentStarringServer> m_server;
    std::unique_ptr<PlayerManager> m_manager;
    // Not owned. The createPlayer hook sets it, and it is valid only while the manager keeps that
    // player.
    RecordingPlayer *m_player = nullptr;
    QStringList m_events;
    QList<LibraryItemUpdatedEvent> m_updates;
    Subscription m_changedSubscription, m_updatedSubscription;

    // Reads the stored song, not the queue. A failed lookup and an unknown id also give false, so
    // a negative check alone doesn't prove that the song exists.
    bool starredInLibrary(const QString &id)
    {
        const TaskOutcome<std::optional<LibrarySong>> found = runTask(getLibrarySongById(id));
        return found.value && *found.value && (**found.value).starred.has_value();
    }

    // Songs A, B, C in the library and the queue, A playing; `starred` ones are favourites.
    void queueOf(const QStringList &starred = {})
    {
        QList<QueueItem> items;
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s}) {
            const LibrarySong s = song(id, starred.contains(id));
            // The same song goes into the library and the queue, so both start with the same star.
            QVERIFY(!runTask(saveLibrarySong(s)).failed());
            items.append(queueItemFromSong(s));
        }
        // Index 0 makes A the current song, which the checks of the current item rely on.
        m_manager->queueManager().setState(
            QueueState(items, 0, {}, u"song_list=1"_s, PlayMode::all));
    }

    // Needs a queue with a current song, so call it only after queueOf().
    bool currentItemStarred() { return (*m_manager->currentQueueItem())->starred; }

private Q_SLOTS:
    void init()
    {
        // The tests compare the Chinese messages word for word, so the language must be fixed
        // first.
        setAppLanguage(u"zh"_s);
        m_server = std::make_unique<CurrentStarringServer>();
        QVERIFY(m_server->api);
        m_manager = std::make_unique<PlayerManager>();
        // Set before initPlayerManager() so that the manager starts with the recording player;
        // other player types get none.
        m_manager->hooks().createPlayer =
            [this](PlayerType type, PlayQueueManager &queue) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(queue, type);
            m_player = player.get();
            return player;
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        m_events.clear();
        m_updates.clear();
        // The listening context is the test object, which outlives each test. The subscriptions
        // are therefore kept and cancelled in cleanup(), or every later test would count each
        // event more than once.
        m_changedSubscription = AppRuntime::eventBus().listen<LibraryChangedEvent>(
            this, [this](const LibraryChangedEvent &) { m_events.append(u"changed"_s); });
        m_updatedSubscription = AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
            this, [this](const LibraryItemUpdatedEvent &e) {
                m_events.append(u"updated"_s);
                m_updates.append(e);
            });
    }

    void cleanup()
    {
        m_changedSubscription.cancel();
        m_updatedSubscription.cancel();
        m_manager.reset();
        m_server.reset();
    }

    void offlineOrWithoutServerAsksNothing_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::newRow("offline mode") << u"offline"_s;
        QTest::newRow("no network") << u"network"_s;
        QTest::newRow("no server") << u"server"_s;
    }
    void offlineOrWithoutServerAsksNothing()
    {
        QFETCH(QString, cut);
        queueOf();
        // The connection is cut only after the songs are saved. Each row cuts one thing, and even
        // a detached server on a working network must give the same offline message.
        if (cut == u"offline"_s)
            AppRuntime::connectionState().setOffline(true);
        else if (cut == u"network"_s)
            AppRuntime::setConnectivity(ConnectivityType::none);
        else
            AppRuntime::musicServerClient().detachServerSettings();
        auto context = std::make_shared<RecordingViewContext>();
        const TaskOutcome<bool> done =
            runTask(setSongsStarred(*m_manager, true, {u"A"_s, u"B"_s}, true, context));
        QVERIFY(!done.failed());
        // Being offline is an ordinary answer of false, not a failed task.
        QCOMPARE(*done.value, false);
        QVERIFY(m_server->api->calls.isEmpty());
        QCOMPARE(context->calls, QStringList{u"info 当前处于离线模式，无法操作"_s});
        QVERIFY(!starredInLibrary(u"A"_s));
    }

    void everyAcceptedIdIsMirroredAndAnnounced()
    {
        queueOf();
        auto context = std::make_shared<RecordingViewContext>();
        const TaskOutcome<bool> done =
            runTask(setSongsStarred(*m_manager, true, {u"A"_s, u"C"_s}, true, context));
        QVERIFY(!done.failed());
        QCOMPARE(*done.value, true);
        QCOMPARE(m_server->api->calls, (QStringList{u"star A"_s, u"star C"_s}));
        // Progress is shown before each request as the share already done: 0 of 2, then 1 of 2 as
        // 0.5. There is no 2/2; the overlay just closes.
        QCOMPARE(context->calls,
                 (QStringList{u"loading 0 0/2"_s, u"loading 0.5 1/2"_s, u"close"_s}));
        QVERIFY(starredInLibrary(u"A"_s));
        QVERIFY(!starredInLibrary(u"B"_s));
        QVERIFY(starredInLibrary(u"C"_s));
        // The playing song is read again with its new favourite flag.
        QTRY_VERIFY(currentItemStarred());
        // The general change is announced before the one that carries the songs, and one event of
        // each covers both ids.
        QTRY_COMPARE(m_events, (QStringList{u"changed"_s, u"updated"_s}));
        QVERIFY(m_updates.first().songs);
        QStringList updated;
        for (const LibrarySong &s : *m_updates.first().songs)
            updated.append(s.id);
        // Sorted because the order of the songs in the event is not part of the check.
        updated.sort();
        QCOMPARE(updated, (QStringList{u"A"_s, u"C"_s}));
        // Every queued song among them shows its star, not only the first.
        const QList<QueueItem> &queued = m_manager->queueManager().state()->items;
        QVERIFY(!queued.at(1)->starred);
        QVERIFY(queued.at(2)->starred);
    }

    // The server starred A before it refused B: the library shows A starred,
    // exactly as the server has it, and C is never tried.
    void partialFailureMirrorsWhatTheServerAccepted()
    {
        queueOf();
        // The server answers no without an error. That ends the run with false, whereas failOn in
        // the next test raises an error.
        m_server->api->answers.insert(u"B"_s, false);
        auto context = std::make_shared<RecordingViewContext>();
        const TaskOutcome<bool> done =
            runTask(setSongsStarred(*m_manager, true, {u"A"_s, u"B"_s, u"C"_s}, true, context));
        QVERIFY(!done.failed());
        QCOMPARE(*done.value, false);
        QCOMPARE(m_server->api->calls, (QStringList{u"star A"_s, u"star B"_s}));
        // One third is printed as 0.333333. The overlay closes before the failure message, and no
        // 2/3 step appears because C is not reached.
        QCOMPARE(context->calls, (QStringList{u"loading 0 0/3"_s, u"loading 0.333333 1/3"_s,
                                              u"close"_s, u"info 操作失败"_s}));
        QVERIFY(starredInLibrary(u"A"_s));
        QVERIFY(!starredInLibrary(u"B"_s));
        QVERIFY(!starredInLibrary(u"C"_s));
        QTRY_VERIFY(currentItemStarred());
    }

    void serverErrorClosesTheOverlayAndReachesTheCaller()
    {
        queueOf();
        m_server->api->failOn = u"B"_s;
        auto context = std::make_shared<RecordingViewContext>();
        const TaskOutcome<bool> done =
            runTask(setSongsStarred(*m_manager, true, {u"A"_s, u"B"_s}, true, context));
        // The error itself must reach the caller with its type, so it can't be folded into a plain
        // false.
        QVERIFY(done.failureAs<MSError>());
        // Closing is the last call, so no failure message is shown here; that is left to the
        // caller. A, accepted before the error, is still mirrored.
        QCOMPARE(context->calls.last(), u"close"_s);
        QVERIFY(starredInLibrary(u"A"_s));
        QVERIFY(!starredInLibrary(u"B"_s));
    }

    void emptyListFailsWithoutAsking()
    {
        queueOf();
        auto context = std::make_shared<RecordingViewContext>();
        const TaskOutcome<bool> done =
            runTask(setSongsStarred(*m_manager, true, {}, true, context));
        // Nothing to do counts as a failure: the result is false and the message appears, though
        // no progress step was shown.
        QCOMPARE(*done.value, false);
        QVERIFY(m_server->api->calls.isEmpty());
        QCOMPARE(context->calls, (QStringList{u"close"_s, u"info 操作失败"_s}));
    }

    void withoutNotifyNothingIsPosted()
    {
        queueOf();
        // The flag false turns off the announcement, but the library is still updated.
        QCOMPARE(*runTask(setSongsStarred(*m_manager, true, {u"B"_s}, false)).value, true);
        QVERIFY(starredInLibrary(u"B"_s));
        // The loop is run first, since an event that was still waiting would make the empty list
        // meaningless.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(m_events.isEmpty());
    }

    // The media session's rewind button and the status bar's love button both
    // flip the playing song, whatever they showed.
    void rewindAndLoveToggleThePlayingSong_data()
    {
        QTest::addColumn<bool>("rewind");
        QTest::newRow("media session rewind") << true;
        QTest::newRow("status bar love") << false;
    }
    void rewindAndLoveToggleThePlayingSong()
    {
        QFETCH(bool, rewind);
        // A starts as a favourite, so the first toggle must remove the star and the second must
        // bring it back.
        queueOf({u"A"_s});
        AppAudioHandler handler(*m_manager, nullptr);
        handler.publishMediaItem(mediaItemFromQueueItem(*m_manager->currentQueueItem()));
        // Makes a new task at each call, so the same path can be run twice.
        const auto toggle = [&] {
            return rewind ? handler.rewind() : toggleCurrentSongStarSilently(*m_manager);
        };
        QVERIFY(!runTask(toggle()).failed());
        QCOMPARE(m_server->api->calls, QStringList{u"unstar A"_s});
        QVERIFY(!starredInLibrary(u"A"_s));
        // Waits until the playing item has lost its star, so that the second toggle starts from
        // the new state.
        QTRY_VERIFY(!currentItemStarred());
        if (rewind) {
            // The logged value is the state before the switch: A was starred, hence true.
            QVERIFY(m_log.contains(u"通知栏切换收藏状态：true"_s));
            // The media item follows by itself and carries the star as a number, 0 for none.
            QTRY_COMPARE(handler.mediaItem()->extras.value(u"starred"_s).toInt(), 0);
        }
        QVERIFY(!runTask(toggle()).failed());
        QCOMPARE(m_server->api->calls.last(), u"star A"_s);
        QVERIFY(starredInLibrary(u"A"_s));
    }
};

VELLORIA_TEST_MAIN(TestSongFavourites)
#include "tst_songfavourites.moc"
