/*
 * Tests the song list page's model and the small rules around it against a temporary library and a
 * scripted server. A page test stores its songs, calls openPage(), which sets the route arguments
 * and leaves the load waiting on the manual clock, and then finishLoad(), which moves the clock
 * and spins the event loop until the load ends. A test that needs a server calls useServer(),
 * since init() starts out with none. Results are read from the source model, the settings, the
 * database or the fake's recorded calls; the later tests check plain functions and need no page.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "data/albumqueries.h"
#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songplayedevent.h"
#include "data/songqueries.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/mserror.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/components/headerrules.h"
#include "ui/library/songlistpageargs.h"
#include "ui/library/songlistpagemodel.h"
#include "ui/library/songsourcemodel.h"
#include "ui/overlay/shelltimers.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Songs land in album al1 unless told otherwise, which is why tests can open that album and find
// them. A starred song uses its creation time as its star time; all songs share that one time, so
// it cannot tell them apart in a sort.
LibrarySong song(const QString &id, const QString &title, const QString &albumId = u"al1"_s,
                 bool starred = false, std::optional<QString> folder = std::nullopt)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = u"Blue Album"_s;
    s.albumId = albumId;
    s.artists = {u"Amy"_s};
    s.artistIds = {u"ar1"_s};
    s.type = u"music"_s;
    s.size = 1000;
    s.suffix = u"mp3"_s;
    s.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    if (starred)
        s.starred = s.createTime;
    return LibrarySong(s, std::nullopt, folder);
}

// Takes the list by value so that it lives in the coroutine and not in the caller's temporary.
QCoro::Task<QList<LibrarySong>> readyTask(QList<LibrarySong> songs)
{
    co_return songs;
}

// Reads through visibleRow(), so the ids come in the order shown and without the rows that a
// search or filter hides.
QStringList visibleIds(const SongSourceModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.count(); ++i)
        ids.append(model.visibleRow(i)->id);
    return ids;
}

// A server whose starred pages, album and rating calls are scripted.
class PageApi : public FakeServerApi {
public:
    using FakeServerApi::FakeServerApi;
    // Page n answers the n-th getSongs() call, counted from zero; past the end the answer is an
    // empty page.
    QList<QList<Song>> starredPages;
    // Index of the call that throws; -1 matches none because the index starts at 0.
    int failAtPage = -1;
    // Pairs of end and start in the order asked, including calls that then fail.
    QList<std::pair<int, int>> songRequests;
    QList<int> ratings;
    std::optional<Album> album;

    QCoro::Task<QList<Song>> getSongs(int end, int start, SongQuery query) override
    {
        // Recorded first, so the page index is the number of earlier calls and a failing call is
        // still counted. With two entries in starredPages the third call has index 2 and gets an
        // empty list.
        songRequests.append({end, start});
        const qsizetype page = songRequests.size() - 1;
        if (!query.starredOnly)
            co_return QList<Song>{};
        if (page == failAtPage)
            throw MSError(MSErrorInfo(MSExceptionType::serverError), u"page broke"_s);
        co_return page < starredPages.size() ? starredPages.at(page) : QList<Song>{};
    }
    QCoro::Task<bool> setRating(int rating, ItemIds) override
    {
        ratings.append(rating);
        co_return true;
    }
    // Ignores the id and answers with the scripted album, or with none while a test has not set
    // it.
    QCoro::Task<std::optional<Album>> getAlbum(QString) override { co_return album; }
};

} // namespace

class TestSongListPage : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    ManualShellTimers m_timers;
    std::shared_ptr<ServerConfig> m_config;
    std::shared_ptr<PageApi> m_api;

    // Replaces the offline access from init() with an online one for the given kind of server. It
    // has to run before the page is opened if the first load is to see that server.
    void useServer(MusicServerType kind)
    {
        m_config = ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s)},
                                        QStringList{u"http://127.0.0.1:9/"_s}, kind);
        m_api = std::make_shared<PageApi>(kind, m_config, nullptr);
        SongListPageModel::setServerAccess(SongListPageModel::ServerAccess{
            [this] { return std::static_pointer_cast<MusicServerApi>(m_api); },
            [] { return true; }});
    }

    // A page over its own source, loaded as far as the first wait lets it.
    struct Page {
        // Declared before the model so that it outlives the model, which is given its address.
        SongSourceModel source;
        SongListPageModel model;
    };
    // Does not move the clock: the returned page may still be loading, which lets a test look at
    // that state or post events into it.
    std::unique_ptr<Page> openPage(const QVariantMap &query)
    {
        auto page = std::make_unique<Page>();
        page->model.setSource(&page->source);
        page->model.setRouteArgs(query);
        return page;
    }
    // A load has two parts: a wait on the manual clock, ended by advance(), and work that needs
    // the real event loop. A timeout marks the test as failed but returns only from this helper,
    // not from the test that called it.
    void finishLoad(Page &page)
    {
        m_timers.advance(std::chrono::milliseconds(SongListPageModel::loadDelayMs));
        QTRY_VERIFY_WITH_TIMEOUT(!page.model.loading(), 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::setUp();
        setAppLanguage(u"en"_s);
        setShellTimers(&m_timers);
    }
    void cleanupTestCase() { setShellTimers(nullptr); }

    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        // The starting state is no server and offline, so a page opened now shows what the library
        // alone gives.
        SongListPageModel::setServerAccess(SongListPageModel::ServerAccess{
            [] { return std::shared_ptr<MusicServerApi>(); }, [] { return false; }});
        SongListPageModel::setSuggestions(std::nullopt);
        SongSourceModel::setQueueIdReader([] { return QString(); });
    }
    void cleanup()
    {
        // Runs out waits that a test left pending while its accessors still exist, since the clock
        // is shared and later tests compare pendingCount().
        m_timers.advance(10s);
        SongListPageModel::setServerAccess(std::nullopt);
        m_api.reset();
        m_config.reset();
        m_db.reset();
        AppSettings::resetForTests();
    }

    void argsTravelAsQueryAndPageInfo()
    {
        SongListPageArgs args{u"album"_s, u"Blue & Green"_s, u""_s, u"al 1"_s};
        // QVariantMap keeps its keys sorted, so the keys below come alphabetically, while the
        // location keeps the order type, title, subtitle, id. There a space becomes %20 and the
        // ampersand becomes %26, so the title cannot split the query.
        const QVariantMap map = songListRouteArgsToJson(args);
        QCOMPARE(map.keys(), (QStringList{u"id"_s, u"pageSubTitle"_s, u"pageTitle"_s, u"type"_s}));
        QCOMPARE(parseSongListPageArgs(map), args);
        // The location the sidebar pushes reads back the same.
        QCOMPARE(songListPageLocation(args),
                 u"/songs?type=album&pageTitle=Blue%20%26%20Green&pageSubTitle=&id=al%201"_s);
        // A missing key is absent, a present empty one empty.
        const SongListPageArgs partial =
            parseSongListPageArgs({{u"type"_s, u"folder"_s}, {u"id"_s, u""_s}});
        // The difference between null and empty has to survive both directions: pageTitle was not
        // given and stays null, while id was given as an empty text and is not null.
        QVERIFY(partial.pageTitle.isNull());
        QVERIFY(!partial.id.isNull() && partial.id.isEmpty());
        QVERIFY(songListRouteArgsToJson(partial).value(u"pageTitle"_s).isNull());
    }

    void pageKeys_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        // Kinds with a single list drop the id, even the x given here; the keyed kinds join type
        // and id with an equals sign. A type without a key of its own gives an empty key.
        QTest::newRow("all") << u"all_music"_s << u"x"_s << u"all_music"_s;
        QTest::newRow("local") << u"local_music"_s << u""_s << u"local_music"_s;
        QTest::newRow("starred") << u"starred_music"_s << u""_s << u"starred_music"_s;
        QTest::newRow("root folder keeps the =") << u"folder"_s << u""_s << u"folder="_s;
        QTest::newRow("album") << u"album"_s << u"a1"_s << u"album=a1"_s;
        QTest::newRow("suggest") << u"suggest"_s << u"2026-12-16"_s << u"suggest=2026-12-16"_s;
        QTest::newRow("playlist") << u"song_list"_s << u"p1"_s << u"song_list=p1"_s;
        QTest::newRow("other") << u"artist_song"_s << u"a"_s << u""_s;
    }
    void pageKeys()
    {
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(songListPageKey({type, {}, {}, id}), key);
    }

    // The playlist row names albumSong as its mode field: albums and playlists share the play mode
    // but have separate sorts.
    void sortAndModeFollowTheirKind_data()
    {
        QTest::addColumn<SongSourceType>("type");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<QString>("modeField");
        using T = SongSourceType;
        QTest::newRow("all") << T::allMusic << u"allSongSortType"_s << u"allSong"_s;
        QTest::newRow("local") << T::localMusic << u"localSongSortType"_s << u"localSong"_s;
        QTest::newRow("starred") << T::starredMusic << u"starredSongSortType"_s << u"starredSong"_s;
        QTest::newRow("suggest") << T::suggest << u"suggestSongSortType"_s << u"suggestSong"_s;
        QTest::newRow("album") << T::album << u"albumSongSortType"_s << u"albumSong"_s;
        QTest::newRow("playlist") << T::songList << u"songListSongSortType"_s << u"albumSong"_s;
        QTest::newRow("folder") << T::folder << u"folderSortType"_s << u"folderSong"_s;
    }
    void sortAndModeFollowTheirKind()
    {
        QFETCH(SongSourceType, type);
        QFETCH(QString, sortField);
        QFETCH(QString, modeField);
        // Only the kind's own field changes, in the stored groups too.
        SortTypeSettings sorts;
        // random and shuffle have to differ from the defaults, or the comparison with the fresh
        // settings below would see no change.
        QVERIFY(setSortTypeField(type, SortType::random, sorts));
        PlayModeSettings modes;
        QVERIFY(setPlayModeField(type, PlayMode::shuffle, modes));
        const SortTypeSettings freshSorts;
        const PlayModeSettings freshModes;
        // Goes through all properties by reflection, so a field added later is checked as well.
        // For the album row just albumSongSortType may differ from its default.
        for (int i = 0; i < SortTypeSettings::staticMetaObject.propertyCount(); ++i) {
            const QMetaProperty p = SortTypeSettings::staticMetaObject.property(i);
            const bool changed = p.readOnGadget(&sorts) != p.readOnGadget(&freshSorts);
            QCOMPARE(changed, QLatin1StringView(p.name()) == sortField);
        }
        for (int i = 0; i < PlayModeSettings::staticMetaObject.propertyCount(); ++i) {
            const QMetaProperty p = PlayModeSettings::staticMetaObject.property(i);
            const bool changed = p.readOnGadget(&modes) != p.readOnGadget(&freshModes);
            QCOMPARE(changed, QLatin1StringView(p.name()) == modeField);
        }
        QCOMPARE(sortTypeForSource(type, sorts), std::optional(SortType::random));
        QCOMPARE(playModeForSource(type, modes), PlayMode::shuffle);
        // Search and no source at all have no sort of their own, and their play mode falls back to
        // all.
        QVERIFY(!sortTypeForSource(SongSourceType::search, sorts));
        QCOMPARE(playModeForSource(SongSourceType::search, modes), PlayMode::all);
        QVERIFY(!sortTypeForSource(std::nullopt, sorts));
        QCOMPARE(playModeForSource(std::nullopt, modes), PlayMode::all);
    }

    // No load is awaited here: mode and sort can be set as soon as the route arguments are, and
    // the album opened after the playlist reads the shuffle that the playlist stored.
    void playModeIsSavedAndSharedByAlbumsAndPlaylists()
    {
        auto page = openPage({{u"type"_s, u"song_list"_s}, {u"id"_s, u"p1"_s}});
        page->model.setShuffle(true);
        QCOMPARE(AppSettings::playMode().albumSong, PlayMode::shuffle);
        QCOMPARE(page->source.playMode(), PlayMode::shuffle);
        page->model.setSortTypeForSource(SortType::nameAsc);
        QCOMPARE(AppSettings::sortType().songListSongSortType, SortType::nameAsc);
        QCOMPARE(AppSettings::sortType().albumSongSortType, SortTypeSettings().albumSongSortType);
        auto album = openPage({{u"type"_s, u"album"_s}, {u"id"_s, u"al1"_s}});
        QVERIFY(album->model.shuffle());
        // A page of no kind keeps its mode to itself.
        auto other = openPage({{u"type"_s, u"nothing"_s}});
        other->model.setPlayModeForSource(PlayMode::one);
        QCOMPARE(AppSettings::playMode().allSong, PlayMode::all);
    }

    // The playlist expects s4 before s1, which follows the stored positions and not the titles,
    // and the suggestions keep the order in which the callback returns them. No song is local, so
    // that list is empty.
    void sevenTypesLoad_data()
    {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("all") << QVariantMap{{u"type"_s, u"all_music"_s}}
                             << QStringList{u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s};
        QTest::newRow("starred") << QVariantMap{{u"type"_s, u"starred_music"_s}}
                                 << QStringList{u"s2"_s};
        QTest::newRow("album") << QVariantMap{{u"type"_s, u"album"_s}, {u"id"_s, u"al2"_s}}
                               << QStringList{u"s3"_s};
        QTest::newRow("playlist") << QVariantMap{{u"type"_s, u"song_list"_s}, {u"id"_s, u"p1"_s}}
                                  << QStringList{u"s4"_s, u"s1"_s};
        QTest::newRow("folder") << QVariantMap{{u"type"_s, u"folder"_s}, {u"id"_s, u"f1"_s}}
                                << QStringList{u"s1"_s};
        QTest::newRow("suggest") << QVariantMap{{u"type"_s, u"suggest"_s}, {u"id"_s, u"k1"_s}}
                                 << QStringList{u"s3"_s, u"s2"_s};
        QTest::newRow("local") << QVariantMap{{u"type"_s, u"local_music"_s}} << QStringList{};
    }
    void sevenTypesLoad()
    {
        QFETCH(QVariantMap, query);
        QFETCH(QStringList, ids);
        AppSettings::sortType().allSongSortType = SortType::nameAsc;
        AppSettings::sortType().albumSongSortType = SortType::nameAsc;
        AppSettings::sortType().songListSongSortType = SortType::addTimeAsc;
        awaitTask(saveLibrarySongs(
            {song(u"s1"_s, u"A"_s, u"al1"_s, false, u"f1"_s), song(u"s2"_s, u"B"_s, u"al1"_s, true),
             song(u"s3"_s, u"C"_s, u"al2"_s), song(u"s4"_s, u"D"_s, u"al1"_s)}));
        LibraryFolder folder;
        folder.id = u"f1"_s;
        folder.folderName = u"Rock"_s;
        folder.folderPath = u"/Rock"_s;
        awaitTask(insertLibraryFolder(folder));
        // A folder inside f1, so that opening f1 shows song s1 and one folder row.
        LibraryFolder child = folder;
        child.id = u"f2"_s;
        child.folderName = u"Live"_s;
        child.folderPath = u"/Rock/Live"_s;
        child.parentId = u"f1"_s;
        awaitTask(insertLibraryFolder(child));
        Playlist playlist;
        playlist.id = u"p1"_s;
        playlist.name = u"Mix"_s;
        awaitTask(saveSongList(SongList(playlist)));
        awaitTask(saveSongListRelations({{u"p1"_s, u"Mix"_s, u"s4"_s, u"D"_s, 0, u"0"_s},
                                         {u"p1"_s, u"Mix"_s, u"s1"_s, u"A"_s, 1, u"1"_s}}));
        QStringList askedKeys;
        // The first callback gives k2 while the page is opened with k1. askedKeys then shows which
        // of the two the page asks for: its own id.
        SongListPageModel::setSuggestions(SongListPageModel::Suggestions{
            [](bool) { return u"k2"_s; },
            [&askedKeys](QString key, SortType, bool) {
                askedKeys << key;
                return readyTask(QList<LibrarySong>{song(u"s3"_s, u"C"_s), song(u"s2"_s, u"B"_s)});
            },
            [](QList<LibrarySong>) {}});

        auto page = openPage(query);
        QVERIFY(page->model.loading());
        // Nothing is read before the wait.
        QCOMPARE(page->source.count(), 0);
        finishLoad(*page);
        QCOMPARE(visibleIds(page->source), ids);
        // The local list is empty here but exists, so it gets no placeholder either.
        QVERIFY(page->model.placeholderText().isEmpty());
        const QString type = query.value(u"type"_s).toString();
        if (type == u"folder") {
            // The row's location carries the child's name and id, so following it opens f2 as a
            // page of the same kind.
            QCOMPARE(page->model.folderRows().size(), 1);
            QCOMPARE(page->model.folderLocation(0),
                     u"/songs?type=folder&pageTitle=Live&pageSubTitle=&id=f2"_s);
        } else if (type == u"suggest") {
            QCOMPARE(askedKeys, QStringList{u"k1"_s});
        } else if (type == u"local_music") {
            // Before the window has set its texts the subtitle has its own form.
            QCOMPARE(page->model.headerSubtitle(), u"总占用空间：0 B"_s);
        }
    }

    void missingOrUnknownListsShowThePlaceholder_data()
    {
        QTest::addColumn<QVariantMap>("query");
        QTest::newRow("no type") << QVariantMap{};
        QTest::newRow("unknown type") << QVariantMap{{u"type"_s, u"podcasts"_s}};
        QTest::newRow("missing album")
            << QVariantMap{{u"type"_s, u"album"_s}, {u"id"_s, u"gone"_s}};
    }
    void missingOrUnknownListsShowThePlaceholder()
    {
        QFETCH(QVariantMap, query);
        auto page = openPage(query);
        // A query can be turned down without a load, and then there is no wait to finish.
        if (page->model.loading())
            finishLoad(*page);
        QVERIFY(!page->model.placeholderText().isEmpty());
        QCOMPARE(page->source.count(), 0);
        QCOMPARE(m_timers.pendingCount(), 0);
    }

    void audioStationAlbumLoadsByTitle()
    {
        useServer(MusicServerType::audioStation);
        // Audio Station songs carry the album's name as their album id.
        awaitTask(saveLibrarySongs(
            {song(u"s1"_s, u"A"_s, u"Blue Album"_s), song(u"s2"_s, u"B"_s, u"other"_s)}));
        // The album's id, station-7, matches no song, so s1 can be found only by the title. s2 has
        // the same album text but another album id and must stay out.
        Album album;
        album.id = u"station-7"_s;
        album.title = u"Blue Album"_s;
        album.artists = {u"Amy"_s};
        awaitTask(saveLibraryAlbum(LibraryAlbum(album)));
        auto page = openPage({{u"type"_s, u"album"_s},
                              {u"id"_s, u"station-7"_s},
                              {u"pageTitle"_s, u"Blue Album"_s}});
        finishLoad(*page);
        QCOMPARE(visibleIds(page->source), QStringList{u"s1"_s});
        QVERIFY(!page->model.showRatingBar());
    }

    void searchNarrowsOnce500msAfterTheLastKey()
    {
        awaitTask(saveLibrarySongs(
            {song(u"s1"_s, u"Apple"_s), song(u"s2"_s, u"Apricot"_s), song(u"s3"_s, u"Banana"_s)}));
        auto page = openPage({{u"type"_s, u"album"_s}, {u"id"_s, u"al1"_s}});
        finishLoad(*page);
        QSignalSpy searches(&page->source, &SongSourceModel::searchTextChanged);
        // The keys fall at 0, 200 and 400 ms, and each one restarts the 500 ms wait. After the
        // loop 200 ms have passed since the last key; 299 more make 499 and nothing happens, and
        // the next one starts a single search for apr, which only Apricot matches.
        for (const QString &text : {u"a"_s, u"ap"_s, u"apr"_s}) {
            page->model.setSearchInput(text);
            m_timers.advance(200ms);
        }
        m_timers.advance(299ms);
        QCOMPARE(searches.size(), 0);
        m_timers.advance(1ms);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(visibleIds(page->source), QStringList{u"s2"_s});
        // The clear button empties the field the same way.
        page->model.setSearchInput(QString());
        m_timers.advance(500ms);
        QCOMPARE(page->source.count(), 3);
    }

    void libraryChangeDuringALoadIsDropped()
    {
        auto page = openPage({{u"type"_s, u"all_music"_s}});
        QVERIFY(page->model.loading());
        QCOMPARE(m_timers.pendingCount(), 1);
        AppRuntime::eventBus().post(LibraryChangedEvent{});
        // Gives the posted event time to be delivered; a second pending timer would mean that it
        // had started another load.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(m_timers.pendingCount(), 1);
        finishLoad(*page);
        QCOMPARE(m_timers.pendingCount(), 0);
        // After the load the same event loads again.
        AppRuntime::eventBus().post(LibraryChangedEvent{});
        QTRY_COMPARE(m_timers.pendingCount(), 1);
        finishLoad(*page);
        // So does the end of a library sync, which fills a page opened during it.
        BackgroundTaskEvent synced;
        synced.type = BackgroundTaskType::loadingData;
        AppRuntime::eventBus().post(synced);
        QTRY_COMPARE(m_timers.pendingCount(), 1);
    }

    void aPlayUpdatesTheSongsRowWithoutAReload_data()
    {
        QTest::addColumn<QVariantMap>("query");
        // The whole library arrives as narrow rows, an album as full records.
        QTest::newRow("all") << QVariantMap{{u"type"_s, u"all_music"_s}};
        QTest::newRow("album") << QVariantMap{{u"type"_s, u"album"_s}, {u"id"_s, u"al1"_s}};
    }
    void aPlayUpdatesTheSongsRowWithoutAReload()
    {
        QFETCH(QVariantMap, query);
        awaitTask(saveLibrarySongs({song(u"s1"_s, u"A"_s), song(u"s2"_s, u"B"_s)}));
        auto page = openPage(query);
        finishLoad(*page);
        const int row = int(visibleIds(page->source).indexOf(u"s2"_s));
        const QModelIndex at = page->source.index(row);
        QVERIFY(at.data(SongSourceModel::UnplayedRole).toBool());
        // Attached after the load so that the resets of the load itself are not counted.
        QSignalSpy changed(&page->source, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&page->source, &QAbstractItemModel::modelReset);

        LibrarySong played = awaitTask(getLibrarySongById(u"s2"_s)).value();
        played.playCount = 1;
        played.lastPlayTime = QDateTime::currentDateTimeUtc();
        awaitTask(updateLibrarySong(played));
        AppRuntime::eventBus().post(SongPlayedEvent(played));

        // One change for exactly this row, with no pending wait and no reset, is what tells an
        // update in place from a reload.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().at(0).toModelIndex(), at);
        QVERIFY(!at.data(SongSourceModel::UnplayedRole).toBool());
        QCoreApplication::processEvents();
        QCOMPARE(m_timers.pendingCount(), 0);
        QCOMPARE(resets.size(), 0);
        // A list that holds full records plays from the new one.
        for (const LibrarySong &held : page->source.songSource().songs)
            QCOMPARE(held.playCount, held.id == u"s2" ? 1 : 0);
    }

    // A short page does not end the paging: the second page has one song, yet a third request
    // follows, and its empty answer stops it. The songs are 500 + 1 = 501, and the local star old
    // is gone because the server did not list it.
    void starPagingRunsUntilAnEmptyPage()
    {
        useServer(MusicServerType::navidrome);
        awaitTask(saveLibrarySongs({song(u"old"_s, u"Old"_s, u"al1"_s, true)}));
        QList<Song> first;
        for (int i = 0; i < 500; ++i)
            first.append(song(u"p"_s + QString::number(i), u"P"_s, u"al1"_s, true));
        m_api->starredPages = {first, {song(u"last"_s, u"Z"_s, u"al1"_s, true)}};
        auto page = openPage({{u"type"_s, u"starred_music"_s}});
        finishLoad(*page);
        // Over this load and the one before it the server sees a single round of requests.
        page->model.load(true);
        finishLoad(*page);
        QCOMPARE(m_api->songRequests,
                 (QList<std::pair<int, int>>{{500, 0}, {1000, 500}, {1500, 1000}}));
        QCOMPARE(page->source.count(), 501);
        QVERIFY(!visibleIds(page->source).contains(u"old"_s));
    }

    void aFailedStarPageKeepsTheLocalStars()
    {
        useServer(MusicServerType::navidrome);
        awaitTask(saveLibrarySongs({song(u"old"_s, u"Old"_s, u"al1"_s, true)}));
        QList<Song> first;
        for (int i = 0; i < 500; ++i)
            first.append(song(u"p"_s + QString::number(i), u"P"_s, u"al1"_s, true));
        // The first 500 songs arrive and the second request throws, so the list is incomplete.
        // Taking it over would remove stars that the unread pages may hold, which is why old alone
        // must still be shown.
        m_api->starredPages = {first, first};
        m_api->failAtPage = 1;
        LogCapture log;
        auto page = openPage({{u"type"_s, u"starred_music"_s}});
        finishLoad(*page);
        page->model.load(true);
        finishLoad(*page);
        QCOMPARE(visibleIds(page->source), QStringList{u"old"_s});
        QVERIFY(log.contains(u"获取全部收藏歌曲失败: "_s));
        QVERIFY(log.contains(u"保留本地收藏"_s));
    }

    void albumRatingUsesHalfStarsOnPlex()
    {
        useServer(MusicServerType::plex);
        awaitTask(saveLibrarySongs({song(u"s1"_s, u"A"_s, u"al1"_s)}));
        Album album;
        album.id = u"al1"_s;
        album.title = u"Blue Album"_s;
        // Plex rates on a scale of 10, shown as half stars: 4 is 2.0 stars, and 3.5 stars are sent
        // as 7.
        album.rating = 4;
        awaitTask(saveLibraryAlbum(LibraryAlbum(album)));
        auto page = openPage({{u"type"_s, u"album"_s}, {u"id"_s, u"al1"_s}});
        finishLoad(*page);
        QVERIFY(page->model.showRatingBar());
        QVERIFY(page->model.halfStars());
        QCOMPARE(page->model.albumStars(), 2.0);
        album.rating = 7;
        m_api->album = album;
        QObject context;
        std::optional<LibraryAlbum> posted;
        AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
            &context, [&](const LibraryItemUpdatedEvent &e) {
                if (const auto *a = std::get_if<LibraryAlbum>(&e.record))
                    posted = *a;
            });
        page->model.rateAlbumStars(3.5);
        // The bar shows the new value before the server answers.
        QCOMPARE(page->model.albumStars(), 3.5);
        // The event comes after the new value is already on the bar, so it is awaited before the
        // recorded rating and the stored album are compared.
        QTRY_VERIFY(posted.has_value());
        QCOMPARE(m_api->ratings, QList<int>{7});
        QVERIFY(!page->model.albumBusy());
        QCOMPARE(awaitTask(getLibraryAlbumById(u"al1"_s))->rating, 7.0);
    }

    void filterMenuAndSheets()
    {
        const auto titles = [](const QList<FilterMenuEntry> &entries) {
            QStringList t;
            for (const FilterMenuEntry &e : entries)
                t << e.title + (e.enabled ? u""_s : u" (off)"_s);
            return t;
        };
        // With no filter there is nothing to clear; with the favourite filter on, Starred is
        // disabled instead. Emby gets no rating entry.
        QCOMPARE(titles(filterMenuEntries(std::nullopt, MusicServerType::navidrome)),
                 (QStringList{u"Starred"_s, u"Multiple Versions"_s, u"Filter by Rating"_s,
                              u"Filter by Decade"_s, u"Clear Filter (off)"_s}));
        QCOMPARE(titles(filterMenuEntries(FilterCondition::favorite(), MusicServerType::emby)),
                 (QStringList{u"Starred (off)"_s, u"Multiple Versions"_s, u"Filter by Decade"_s,
                              u"Clear Filter"_s}));
        const QList<FilterSheetRow> stars = ratingSheetRows(FilterCondition::stars(3));
        QCOMPARE(stars.size(), 5);
        QCOMPARE(stars.first().title, u"5 Stars"_s);
        QCOMPARE(stars.last().title, u"1 Star"_s);
        QVERIFY(stars.at(2).ticked && stars.at(2).value == 3);
        // In 2026 the rows run from 2020 down to 1970, which makes six, and 1990 is at index (2020
        // - 1990) / 10 = 3.
        const QList<FilterSheetRow> decades =
            decadeSheetRows(FilterCondition::decade(YearRange::decadeOf(1990)), 2026);
        QCOMPARE(decades.first().title, u"2020 Decade"_s);
        QCOMPARE(decades.last().value, 1970);
        QCOMPARE(decades.size(), 6);
        QVERIFY(decades.at(3).ticked && decades.at(3).value == 1990);

        // The three-star row on a 10-point server keeps the songs rated 6 or 7.
        useServer(MusicServerType::plex);
        QList<LibrarySong> songs;
        for (int rating : {4, 6, 7, 8}) {
            LibrarySong s = song(u"r"_s + QString::number(rating), u"R"_s);
            s.rating = rating;
            songs << s;
        }
        awaitTask(saveLibrarySongs(songs));
        auto page = openPage({{u"type"_s, u"album"_s}, {u"id"_s, u"al1"_s}});
        finishLoad(*page);
        // Ratings are divided by 2 before they are compared in whole stars: 6 gives 3 and 7 gives
        // 3.5, both in the three-star row, while 4 gives 2 and 8 gives 4.
        page->source.setRatingDivisor(2);
        QSignalSpy sheets(&page->model, &SongListPageModel::sheetRequested);
        page->model.chooseFilter(int(FilterMenuAction::rating));
        // The sheet is asked for 200 ms after the menu choice and not a millisecond sooner.
        m_timers.advance(199ms);
        QCOMPARE(sheets.size(), 0);
        m_timers.advance(1ms);
        QCOMPARE(sheets.size(), 1);
        page->model.chooseStars(3);
        QCOMPARE(visibleIds(page->source), (QStringList{u"r6"_s, u"r7"_s}));
        QVERIFY(page->model.ratingRows().at(2).toMap().value(u"ticked"_s).toBool());
    }

    void locateAndHeaderScroll()
    {
        QVERIFY(!locateOffsetsFor(0));
        QVERIFY(!locateOffsetsFor(1));
        // Ten gives 9 * 64 + 38 = 614 as the first offset. The second, 160, is also where the
        // header offset stops below, however far the list is scrolled.
        QCOMPARE(locateOffsetsFor(10), std::optional(LocateOffsets{9 * 64 + 38, 160}));
        SongListPageModel model;
        model.listScrolled(100);
        QVERIFY(!model.titleCollapsed());
        model.listScrolled(400);
        QCOMPARE(model.headerOffset(), 160.0);
        QVERIFY(model.titleCollapsed());
    }

    // A scrolled list re-reads the header, never every binding of the page;
    // a change of the page still reaches the header's readers.
    void aScrollNotifiesTheHeaderAlone()
    {
        SongListPageModel model;
        QSignalSpy page(&model, &SongListPageModel::changed);
        QSignalSpy header(&model, &SongListPageModel::headerChanged);
        model.listScrolled(100);
        model.listScrolled(400);
        model.listScrolled(500);
        // The first two scrolls change the header; from 400 to 500 its offset stays at 160, so the
        // third sends nothing.
        QCOMPARE(header.size(), 2);
        QCOMPARE(page.size(), 0);
        Q_EMIT model.changed();
        QCOMPARE(header.size(), 3);
    }

    void collapsingHeader_data()
    {
        QTest::addColumn<double>("collapsed");
        QTest::addColumn<double>("expanded");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("progress");
        // The range is 310 - 110 = 200, so an offset of 100 is 0.5 and 250 is cut off at 1. When
        // expanded is not larger than collapsed there is no range to divide by, and the header
        // counts as fully collapsed.
        QTest::newRow("top") << 110.0 << 310.0 << 0.0 << 0.0;
        QTest::newRow("half") << 110.0 << 310.0 << 100.0 << 0.5;
        QTest::newRow("past") << 110.0 << 310.0 << 250.0 << 1.0;
        QTest::newRow("no range") << 200.0 << 150.0 << 0.0 << 1.0;
        QTest::newRow("equal") << 100.0 << 100.0 << 30.0 << 1.0;
    }
    void collapsingHeader()
    {
        QFETCH(double, collapsed);
        QFETCH(double, expanded);
        QFETCH(double, offset);
        QFETCH(double, progress);
        QCOMPARE(collapsingHeaderProgress(offset, collapsed, expanded), progress);
        // The extent takes the larger height, so swapped heights such as 200 and 150 give 20 + 200
        // = 220.
        QCOMPARE(collapsingHeaderMaxExtent(20, collapsed, expanded),
                 20 + std::max(collapsed, expanded));
        CollapsingHeaderSpec a;
        a.topInset = 20;
        a.collapsedHeight = collapsed;
        a.expandedHeight = expanded;
        CollapsingHeaderSpec b = a;
        QVERIFY(!collapsingHeaderNeedsRebuild(b, a));
        b.background = 0xFF000000;
        QVERIFY(collapsingHeaderNeedsRebuild(b, a));
    }

    void swatchesAndClipper()
    {
        const QList<QList<QRgb>> palette = colorSwatchPalette();
        QCOMPARE(palette.size(), 2);
        QCOMPARE(palette[0].size(), 9);
        QCOMPARE(palette[1].last(), QRgb(0xFF1C4928));
        // Sizes are kept per count, so an entry from an earlier call would hide what is computed
        // here.
        clearSwatchSizeCacheForTests();
        QCOMPARE(swatchSize(9, 1000), 55.2);
        // Narrow: the size goes down by 2 until the dots fit.
        const double narrow = swatchSize(7, 400);
        // For 7 dots in a width of 400 there are 348 to share, so the size has to stay below 348 /
        // 8.4, about 41.4, and the next larger step must no longer fit.
        QVERIFY(400 - 52 > 7 * narrow * 1.2);
        QVERIFY(!(400 - 52 > 7 * (narrow + 2) * 1.2));
        // Kept for the count whatever the width later is.
        QCOMPARE(swatchSize(7, 2000), narrow);

        QCOMPARE(bottomClipRect({100, 300}, 300), QRectF(0, 0, 100, 300));
        QCOMPARE(bottomClipRect({100, 300}, 500), QRectF(0, 0, 100, 300));
        QCOMPARE(bottomClipRect({100, 300}, 0).height(), 0.0);
        // The lower 120 of 300 stay visible, so the clip starts at 300 - 120 = 180. Heights above
        // 300 give the whole item.
        QCOMPARE(bottomClipRect({100, 300}, 120), QRectF(0, 180, 100, 120));
        QCOMPARE(songListClipStrip(600, 0), 480.0);
    }

    void songSourceHeaderRebuild()
    {
        int a = 0, b = 0;
        SongSourceHeaderSpec old;
        old.playAction = &a;
        old.count = 3;
        SongSourceHeaderSpec next = old;
        next.playAction = &b;
        next.playModeAction = &b;
        // Another play or play mode action alone is no reason to rebuild, while the count, the
        // extra action and landscape are. next is reset to old between the cases so that one field
        // differs at a time.
        QVERIFY(!songSourceHeaderNeedsRebuild(next, old));
        next.count = 4;
        QVERIFY(songSourceHeaderNeedsRebuild(next, old));
        next = old;
        next.extraAction = &a;
        QVERIFY(songSourceHeaderNeedsRebuild(next, old));
        next = old;
        next.landscape = false;
        QVERIFY(songSourceHeaderNeedsRebuild(next, old));
    }
};

// Runs on a QCoreApplication without a GUI, which is enough because models and plain functions are
// tested, not windows or QML.
QTEST_GUILESS_MAIN(TestSongListPage)

#include "tst_songlistpage.moc"
