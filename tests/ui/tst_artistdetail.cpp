/*
 * Runs the artist page model, its header and menu rules and its tab models against a per-test
 * library database and a server double that logs its calls in order. A test fills the database and
 * the double's record, opens a model, then compares model state, stored rows, call log, toasts and
 * pushed links. The model reaches the double and the online switch through hooks installed in init
 * and removed in cleanup, so a test may replace either of them midway. Work that the model starts
 * by itself is polled with the QTRY macros, while work handed back as a task is awaited.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "data/albumqueries.h"
#include "data/songqueries.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "loopbackregistry.h"
#include "playback/libraryitemupdatedevent.h"
#include "testenvironment.h"
#include "ui/library/artistdetailmodel.h"
#include "ui/library/artistsongsloader.h"
#include "ui/library/artisttabmodels.h"
#include "ui/library/songsourcemodel.h"
#include "ui/overlay/toastlist.h"
#include "ui/shell/routetable.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Records the artist writes and answers getArtist with the stored record.
class ArtistServerApi : public FakeServerApi {
public:
    using FakeServerApi::FakeServerApi;

    // One entry per call, written before any failure is raised, so a refused or failing request
    // shows up here too.
    QStringList calls;
    // What getArtist hands out and what the writes change. While it is empty, a write still
    // reports success but leaves nothing behind to read back.
    std::optional<Artist> record;
    bool refuse = false;      // the writes fail
    bool lookupFails = false; // getArtist throws

    // As this is a coroutine, the throw is kept in the task and reaches the caller when the task
    // is awaited, not when getArtist is called.
    QCoro::Task<std::optional<Artist>> getArtist(QString id) override
    {
        calls << u"getArtist "_s + id;
        if (lookupFails)
            throw MSError(MSErrorInfo(MSExceptionType::serverError), u"lookup failed"_s);
        co_return record;
    }
    // Takes the rating in the server's own scale and stores it unconverted. 3.5 stars on Plex
    // arrive here as 7, and the next getArtist returns 7.
    QCoro::Task<bool> setRating(int rating, ItemIds ids) override
    {
        calls << u"setRating %1 %2"_s.arg(rating).arg(ids.artistId.value_or(QString()));
        // Has to come before the record is touched, so that a refused write leaves the old rating
        // for later lookups.
        fail();
        if (record)
            record->rating = rating;
        co_return true;
    }
    QCoro::Task<bool> star(ItemIds ids) override
    {
        calls << u"star "_s + ids.artistId.value_or(QString());
        fail();
        if (record)
            record->starred = QDateTime::currentDateTime();
        co_return true;
    }
    // Resetting the time is what makes the artist no favourite; a later getArtist then returns it
    // without one.
    QCoro::Task<bool> unstar(ItemIds ids) override
    {
        calls << u"unstar "_s + ids.artistId.value_or(QString());
        fail();
        if (record)
            record->starred.reset();
        co_return true;
    }

private:
    // Throws inside the calling coroutine, so the three writes fail through their tasks just as
    // getArtist does.
    void fail()
    {
        if (refuse)
            throw MSError(MSErrorInfo(MSExceptionType::serverError), u"refused"_s);
    }
};

// The index letter is the first character in upper case, so an empty name gives an empty letter.
// similarArtists relies on such a record being allowed.
LibraryArtist artistRecord(const QString &id, const QString &name)
{
    Artist a;
    a.id = id;
    a.name = name;
    a.indexType = name.left(1).toUpper();
    return LibraryArtist(a);
}

// Every song gets the same artist name and album id; tests tell songs apart by id, title, artist
// ids and path alone.
LibrarySong song(const QString &id, const QString &title, const QStringList &artistIds,
                 const QString &path)
{
    Song s;
    s.id = id;
    s.title = title;
    s.artists = {u"Mira Vale"_s};
    s.artistIds = artistIds;
    s.path = path;
    s.albumId = u"al1"_s;
    return LibrarySong(s);
}

// The title is built from the id, so "new" becomes "Album new", the page title that the link test
// expects.
LibraryAlbum album(const QString &id, int year, const QStringList &artistIds)
{
    Album a;
    a.id = id;
    a.title = u"Album "_s + id;
    a.year = year;
    a.artists = {u"Mira Vale"_s};
    a.artistIds = artistIds;
    a.coverArtId = id;
    return LibraryAlbum(a);
}

} // namespace

class TestArtistDetail : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    // Kept as a member so that the settings outlive useServer and last until cleanup.
    std::shared_ptr<MusicServerSettings> m_registry;
    // The access hook reads this member at each call, so a double put here by useServer is used
    // from then on, without installing the hook again.
    std::shared_ptr<ArtistServerApi> m_api;
    // Also read at call time. Setting it to false keeps opening a page from looking up the
    // biography, but rating and favourite writes still reach m_api.
    bool m_online = true;
    // Locations the model asked to navigate to, oldest first.
    QStringList m_pushed;

    // The double is built last because it takes its configuration from the registry attached just
    // before. Calling this within a test drops the earlier double along with its record, refuse
    // flag and call log, so set those up afterwards.
    void useServer(MusicServerType kind)
    {
        m_registry = attachLoopbackServer(u"http://127.0.0.1:9/"_s, kind);
        AppSettings::setMusicServer(m_registry);
        m_api = std::make_shared<ArtistServerApi>(kind, m_registry->currentServerConfig(), nullptr);
    }

    // A model opened on the artist, its load done.
    std::unique_ptr<ArtistDetailModel> opened(const LibraryArtist &artist)
    {
        auto model = std::make_unique<ArtistDetailModel>();
        model->open(artist, PageColors());
        // qWaitFor runs the event loop while it waits. A timeout only warns, and the caller still
        // gets the model and goes on to its own checks. Being loaded does not mean the biography
        // lookup is done, so tests poll for that separately.
        if (!QTest::qWaitFor([&model] { return model->loaded(); }))
            qWarning("the artist page did not load");
        return model;
    }

    // Joins title and state into one string, so a single list comparison checks wording, order and
    // enabled flags together. An entry without an enabled key counts as off, since an invalid
    // QVariant converts to false.
    static QStringList menuTitles(const ArtistDetailModel &model)
    {
        QStringList out;
        for (const QVariant &item : model.menuItems()) {
            const QVariantMap map = item.toMap();
            out << map.value(u"title"_s).toString() +
                       (map.value(u"enabled"_s).toBool() ? QString() : u" (off)"_s);
        }
        return out;
    }

private Q_SLOTS:
    // The tests compare displayed text such as "2 Albums | 10 Songs", so the language must be
    // fixed before the first of them runs.
    void initTestCase() { setAppLanguage(u"en"_s); }

    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        useServer(MusicServerType::navidrome);
        m_online = true;
        m_pushed.clear();
        // Both lambdas capture this and look at the members only when called, which is why cleanup
        // has to take them out again.
        ArtistDetailModel::setServerAccess(
            ArtistDetailModel::ServerAccess{[this] { return m_api; }, [this] { return m_online; }});
        ArtistDetailModel::setNavigator([this](const QString &l) { m_pushed << l; });
        // The toast list is one instance shared by all tests; leftovers would upset the exact
        // counts checked below.
        ToastList::instance().clear();
    }

    // The hooks go first because they point into this object. The server client is detached before
    // the registry is released, and the settings are reset once the database is gone.
    void cleanup()
    {
        ArtistDetailModel::setServerAccess(std::nullopt);
        ArtistDetailModel::setNavigator({});
        AppRuntime::musicServerClient().detachServerSettings();
        m_registry.reset();
        m_db.reset();
        AppSettings::resetForTests();
    }

    // Counts from the library; the tool entries follow what the rules found.
    void loadCompletesTheArtist()
    {
        QList<LibrarySong> songs;
        // Seven songs share one path and the next three share another, ten in all. With the titles
        // "Song (Live)" and "song" among them, this input must yield both duplicates and
        // unorganized songs.
        for (int i = 0; i < 7; ++i)
            songs << song(u"s%1"_s.arg(i), u"T%1"_s.arg(i), {u"ar1"_s}, u"/m/a/b/c.mp3"_s);
        songs << song(u"d1"_s, u"Song (Live)"_s, {u"ar1"_s}, u"/m/a/b/d/c.mp3"_s)
              << song(u"d2"_s, u"song"_s, {u"ar1"_s}, u"/m/a/b/d/c.mp3"_s)
              << song(u"d3"_s, u"Other"_s, {u"ar1"_s}, u"/m/a/b/d/c.mp3"_s);
        awaitTask(saveLibrarySongs(songs));
        awaitTask(saveLibraryAlbums(
            {album(u"al1"_s, 2001, {u"ar1"_s}), album(u"al2"_s, 2010, {u"ar1"_s})}));
        LibraryArtist artist = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        // Built by hand rather than with opened(), because the menu has to be seen before the load
        // finishes.
        auto model = std::make_unique<ArtistDetailModel>();
        model->open(artist, PageColors());
        // Until the load has found groups the tools are off.
        QCOMPARE(menuTitles(*model), (QStringList{u"Mira Vale (off)"_s, u"Add to Favorites"_s,
                                                  u"Duplicate Song Detection (off)"_s,
                                                  u"Unorganized Songs Detection (off)"_s}));
        // An entry that is off must do nothing when triggered, so no location may be pushed yet.
        model->triggerMenu(u"duplicates"_s);
        QVERIFY(m_pushed.isEmpty());
        QTRY_VERIFY(model->loaded());
        // The record passed to open carried no counts; 7 + 3 songs and the two albums were counted
        // in the database.
        QCOMPARE(model->artist().songCount, 10);
        QCOMPARE(model->artist().albumCount, 2);
        QCOMPARE(model->countsText(), u"2 Albums | 10 Songs"_s);
        QVERIFY(model->hasDuplicates());
        QVERIFY(model->hasUnorganized());
        // The same trigger that was ignored before the load now navigates, so the two pushes stand
        // in the order of these calls.
        model->triggerMenu(u"duplicates"_s);
        model->triggerMenu(u"unorganized"_s);
        QCOMPARE(m_pushed.size(), 2);
        QVERIFY(m_pushed[0].startsWith(u"/duplicate_detection?"_s));
        QVERIFY(m_pushed[0].contains(u"_id=ar1"_s));
        QVERIFY(m_pushed[1].startsWith(u"/unorganized_detail?"_s));
        // The biography was asked for, the server had none.
        QTRY_COMPARE(m_api->calls, QStringList{u"getArtist ar1"_s});
    }

    void biographyFromTheServer()
    {
        Artist info = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        info.biography = u"<b>Born</b> by the sea."_s;
        m_api->record = info;
        // The stored row starts without a biography. Finding one there later proves that the model
        // saved the server's answer and did not merely show it.
        awaitTask(saveLibraryArtists({artistRecord(u"ar1"_s, u"Mira Vale"_s)}));
        int updates = 0;
        QObject context;
        // Counts only events that carry an artist: holds_alternative yields a bool, which adds 1
        // for an artist and 0 for any other record.
        AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
            &context, [&updates](const LibraryItemUpdatedEvent &e) {
                updates += std::holds_alternative<LibraryArtist>(e.record);
            });
        auto model = opened(artistRecord(u"ar1"_s, u"Mira Vale"_s));
        QTRY_COMPARE(model->biography(), u"<b>Born</b> by the sea."_s);
        QTRY_COMPARE(updates, 1);
        // Reads the row anew on each attempt, since the save may finish after the biography is
        // already shown.
        QTRY_COMPARE(awaitTask(getLibraryArtistById(u"ar1"_s))->biography, info.biography);

        // Offline, or with a biography already, nothing is asked.
        m_api->calls.clear();
        m_online = false;
        opened(artistRecord(u"ar1"_s, u"Mira Vale"_s));
        LibraryArtist known = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        known.biography = u"Known."_s;
        // Back online, so that the biography already present is the one thing that can hold back
        // the lookup.
        m_online = true;
        opened(known);
        // Compared once for both openings; an entry from either would show in the log cleared
        // above.
        QCOMPARE(m_api->calls, QStringList());
    }

    void audioStationCutsTheIdForLookups()
    {
        // Replaces the Navidrome server from init. On Audio Station the id "Two Words 7" is looked
        // up as "Two Words", while the page's own record keeps the full id.
        useServer(MusicServerType::audioStation);
        awaitTask(saveLibrarySongs({song(u"s1"_s, u"One"_s, {u"Two Words"_s}, u"/a/b.mp3"_s)}));
        awaitTask(saveLibraryAlbums(
            {album(u"al1"_s, 2001, {u"Two Words"_s}), album(u"al2"_s, 2002, {u"Two Words 7"_s})}));
        auto model = opened(artistRecord(u"Two Words 7"_s, u"Two Words"_s));
        QCOMPARE(model->queryId(), u"Two Words"_s);
        // The only song is stored under "Two Words", so finding it shows that songs are counted by
        // the shortened id.
        QCOMPARE(model->artist().songCount, 1);
        // The count takes the whole id: only the album stored under it.
        QCOMPARE(model->artist().albumCount, 1);
        ArtistAlbumsModel albums;
        // The tab searches by the shortened id and finds al1, whereas the count above saw al2
        // under the full one. Both results are 1, so the id check below is what tells them apart.
        awaitTask(albums.loadArtistAlbums(model->queryId()));
        QCOMPARE(albums.count(), 1);
        QCOMPARE(albums.albums().first().id, u"al1"_s);
        QVERIFY(!model->hasSimilarTab());
        QCOMPARE(model->tabTitles(), (QStringList{u"Albums"_s, u"Songs"_s}));
        // An id of a single word has nothing to cut off, and on Plex even an id with blanks stays
        // whole.
        QCOMPARE(ArtistDetailModel::queryIdOf(u"Solo"_s, MusicServerType::audioStation), u"Solo"_s);
        QCOMPARE(ArtistDetailModel::queryIdOf(u"Two Words 7"_s, MusicServerType::plex),
                 u"Two Words 7"_s);
    }

    // The server type travels as an int, a type QtTest can already store in a column, and is cast
    // back in rating().
    void rating_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("stars");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<double>("shown");
        // Plex rates in half stars, so 3.5 * 2 = 7 is sent and 7 / 2 = 3.5 is shown again. On
        // Navidrome the number of stars is sent as it is.
        QTest::newRow("plex 3.5 sends 7")
            << int(MusicServerType::plex) << 3.5 << u"setRating 7 ar1"_s << 3.5;
        QTest::newRow("navidrome 4 sends 4")
            << int(MusicServerType::navidrome) << 4.0 << u"setRating 4 ar1"_s << 4.0;
    }
    void rating()
    {
        QFETCH(int, kind);
        QFETCH(double, stars);
        QFETCH(QString, sent);
        QFETCH(double, shown);
        useServer(MusicServerType(kind));
        // Must follow useServer, which makes a fresh double. Without a record the write would have
        // nothing to change and the lookup after it would return no artist.
        m_api->record = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        m_online = false; // no biography lookup in the way
        auto model = opened(artistRecord(u"ar1"_s, u"Mira Vale"_s));
        awaitTask(model->rateArtist(stars));
        // Exactly two calls in this order: the write, then a lookup that reads the artist back
        // with its new rating.
        QCOMPARE(m_api->calls, (QStringList{sent, u"getArtist ar1"_s}));
        QCOMPARE(model->stars(), shown);
        QVERIFY(!model->ratingBusy());
        // The test never saved this artist, so a row under its id can only come from the rating
        // itself.
        QTRY_VERIFY(awaitTask(getLibraryArtistById(u"ar1"_s)));
    }

    // The rating shown before comes back; the stored row is untouched.
    void aRefusedRatingPutsBackTheOldOne()
    {
        // Database, server record and opened model all begin at 2, so each of them can be checked
        // for having kept it.
        LibraryArtist stored = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        stored.rating = 2;
        awaitTask(saveLibraryArtists({stored}));
        m_api->record = stored;
        m_api->refuse = true;
        m_online = false;
        const LogCapture log;
        auto model = opened(stored);
        awaitTask(model->rateArtist(5));
        QCOMPARE(model->stars(), 2.0);
        QVERIFY(!model->ratingBusy());
        QCOMPARE(awaitTask(getLibraryArtistById(u"ar1"_s))->rating, 2);
        // A refused rating gives a single toast, unlike a refused favourite further down, which
        // gives two.
        QCOMPARE(ToastList::instance().toasts().size(), 1);
        QCOMPARE(ToastList::instance().toasts().first().first, ToastKind::error);
    }

    void removingTheFavourite()
    {
        LibraryArtist starred = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        starred.starred = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
        m_api->record = starred;
        m_online = false;
        int updates = 0;
        QObject context;
        AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
            &context, [&updates](const LibraryItemUpdatedEvent &) { ++updates; });
        auto model = opened(starred);
        // Entry 0 is the title and entry 1 the favourite. value() returns an empty string for a
        // missing entry, so a short menu fails the comparison instead of asserting.
        QCOMPARE(menuTitles(*model).value(1), u"Remove from Favorites"_s);
        model->triggerMenu(u"favorite"_s);
        // triggerMenu returns nothing to await. The artist starts as a favourite, so waiting for
        // both conditions cannot succeed before the removal has taken effect.
        QTRY_VERIFY(!model->ratingBusy() && !model->starred());
        // Only the first entry is pinned, which leaves room for calls that follow the write.
        QCOMPARE(m_api->calls.first(), u"unstar ar1"_s);
        QCOMPARE(ToastList::instance().toasts().first(),
                 std::make_pair(ToastKind::success, u"Successfully removed"_s));
        QTRY_COMPARE(updates, 1);
        QCOMPARE(menuTitles(*model).value(1), u"Add to Favorites"_s);

        // A refused favourite says so, besides the server's error.
        m_api->refuse = true;
        // Cleared so that the two toasts awaited next both stem from the refused attempt and not
        // from the removal before it.
        ToastList::instance().clear();
        model->triggerMenu(u"favorite"_s);
        QTRY_VERIFY(!model->ratingBusy() && ToastList::instance().count() == 2);
        QCOMPARE(ToastList::instance().toasts().first(),
                 std::make_pair(ToastKind::error, u"Operation failed"_s));
        // This time the trigger asked to add the favourite; as the server refused, the artist must
        // still be without it.
        QVERIFY(!model->starred());
    }

    // The three flags are independent columns because they differ by server: Jellyfin and Emby
    // have favourites and the similar tab but no rating bar, and Audio Station has none of the
    // three.
    void entriesByServer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<bool>("ratingBar");
        QTest::addColumn<bool>("similar");
        QTest::newRow("subsonic") << int(MusicServerType::subsonic) << true << true << true;
        QTest::newRow("navidrome") << int(MusicServerType::navidrome) << true << true << true;
        QTest::newRow("plex") << int(MusicServerType::plex) << true << true << true;
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << true << false << true;
        QTest::newRow("emby") << int(MusicServerType::emby) << true << false << true;
        QTest::newRow("audioStation")
            << int(MusicServerType::audioStation) << false << false << false;
    }
    void entriesByServer()
    {
        QFETCH(int, kind);
        QFETCH(bool, favourite);
        QFETCH(bool, ratingBar);
        QFETCH(bool, similar);
        const auto server = MusicServerType(kind);
        // The flags for the two tools are true and false, so the last entry, the second tool, must
        // come out off.
        const QList<ArtistMenuItem> items =
            artistMenuItems(artistRecord(u"a"_s, u"A"_s), true, false, server);
        // Title and two tools make three entries; the favourite adds the fourth where the server
        // has one.
        QCOMPARE(items.size(), favourite ? 4 : 3);
        QCOMPARE(items.first().kind, u"title"_s);
        QCOMPARE(items.last().enabled, false);
        QCOMPARE(buildArtistHeader(artistRecord(u"a"_s, u"A"_s), 1, 200, server).ratingBar,
                 ratingBar);
        // The functions above are given the server type, but the model takes it from the active
        // settings, so those have to be switched before the model is asked.
        useServer(server);
        ArtistDetailModel model;
        QCOMPARE(model.hasSimilarTab(), similar);
    }

    // The second argument is how far the header is open. At 0.5 a 240 picture shrinks to 120 with
    // opacity 0.5, and a value below zero counts as closed, giving size 0 rather than a negative
    // one.
    void header()
    {
        LibraryArtist a = artistRecord(u"a"_s, u"A"_s);
        a.rating = 7;
        const ArtistHeader open = buildArtistHeader(a, 1, 240, MusicServerType::plex);
        QCOMPARE(open.pictureSize, 240.0);
        // A stored 7 is halved to 3.5 for Plex; for Navidrome below, the same 7 passes through
        // unchanged.
        QCOMPARE(open.stars, 3.5);
        QVERIFY(open.halfStars);
        const ArtistHeader half = buildArtistHeader(a, 0.5, 240, MusicServerType::navidrome);
        QCOMPARE(half.pictureSize, 120.0);
        QCOMPARE(half.pictureOpacity, 0.5);
        QCOMPARE(half.stars, 7.0);
        QCOMPARE(buildArtistHeader(a, -1, 240, MusicServerType::plex).pictureSize, 0.0);
        // 600 gives 200, a third of it. A third of 1500 would be 500, but the size stops at 300.
        QCOMPARE(ArtistDetailModel::headerBaseSize(600), 200.0);
        QCOMPARE(ArtistDetailModel::headerBaseSize(1500), 300.0);
    }

    // The widths work out with 32 taken by the margins and 16 between columns: 464 - 32 = 432,
    // less three gaps of 16 leaves 384, or four cells of 96. For 60 the single column stays and
    // its cell shrinks to 60 - 32 = 28.
    void albumGrid_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cell");
        QTest::newRow("one column") << 140.0 << 1 << 108.0;
        QTest::newRow("four") << 464.0 << 4 << 96.0;
        QTest::newRow("narrower than a column") << 60.0 << 1 << 28.0;
    }
    void albumGrid()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, cell);
        const AlbumGridGeometry grid = albumGridGeometry(width);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.cellWidth, cell);
        // The 44 is a fixed addition to the height, the same for every cell width.
        QCOMPARE(grid.cellHeight, cell + 44);
    }

    void albumsNewestFirstWithTheirLink()
    {
        // Saved oldest first, so the order checked below cannot be the order of saving. The album
        // of ar2 must not appear at all.
        awaitTask(
            saveLibraryAlbums({album(u"old"_s, 1990, {u"ar1"_s}), album(u"new"_s, 2020, {u"ar1"_s}),
                               album(u"other"_s, 2000, {u"ar2"_s})}));
        ArtistAlbumsModel albums;
        awaitTask(albums.loadArtistAlbums(u"ar1"_s));
        QCOMPARE(albums.count(), 2);
        QCOMPARE(albums.albums().first().id, u"new"_s);
        const QString location = albums.albumLocation(0);
        // Parsed before comparing, so the test does not depend on the order or escaping of the
        // parameters.
        const ParsedLocation parsed = parseLocation(location);
        QCOMPARE(parsed.path, u"/songs"_s);
        QCOMPARE(parsed.query, (QVariantMap{{u"type"_s, u"album"_s},
                                            {u"pageTitle"_s, u"Album new"_s},
                                            {u"pageSubTitle"_s, u"year: 2020"_s},
                                            {u"id"_s, u"new"_s}}));
        // With two albums, row 5 is out of range and gives an empty location instead of failing.
        QCOMPARE(albums.albumLocation(5), QString());
    }

    void similarArtists()
    {
        Artist info = artistRecord(u"ar1"_s, u"Mira Vale"_s);
        // One name for each case of the initial: a Chinese name is filed under its romanized
        // letter, Z; a lower-case name is raised to A; an empty name has no initial.
        info.similarArtists = {artistRecord(u"s1"_s, u"周杰伦"_s), artistRecord(u"s2"_s, u"abba"_s),
                               artistRecord(u"s3"_s, QString())};
        m_api->record = info;
        SimilarArtistsModel similar;
        awaitTask(similar.loadSimilarArtists(u"ar1"_s));
        QCOMPARE(similar.count(), 3);
        const auto initial = [&similar](int row) {
            return similar.data(similar.index(row), SimilarArtistsModel::InitialRole).toString();
        };
        QCOMPARE(initial(0), u"Z"_s);
        QCOMPARE(initial(1), u"A"_s);
        QCOMPARE(initial(2), QString());
        // Artists that come from the server's answer are not library rows, and carry no sync id.
        QVERIFY(!similar.artists().first().syncId);

        // A failing lookup is logged and the tab says "No Data", not a spinner.
        const LogCapture log;
        m_api->lookupFails = true;
        // A new model for each case, so rows from the successful load cannot blur the result.
        SimilarArtistsModel failing;
        awaitTask(failing.loadSimilarArtists(u"ar1"_s));
        QCOMPARE(failing.count(), 0);
        QVERIFY(!failing.loading());
        QVERIFY(log.contains(u"获取相似歌手失败"_s));
        // Offline nothing is asked.
        m_online = false;
        m_api->calls.clear();
        SimilarArtistsModel offline;
        awaitTask(offline.loadSimilarArtists(u"ar1"_s));
        QCOMPARE(m_api->calls, QStringList());
    }

    // The two ids differ on purpose. The songs are stored under ar1, so finding them shows that
    // queryId drives the search, while the source's id and key are made from artistId.
    void songsTabFollowsTheLibrary()
    {
        awaitTask(saveLibrarySongs({song(u"s1"_s, u"One"_s, {u"ar1"_s}, u"/a.mp3"_s)}));
        SongSourceModel source;
        ArtistSongsLoader loader;
        loader.setSource(&source);
        // Set by name through Qt's property system. A misspelt name would not fail here but would
        // quietly create a dynamic property that the loader never reads.
        loader.setProperty("artistId", u"Two Words 7"_s);
        loader.setProperty("queryId", u"ar1"_s);
        loader.load();
        QTRY_COMPARE(source.total(), 1);
        QCOMPARE(source.sourceId(), u"Two Words 7"_s);
        QCOMPARE(source.key(), u"artist_song=Two Words 7"_s);
        awaitTask(saveLibrarySongs({song(u"s2"_s, u"Two"_s, {u"ar1"_s}, u"/b.mp3"_s)}));
        // Saving through the query function is followed by this event by hand; it is what the open
        // tab is expected to reload on.
        AppRuntime::eventBus().post(LibraryChangedEvent());
        QTRY_COMPARE(source.total(), 2);
        // The new title is never saved, so it can reach the source only through the event.
        LibrarySong renamed = song(u"s1"_s, u"Renamed"_s, {u"ar1"_s}, u"/a.mp3"_s);
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(renamed));
        QTRY_VERIFY(source.songSource().songs.contains(renamed) &&
                    std::any_of(source.songSource().songs.cbegin(),
                                source.songSource().songs.cend(),
                                [](const LibrarySong &s) { return s.title == u"Renamed"_s; }));
    }
};

VELLORIA_TEST_MAIN(TestArtistDetail)
#include "tst_artistdetail.moc"
