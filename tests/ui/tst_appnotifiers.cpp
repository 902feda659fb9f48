/*
 * Tests the app-state notifiers one at a time, each fed by a local event bus, a fake player, a
 * setter or a temporary library, and counts their changed signals. Bus events arrive later, so
 * tests drain the bus or poll before they check; player signals act directly and can be checked on
 * the next line. Some notifiers signal on repeated values and others do not, and the counts pin
 * which is which. The loader and refresher hooks are static, so a test sets one before it builds
 * the notifier and clears it at the end.
 */
#include "core/appsettings.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "librarytestdatabase.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "testenvironment.h"
#include "ui/appstate/currentsongnotifier.h"
#include "ui/appstate/downloadcountnotifier.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/appstate/onboardingnotifier.h"
#include "ui/appstate/playerstatenotifier.h"
#include "ui/appstate/playlistsnotifier.h"
#include "ui/appstate/quotenotifier.h"
#include "ui/appstate/screenlayoutnotifier.h"
#include "ui/appstate/serversyncnotifier.h"
#include "ui/appstate/versionupdatenotifier.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

class FakePlayer : public PlayerStateSource {
public:
    // Set this before building a notifier that reads the output in its constructor. Later changes
    // are announced by emitting the signals of the base class by hand.
    OutputSnapshot output;
    OutputSnapshot currentOutput() const override { return output; }
};

// Waits until every event posted so far was delivered: the bus delivers in order.
struct Drained : AppEvent {};
void drain(EventBus &bus)
{
    // The listener is tied to this local object because it captures a local variable by reference.
    QObject context;
    bool done = false;
    bus.listen<Drained>(&context, [&done](const Drained &) { done = true; });
    bus.post(Drained());
    QTRY_VERIFY(done);
}

// An event with running set to false reports the end of a task, which is what most reloads here
// wait for.
BackgroundTaskEvent task(BackgroundTaskType type, bool running, int count = 0)
{
    BackgroundTaskEvent e;
    e.type = type;
    e.running = running;
    e.count = count;
    return e;
}

LibrarySong song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = id;
    s.album = u"Album"_s;
    s.artists = {u"Artist"_s};
    s.albumId = u"al"_s;
    s.type = u"music"_s;
    computeSongAlphaKeys(s);
    return LibrarySong(s);
}

// The count is what the row claims and need not match the entries saved for it. A later minute
// makes a newer list, which decides the order.
SongList songList(const QString &id, int count, int minute)
{
    SongList list;
    list.id = id;
    list.name = id;
    list.owner = u"me"_s;
    list.songCount = count;
    list.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, minute));
    list.updateTime = list.createTime;
    return list;
}

// Lists take their songs from the start of the same row, s0, s1 and so on, so two lists share
// songs.
QList<SongListRelation> entries(const QString &listId, int count)
{
    QList<SongListRelation> relations;
    for (int i = 0; i < count; ++i)
        relations.append({listId, listId, u"s%1"_s.arg(i), u"s%1"_s.arg(i), i, QString::number(i)});
    return relations;
}

// Counts loader runs for the whole process, so the test that uses it starts by setting it to zero.
int g_loads = 0;
// Nothing is awaited here, and a QCoro task starts running when it is called, so the load is over
// by the time the call returns. The QPointer covers a notifier that is already gone.
QCoro::Task<> countingLoader(QPointer<HomeDataNotifier> notifier)
{
    ++g_loads;
    if (notifier)
        notifier->notify();
    co_return;
}

QCoro::Task<> quoteFetch(QPointer<QuoteNotifier> notifier)
{
    if (notifier)
        notifier->setQuote(u"Stay hungry."_s);
    co_return;
}

} // namespace

