/*
 * Exercises the route table, the parsing of locations and the router's page stack without loading
 * QML. A location is matched to a table entry, the match is built into a page with key, name and
 * arguments, and the router reports changes of its stack through Qt signals and route events.
 * Tests that count events give the router a bus of its own and drain it before counting, because
 * posted events are delivered later. Other tests send artists, colours and song ids through a
 * query and read them back.
 */
#include "core/eventbus.h"
#include "logcapture.h"
#include "testenvironment.h"
#include "ui/library/artistopening.h"
#include "ui/shell/routequery.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Collects the route events one bus delivers.
struct RouteEvents {
    // The listener captures this, so the object has to stay where it was built; its QObject member
    // already rules out copying. The tests create it after the bus and before the router, so it is
    // listening before the first page change.
    explicit RouteEvents(EventBus &bus)
    {
        bus.listen<RouteChangedEvent>(&context, [this](const RouteChangedEvent &e) {
            events.append({e.type, e.route, e.previousRoute});
        });
    }
    struct Seen {
        RouteChangedType type;
        RouteSettings route;
        std::optional<RouteSettings> previous;
    };
    QObject context;
    QList<Seen> events;
};

// Waits until every event posted so far was delivered: the bus delivers in order.
struct Drained : AppEvent {};
// Posts a marker behind the events already waiting and runs the event loop until it comes out.
// QTRY_VERIFY returns only from this helper, so after a timeout the calling test is marked as
// failed but runs on.
void drain(EventBus &bus)
{
    QObject context;
    bool done = false;
    bus.listen<Drained>(&context, [&done](const Drained &) { done = true; });
    bus.post(Drained());
    QTRY_VERIFY(done);
}

QStringList keysOf(const Router &router)
{
    QStringList keys;
    for (const RoutePage &page : router.stack())
        keys << page.key;
    return keys;
}
} // namespace

