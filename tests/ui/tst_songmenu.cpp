/*
 * Exercises the logic behind the song menu without drawing it: which tiles appear, how stars map
 * to a server's rating, what "Play Next" does to the queue, and the texts of the sleep timer,
 * delete dialog, speed panel and volume bar. The pure functions are compared against tables, while
 * the rating, queue and update cases go through a real library file, a PlayerManager with a
 * recording player and the event bus. Tests that need a server call attachServer first, which
 * installs a connector reporting to one shared log. The fixture is built once, and init clears
 * that log and the queue before each row.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "loopbackregistry.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queueitem.h"
#include "playbackfakes.h"
#include "servers/mserror.h"
#include "servers/musicserverapi.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/overlay/deletelocalfilesdialogstate.h"
#include "ui/player/sleeptimertexts.h"
#include "ui/player/speedpanelmodel.h"
#include "ui/player/volumecontrolstate.h"
#include "ui/songmenu/songactionmenumodel.h"
#include "ui/songmenu/songactionrules.h"
#include "ui/songmenu/songmenuactions.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A connector whose ratings the test reads: setRating records what it was
// sent and getSong answers the song with that rating; a scripted failure
// refuses it as a server does.
struct RatingLog {
    // Ratings in the server's own scale, in the order they were accepted. A refused one never gets
    // here, because setRating throws before it appends.
    QList<int> sent;
    bool refuse = false;
    // The rating itself is accepted and logged, but the read of the song that follows finds
    // nothing. That separates this case from a refusal, which leaves the log empty.
    bool songGone = false;
};
// Connectors are made inside a factory, so a test has no instance to ask. One log shared by them,
// returned by reference, lets the test script the answers beforehand, read them afterwards and
// reset the whole with one assignment.
RatingLog &ratingLog()
{
    static RatingLog log;
    return log;
}

class RatingServerApi : public FakeServerApi {
public:
    using FakeServerApi::FakeServerApi;
    QCoro::Task<bool> setRating(int rating, ItemIds) override
    {
        // This is a coroutine, so the exception is kept in the task and comes out where the caller
        // awaits it, the way a failed request would.
        if (ratingLog().refuse)
            throw MSError(MSErrorInfo(MSExceptionType::notFound));
        ratingLog().sent << rating;
        co_return true;
    }
    // The id is taken by value, so the coroutine's frame holds its own copy while the task is
    // suspended.
    QCoro::Task<std::optional<Song>> getSong(QString id) override
    {
        if (ratingLog().songGone)
            co_return std::nullopt;
        Song song;
        song.id = id;
        song.title = u"Song "_s + id;
        // The answer is built from the log, not from what the library holds: after 8 was sent the
        // song comes back with 8, and with nothing sent it comes back with 0.
        song.rating = ratingLog().sent.isEmpty() ? 0 : ratingLog().sent.last();
        co_return song;
    }
};

// The rating is the raw number in the server's scale, not stars. The title is always "Song " plus
// the id, which theDeleteMessage relies on, and no local file is set, so a test that needs a
// downloaded song adds one itself.
LibrarySong songNamed(const QString &id, int rating = 0)
{
    Song song;
    song.id = id;
    song.title = u"Song "_s + id;
    song.album = u"Album"_s;
    song.albumId = u"al"_s;
    song.artists = {u"Artist"_s};
    song.artistIds = {u"ar"_s};
    song.rating = rating;
    return LibrarySong(song);
}

// The data tables carry the kind as a plain int so that -1 can stand for "no server". A negative
// number gives nullopt, the others are cast back to the enum.
std::optional<MusicServerType> kindOf(int kind)
{
    return kind < 0 ? std::nullopt : std::optional<MusicServerType>(MusicServerType(kind));
}

// Keeps the order of the tiles, so comparing the result checks their positions as well as which
// ones are there.
QStringList keysOf(const QList<SongActionTile> &tiles)
{
    QStringList keys;
    for (const SongActionTile &t : tiles)
        keys << t.key;
    return keys;
}

} // namespace

// The members are made once in initTestCase and shared by the slots. Only the rating log, the
// queue and the play throttle are reset between rows; songs saved in the library stay there, so a
// test should save what it reads back under its own id.
class TestSongMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_database;
    // Provides the address attachServer puts in the registry.
    std::unique_ptr<FakeHttpServer> m_server;
    std::shared_ptr<MusicServerSettings> m_registry;
    // Owned through the QObject parent, so it is deleted in the base class destructor, after the
    // smart pointers of this class are gone.
    PlayerManager *m_manager = nullptr;
    std::shared_ptr<RecordingViewContext> m_context;

    // Sets up a registry for one server kind with the rating connector in use. The steps depend on
    // their order: the registry is attached first, then the factory is replaced, then the
    // connector made by the earlier factory is dropped and a new one requested.
    void attachServer(MusicServerType kind)
    {
        m_registry = attachLoopbackServer(m_server->baseUrl(), kind);
        // In place of the plain fake the registry was attached with.
        setServerApiFactory(
            kind, [kind](const std::shared_ptr<ServerConfig> &config, HttpClient *client) {
                return std::make_shared<RatingServerApi>(kind, config, client);
            });
        const std::shared_ptr<ServerConfig> config = m_registry->currentServerConfig();
        // Without this the config could go on using the plain fake it already holds, and nothing
        // would reach the rating log.
        config->api.reset();
        // Called for its effect, so the returned connector is ignored: the config has its
        // connector before the test starts, which the rating test confirms with
        // currentServerApi().
        serverConnector(config, AppRuntime::musicServerClient().httpClient());
        // The dialogs read the kind from the settings' registry, the
        // operations use the client's: the same one here, as in the app.
        AppSettings::setMusicServer(m_registry);
    }

    // Duplicates are kept, which is what lets playNextFromMenu check that a moved song is in the
    // queue exactly once.
    QStringList queuedIds()
    {
        QStringList ids;
        for (const QueueItem &item : m_manager->currentQueueItems())
            ids << item->id;
        return ids;
    }

private Q_SLOTS:
    // The settings are put on fresh defaults before the database and the manager are made, and the
    // player hook is in place before initPlayerManager runs. Wi-Fi is the baseline the tests start
    // from; one that goes offline has to switch back.
    void initTestCase()
    {
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::wifi);
        m_database = std::make_unique<LibraryTestDatabase>();
        m_server = std::make_unique<FakeHttpServer>();
        m_manager = new PlayerManager(this);
        // Only the local type gets a player, and it merely records. Other types get null, so no
        // real output is opened during the run.
        m_manager->hooks().createPlayer = [](PlayerType type,
                                             PlayQueueManager &queue) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            return std::make_unique<RecordingPlayer>(queue, type);
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        m_context = std::make_shared<RecordingViewContext>();
    }

    void cleanupTestCase()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        m_database.reset();
        AppSettings::resetForTests();
    }

    // Qt Test calls this before each data row, not only before each slot, so rows cannot see one
    // another's log or queue.
    void init()
    {
        ratingLog() = {};
        m_manager->queueManager().setState(std::nullopt);
        // Rows follow each other within moments. Resetting the throttle keeps a play in one row
        // from counting against the next.
        m_manager->playThrottle().reset();
    }

    // Which tiles the action grid shows, per server kind and download state:
    // "Download" only while not downloaded, "Delete" when downloaded or on
    // the two kinds that delete songs on the server.
    void theTilesFollowTheServerAndTheDownload_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QStringList>("keys");
        const QStringList notDownloaded{u"playNext"_s, u"add"_s, u"download"_s, u"timer"_s,
                                        u"speed"_s};
        const QStringList downloaded{u"playNext"_s, u"add"_s, u"delete"_s, u"timer"_s, u"speed"_s};
        // Used for a song that is not downloaded on a kind that deletes on the server: "delete"
        // joins "download" instead of replacing it.
        const QStringList both{u"playNext"_s, u"add"_s,   u"download"_s,
                               u"delete"_s,   u"timer"_s, u"speed"_s};
        const struct {
            const char *name;
            int kind;
            bool serverDeletes;
        } kinds[] = {{"subsonic", int(MusicServerType::subsonic), false},
                     {"navidrome", int(MusicServerType::navidrome), false},
                     {"audioStation", int(MusicServerType::audioStation), false},
                     {"plex", int(MusicServerType::plex), false},
                     {"jellyfin", int(MusicServerType::jellyfin), true},
                     {"emby", int(MusicServerType::emby), true},
                     {"no server", -1, false}};
        // Two rows per kind. Once the song is downloaded the expected tiles are the same for each
        // kind, so on Jellyfin and Emby, where both reasons for "delete" hold, the tile still
        // appears once.
        for (const auto &k : kinds) {
            QTest::addRow("%s, not downloaded", k.name)
                << k.kind << false << (k.serverDeletes ? both : notDownloaded);
            QTest::addRow("%s, downloaded", k.name) << k.kind << true << downloaded;
        }
    }
    void theTilesFollowTheServerAndTheDownload()
    {
        QFETCH(int, kind);
        QFETCH(bool, downloaded);
        QFETCH(QStringList, keys);
        SongActionGridInput input;
        input.server = kindOf(kind);
        input.downloaded = downloaded;
        QCOMPARE(keysOf(songActionGrid(input)), keys);

        // A downloaded song is one with a file, not only a local state.
        LibrarySong song = songNamed(u"a"_s);
        song.localSong = LocalSong(u"a"_s);
        QVERIFY(!isSongDownloaded(song));
        song.localSong->cachedFilePath = u"a.mp3"_s;
        QVERIFY(isSongDownloaded(song));
    }

    // Covers what the menu itself adds: "remove" sits right after "add", the current song gets a
    // disabled "Play Next", and a running timer puts its clock on the timer tile.
    void theTilesFollowTheMenuAndTheTimer()
    {
        SongActionGridInput input;
        input.server = MusicServerType::navidrome;
        input.showRemove = true;
        input.current = true;
        input.sleepClock = u"01:05"_s;
        const QList<SongActionTile> tiles = songActionGrid(input);
        QCOMPARE(keysOf(tiles), (QStringList{u"playNext"_s, u"add"_s, u"remove"_s, u"download"_s,
                                             u"timer"_s, u"speed"_s}));
        QVERIFY(!tiles.at(0).enabled);
        // Index 4 because "remove" is shown and moves "timer" one place along; without it the
        // timer would be at 3.
        QCOMPARE(tiles.at(4).label, u"01:05"_s);
        // With no clock the tile falls back to its name. showRemove is still set, so the index
        // stays 4.
        input.sleepClock.reset();
        input.chinese = true;
        QCOMPARE(songActionGrid(input).at(4).label, u"定时停止"_s);
        QCOMPARE(keysOf(songNavigationGrid(false)),
                 (QStringList{u"artist"_s, u"album"_s, u"info"_s}));
    }

    // Each row goes both ways through the scale: "rating" is the stored number and "shown" its
    // stars, "chosen" is a number of stars and "sent" what the server gets. On Plex 7 / 2 shows
    // 3.5 stars, and 4.0 * 2 sends 8.
    void theRatingScaleFollowsTheServer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<int>("rating");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<int>("sent");
        QTest::newRow("plex: half stars")
            << int(MusicServerType::plex) << true << 7 << 3.5 << 4.0 << 8;
        QTest::newRow("plex: a half star")
            << int(MusicServerType::plex) << true << 0 << 0.0 << 2.5 << 5;
        QTest::newRow("navidrome")
            << int(MusicServerType::navidrome) << true << 2 << 2.0 << 3.0 << 3;
        // Whether a bar is shown and how ratings convert are separate questions: Jellyfin has no
        // bar here, yet 6 still reads as 3 stars.
        QTest::newRow("jellyfin: no bar")
            << int(MusicServerType::jellyfin) << false << 6 << 3.0 << 3.0 << 6;
        // Without a server the conversion is one to one, 4 to 4.0 stars and 2.0 stars to 2.
        QTest::newRow("no server: no bar") << -1 << false << 4 << 4.0 << 2.0 << 2;
    }
    void theRatingScaleFollowsTheServer()
    {
        QFETCH(int, kind);
        QFETCH(bool, bar);
        QFETCH(int, rating);
        QFETCH(double, shown);
        QFETCH(double, chosen);
        QFETCH(int, sent);
        const std::optional<int> scale = songRatingScale(kindOf(kind));
        QCOMPARE(songMenuShowsRatingBar(kindOf(kind)), bar);
        QCOMPARE(shownRatingStars(rating, scale), shown);
        QCOMPARE(ratingForStars(chosen, scale), sent);
    }

    // Choosing stars in the menu sends the server's scale, and the menu shows
    // the song the server gives back; a refusal, offline, or a song the server
    // no longer has brings the old rating back.
    void rateSongFromMenuSendsTheServersScale_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<double>("shownAfter");
        const int plex = int(MusicServerType::plex);
        // The slot always chooses 4.0 stars, so "sent" differs only by scale: 8 on Plex, 4 on
        // Navidrome. The stored 7 on Plex shows as 3.5, the value the failing rows must return to.
        QTest::newRow("plex 4 stars") << plex << 7 << QString() << QList<int>{8} << 4.0;
        QTest::newRow("navidrome 4 stars")
            << int(MusicServerType::navidrome) << 2 << QString() << QList<int>{4} << 4.0;
        QTest::newRow("refused") << plex << 7 << u"refuse"_s << QList<int>{} << 3.5;
        QTest::newRow("offline") << plex << 7 << u"offline"_s << QList<int>{} << 3.5;
        // Here 8 does reach the server, and it is the missing song in the reply that brings 3.5
        // back. The two rows above send nothing at all.
        QTest::newRow("song gone") << plex << 7 << u"gone"_s << QList<int>{8} << 3.5;
    }
    // Runs one rating through the menu model and checks four places: the connector's log, the
    // stars shown, the busy signal and the rating kept in the library.
    void rateSongFromMenuSendsTheServersScale()
    {
        QFETCH(int, kind);
        QFETCH(int, stored);
        QFETCH(QString, failure);
        QFETCH(QList<int>, sent);
        QFETCH(double, shownAfter);
        attachServer(MusicServerType(kind));
        // The song has to be in the library first, since the last step reads its rating back from
        // there.
        awaitTask(saveLibrarySong(songNamed(u"r"_s, stored)));
        ratingLog().refuse = failure == u"refuse"_s;
        ratingLog().songGone = failure == u"gone"_s;
        if (failure == u"offline"_s)
            AppRuntime::setConnectivity(ConnectivityType::none);
        // Connectivity is switched off only after the connector exists. This check shows that in
        // the offline row the rating is held back by the connectivity and not by a missing
        // connector.
        QVERIFY(currentServerApi());
        QCOMPARE(isOnline(), failure != u"offline"_s);
        SongActionMenuModel menu(nullptr, *m_manager, songNamed(u"r"_s, stored), false,
                                 MusicServerType(kind));
        QSignalSpy busy(&menu, &SongActionMenuModel::ratingBusyChanged);
        // The task must end normally in the failing rows too: the model deals with the refusal
        // itself and does not pass the exception on.
        QVERIFY(!runTask(menu.rateSongFromMenu(4.0)).failed());
        // Restored before the comparisons below, because a failing QCOMPARE returns from the slot
        // at once and would leave the later tests offline.
        AppRuntime::setConnectivity(ConnectivityType::wifi);
        QCOMPARE(ratingLog().sent, sent);
        QCOMPARE(menu.ratingStars(), shownAfter);
        // One change to busy and one back, in the failing rows as well, so the menu cannot stay
        // locked after an error.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!menu.ratingBusy());
        const int kept = awaitTask(getLibrarySongById(u"r"_s))->rating;
        // A failure must leave the library as it was, so the gone row expects the stored 7
        // although 8 was sent. constLast needs a list that is not empty, and it is reached only in
        // the rows without a failure.
        QCOMPARE(kept, failure.isEmpty() ? sent.constLast() : stored);
    }

    // The menu follows updates of its own song only, and keeps knowing the
    // song's download when the update (a server record) carries none.
    void theMenuFollowsUpdatesOfItsSong()
    {
        LibrarySong song = songNamed(u"m"_s);
        song.localSong = LocalSong(u"m"_s);
        song.localSong->cachedFilePath = u"m.mp3"_s;
        SongActionMenuModel menu(nullptr, *m_manager, song, false, MusicServerType::navidrome);
        QSignalSpy changed(&menu, &SongActionMenuModel::songChanged);
        LibrarySong other = songNamed(u"other"_s);
        other.starred = QDateTime::currentDateTime();
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(other, QList<LibrarySong>{other}));
        LibrarySong starred = songNamed(u"m"_s);
        starred.starred = QDateTime::currentDateTime();
        // The second event is built around an album and lists two songs, so the menu has to find
        // its own among them.
        AppRuntime::eventBus().post(
            LibraryItemUpdatedEvent(LibraryAlbum(), QList<LibrarySong>{other, starred}));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(menu.starred());
        // Navidrome does not delete songs on the server, so a "delete" tile here can only come
        // from the download. The update had no local song, so the model must have kept its own.
        QVERIFY(keysOf(menu.tiles()).contains(u"delete"_s));
    }

    // "Play Next" from the menu, by the song's id: without a queue it starts a
    // one-song queue; a queued song moves right after the current one and is
    // never there twice; the current song stays where it is.
    void playNextFromMenu_data()
    {
        QTest::addColumn<bool>("queue");
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<int>("outcome");
        QTest::newRow("no queue") << false << u"x"_s << QStringList{u"x"_s}
                                  << int(PlayNextOutcome::startedQueue);
        QTest::newRow("not queued")
            << true << u"x"_s << QStringList{u"a"_s, u"b"_s, u"x"_s, u"c"_s, u"d"_s}
            << int(PlayNextOutcome::queued);
        // "d" is taken out of place 3 and put back at 2, right after the current "b": a, b, d, c.
        QTest::newRow("two places ahead")
            << true << u"d"_s << QStringList{u"a"_s, u"b"_s, u"d"_s, u"c"_s}
            << int(PlayNextOutcome::queued);
        QTest::newRow("already next")
            << true << u"c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
            << int(PlayNextOutcome::queued);
        // Taking "a" out from in front of the current song moves "b" from place 1 to 0, so the
        // insertion point moves as well and "a" lands at 1. Inserting at the old place 2 would
        // give b, c, a, d.
        QTest::newRow("behind the current")
            << true << u"a"_s << QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s}
            << int(PlayNextOutcome::queued);
        QTest::newRow("the current song")
            << true << u"b"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
            << int(PlayNextOutcome::nothing);
    }
    void playNextFromMenu()
    {
        QFETCH(bool, queue);
        QFETCH(QString, song);
        QFETCH(QStringList, queued);
        QFETCH(int, outcome);
        if (queue) {
            QList<QueueItem> items;
            for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
                items << queueItemFromSong(songNamed(id));
            // The queue starts as a, b, c, d with index 1, so "b" is the current song in the rows
            // that have a queue.
            m_manager->queueManager().setState(QueueState(items, 1, {}, u"q"_s, PlayMode::all));
        }
        // The leading :: is required: inside this slot the plain name finds the slot itself, which
        // hides the free function under test.
        const auto done = runTask(::playNextFromMenu(*m_manager, m_context, songNamed(song)));
        QVERIFY(!done.failed());
        QCOMPARE(int(*done.value), outcome);
        QCOMPARE(queuedIds(), queued);
        QCOMPARE(queuedIds().count(song), 1);
        // A queued song also gets a local record in the library. It may be written after the task
        // has ended, so this polls for it.
        if (outcome == int(PlayNextOutcome::queued))
            QTRY_VERIFY(awaitTask(getLocalSong(song)).has_value());
    }

    void theSleepTimerTexts_data()
    {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("clock");
        // Minutes are cut, not rounded: 3,599,000 ms is 59 minutes and 59 seconds and reads as 59.
        // Below one full minute the text changes to "About to stop".
        QTest::newRow("59 min 59 s")
            << qint64(3599000) << false << u"Remaining 59 minutes"_s << u"00:59"_s;
        QTest::newRow("1 h 5 min")
            << qint64(3900000) << false << u"Remaining 65 minutes"_s << u"01:05"_s;
        QTest::newRow("59 s") << qint64(59000) << false << u"About to stop"_s << u"00:00"_s;
        QTest::newRow("zh") << qint64(600000) << true << u"还剩 10 分钟"_s << u"00:10"_s;
        QTest::newRow("zh last minute") << qint64(1000) << true << u"即将停止"_s << u"00:00"_s;
        // A tick late, the end has passed: the clock still never goes below 00:00.
        QTest::newRow("past the end")
            << qint64(-61000) << false << u"About to stop"_s << u"00:00"_s;
    }
    void theSleepTimerTexts()
    {
        QFETCH(qint64, msLeft);
        QFETCH(bool, chinese);
        QFETCH(QString, remaining);
        QFETCH(QString, clock);
        // A fixed "now" makes the remaining time exact, so the results do not depend on when or
        // how fast the test runs.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        const QDateTime end = now.addMSecs(msLeft);
        QCOMPARE(sleepTimerRemainingText(end, now, chinese), remaining);
        QCOMPARE(sleepTimerClock(end, now), clock);
        // No end time means no timer: an empty text and no clock at all. The missing clock is what
        // makes the action grid show the timer's name.
        QCOMPARE(sleepTimerRemainingText(std::nullopt, now, chinese), QString());
        QVERIFY(!sleepTimerClock(std::nullopt, now));
    }

    // The durations are in minutes. From 60 on the label switches to hours, which works without
    // fractions because the longer choices are whole multiples of 60.
    void theSleepTimerChoices()
    {
        const QList<int> durations = sleepTimerDurations();
        QCOMPARE(durations, (QList<int>{15, 30, 60, 120, 180, 240, 300, 360, 480}));
        QStringList labels;
        for (const int d : durations)
            labels << sleepTimerDurationLabel(d, false);
        QCOMPARE(labels, (QStringList{u"15 min"_s, u"30 min"_s, u"1 hr"_s, u"2 hr"_s, u"3 hr"_s,
                                      u"4 hr"_s, u"5 hr"_s, u"6 hr"_s, u"8 hr"_s}));
        QCOMPARE(sleepTimerDurationLabel(30, true), u"30 分钟"_s);
        QCOMPARE(sleepTimerStartedToast(60, true), u"将于1 小时后停止播放"_s);
        QCOMPARE(sleepTimerStartedToast(60, false), u"Will stop playing after 1 hr"_s);
        // The step from two to three columns comes exactly at 390, which fits cells of 130: 389
        // holds two of them and 390 three.
        QCOMPARE(sleepTimerChooserColumns(389), 2);
        QCOMPARE(sleepTimerChooserColumns(390), 3);
        // Narrower than one cell still shows one column.
        QCOMPARE(sleepTimerChooserColumns(100), 1);
    }

    // One song is named by its title, several are only counted, in both languages.
    void theDeleteMessage()
    {
        const QList<LibrarySong> one{songNamed(u"a"_s)};
        const QList<LibrarySong> two{songNamed(u"a"_s), songNamed(u"b"_s)};
        QCOMPARE(deleteLocalFilesMessage(one, false),
                 u"Are you sure you want to delete the local file: Song a?"_s);
        QCOMPARE(deleteLocalFilesMessage(one, true), u"确定要删除本地文件: Song a？"_s);
        QCOMPARE(deleteLocalFilesMessage(two, false),
                 u"Are you sure you want to delete 2 local files?"_s);
        QCOMPARE(deleteLocalFilesMessage(two, true), u"确定要删除 2 个本地文件？"_s);
    }

    // The server option is offered on Jellyfin and Emby only; elsewhere it
    // cannot be switched on.
    void theDeleteDialogOffersTheServerOnlyWhereItDeletes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("offered");
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << true;
        QTest::newRow("emby") << int(MusicServerType::emby) << true;
        QTest::newRow("plex") << int(MusicServerType::plex) << false;
        QTest::newRow("navidrome") << int(MusicServerType::navidrome) << false;
        QTest::newRow("subsonic") << int(MusicServerType::subsonic) << false;
        QTest::newRow("audioStation") << int(MusicServerType::audioStation) << false;
    }
    // The dialog takes the server kind from the settings' registry, so attachServer has to come
    // before it is made. Toggling on a kind without the option must leave it off, and a second
    // toggle ends at off in each row.
    void theDeleteDialogOffersTheServerOnlyWhereItDeletes()
    {
        QFETCH(int, kind);
        QFETCH(bool, offered);
        attachServer(MusicServerType(kind));
        DeleteLocalFilesDialogState state({songNamed(u"a"_s)}, nullptr);
        QCOMPARE(state.serverOption(), offered);
        state.toggleDeleteFromServer();
        QCOMPARE(state.deleteFromServer(), offered);
        state.toggleDeleteFromServer();
        QVERIFY(!state.deleteFromServer());
    }

    // One decimal is always kept, so whole speeds read "1.0x" and not "1x".
    void theSpeedText()
    {
        QCOMPARE(playbackSpeedText(1.0), u"1.0x"_s);
        QCOMPARE(playbackSpeedText(2.0), u"2.0x"_s);
        QCOMPARE(playbackSpeedText(0.8), u"0.8x"_s);
        QCOMPARE(playbackSpeedText(0.1), u"0.1x"_s);
    }

    void theVolumeBarsTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("hover");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        // The full bar is 144 wide in these rows: 0.5 fills 72 and 0.3 fills 43.2.
        QTest::newRow("half") << 0.5 << 0.0 << 72.0 << u"50%"_s << u"loud"_s;
        QTest::newRow("muted") << 0.0 << 0.0 << 0.0 << u"0%"_s << u"muted"_s;
        QTest::newRow("low") << 0.3 << 0.0 << 43.2 << u"30%"_s << u"low"_s;
        // Position 100 of 144 is 69.4 percent and reads 70, so the percentage is rounded up.
        // Hovering changes only the text; fill and icon stay with the value.
        QTest::newRow("hover at 100 rounds up") << 0.5 << 100.0 << 72.0 << u"70%"_s << u"loud"_s;
        QTest::newRow("hover past the end") << 0.5 << 500.0 << 72.0 << u"100%"_s << u"loud"_s;
    }
    void theVolumeBarsTexts()
    {
        QFETCH(double, value);
        QFETCH(double, hover);
        QFETCH(double, fill);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        VolumeControlState state;
        // QML sets the properties before it calls componentComplete, and the test keeps that
        // order, since a value set afterwards no longer moves the fill.
        state.setValue(value);
        state.componentComplete();
        // 0 in the table means the pointer is not over the bar, so hover is not called and the
        // text shows the value itself.
        if (hover > 0)
            state.hover(hover);
        QCOMPARE(state.fill(), fill);
        QCOMPARE(state.percentText(), text);
        QCOMPARE(state.icon(), icon);
        // The value is read once: a later change does not move the fill.
        state.setValue(1.0);
        QCOMPARE(state.fill(), fill);
    }
};

VELLORIA_TEST_MAIN(TestSongMenu)
#include "tst_songmenu.moc"