class TestAppNotifiers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screenLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("large");
        // In landscape the height decides: at width 1000, 600 is large and 540 is not. In portrait
        // the width does, and there 600 is still small and 601 is large.
        QTest::newRow("1000 x 600") << 1000.0 << 600.0 << true << true;
        QTest::newRow("1000 x 540") << 1000.0 << 540.0 << true << false;
        QTest::newRow("600 x 1000") << 600.0 << 1000.0 << false << false;
        QTest::newRow("601 x 1000") << 601.0 << 1000.0 << false << true;
        // Landscape needs a width greater than the height.
        QTest::newRow("800 x 800 is portrait") << 800.0 << 800.0 << false << true;
        QTest::newRow("300 x 300") << 300.0 << 300.0 << false << false;
    }

    void screenLayout()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, landscape);
        QFETCH(bool, large);
        ScreenLayoutNotifier layout;
        QSignalSpy changed(&layout, &ScreenLayoutNotifier::changed);
        layout.updateScreenLayout(width, height);
        QCOMPARE(layout.landscape(), landscape);
        QCOMPARE(layout.large(), large);
        // Starts portrait and not large: only a change notifies, and only once.
        QCOMPARE(changed.size(), landscape || large ? 1 : 0);
        // The same size once more must not add a signal.
        layout.updateScreenLayout(width, height);
        QCOMPARE(changed.size(), landscape || large ? 1 : 0);
    }

    void downloadCount()
    {
        EventBus bus;
        DownloadCountNotifier downloads(bus);
        QSignalSpy changed(&downloads, &DownloadCountNotifier::changed);
        bus.post(task(BackgroundTaskType::downloadAudio, true, 5));
        // Another type of task must leave the badge alone, even though it brings a count of 9.
        bus.post(task(BackgroundTaskType::loadingData, true, 9));
        drain(bus);
        QCOMPARE(downloads.count(), 5);
        QCOMPARE(changed.size(), 1);
        // The runner stopped: the badge goes, whatever count came along.
        bus.post(task(BackgroundTaskType::downloadAudio, false, 3));
        drain(bus);
        QCOMPARE(downloads.count(), 0);
        QCOMPARE(changed.size(), 2);
    }

    void serverSync()
    {
        EventBus bus;
        ServerSyncNotifier sync(bus);
        QSignalSpy changed(&sync, &ServerSyncNotifier::changed);
        bus.post(task(BackgroundTaskType::connectServer, true));
        bus.post(task(BackgroundTaskType::loadingData, false));
        bus.post(task(BackgroundTaskType::downloadAudio, true));
        bus.post(task(BackgroundTaskType::loadingSongList, false));
        drain(bus);
        // Two of the four events notify. This pins the number and not which two they are.
        QCOMPARE(changed.size(), 2);
    }

    void currentSongWaitsForTheNextSong()
    {
        FakePlayer player;
        CurrentSongNotifier song(&player);
        QSignalSpy changed(&song, &CurrentSongNotifier::changed);
        QVERIFY(!song.hasCurrent());
        const QVariant item = QVariantMap{{u"id"_s, u"s1"_s}};
        Q_EMIT player.audioInfo(item);
        // The same song sent twice notifies twice: there is no comparison with the current one.
        Q_EMIT player.audioInfo(item);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(song.current(), item);
        // An invalid value means that no song is loaded any more.
        Q_EMIT player.audioInfo(QVariant());
        QVERIFY(!song.hasCurrent());
        // A missing player is allowed and leaves the notifier empty.
        CurrentSongNotifier withoutPlayer(nullptr);
        QVERIFY(!withoutPlayer.hasCurrent());
    }

    void playerStateReadsTheOutputWhenMade_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("outputPlaying");
        QTest::addColumn<int>("outputState");
        QTest::addColumn<int>("dlnaState");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("state");
        using K = OutputSnapshot::Kind;
        using S = PlayerProcessingState;
        const int none = int(PlaybackState::noAudio);
        // Without an output the rest of the snapshot is ignored: it says playing and ready, yet
        // the notifier reports stopped and idle.
        QTest::newRow("no output yet")
            << int(K::none) << true << int(S::ready) << none << false << int(S::idle);
        // A local output is taken over as it is.
        QTest::newRow("local, started earlier")
            << int(K::local) << true << int(S::buffering) << none << true << int(S::buffering);
        // For DLNA the first two values are ignored and both results come from the DLNA state:
        // playing gives playing and ready, buffering gives not playing and buffering.
        QTest::newRow("dlna playing") << int(K::dlna) << false << int(S::idle)
                                      << int(PlaybackState::playing) << true << int(S::ready);
        QTest::newRow("dlna buffering")
            << int(K::dlna) << false << int(S::idle) << int(PlaybackState::buffering) << false
            << int(S::buffering);
        // No audio gives not playing but ready, although the output values say playing and
        // completed.
        QTest::newRow("dlna without audio")
            << int(K::dlna) << true << int(S::completed) << none << false << int(S::ready);
    }

    void playerStateReadsTheOutputWhenMade()
    {
        QFETCH(int, kind);
        QFETCH(bool, outputPlaying);
        QFETCH(int, outputState);
        QFETCH(int, dlnaState);
        QFETCH(bool, playing);
        QFETCH(int, state);
        FakePlayer player;
        // Filled in before the notifier exists, and no signal follows, so a right answer can only
        // come from reading currentOutput at construction.
        player.output = {OutputSnapshot::Kind(kind), outputPlaying,
                         PlayerProcessingState(outputState), PlaybackState(dlnaState)};
        PlayerStateNotifier notifier(&player);
        QCOMPARE(notifier.playing(), playing);
        QCOMPARE(int(notifier.processingState()), state);
    }

    void playerStateNotifiesOnlyChanges()
    {
        FakePlayer player;
        PlayerStateNotifier notifier(&player);
        QSignalSpy changed(&notifier, &PlayerStateNotifier::changed);
        // Both values equal the starting state, so they are no change.
        Q_EMIT player.playing(false);
        Q_EMIT player.playState(PlayerProcessingState::idle);
        QCOMPARE(changed.size(), 0);
        Q_EMIT player.playing(true);
        Q_EMIT player.playing(true);
        Q_EMIT player.playState(PlayerProcessingState::ready);
        // Three signals, two changes: the second playing(true) repeats the first.
        QCOMPARE(changed.size(), 2);
        QVERIFY(notifier.playing());
        QCOMPARE(notifier.processingState(), PlayerProcessingState::ready);
    }

    void onboardingFollowsTheRegistry()
    {
        AppSettings::useFreshDefaultsForTests();
        // Fresh settings hold no server, so onboarding shows.
        OnboardingNotifier first;
        QVERIFY(first.showOnboarding());
        AppSettings::musicServer().addServerConfig(
            ServerConfig::create(QList{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::subsonic),
            true);
        // A new notifier, because the question is what the registry says at construction.
        OnboardingNotifier configured;
        QVERIFY(!configured.showOnboarding());
        // Login and logout set it; each writer notifies.
        QSignalSpy changed(&configured, &OnboardingNotifier::changed);
        configured.setShowOnboarding(true);
        configured.setShowOnboarding(true);
        // The setter does not compare, so setting true twice gives two signals.
        QCOMPARE(changed.size(), 2);
        AppSettings::resetForTests();
        QVERIFY(OnboardingNotifier().showOnboarding());
    }

    void playlistsReloadWithTheirSongs()
    {
        LibraryTestDatabase db;
        AppSettings::useFreshDefaultsForTests();
        QList<LibrarySong> songs;
        for (int i = 0; i < 10; ++i)
            songs << song(u"s%1"_s.arg(i));
        awaitTask(saveLibrarySongs(songs));
        // Claims 12 songs but gets 10 entries below, so the reload has to correct it. The other
        // list claims the 2 it has.
        awaitTask(saveSongList(songList(u"stale"_s, 12, 1)));
        awaitTask(saveSongList(songList(u"right"_s, 2, 2)));
        awaitTask(saveSongListRelations(entries(u"stale"_s, 10) + entries(u"right"_s, 2)));
        // Every write of a list row shows here.
        db.execute(u"create table written (id text)"_s);
        // Created after the lists are saved, so the table records the updates made by the reload
        // and nothing from the setup.
        db.execute(u"create trigger on_write after update on song_list "
                   "begin insert into written values (new._id); end"_s);

        EventBus bus;
        PlaylistsNotifier playlists(bus);
        QCOMPARE(playlists.count(), 0); // nothing loads when made
        QSignalSpy changed(&playlists, &PlaylistsNotifier::changed);
        awaitTask(playlists.reloadSongLists());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(playlists.count(), 2);
        const SongList &right = playlists.songLists()[0]; // newest first
        const SongList &stale = playlists.songLists()[1];
        QCOMPARE(right.id, u"right"_s);
        QCOMPARE(right.songIds.size(), 2);
        // The 12 was replaced by the number of entries found.
        QCOMPARE(stale.songCount, 10);
        QCOMPARE(stale.songIds.size(), 10);
        const QList<SqlRow> written = db.select(u"select id from written"_s);
        // One write, for the list that was wrong. A list whose count is right must not be written
        // again.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written[0].text(0), u"stale"_s);
        // The correction reached the database and not just the copy in memory.
        QCOMPARE(db.select(u"select songCount from song_list where _id = 'stale'"_s)[0].integer(0),
                 10);
    }

    void overlappingPlaylistReloadsLeaveEveryListWithItsSongs()
    {
        LibraryTestDatabase db;
        AppSettings::useFreshDefaultsForTests();
        QList<LibrarySong> songs;
        for (int i = 0; i < 3; ++i)
            songs << song(u"s%1"_s.arg(i));
        awaitTask(saveLibrarySongs(songs));
        awaitTask(saveSongList(songList(u"older"_s, 3, 1)));
        awaitTask(saveSongList(songList(u"newer"_s, 2, 2)));
        awaitTask(saveSongListRelations(entries(u"older"_s, 3) + entries(u"newer"_s, 2)));

        EventBus bus;
        PlaylistsNotifier playlists(bus);
        QSignalSpy changed(&playlists, &PlaylistsNotifier::changed);
        // As at start-up: the second run replaces the lists while the first
        // is still filling them, and both go on to the end.
        QCoro::Task<> first = playlists.reloadSongLists();
        QCoro::Task<> second = playlists.reloadSongLists();
        // A task can be moved but not copied.
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // Neither run is dropped or merged into the other: both reach their signal.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(playlists.count(), 2);
        const QList<SongList> &lists = playlists.songLists();
        QCOMPARE(lists[0].id, u"newer"_s);
        QCOMPARE(lists[1].id, u"older"_s);
        for (const SongList &list : lists) {
            QStringList ids = list.songIds;
            // The order of the ids is not part of this check. Sorted, they must be the first
            // songCount of s0, s1, s2: two for the newer list and three for the older.
            ids.sort();
            QCOMPARE(ids, QStringList({u"s0"_s, u"s1"_s, u"s2"_s}).mid(0, list.songCount));
        }
    }

    void playlistsReloadOnTheirEvents()
    {
        LibraryTestDatabase db;
        AppSettings::useFreshDefaultsForTests();
        awaitTask(saveSongList(songList(u"p"_s, 0, 1)));
        EventBus bus;
        PlaylistsNotifier playlists(bus);
        QSignalSpy changed(&playlists, &PlaylistsNotifier::changed);
        // Neither event counts: one is the right task but still running, the other has ended but
        // is a different task.
        bus.post(task(BackgroundTaskType::loadingSongList, true));
        bus.post(task(BackgroundTaskType::loadingData, false));
        drain(bus);
        // A reload started by those would have read the lists before this
        // query, in the worker's order, and shown them before it returns.
        awaitTask(getAllSongLists());
        QCOMPARE(playlists.count(), 0);
        QCOMPARE(changed.size(), 0);
        bus.post(task(BackgroundTaskType::loadingSongList, false));
        // Delivery starts a reload that reads the database, so the signal comes some time after
        // the post.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(playlists.count(), 1);
        // A favourite change is a library change too.
        bus.post(LibraryChangedEvent());
        QTRY_COMPARE(changed.size(), 2);
    }

    void homeDataLoadsWhenMadeAndAfterEachDataTask()
    {
        g_loads = 0;
        // Has to be in place before the notifier is built, because the constructor already runs
        // the loader.
        HomeDataNotifier::setSectionsLoader(countingLoader);
        EventBus bus;
        HomeDataNotifier home(bus);
        QSignalSpy changed(&home, &HomeDataNotifier::changed);
        QCOMPARE(g_loads, 1);
        // A start of the right task and the end of a wrong one: neither may load again.
        bus.post(task(BackgroundTaskType::loadingData, true));
        bus.post(task(BackgroundTaskType::connectServer, false));
        drain(bus);
        QCOMPARE(g_loads, 1);
        bus.post(task(BackgroundTaskType::loadingData, false));
        drain(bus);
        QCOMPARE(g_loads, 2);
        // Two loads but one signal, as the first load notified inside the constructor, before the
        // spy was attached.
        QCOMPARE(changed.size(), 1);
        HomeDataNotifier::setSectionsLoader(nullptr);
    }

    void quoteAndVersion()
    {
        QuoteNotifier::setRefresher(quoteFetch);
        QuoteNotifier quote;
        // The refresher ran to its end inside the constructor, so the quote is there without
        // waiting.
        QCOMPARE(quote.quote(), u"Stay hungry."_s);
        QuoteNotifier::setRefresher(nullptr);
        // Without a refresher a new notifier stays empty, and the quote of the earlier one does
        // not carry over.
        QVERIFY(!QuoteNotifier().hasQuote());

        VersionUpdateNotifier version;
        QSignalSpy changed(&version, &VersionUpdateNotifier::changed);
        QVERIFY(!version.latest());
        version.setLatest(LatestVersionInfo{u"1.2.0"_s, 12, {u"修复"_s}, {u"Fixes"_s}});
        // Clearing the version notifies as well, hence two signals.
        version.setLatest(std::nullopt);
        QCOMPARE(changed.size(), 2);
        QVERIFY(!version.hasLatest());
    }
};

// This main prepares the test environment before it creates the application, so the tests above
// need no setup step for it.
VELLORIA_TEST_MAIN(TestAppNotifiers)
#include "tst_appnotifiers.moc"