class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableResolvesEveryLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("pageType");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("arguments");
        // An invalid QVariant stands for a page without a name, since the column needs one type
        // for both cases.
        const QVariant none;
        QTest::newRow("home") << u"/"_s << u"HomePage"_s << QVariant(u"/"_s) << u"/"_s
                              << QVariantMap();
        QTest::newRow("named child")
            << u"/settings/theme"_s << u"ThemeSettingsPage"_s << QVariant(u"themeSettings"_s)
            << u"/settings/theme"_s << QVariantMap();
        QTest::newRow("unnamed child")
            << u"/settings/transform/auto_download"_s << u"AutoDownloadSettingsPage"_s << none
            << u"/settings/transform/auto_download"_s << QVariantMap();
        // The page keeps the location as given, slash included, while the key drops the slash, so
        // /albums/ and /albums share one key.
        QTest::newRow("trailing slash") << u"/albums/"_s << u"AlbumsPage"_s << QVariant(u"albums"_s)
                                        << u"/albums"_s << QVariantMap();
        QTest::newRow("search without keyword")
            << u"/search"_s << u"SearchPage"_s << none << u"/search"_s << QVariantMap();
        // %2F must not split the path: it stays inside the one segment and becomes a slash only in
        // the argument. The key keeps the encoded form.
        QTest::newRow("search keyword, decoded")
            << u"/search/a%2Fb%20c"_s << u"SearchPage"_s << none << u"/search/a%2Fb%20c"_s
            << QVariantMap{{u"keyword"_s, u"a/b c"_s}};
        // A query entry replaces the path parameter of the same name.
        QTest::newRow("query over path parameter")
            << u"/search/old?keyword=new+word"_s << u"SearchPage"_s << none << u"/search/old"_s
            << QVariantMap{{u"keyword"_s, u"new word"_s}};
        // In a query %2B decodes to a plus, whereas the bare + in the row above is a space. The
        // key takes in the query, so two different song lists count as two pages.
        QTest::newRow("songs keyed by the whole location")
            << u"/songs?type=album&id=7&pageTitle=A%2BB"_s << u"SongListPage"_s
            << QVariant(u"songs"_s) << u"/songs?type=album&id=7&pageTitle=A%2BB"_s
            << QVariantMap{{u"type"_s, u"album"_s}, {u"id"_s, u"7"_s}, {u"pageTitle"_s, u"A+B"_s}};
        // Here the key leaves the query out, so a new id updates the open page instead of
        // replacing it. stackFollowsTheLocations relies on this.
        QTest::newRow("query page keyed by its path")
            << u"/song_info?id=42"_s << u"SongInfoPage"_s << none << u"/song_info"_s
            << QVariantMap{{u"id"_s, u"42"_s}};
        QTest::newRow("now playing") << u"/now_playing"_s << u"NowPlayingPage"_s << none
                                     << u"/now_playing"_s << QVariantMap();
    }

    void tableResolvesEveryLocation()
    {
        QFETCH(QString, location);
        QFETCH(QString, pageType);
        QFETCH(QVariant, name);
        QFETCH(QString, key);
        QFETCH(QVariantMap, arguments);
        const std::optional<RouteMatch> match = matchRoute(location);
        QVERIFY(match);
        const RoutePage page = buildRoutePage(*match);
        QCOMPARE(page.pageType, pageType);
        QCOMPARE(page.name ? QVariant(*page.name) : QVariant(), name);
        QCOMPARE(page.key, key);
        QCOMPARE(page.arguments, arguments);
        QCOMPARE(page.location, location);
        QCOMPARE(page.animated, pageType == u"NowPlayingPage"_s);
    }

    void everyRouteOfTheTableHasAPage()
    {
        QSet<QString> paths;
        for (const RouteDefinition &route : appRouteTable()) {
            QVERIFY2(!paths.contains(route.path), qPrintable(route.path));
            paths.insert(route.path);
            QString location = route.path.startsWith(u'/') ? route.path : u"/"_s + route.path;
            location.replace(u":keyword"_s, u"word"_s);
            const std::optional<RouteMatch> match = matchRoute(location);
            // Compares addresses, so the match must point into the table itself, at the very entry
            // the location was made from. Another entry that caught the location first would fail
            // here.
            QVERIFY2(match && match->route == &route, qPrintable(location));
            QVERIFY(buildRoutePage(*match).pageUrl.startsWith(u"qrc:/Velloria/"_s));
        }
        // Adding or removing a route needs a new number here. The two locations below show that a
        // known parent is not enough: an unknown child or a surplus segment gives no match.
        QCOMPARE(appRouteTable().size(), 33);
        QVERIFY(!matchRoute(u"/settings/nothing"_s));
        QVERIFY(!matchRoute(u"/songs/extra"_s));
    }

    void locationsRoundTrip()
    {
        // The values hold characters that a query gives a meaning to: & and = separate, + is a
        // space and % starts an escape. They have to be escaped on the way out, or parsing would
        // cut or change the values.
        const QVariantMap query = {{u"pageTitle"_s, u"Rock & Roll + 50% off"_s},
                                   {u"type"_s, u"album"_s},
                                   {u"id"_s, u"a=b"_s}};
        const QString location = buildLocation(u"/songs"_s, query);
        QVERIFY(!location.contains(u' '));
        QCOMPARE(parseLocation(location).query, query);
        QCOMPARE(parseLocation(location).path, u"/songs"_s);
        QCOMPARE(buildLocation(u"albums"_s), u"/albums"_s);
    }

    void artistFromAQuery_data()
    {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("albumCount");
        QTest::addColumn<QVariant>("songCount");
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QString>("indexType");
        QTest::addColumn<bool>("hasPlayDate");
        // Missing numbers fall back in two ways: the album count becomes 0, while the song count
        // and the size become no value at all.
        QTest::newRow("no query: the defaults")
            << QVariantMap() << QString() << 0 << QVariant() << QVariant() << u"#"_s << false;
        QTest::newRow("full") << QVariantMap{{u"_id"_s, u"ar1"_s},
                                             {u"name"_s, u"Björk"_s},
                                             {u"album_count"_s, u"3"_s},
                                             {u"song_count"_s, u"41"_s},
                                             {u"size"_s, u"1.5e9"_s},
                                             {u"index_type"_s, u"B"_s},
                                             {u"play_date"_s, u"2024-03-01T10:00:00Z"_s}}
                              << u"Björk"_s << 3 << QVariant(41) << QVariant(1.5e9) << u"B"_s
                              << true;
        QTest::newRow("blank counts are none")
            << QVariantMap{{u"song_count"_s, u""_s}, {u"size"_s, u" "_s}, {u"play_date"_s, u""_s}}
            << QString() << 0 << QVariant() << QVariant() << u"#"_s << false;
        // Text that is no number gives the field's default, never a failure or NaN.
        QTest::newRow("unreadable numbers and dates")
            << QVariantMap{{u"album_count"_s, u"three"_s},
                           {u"song_count"_s, u"4.5"_s},
                           {u"size"_s, u"nan"_s},
                           {u"play_date"_s, u"yesterday"_s}}
            << QString() << 0 << QVariant() << QVariant() << u"#"_s << false;
        QTest::newRow("infinite size") << QVariantMap{{u"size"_s, u"inf"_s}} << QString() << 0
                                       << QVariant() << QVariant() << u"#"_s << false;
        QTest::newRow("date with a space")
            << QVariantMap{{u"play_date"_s, u"2024-03-01 10:00:00"_s}} << QString() << 0
            << QVariant() << QVariant() << u"#"_s << true;
    }

    void artistFromAQuery()
    {
        QFETCH(QVariantMap, query);
        QFETCH(QString, name);
        QFETCH(int, albumCount);
        QFETCH(QVariant, songCount);
        QFETCH(QVariant, size);
        QFETCH(QString, indexType);
        QFETCH(bool, hasPlayDate);
        const LibraryArtist artist = artistFromRouteQuery(query);
        QCOMPARE(artist.name, name);
        QCOMPARE(artist.albumCount, albumCount);
        QCOMPARE(artist.songCount ? QVariant(*artist.songCount) : QVariant(), songCount);
        QCOMPARE(artist.size ? QVariant(*artist.size) : QVariant(), size);
        QCOMPARE(artist.indexType, indexType);
        QCOMPARE(artist.playDate.has_value(), hasPlayDate);
        // The full row's date ends in Z, which means UTC, and must still come back as local time.
        if (artist.playDate)
            QCOMPARE(artist.playDate->timeSpec(), Qt::LocalTime);
        QVERIFY(!artist.starred);
    }

    void artistAndColoursRoundTrip()
    {
        Artist a;
        a.id = u"ar9"_s;
        a.name = u"The Band"_s;
        a.biography = u"Formed in 1999."_s;
        a.albumCount = 2;
        a.songCount = 20;
        a.rating = 4;
        a.artistImageUrl = u"http://127.0.0.1/a.jpg"_s;
        a.indexType = u"T"_s;
        // The milliseconds catch a text format that stops at whole seconds: the comparison of
        // starred below would then be off by 123 ms.
        a.starred = QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 123));
        // Both set colours lie above 0x7FFFFFFF, so reading them back as signed 32-bit numbers
        // would fail. The missing colour must return as missing and not as 0, which would be a
        // colour value.
        const PageColors colours{true, 0xFF102030, std::nullopt, 0x80FFFFFF};
        const QString location = artistDetailLocation(LibraryArtist(a), colours);
        const RoutePage page = buildRoutePage(*matchRoute(location));
        const LibraryArtist back = artistFromRouteQuery(page.arguments);
        QCOMPARE(artistColorsFromRouteQuery(page.arguments), colours);
        // Unset numbers travel as nothing, an unset size as none.
        QCOMPARE(back.size, std::nullopt);
        QCOMPARE(back.albumCount, 2);
        QCOMPARE(back.indexType, a.indexType);
        QCOMPARE(back.id, a.id);
        QCOMPARE(back.name, a.name);
        QCOMPARE(back.biography, a.biography);
        QCOMPARE(back.songCount, a.songCount);
        QCOMPARE(back.rating, a.rating);
        QCOMPARE(back.playCount, std::nullopt);
        QCOMPARE(back.artistImageUrl, a.artistImageUrl);
        QCOMPARE(back.starred, a.starred);

        QCOMPARE(artistColorsFromRouteQuery({}), PageColors());
        // Each entry is unreadable in its own way: yes is not taken as true, red is no number, -1
        // is negative and 99999999999 is above the 32-bit limit of 4294967295. Each one falls back
        // to its default, so the whole equals an empty PageColors.
        const PageColors odd = artistColorsFromRouteQuery({{u"isDark"_s, u"yes"_s},
                                                           {u"backgroundColor"_s, u"red"_s},
                                                           {u"titleColor"_s, u"-1"_s},
                                                           {u"primaryColor"_s, u"99999999999"_s}});
        QCOMPARE(odd, PageColors());
    }

    void songIdsOfTheDuplicateDetail()
    {
        // Without a songIds entry there is no list at all, which differs from a list holding an
        // empty id. The gap in a,,b is kept as an empty string, so the ids after it keep their
        // positions.
        QCOMPARE(songIdsFromRouteQuery({}), std::nullopt);
        QCOMPARE(songIdsFromRouteQuery({{u"songIds"_s, u"a,,b"_s}}),
                 QStringList({u"a"_s, QString(), u"b"_s}));
        QCOMPARE(songIdsFromRouteQuery({{u"songIds"_s, u"x"_s}}), QStringList{u"x"_s});
    }

    // Each page change posts exactly one event, naming the new and the old route.
    void navigationPostsOneEventPerChange()
    {
        EventBus bus;
        RouteEvents seen(bus);
        Router router(bus);
        QSignalSpy changes(&router, &Router::stackChanged);
        QCOMPARE(keysOf(router), QStringList{u"/"_s});

        // Ten of these twelve calls change the stack. The last two are refused and must add
        // neither an event nor a signal.
        QVERIFY(router.go(u"/albums"_s));
        QVERIFY(router.push(u"/song_info?id=1"_s));
        QVERIFY(router.push(u"/song_info?id=1"_s)); // a page of its own again
        QVERIFY(router.pop());
        QVERIFY(router.go(u"/songs?type=a"_s));
        QVERIFY(router.go(u"/songs?type=b"_s));
        QVERIFY(router.go(u"/now_playing"_s));
        QVERIFY(router.go(u"/"_s));
        QVERIFY(router.go(u"/downloads"_s));
        QVERIFY(router.go(u"/"_s));
        QVERIFY(!router.pop()); // the home page stays
        QVERIFY(!router.go(u"/nowhere"_s));
        drain(bus);
        QCOMPARE(seen.events.size(), 10);
        QCOMPARE(changes.size(), 10);

        using T = RouteChangedType;
        // Each row holds type, route and previous route. On a pop the route is the page that went
        // away and the previous one is the page showing again, so going from /downloads to / gives
        // didPop with /downloads first. Going home from /now_playing is a replace, because home
        // did not lie beneath it.
        const QList<std::tuple<T, QString, QString>> expected = {
            {T::didPush, u"/albums"_s, u"/"_s},
            {T::didPush, u"/song_info?id=1"_s, u"/albums"_s},
            {T::didPush, u"/song_info?id=1"_s, u"/song_info?id=1"_s},
            {T::didPop, u"/song_info?id=1"_s, u"/song_info?id=1"_s},
            // [home, albums, song_info] to [home, songs]: the top was replaced.
            {T::didReplace, u"/songs?type=a"_s, u"/song_info?id=1"_s},
            {T::didReplace, u"/songs?type=b"_s, u"/songs?type=a"_s},
            {T::didReplace, u"/now_playing"_s, u"/songs?type=b"_s},
            {T::didReplace, u"/"_s, u"/now_playing"_s},
            {T::didPush, u"/downloads"_s, u"/"_s},
            {T::didPop, u"/downloads"_s, u"/"_s},
        };
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const auto &[type, route, previous] = expected[i];
            QCOMPARE(seen.events[i].type, type);
            QCOMPARE(seen.events[i].route.location, route);
            QVERIFY(seen.events[i].previous);
            QCOMPARE(seen.events[i].previous->location, previous);
        }
        // Readers tell the pages by settings name and arguments.
        QCOMPARE(seen.events[5].route.name, u"songs"_s);
        QCOMPARE(seen.events[5].route.arguments.value(u"type"_s), u"b"_s);
        QCOMPARE(seen.events[6].route.name, std::nullopt);
        QCOMPARE(keysOf(router), QStringList{u"/"_s});
    }

    void stackFollowsTheLocations()
    {
        EventBus bus;
        Router router(bus);
        QSignalSpy changes(&router, &Router::stackChanged);
        QSignalSpy updates(&router, &Router::pageUpdated);

        router.go(u"/settings"_s);
        router.push(u"/settings/about"_s);
        QCOMPARE(router.depth(), 3);
        QCOMPARE(router.location(), u"/settings/about"_s);
        // Going replaces what is shown above the home page.
        router.go(u"/artists"_s);
        QCOMPARE(keysOf(router), QStringList({u"/"_s, u"/artists"_s}));
        // The signal carries the number of pages kept from the bottom, the list of new pages above
        // them, and whether the change is animated. Going from home, settings, about to home,
        // artists keeps 1, adds 1 and is not animated.
        QCOMPARE(changes.last().at(0).toInt(), 1);
        QCOMPARE(changes.last().at(1).toList().size(), 1);
        QCOMPARE(changes.last().at(2).toBool(), false);

        // The same page at a new location keeps its state and takes the new arguments.
        router.go(u"/song_info?id=1"_s);
        // Both locations have the key /song_info, so no page is exchanged: pageUpdated names stack
        // index 1 and hands over the new routeArgs, while stackChanged stays silent.
        const qsizetype before = changes.size();
        router.go(u"/song_info?id=2"_s);
        QCOMPARE(changes.size(), before);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.last().at(0).toInt(), 1);
        QCOMPARE(updates.last().at(1).toMap().value(u"properties"_s).toMap().value(u"routeArgs"_s),
                 QVariant(QVariantMap{{u"id"_s, u"2"_s}}));
        QCOMPARE(router.location(), u"/song_info?id=2"_s);

        // The default page stands alone and slides in.
        router.go(u"/now_playing"_s);
        QCOMPARE(keysOf(router), QStringList{u"/now_playing"_s});
        // Nothing is kept, as this page has no home page beneath it. Going on to the songs has to
        // put home back first, which is why two new pages are listed then.
        QCOMPARE(changes.last().at(0).toInt(), 0);
        QCOMPARE(changes.last().at(2).toBool(), true);
        router.go(u"/songs?type=x"_s);
        QCOMPARE(keysOf(router), QStringList({u"/"_s, u"/songs?type=x"_s}));
        QCOMPARE(changes.last().at(1).toList().size(), 2);
    }

    // A page without a route stands above the page that pushed it, keeps its
    // location, gets the given properties and pops like any other.
    void pageWithoutARoute()
    {
        LogCapture log;
        EventBus bus;
        RouteEvents seen(bus);
        Router router(bus);
        router.go(u"/settings/feedback"_s);
        // Only the pointer travels in the page's properties, so the object has to live as long as
        // a page may use it.
        QObject shared;
        QSignalSpy changes(&router, &Router::stackChanged);
        QVERIFY(router.pushPage(u"HitokotoTypePage"_s,
                                {{u"contentState"_s, QVariant::fromValue(&shared)}}));
        QCOMPARE(router.depth(), 3);
        QCOMPARE(router.location(), u"/settings/feedback"_s);
        const QVariantMap shown = changes.last().at(1).toList().first().toMap();
        QCOMPARE(shown.value(u"url"_s).toString(), u"qrc:/Velloria/HitokotoTypePage.qml"_s);
        const QVariantMap properties = shown.value(u"properties"_s).toMap();
        QCOMPARE(properties.value(u"contentState"_s).value<QObject *>(), &shared);
        QCOMPARE(properties.value(u"pageType"_s).toString(), u"HitokotoTypePage"_s);
        QVERIFY(router.pushPage(u"HitokotoTypePage"_s)); // a page of its own again
        QCOMPARE(router.depth(), 4);
        QVERIFY(router.pop());
        QVERIFY(router.pop());
        QCOMPARE(router.depth(), 2);

        // The page's address is made from its name, so ../Main would lead out of the page folder.
        // It is refused like the unknown and the empty name, and the depth shows that nothing was
        // pushed.
        for (const QString &bad : {u"NoSuchPage"_s, u"../Main"_s, QString()})
            QVERIFY(!router.pushPage(bad));
        QCOMPARE(router.depth(), 2);
        QVERIFY(log.contains(u"未知的页面：NoSuchPage"_s));
        drain(bus);
        // go, two pushes, two pops.
        QCOMPARE(seen.events.size(), 5);
        // Event 0 is the go to /settings/feedback. Event 1 is the first push without a route: it
        // has no name, but its previous route is the page beneath.
        QCOMPARE(seen.events[1].type, RouteChangedType::didPush);
        QCOMPARE(seen.events[1].route.name, std::nullopt);
        QCOMPARE(seen.events[1].previous->location, u"/settings/feedback"_s);
    }

    void unknownLocationIsLoggedAndChangesNothing()
    {
        LogCapture log;
        EventBus bus;
        RouteEvents seen(bus);
        Router router(bus);
        QVERIFY(!router.push(u"/no/such/page"_s));
        QCOMPARE(router.depth(), 1);
        QVERIFY(log.contains(u"未知的页面路径：/no/such/page"_s));
        // Without draining first, the list could be empty simply because nothing had been
        // delivered yet.
        drain(bus);
        QVERIFY(seen.events.isEmpty());
    }
};

VELLORIA_TEST_MAIN(TestRouter)
#include "tst_router.moc"
