/*
 * Tests the home page from its data to its start-up sequence. HomeDataNotifier fills the sections
 * from a test database, using a clock and a random source that the tests control;
 * HomeSectionsModel and the QML view turn them into what is shown. HomePageState and
 * runHomeDataLoad() are driven with recorded steps, so their order, repetition and handling of
 * failures can be read from a list of names. Events are posted to a bus and delivered later, hence
 * drain() before most checks on their effects. Settings, preferences and database are set up anew
 * for each test.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "data/albumqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "qmlguard.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "testenvironment.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/home/homepagestate.h"
#include "ui/home/homesectionsmodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

struct Drained : AppEvent {};
// Posts a marker behind the events already waiting and spins the event loop until it arrives. As
// events are delivered in the order they were posted, the earlier ones have then been handled.
void drain(EventBus &bus)
{
    QObject context;
    bool done = false;
    bus.listen<Drained>(&context, [&done](const Drained &) { done = true; });
    bus.post(Drained());
    QTRY_VERIFY(done);
}

// The two ends of one connection attempt: true when it starts, false when it is over, whether or
// not the server answered.
BackgroundTaskEvent connectServer(bool running)
{
    BackgroundTaskEvent e;
    e.type = BackgroundTaskType::connectServer;
    e.running = running;
    return e;
}

LibrarySong song(const QString &id, int duration, const QString &albumId = u"al1"_s)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.album = u"Album "_s + albumId;
    s.albumId = albumId;
    s.artists = {u"Artist"_s};
    s.duration = duration;
    s.type = u"music"_s;
    s.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    // Comes last, because the keys are derived from the fields set above.
    computeSongAlphaKeys(s);
    return LibrarySong(s);
}

// The minute sets the albums' creation times apart, which gives the recent albums a known order.
LibraryAlbum album(const QString &id, int minute)
{
    Album a;
    a.id = id;
    a.title = u"Album "_s + id;
    a.artists = {u"Band"_s};
    a.year = 1999;
    a.coverArtId = id;
    a.createdTime = QDateTime(QDate(2024, 1, 1), QTime(0, minute));
    return LibraryAlbum(a);
}

// Lets the system pick a free port and closes it again. With nobody listening there, a connection
// is refused at once and the test need not sit out a timeout.
QString refusingLine()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const QString url = u"http://127.0.0.1:"_s + QString::number(server.serverPort()) + u'/';
    server.close();
    return url;
}

// Steps that write down each call; a step named in `failing` throws.
struct RecordedSteps {
    QStringList calls;
    QStringList failing;

    // The name is noted before the failure is raised, so a failing step still appears in calls. It
    // is taken by value, so the coroutine keeps its own copy. The exception is stored in the task
    // and surfaces where that is awaited.
    QCoro::Task<> step(QString name)
    {
        calls << name;
        if (failing.contains(name))
            throw std::runtime_error(name.toStdString() + " broke");
        // Makes the function a coroutine; without it the exception would go straight to the caller
        // instead of into the task.
        co_return;
    }
    // Every step refers back to this object, so it must outlive whatever runs the steps.
    HomeStartupSteps steps()
    {
        HomeStartupSteps s;
        s.checkLatestVersion = [this] { calls << u"checkLatestVersion"_s; };
        s.reloadSongLists = [this] { return step(u"reloadSongLists"_s); };
        s.pingCurrentServer = [this] { return step(u"ping"_s); };
        s.autoDownload = [this] { return step(u"autoDownload"_s); };
        s.syncLibrary = [this] { return step(u"syncLibrary"_s); };
        // The one step with a result, so the recording is wrapped in a coroutine that returns a
        // number. A failure in step() passes through the co_await unchanged.
        s.refreshDownloadQueue = [this]() -> QCoro::Task<int> {
            co_await step(u"refreshDownloadQueue"_s);
            co_return 0;
        };
        s.initPlayerManager = [this] { return step(u"initPlayerManager"_s); };
        s.autoPlayOnStart = [this] { return step(u"autoPlayOnStart"_s); };
        s.clearHomeSections = [this] { calls << u"clearHomeSections"_s; };
        s.clearPlaylistEntries = [this] { calls << u"clearPlaylistEntries"_s; };
        s.goHome = [this] { calls << u"goHome"_s; };
        return s;
    }
};

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    // Half a minute before midnight, so a step of 60 seconds reaches the next day.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 5), QTime(23, 59, 30))};
    int m_randomCalls = 0;

    // The nth call returns n, padded on the left with x to the requested length: the first call
    // for nine characters gives "xxxxxxxx1". The last digit thus tells how often a key was drawn.
    HomeDataNotifier::RandomSource counter()
    {
        return [this](int length) {
            ++m_randomCalls;
            return QString(u"%1"_s.arg(m_randomCalls)).rightJustified(length, u'x');
        };
    }

    // Home data of the test's database, clock and random source; it loads
    // nothing by itself.
    std::unique_ptr<HomeDataNotifier> notifier(EventBus &bus)
    {
        return std::make_unique<HomeDataNotifier>(bus, &m_clock, counter());
    }

    QList<SqlRow> marked()
    {
        return m_db->select(
            u"select _id, recommend_date from local_song where recommend_date is not null order by _id"_s);
    }

private Q_SLOTS:
    void init()
    {
        AppSettings::setGroups({});
        openPreferences();
        m_db = std::make_unique<LibraryTestDatabase>();
        // Set again for each test, since theDailyKeyLastsTheDay moves the clock past midnight.
        m_clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 30)));
        m_randomCalls = 0;
    }
    void cleanup()
    {
        m_db.reset();
        closePreferencesForTests();
        AppSettings::resetForTests();
        AppLog::resetForTests();
    }

    void theDailyKeyLastsTheDay()
    {
        EventBus bus;
        auto home = notifier(bus);
        home->dailyRecommendKey(false);
        QCOMPARE(*home->dailyKey, u"2026-03-05 xxxxxxxx1"_s);
        // Stored, so that a restart on the same day keeps it.
        QCOMPARE(AppSettings::dataFetch().suggestionListId, *home->dailyKey);
        QVERIFY(
            preferences()->value(u"data_fetch_settings"_s).toString().contains(*home->dailyKey));
        // A second notifier plays the restarted app. It has only the stored settings to go by, and
        // a newly drawn key would end in 2.
        auto restarted = notifier(bus);
        restarted->dailyRecommendKey(false);
        QCOMPARE(*restarted->dailyKey, u"2026-03-05 xxxxxxxx1"_s);
        // A forced refresh, then midnight, each make a new one.
        restarted->dailyRecommendKey(true);
        QCOMPARE(*restarted->dailyKey, u"2026-03-05 xxxxxxxx2"_s);
        // 23:59:30 plus 60 seconds is 00:00:30 on 6 March, so the stored key's date no longer
        // matches.
        m_clock.setNow(m_clock.now().addSecs(60));
        restarted->dailyRecommendKey(false);
        QCOMPARE(*restarted->dailyKey, u"2026-03-06 xxxxxxxx3"_s);

        // The app's own random part: nine letters and digits.
        HomeDataNotifier real(bus, &m_clock, {});
        real.dailyRecommendKey(true);
        QVERIFY2(
            QRegularExpression(u"^2026-03-06 [A-Za-z0-9]{9}$"_s).match(*real.dailyKey).hasMatch(),
            qPrintable(*real.dailyKey));
    }

    void theSuggestionBatch()
    {
        // Three minutes, so songs of 180 s and more count as long audio: "a" with 179 s can be
        // suggested, "b" with exactly 180 s and "e" cannot.
        AppSettings::player().longAudioMinDuration = 3;
        QList<LibrarySong> songs = {song(u"a"_s, 179), song(u"b"_s, 180), song(u"c"_s, 60),
                                    song(u"d"_s, 100), song(u"e"_s, 4000)};
        // A stored state of a picked song survives its stamp.
        songs[0].localSong = LocalSong(u"a"_s);
        songs[0].localSong->lyricOffset = 250;
        songs[0].localSong->recommendDate = u"2026-03-04 oldoldold"_s;
        runTask(saveLibrarySongs(songs));
        const QString key = u"2026-03-05 abcdefghi"_s;

        // Exactly three songs are below 180 s: a batch of three fills.
        AppSettings::dataFetch().suggestionSize = 3;
        auto picked = runTask(HomeDataNotifier::dailyRecommendedSongs(key, SortType::nameAsc));
        QStringList ids;
        for (const LibrarySong &s : *picked.value)
            ids << s.id;
        // Sorted here because the test is about which songs were drawn, not about their order.
        ids.sort();
        QCOMPARE(ids, (QStringList{u"a"_s, u"c"_s, u"d"_s}));
        QCOMPARE(marked().size(), 3);
        // The stamp must change only its own column; writing the whole local row anew would lose
        // the lyric offset.
        QCOMPARE(m_db->select(u"select lyric_offset from local_song where _id = 'a'"_s)
                     .first()
                     .value(u"lyric_offset"_s)
                     .toInt(),
                 250);
        // The same key again reads the same batch, drawing nothing new.
        m_db->execute(u"update local_song set recommend_date = ? where _id = 'c'"_s, {key});
        auto again = runTask(HomeDataNotifier::dailyRecommendedSongs(key, SortType::nameAsc));
        QCOMPARE(again.value->size(), 3);

        // Four asked, three qualify: the marks are cleared and re-stamped,
        // and the result is empty rather than short.
        AppSettings::dataFetch().suggestionSize = 4;
        // A new key is needed, since the old one would just read back the batch already stamped
        // with it.
        const QString next = u"2026-03-06 jklmnopqr"_s;
        auto tooFew = runTask(HomeDataNotifier::dailyRecommendedSongs(next, SortType::nameAsc));
        // Too few songs is a normal outcome, not an error.
        QVERIFY(!tooFew.failed());
        QVERIFY(tooFew.value->isEmpty());
        const QList<SqlRow> rows = marked();
        QCOMPARE(rows.size(), 3);
        for (const SqlRow &row : rows)
            QCOMPARE(row.value(u"recommend_date"_s).toString(), next);
    }

    void aFailingQueryLeavesTheOtherSections()
    {
        AppSettings::dataFetch().suggestionSize = 2;
        QList<LibrarySong> songs = {song(u"a"_s, 100), song(u"b"_s, 100), song(u"c"_s, 100)};
        runTask(saveLibrarySongs(songs));
        runTask(saveLibraryAlbums({album(u"al1"_s, 1), album(u"al2"_s, 2)}));
        // Gives "a" a play history; without it both song sections based on plays would be empty.
        m_db->execute(u"update song set play_count = 3, last_play_time = '2025-01-01 10:00:00' "
                      "where _id = 'a'"_s);
        EventBus bus;
        auto home = notifier(bus);
        QSignalSpy changed(home.get(), &HomeDataNotifier::changed);
        runTask(home->loadHomeSections());
        // One signal for the whole load, not one for each section.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(home->todayText, u"2026-03-05"_s);
        QCOMPARE(home->suggestedSongs->size(), 2);
        QCOMPARE(home->recentAlbums->size(), 2);
        // "al2" was created a minute after "al1", and the newest comes first.
        QCOMPARE(home->recentAlbums->first().id, u"al2"_s);
        QCOMPARE(home->randomAlbums->size(), 2);
        QCOMPARE(home->mostPlayedSongs->size(), 1);
        QCOMPARE(home->recentlyPlayedSongs->size(), 1);
        // The recently played section holds songs with these settings, so the album variant is
        // never filled and stays without a value.
        QVERIFY(!home->recentlyPlayedAlbums);

        // The album table goes missing: the album sections keep what they
        // showed, the song sections still load, and the failure is logged.
        LogCapture log;
        // Renaming the table makes each query on albums fail while those on songs alone still
        // work.
        m_db->execute(u"alter table album rename to album_gone"_s);
        // A second played song raises the count from 1 to 2, which proves that this section was
        // read again and not merely kept.
        m_db->execute(u"update song set play_count = 5 where _id = 'b'"_s);
        runTask(home->loadHomeSections());
        // The views are told once even though some of the queries failed.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(home->recentAlbums->size(), 2);
        QCOMPARE(home->randomAlbums->size(), 2);
        QCOMPARE(home->mostPlayedSongs->size(), 2);
        // The log line may arrive after the load has returned, so it is waited for.
        QTRY_VERIFY(log.contains(u"加载首页数据失败（最新专辑）"_s));
        QVERIFY(log.contains(u"加载首页数据失败（随机专辑）"_s));

        // Logout empties every list but keeps the key and the date.
        home->clearHomeSections();
        QCOMPARE(changed.size(), 3);
        QVERIFY(home->suggestedSongs->isEmpty() && home->recentAlbums->isEmpty());
        QVERIFY(home->dailyKey && home->todayText);
    }

    void theSectionsAsTheViewShowsThem()
    {
        EventBus bus;
        auto home = notifier(bus);
        HomeSectionsModel model;
        model.setNotifier(home.get());
        QVERIFY(model.recentAlbums().isEmpty());
        QVERIFY(model.suggestions().isEmpty());

        QList<LibrarySong> songs;
        // More than the nine songs that the widest grid can show, so the cut is visible at each
        // width.
        for (int i = 0; i < 12; ++i)
            songs << song(u"s%1"_s.arg(i), 100);
        home->setHomeSuggestedSongs(songs);
        home->recentAlbums = QList<LibraryAlbum>{album(u"al1"_s, 1)};
        home->recentAlbums->first().albumArtists = {u"A"_s, u"B"_s};
        // The album list was written straight into its field, which tells nobody; the model
        // follows the notifier's signal.
        home->notify();

        // The grid shows columns x 3 songs, the columns following the width.
        const QList<std::pair<double, int>> widths = {{0, 1},   {299, 1}, {599, 1}, {600, 2},
                                                      {899, 2}, {900, 3}, {2400, 3}};
        for (const auto &[width, columns] : widths) {
            model.setAvailableWidth(width);
            QCOMPARE(model.suggestionColumns(), columns);
            QCOMPARE(model.suggestions().size(), columns * 3);
        }
        const QVariantMap cell = model.suggestions().first().toMap();
        QCOMPARE(cell.value(u"subtitle"_s).toString(), u"Artist - Album al1"_s);
        const QVariantMap card = model.recentAlbums().first().toMap();
        // The album artists take the place of the artist "Band" and are joined by a slash.
        QCOMPARE(card.value(u"subtitle"_s).toString(), u"A/B"_s);
        // The texts are percent-encoded into the query, so "year: 1999" becomes year%3A%201999.
        QCOMPARE(model.albumLocation(u"recentAlbums"_s, 0),
                 u"/songs?type=album&pageTitle=Album%20al1&pageSubTitle=year%3A%201999&id=al1"_s);
        // There is one album, so index 1 lies past the end and yields an empty location.
        QVERIFY(model.albumLocation(u"recentAlbums"_s, 1).isEmpty());
        // The played sections are songs here, not albums.
        QVERIFY(model.albumLocation(u"recentlyPlayed"_s, 0).isEmpty());

        // Pulling down only refreshes a refreshable list.
        model.refresh();
        QVERIFY(!model.refreshing());
    }

    // Sections without items are left out; Recently Added says "No Data",
    // but only once the first load has ended: a stored library that is still
    // being read is no empty one.
    void theViewHidesEmptySections()
    {
        QQmlEngine engine;
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine);
        component.setData("import Velloria\nHomeSectionsView { width: 1000; height: 2000 }",
                          QUrl(u"qrc:/test/home.qml"_s));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // The engine's own instance, the one the view reads, so changes made here show up in the
        // view.
        auto *home = appNotifier<HomeDataNotifier>(&engine);
        QVERIFY(home);
        // An item that was not created counts as hidden, so the check works whether a section is
        // left out or only made invisible.
        const auto shown = [&view](const char *name) {
            auto *item = view->findChild<QQuickItem *>(QString::fromLatin1(name));
            return item && item->isVisible();
        };
        auto *footer = view->findChild<QQuickItem *>(u"listEndFooter"_s);
        QVERIFY(footer);
        // Nothing is loaded yet: the lists have no value at all, which the view shows as loading
        // and not as "No Data".
        QVERIFY(shown("sectionRecentAlbums"));
        QVERIFY(shown("sectionLoading"));
        QVERIFY(!shown("noData"));
        QCOMPARE(footer->opacity(), 0.0);

        // A list that is set but empty means that the load has ended and found nothing.
        home->recentAlbums = QList<LibraryAlbum>{};
        home->notify();
        QVERIFY(shown("sectionRecentAlbums"));
        QVERIFY(!shown("sectionLoading"));
        QVERIFY(shown("noData"));
        QCOMPARE(footer->opacity(), 1.0);
        for (const char *name : {"sectionSuggestions", "sectionRecentlyPlayed", "sectionMostPlayed",
                                 "sectionRandomAlbums"})
            QVERIFY2(!shown(name), name);

        home->recentAlbums = QList<LibraryAlbum>{album(u"al1"_s, 1)};
        home->randomAlbums = QList<LibraryAlbum>{album(u"al2"_s, 2)};
        home->mostPlayedSongs = QList<LibrarySong>{song(u"a"_s, 100)};
        // The three lists above are plain fields; this call comes last because its signal makes
        // the view read all of them.
        home->setHomeSuggestedSongs({song(u"b"_s, 100)});
        QVERIFY(!shown("noData"));
        QVERIFY(shown("sectionSuggestions"));
        QVERIFY(shown("sectionMostPlayed"));
        QVERIFY(shown("sectionRandomAlbums"));
        QVERIFY(!shown("sectionRecentlyPlayed"));
        auto *grid = view->findChild<QQuickItem *>(u"suggestionGrid"_s);
        // The view is 1000 wide, enough for three full columns of 300.
        QCOMPARE(grid->property("columns").toInt(), 3);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

    void firstConnectionOverLoginLogoutLogin()
    {
        EventBus bus;
        RecordedSteps recorded;
        HomePageState state(bus, recorded.steps());
        QSignalSpy flag(&state, &HomePageState::firstConnectionDoneChanged);
        state.firstFrameShown();
        // The second call must add nothing: each start-up step is expected once in the list.
        state.firstFrameShown();
        QCOMPARE(recorded.calls,
                 (QStringList{u"checkLatestVersion"_s, u"reloadSongLists"_s, u"ping"_s}));
        recorded.calls.clear();

        // The start of a connection attempt alone does not count as the first connection.
        bus.post(connectServer(true));
        drain(bus);
        QVERIFY(!state.firstConnectionDone());
        bus.post(connectServer(false));
        // A repeated end event must not start the player or the download queue a second time, as
        // the counts of 1 show.
        bus.post(connectServer(false));
        drain(bus);
        QVERIFY(state.firstConnectionDone());
        QCOMPARE(recorded.calls.count(u"initPlayerManager"_s), 1);
        QCOMPARE(recorded.calls.count(u"refreshDownloadQueue"_s), 1);
        recorded.calls.clear();

        // A logout takes the flag back, so the next login counts as a first connection again, and
        // it clears the lists of the old account.
        bus.post(LoginChangedEvent(false));
        drain(bus);
        QVERIFY(!state.firstConnectionDone());
        QCOMPARE(recorded.calls,
                 (QStringList{u"clearHomeSections"_s, u"clearPlaylistEntries"_s, u"goHome"_s}));
        recorded.calls.clear();
        bus.post(LoginChangedEvent(true));
        drain(bus);
        // A new login reloads and pings like the start of the app, but leaves out the version
        // check.
        QCOMPARE(recorded.calls, (QStringList{u"reloadSongLists"_s, u"ping"_s}));
        bus.post(connectServer(false));
        drain(bus);
        QVERIFY(state.firstConnectionDone());
        // The recorded calls were cleared after the logout, so 1 here means that the step ran
        // again for the second login.
        QCOMPARE(recorded.calls.count(u"refreshDownloadQueue"_s), 1);
        QCOMPARE(recorded.calls.count(u"autoPlayOnStart"_s), 1);
        // Set, reset by the logout, set again: three changes, so the repeated events raised no
        // extra signal.
        QCOMPARE(flag.size(), 3);
    }

    void theHomeDataLoadAlwaysEnds()
    {
        EventBus bus;
        QObject context;
        QList<BackgroundTaskEvent> events;
        bus.listen<BackgroundTaskEvent>(&context, [&events](const BackgroundTaskEvent &e) {
            if (e.type == BackgroundTaskType::loadHomeData)
                events << e;
        });
        LogCapture log;
        RecordedSteps recorded;
        // Three of the four steps fail, the first and the last among them, so a load that stopped
        // at an error would show up at once.
        recorded.failing = {u"reloadSongLists"_s, u"refreshDownloadQueue"_s, u"syncLibrary"_s};
        runTask(runHomeDataLoad(bus, recorded.steps()));
        drain(bus);
        // All four steps run, in this order, whatever happened to the one before.
        QCOMPARE(recorded.calls, (QStringList{u"reloadSongLists"_s, u"autoDownload"_s,
                                              u"syncLibrary"_s, u"refreshDownloadQueue"_s}));
        // Exactly one start and one end. Without the end event the load would appear to be running
        // for good.
        QCOMPARE(events.size(), 2);
        QVERIFY(events[0].running && !events[1].running);
        for (const BackgroundTaskEvent &e : events) {
            // The load stays out of the task panel, so it carries no text, count or route; the
            // start time is set in both events.
            QVERIFY(!e.showInPanel);
            QVERIFY(e.started);
            QCOMPARE(e.count, 0);
            QVERIFY(!e.text && !e.route);
        }
        QTRY_VERIFY(log.contains(u"reloadSongLists broke"_s));
        QVERIFY(log.contains(u"refreshDownloadQueue broke"_s));
        QVERIFY(log.contains(u"syncLibrary broke"_s));
    }

    void theStartUpOrderHoldsAfterAFailedPing()
    {
        FakeServerApi::installForAllKinds();
        MusicServerSettings registry(u"dev"_s, u"Velloria"_s, u"1.0"_s, u"PC"_s, u"desk"_s,
                                     u"os"_s);
        // The only address refuses connections, so the ping is bound to fail.
        auto config =
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{refusingLine()}, MusicServerType::navidrome);
        registry.addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(registry);

        // The application's bus and not a local one, because the real connection state reports its
        // progress there.
        EventBus &bus = AppRuntime::eventBus();
        QObject context;
        QStringList order;
        bus.listen<BackgroundTaskEvent>(&context, [&order](const BackgroundTaskEvent &e) {
            if (e.type == BackgroundTaskType::connectServer)
                order << (e.running ? u"connect started"_s : u"connect ended"_s);
        });
        LogCapture log;
        RecordedSteps recorded;
        // A copy of the recorded steps in which only the ping is replaced, so the ping itself
        // leaves no entry in calls.
        HomeStartupSteps steps = recorded.steps();
        // The real check against a server that does not answer.
        steps.pingCurrentServer = [] { return AppRuntime::connectionState().pingCurrentServer(); };
        HomePageState state(bus, steps);
        state.firstFrameShown();
        // The offer to play is the last step of the player's start, so the order can be judged
        // once it has been recorded.
        QTRY_VERIFY(recorded.calls.contains(u"autoPlayOnStart"_s));
        // The failed ping still reports its end, and that event is what sets off the steps after
        // it.
        QCOMPARE(order, (QStringList{u"connect started"_s, u"connect ended"_s}));
        QVERIFY(log.contains(u"ping server"_s));
        // indexOf() gives -1 for a missing name, and the first two places are taken, so "greater
        // than 1" proves both that a step ran and that it came after the ping began.
        const auto at = [&recorded](const QString &name) { return recorded.calls.indexOf(name); };
        QCOMPARE(recorded.calls.mid(0, 2),
                 (QStringList{u"checkLatestVersion"_s, u"reloadSongLists"_s}));
        // After the ping: the data load began before the player, the offer
        // came after the player's start.
        QVERIFY(at(u"autoDownload"_s) > 1);
        QVERIFY(at(u"initPlayerManager"_s) > 1);
        QVERIFY(at(u"autoPlayOnStart"_s) > at(u"initPlayerManager"_s));
        // The data load does not hold up the player, so its last step may still be outstanding
        // here.
        QTRY_VERIFY(recorded.calls.contains(u"refreshDownloadQueue"_s));
        // The registry is a local object attached to the application's client, so it is detached
        // before it goes out of scope.
        AppRuntime::musicServerClient().detachServerSettings();
    }
};

VELLORIA_TEST_GUI_MAIN(TestHomePage)
#include "tst_homepage.moc"
