/*
 * Runs playSongList and playSongNow against a simulated world and checks what reaches the player's
 * queue. Each test starts with a fresh world whose manager is set as the command engine, fills a
 * library with songs, describes a list as a SongListPlay and plays it through the play() helper.
 * The view is a fake that answers prompts from preset fields and logs each call it records, so a
 * test can check both the resulting queue and the questions asked on the way. Settings and timings
 * are changed through global accessors, so they have to be set before the play that should see
 * them.
 */
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "data/songrows.h"
#include "logcapture.h"
#include "playback/playcommands.h"
#include "playcommandworld.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// The view side of a list play: scripted answers, every call recorded.
class FakeListContext : public PlayListContext {
public:
    // Calls in the order they came in; tests search it, look at its last entry or compare its
    // first two, so a new entry recorded here can change their results.
    QStringList calls;
    MobileNetworkAnswer mobileAnswer = MobileNetworkAnswer::liftThisTime;
    bool confirmAnswer = true;
    bool cancelLoading = false;

    // Answers without suspending, so a play that asks goes on at once and needs no event loop to
    // be answered.
    QCoro::Task<MobileNetworkAnswer> confirmMobileNetworkPlayback() override
    {
        calls.append(u"mobilePrompt"_s);
        co_return mobileAnswer;
    }
    // Only the confirm label goes into the log, which is why tests look for "confirm Yes"; the
    // message is kept apart in lastMessage for the one test that reads its ending.
    QCoro::Task<bool> confirmDialog(QString message, QString confirmText, QString) override
    {
        calls.append(u"confirm "_s + confirmText);
        lastMessage = message;
        co_return confirmAnswer;
    }
    void showCancellableLoading(const QString &text, std::function<void()> cancel) override
    {
        // With cancelLoading set, cancel runs before this call returns, so the command meets a
        // cancellation at the earliest possible moment.
        calls.append(u"loading "_s + text);
        if (cancelLoading)
            cancel();
    }
    void showLoadingOverlay() override { calls.append(u"showLoading"_s); }
    void closeModalOverlay() override { calls.append(u"close"_s); }
    void closeOverlayWithInfoToast(const QString &text) override
    {
        calls.append(u"info "_s + text);
    }
    void setNowPlayingOpen(bool open) override
    {
        // Only opening is recorded; a request to close leaves no trace in calls.
        if (open)
            calls.append(u"nowPlaying"_s);
    }
    QString lastMessage;
};

QStringList idsOf(const QList<QueueItem> &items)
{
    QStringList ids;
    for (const QueueItem &item : items)
        ids.append(item->id);
    return ids;
}

} // namespace

class TestPlayCommands : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlayCommandWorld> m_world;
    std::shared_ptr<FakeListContext> m_context;

    // Builds the world for one server kind. The engine points at the manager inside m_world, so
    // the world has to exist first and cleanup() has to unset the engine before destroying it.
    void makeWorld(MusicServerType kind)
    {
        m_world = std::make_unique<PlayCommandWorld>(kind);
        setPlayCommandEngine(m_world->manager.get());
        m_world->initialise();
        m_context = std::make_shared<FakeListContext>();
        // The timings are global and outlive a world; setting the whole struct here keeps the
        // limit changed by theTranscodeWait from reaching later tests.
        playCommandTimings() = PlayCommandTimings{milliseconds(1), seconds(60)};
    }
    // Makes a source with full records only. A test for narrow rows passes an empty list and fills
    // source.rows itself; the key is the type's text followed by "=1".
    SongListPlay listOf(const QList<LibrarySong> &songs,
                        SongSourceType type = SongSourceType::songList)
    {
        SongListPlay source;
        source.type = type;
        source.key = songSourceTypeText(type) + u"=1"_s;
        source.songs = songs;
        return source;
    }
    // Plays and waits for the queue that startQueue installs.
    bool play(SongListPlay source, std::optional<int> index = std::nullopt)
    {
        // Several tests play twice in a row; the reset keeps the second play from being held back
        // by the first.
        m_world->manager->playThrottle().reset();
        // Clearing the old queue makes the returned value speak for this play alone: a play that
        // installs nothing gives false even if an earlier one succeeded.
        m_world->manager->queueManager().setState(std::nullopt);
        if (runTask(playSongList(std::move(source), m_context, index)).failed())
            return false;
        // Lets work posted to the event loop run before the state is read.
        QCoreApplication::processEvents();
        return m_world->manager->queueManager().state().has_value();
    }
    QStringList queuedIds() { return idsOf(m_world->manager->currentQueueItems()); }

private Q_SLOTS:
    void init() { makeWorld(MusicServerType::navidrome); }
    void cleanup()
    {
        // Must come before m_world.reset(), or the engine would point at a destroyed manager.
        setPlayCommandEngine(nullptr);
        m_context.reset();
        m_world.reset();
    }

    // The prompt comes only for lists that are not local, on a mobile
    // connection with streaming there switched off; "Lift" ends the
    // question for good, "Lift this time only" for one play.
    void theMobileNetworkPrompt_data()
    {
        QTest::addColumn<ConnectivityType>("network");
        QTest::addColumn<SongSourceType>("type");
        QTest::addColumn<MobileNetworkAnswer>("answer");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<bool>("played");
        // Whether a second play, made right after the first under the same conditions, asks again.
        QTest::addColumn<bool>("promptedAgain");
        const auto mobile = ConnectivityType::mobile;
        const auto once = MobileNetworkAnswer::liftThisTime;
        const auto playlist = SongSourceType::songList;
        const auto album = SongSourceType::album;
        QTest::newRow("wifi") << ConnectivityType::wifi << playlist << once << false << true
                              << false;
        QTest::newRow("local music")
            << mobile << SongSourceType::localMusic << once << false << true << false;
        QTest::newRow("lift this time") << mobile << playlist << once << true << true << true;
        QTest::newRow("lift") << mobile << album << MobileNetworkAnswer::lift << true << true
                              << false;
        // Cancelling stores nothing, so the first play leaves no queue and the second one asks
        // again.
        QTest::newRow("cancel") << mobile << album << MobileNetworkAnswer::cancel << true << false
                                << true;
    }
    // Plays the same list twice. The first play uses the row's answer; the second shows whether
    // that answer was remembered.
    void theMobileNetworkPrompt()
    {
        QFETCH(ConnectivityType, network);
        QFETCH(SongSourceType, type);
        QFETCH(MobileNetworkAnswer, answer);
        QFETCH(bool, prompted);
        QFETCH(bool, played);
        QFETCH(bool, promptedAgain);
        // Not transcoded, so only the prompt is asked.
        AppSettings::transform().ngOnlineAudioQuality = AudioQuality::origin;
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        AppRuntime::setConnectivity(network);
        m_context->mobileAnswer = answer;
        const QList<LibrarySong> songs{m_world->addSong(u"a"_s), m_world->addSong(u"b"_s)};
        QCOMPARE(play(listOf(songs, type)), played);
        QCOMPARE(m_context->calls.contains(u"mobilePrompt"_s), prompted);
        // Only "lift" is written to the settings; the answer for one play must leave the setting
        // off.
        QCOMPARE(AppSettings::transform().allowMobileStream, answer == MobileNetworkAnswer::lift);
        // Without clearing, the prompt of the first play would still be found after the second.
        m_context->calls.clear();
        // An answer that lets the play through, so the second play succeeds in every row, also
        // after a cancelled first one.
        m_context->mobileAnswer = MobileNetworkAnswer::liftThisTime;
        QVERIFY(play(listOf(songs, type)));
        QCOMPARE(m_context->calls.contains(u"mobilePrompt"_s), promptedAgain);
    }

    // Asked once, only on Navidrome and only when the stream is transcoded.
    void theTranscodeQuestion_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<bool>("asked");
        QTest::newRow("navidrome, transcoded")
            << MusicServerType::navidrome << AudioQuality::standard << true;
        QTest::newRow("navidrome, original")
            << MusicServerType::navidrome << AudioQuality::origin << false;
        QTest::newRow("subsonic, transcoded")
            << MusicServerType::subsonic << AudioQuality::standard << false;
    }
    void theTranscodeQuestion()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(AudioQuality, quality);
        QFETCH(bool, asked);
        // init() has already made a Navidrome world; it is torn down in full before one of the
        // row's kind takes its place.
        cleanup();
        makeWorld(kind);
        AppSettings::transform().wifiOnlineAudioQuality = quality;
        // Answering no makes the stored value false, which differs from the empty optional of a
        // question never put.
        m_context->confirmAnswer = false;
        const QList<LibrarySong> songs{m_world->addSong(u"a"_s)};
        QVERIFY(play(listOf(songs)));
        QCOMPARE(m_context->calls.contains(u"confirm Yes"_s), asked);
        QCOMPARE(AppSettings::transform().waitForTranscode,
                 asked ? std::optional<bool>(false) : std::nullopt);
        if (asked)
            QVERIFY(m_context->lastMessage.endsWith(
                u"You can adjust this option in the settings later."_s));
        // Nobody is asked on the second play: where the question came up its answer is now stored,
        // and in the other rows the conditions still do not hold.
        m_context->calls.clear();
        QVERIFY(play(listOf(songs)));
        QVERIFY(!m_context->calls.contains(u"confirm Yes"_s));
    }

    // With long tracks left out (limit 7 minutes): a short song queues the
    // short songs only, a long one the whole list.
    void longTracksAreLeftOut_data()
    {
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("asRows");
        // Seconds, against a limit of 7 minutes. The last song is exactly 420 s = 7 × 60 and still
        // counts as short, so s3 stays in the queue and only s1 with its 3000 s is left out.
        const QList<int> withPodcast{180, 3000, 200, 420};
        // A long list hands over its narrow rows instead of full records.
        for (const bool rows : {false, true}) {
            const char *kind = rows ? " (rows)" : "";
            QTest::addRow("a 3-minute song%s", kind)
                << withPodcast << 2 << true << QStringList{u"s0"_s, u"s2"_s, u"s3"_s} << u"s2"_s
                << rows;
            QTest::addRow("the podcast%s", kind)
                << withPodcast << 1 << true << QStringList{u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s}
                << u"s1"_s << rows;
            QTest::addRow("switched off%s", kind)
                << withPodcast << 0 << false << QStringList{u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s}
                << u"s0"_s << rows;
            // Two of three songs drop out, so the tapped index 1 of the list becomes index 0 of
            // the queue; using the old index there would point past its end.
            QTest::addRow("the only short song%s", kind) << QList<int>{3000, 180, 4000} << 1 << true
                                                         << QStringList{u"s1"_s} << u"s1"_s << rows;
        }
    }
    void longTracksAreLeftOut()
    {
        QFETCH(QList<int>, durations);
        QFETCH(int, tapped);
        QFETCH(bool, exclude);
        QFETCH(QStringList, queued);
        QFETCH(QString, current);
        QFETCH(bool, asRows);
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        AppSettings::player().excludeLongAudio = exclude;
        // In minutes, while the songs' durations are in seconds.
        AppSettings::player().longAudioMinDuration = 7;
        QList<LibrarySong> songs;
        for (int i = 0; i < durations.size(); ++i)
            songs.append(m_world->addSong(u"s"_s + QString::number(i), durations.at(i), false));
        // Exactly one of songs and rows is filled, so the row variants cannot fall back on full
        // records.
        SongListPlay source = listOf(asRows ? QList<LibrarySong>() : songs);
        if (asRows)
            source.rows = songRowsFromSongs(songs);
        QVERIFY(play(source, tapped));
        // The chosen song comes first; the rest follow in list order, rotated.
        QCOMPARE((*m_world->manager->currentQueueItem())->id, current);
        // Turns the list order into the queue's order: for s0, s2, s3 with s2 chosen, the rotation
        // gives s2, s3, s0. The current song has to be among the queued ones, or indexOf would
        // give -1 and the rotation would start before the list.
        QStringList expected = queued;
        std::rotate(expected.begin(), expected.begin() + expected.indexOf(current), expected.end());
        QCOMPARE(queuedIds(), expected);
        // The songs left out get no local state.
        QTRY_COMPARE(m_world->database().count(u"local_song"_s), queued.size());
    }

    // The tapped row is a row of the visible songs; the queue is the full
    // list, with the source's key, play mode and page arguments.
    void theQueueComesFromTheSource()
    {
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        const QList<LibrarySong> songs{m_world->addSong(u"a"_s), m_world->addSong(u"b"_s),
                                       m_world->addSong(u"c"_s)};
        // Key, play mode and page arguments get values unlike the helper's defaults, so the checks
        // below show that they are carried over from the source.
        SongListPlay source = listOf(songs, SongSourceType::album);
        source.key = u"album=42"_s;
        source.playMode = PlayMode::shuffle;
        source.pageArgs = SongListPageArgs{u"album"_s, u"Title"_s, u"Sub"_s, u"42"_s};
        // A search shows "c" only.
        source.visibleSong = [c = songs.at(2)](int row) -> std::optional<LibrarySong> {
            // Visible row 0 is "c", which is index 2 of the full list; a play that took the row
            // for a list index would start "a".
            return row == 0 ? std::optional(c) : std::nullopt;
        };
        QVERIFY(play(source, 0));
        // Refers into the manager's state, which the next play() clears, so it may only be read
        // before that call.
        const QueueState &state = *m_world->manager->queueManager().state();
        QCOMPARE(state.id, u"album=42"_s);
        QCOMPARE(state.playMode, PlayMode::shuffle);
        QCOMPARE(state.pageInfo, source.pageArgs);
        QCOMPARE(state.items.size(), 3);
        QCOMPARE((*m_world->manager->currentQueueItem())->id, u"c"_s);
        QCOMPARE(m_context->calls.last(), u"nowPlaying"_s);
        // A row past the visible songs plays nothing.
        m_context->calls.clear();
        // The refusal comes before the view is touched: no prompt, no loading box and no player
        // page.
        QVERIFY(!play(source, 3));
        QVERIFY(m_context->calls.isEmpty());
        // An empty list does nothing at all.
        QVERIFY(!play(listOf({})));
    }

    // A long list held as narrow rows starts from them: only the song that
    // plays first is read whole before the queue starts, the others are
    // made from their rows in the list's order, and every song still gets
    // its local state (a queue this long a part at a time).
    void aListOfRowsStartsFromItsRows()
    {
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        QList<LibrarySong> songs;
        // Five songs more than kMaxSavedQueueItems, to reach the handling of queues beyond that
        // size.
        for (int i = 0; i < kMaxSavedQueueItems + 5; ++i) {
            LibrarySong s = PlayCommandWorld::song(u"r"_s + QString::number(i));
            s.path = u"Music/r"_s + QString::number(i) + u".flac"_s;
            songs.append(s);
        }
        // The rows alone are not enough: the song that plays first is read whole from the library,
        // so the records have to be stored there.
        awaitTask(saveLibrarySongs(songs));
        SongListPlay source = listOf({}, SongSourceType::allMusic);
        source.rows = songRowsFromSongs(songs);
        // A search shows r7 only.
        source.visibleRowIndex = [](int row) {
            // Maps a visible row to an index into source.rows, here row 0 to r7; no value means
            // that the row does not exist.
            return row == 0 ? std::optional<qsizetype>(7) : std::nullopt;
        };
        QVERIFY(play(source, 0));
        // The order starts at the chosen song, so position n holds r(n + 7) until the list wraps
        // round: position 1 is r8 and position 100 is r107.
        const QList<QueueItem> ordered = m_world->manager->currentQueueItems();
        QCOMPARE(ordered.size(), songs.size());
        const QueueItem current = ordered.constFirst();
        QCOMPARE(current->id, u"r7"_s);
        // The first song has to be whole, since its path and album are read through details(); the
        // later ones stay partial and are checked only by fields that their rows carry.
        QVERIFY(!current->partial);
        QCOMPARE(current->details().path, u"Music/r7.flac"_s);
        QCOMPARE(current->suffix, u"flac"_s);
        QCOMPARE(current->details().albumId, u"al"_s);
        QCOMPARE(ordered.at(1)->id, u"r8"_s);
        const QueueItem far = ordered.at(100);
        QCOMPARE(far->id, u"r107"_s);
        QVERIFY(far->partial);
        QCOMPARE(far->title, songs.at(107).title);
        QCOMPARE(far->artist, u"Artist"_s);
        QCOMPARE(far->duration, 180);
        // Polls, because the local states of a long queue may still be on their way when the play
        // returns.
        QTRY_COMPARE(m_world->database().count(u"local_song"_s), songs.size());
        // A row past the visible ones plays nothing.
        QVERIFY(!play(source, 1));
    }

    // Every queued song gets a local state, in one transaction; a state
    // stored since the list was read (a long-track progress) is kept.
    void everyQueuedSongHasALocalState()
    {
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        QStringList ids;
        for (int i = 0; i < 50; ++i)
            ids.append(m_world->addSong(u"n"_s + QString::number(i), 180, false).id);
        // As a list page reads them: with a local state even where no row exists.
        const QList<LibrarySong> songs = awaitTask(getLibrarySongsByIds(ids));
        // Read without a state, given one meanwhile.
        LocalSong meanwhile(u"n7"_s);
        // The list above was read before this progress was stored, so writing the list's own
        // states over it would lose the 300.
        meanwhile.lastPlayProgress = 300;
        awaitTask(saveLocalSong(meanwhile));
        // Neither adding the 50 songs with false nor reading them back has stored a state; the one
        // row is n7's.
        QCOMPARE(m_world->database().count(u"local_song"_s), 1);
        QVERIFY(play(listOf(songs), 0));
        // Compared without polling: for a queue of this size the states have to be there once
        // play() returns.
        QCOMPARE(m_world->database().count(u"local_song"_s), 50);
        QCOMPARE(awaitTask(getLocalSong(u"n7"_s))->lastPlayProgress, std::optional<int>(300));
    }

    // Waiting for the transcoded stream: the loading box while the server
    // reports no length, bounded, cancellable; then the song plays.
    void theTranscodeWait_data()
    {
        // How many checks the server answers without a length before it reports one.
        QTest::addColumn<int>("notReady");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("heads");
        // Two checks without a length and a third with one make three requests.
        QTest::newRow("ready on the third check") << 2 << false << 60000 << 3;
        QTest::newRow("ready at once") << 0 << false << 60000 << 1;
        QTest::newRow("cancelled") << 1000 << true << 60000 << 1;
        // A limit of 0 ms still allows one check; after that the wait gives up and the song plays
        // all the same.
        QTest::newRow("never ready, bounded") << 1000000 << false << 0 << 1;
    }
    void theTranscodeWait()
    {
        QFETCH(int, notReady);
        QFETCH(bool, cancel);
        QFETCH(int, limitMs);
        QFETCH(int, heads);
        // The answer is already stored, so the question does not come up and the loading box is
        // the first call the view sees.
        AppSettings::transform().waitForTranscode = true;
        playCommandTimings().transcodeWaitLimit = milliseconds(limitMs);
        m_context->cancelLoading = cancel;
        m_world->setNotReadyHeads(notReady);
        const QList<LibrarySong> songs{m_world->addSong(u"a"_s), m_world->addSong(u"b"_s)};
        QVERIFY(play(listOf(songs), 1));
        // Only "b", the song about to start, is checked, as many times as the row says; "a" is
        // never asked about.
        QCOMPARE(m_world->headedSongs(), QStringList(heads, u"b"_s));
        // The box is shown and closed even when the first check finds the stream ready.
        QCOMPARE(m_context->calls.mid(0, 2),
                 (QStringList{u"loading Transcoding..."_s, u"close"_s}));
        QCOMPARE((*m_world->manager->currentQueueItem())->id, u"b"_s);
    }

    void playSongNowWithoutAQueue()
    {
        m_world->addSong(u"a"_s);
        QVERIFY(!runTask(playSongNow(m_context, u"a"_s)).failed());
        QCoreApplication::processEvents();
        const QueueState &state = *m_world->manager->queueManager().state();
        QCOMPARE(queuedIds(), QStringList{u"a"_s});
        QCOMPARE(state.playMode, PlayMode::all);
        // The queue of a single song has no list to take a key from; only the length of its id is
        // fixed here, not its text.
        QCOMPARE(state.id.size(), 10);
        // A song not in the library does nothing.
        QVERIFY(!runTask(playSongNow(m_context, u"missing"_s)).failed());
        // The unknown id is no failure of the task, and the queue that was there stays as it was.
        QCOMPARE(queuedIds(), QStringList{u"a"_s});
    }

    void playSongNowWithAQueue_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("queued");
        // "b" is current in a, b, c, and the new song goes right behind it.
        QTest::newRow("a song not queued") << u"x"_s << QStringList{u"a"_s, u"b"_s, u"x"_s, u"c"_s};
        QTest::newRow("a later song moves up") << u"c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // The current song does not keep its place: it is taken out and put back behind "c",
        // giving a, c, b, and is still the current one.
        QTest::newRow("the current song") << u"b"_s << QStringList{u"a"_s, u"c"_s, u"b"_s};
    }
    void playSongNowWithAQueue()
    {
        QFETCH(QString, song);
        QFETCH(QStringList, queued);
        const QList<LibrarySong> songs{m_world->addSong(u"a"_s), m_world->addSong(u"b"_s),
                                       m_world->addSong(u"c"_s)};
        // In the library but without a local state, so the last check can only pass if playing the
        // song creates one.
        m_world->addSong(u"x"_s, 180, false);
        m_world->manager->queueManager().setState(PlayCommandWorld::queueOf(songs, 1));
        QVERIFY(!runTask(playSongNow(m_context, song)).failed());
        QCOMPARE(queuedIds(), queued);
        QCOMPARE((*m_world->manager->currentQueueItem())->id, song);
        // The output's last call has to be play: changing the queue alone would not start the
        // song.
        QCOMPARE(m_world->output->calls.last(), u"play"_s);
        QTRY_VERIFY(awaitTask(getLocalSong(song)).has_value());
    }
};

VELLORIA_TEST_MAIN(TestPlayCommands)
#include "tst_playcommands.moc"
