/*
 * Checks the logic behind the home shell, from plain functions up to the real window. The first
 * tests call the sidebar rules directly with tables of inputs. The middle ones build a route
 * notifier and a task model on a private event bus, where delivery is asynchronous, so events are
 * posted, flushed with deliver() and only then checked. The two window tests load Main.qml and
 * work on process-wide state instead: the router instance, the application's event bus and the
 * settings, which they set to fresh defaults first and reset at the end.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/backgroundtasklist.h"
#include "core/events.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/shell/backgroundtaskmodel.h"
#include "ui/shell/currentroutenotifier.h"
#include "ui/shell/homeshellstate.h"
#include "ui/shell/router.h"
#include "ui/shell/sidebarrules.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// References the statically linked QML plugin so that the linker keeps it. The macro has to stay
// at file scope, outside the namespace below.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// The location is just a slash and the name; the arguments are not written into it as a query.
RouteSettings route(const QString &name, QVariantMap arguments = {})
{
    RouteSettings r;
    r.name = name;
    r.arguments = std::move(arguments);
    r.location = u'/' + name;
    return r;
}

// An empty name becomes "List " plus the id, so p1 is called "List p1". The creation time is fixed
// because the sidebar builds a playlist's subtitle from it.
SongList playlist(const QString &id, const QString &owner, const QString &name = QString())
{
    Playlist p;
    p.id = id;
    p.owner = owner;
    p.name = name.isEmpty() ? u"List "_s + id : name;
    p.createTime = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
    return SongList(p);
}

// Until the bus has delivered everything posted so far.
void deliver(EventBus &bus)
{
    // The type is local to this function, so nothing else listens for it. Being posted last, its
    // arrival shows that the earlier events have gone out, which relies on the bus keeping the
    // order of posting.
    struct Marker : AppEvent {};
    bool seen = false;
    // Declared after the flag and therefore destroyed before it, while the variable the listener
    // captures by reference still exists.
    QObject context;
    bus.listen<Marker>(&context, [&seen](const Marker &) { seen = true; });
    bus.post(Marker{});
    // Runs the event loop until the marker arrives. On a timeout the macro records a failure and
    // returns from this helper, not from the test that called it.
    QTRY_VERIFY(seen);
}

// Builds an event for a running task. To end a task, a caller clears running on the result before
// posting it. The defaults describe a started task without a count, a text of its own or a page to
// open.
BackgroundTaskEvent task(BackgroundTaskType type, bool panel, bool started = true, int count = 0,
                         std::optional<QString> text = std::nullopt,
                         std::optional<QString> taskRoute = std::nullopt)
{
    BackgroundTaskEvent e;
    e.type = type;
    e.running = true;
    e.showInPanel = panel;
    e.started = started;
    e.count = count;
    e.text = std::move(text);
    e.route = std::move(taskRoute);
    return e;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// fills a table, and the slot of the same name without the suffix then runs once per row.
class TestHomeShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected numbers fix the layout of the sidebar: 0 is the home page, 2 to 5 and 7 to 9
    // are the fixed entries, and playlists start at 10. Index 1 is the answer for a route that
    // matches no entry. Moving an entry means changing these rows and those of
    // choosingAnEntry_data together.
    void sidebarIndexOfTheRoute_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("index");
        // A null string, not merely an empty one: the test turns it into a missing route.
        QTest::newRow("no route yet") << QString() << QVariantMap() << 0;
        QTest::newRow("home") << u"/"_s << QVariantMap() << 0;
        QTest::newRow("songs") << u"songs"_s << QVariantMap{{u"type"_s, u"all_music"_s}} << 2;
        QTest::newRow("folders") << u"songs"_s << QVariantMap{{u"type"_s, u"folder"_s}} << 5;
        QTest::newRow("favourites")
            << u"songs"_s << QVariantMap{{u"type"_s, u"starred_music"_s}} << 7;
        QTest::newRow("local") << u"songs"_s << QVariantMap{{u"type"_s, u"local_music"_s}} << 8;
        // A playlist's index is 10 plus its place in the filtered list. With p2 filtered out, p3
        // is second and gets 10 + 1 = 11, while p2 itself falls back to 1.
        QTest::newRow("first listed playlist")
            << u"songs"_s << QVariantMap{{u"type"_s, u"song_list"_s}, {u"id"_s, u"p1"_s}} << 10;
        QTest::newRow("second listed playlist")
            << u"songs"_s << QVariantMap{{u"type"_s, u"song_list"_s}, {u"id"_s, u"p3"_s}} << 11;
        QTest::newRow("a playlist not listed")
            << u"songs"_s << QVariantMap{{u"type"_s, u"song_list"_s}, {u"id"_s, u"p2"_s}} << 1;
        QTest::newRow("an album's songs")
            << u"songs"_s << QVariantMap{{u"type"_s, u"album"_s}} << 1;
        QTest::newRow("albums") << u"albums"_s << QVariantMap() << 3;
        QTest::newRow("artists") << u"artists"_s << QVariantMap() << 4;
        QTest::newRow("downloads") << u"downloads"_s << QVariantMap() << 9;
        QTest::newRow("settings highlight nothing") << u"settings"_s << QVariantMap() << 1;
        // Search, song details and the now-playing page have no route name.
        QTest::newRow("a route without a name")
            << u"(unnamed)"_s << QVariantMap{{u"keyword"_s, u"x"_s}} << 1;
    }
    void sidebarIndexOfTheRoute()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, arguments);
        QFETCH(int, index);
        // Bob's p2 is not listed while only the account's own are shown.
        const QList<SongList> listed =
            sidebarPlaylists({playlist(u"p1"_s, u"alice"_s), playlist(u"p2"_s, u"bob"_s),
                              playlist(u"p3"_s, u"alice"_s)},
                             false, u"alice"_s);
        // Only the row with the null name passes no route at all; the others get a route built
        // from their name and arguments.
        std::optional<RouteSettings> r =
            name.isNull() ? std::nullopt : std::optional<RouteSettings>(route(name, arguments));
        // The placeholder name marks a route that exists but has no name. It is cleared here,
        // after route() has run, so the arguments stay in place. The optional holds a value at
        // this point, since the placeholder is not null.
        if (name == u"(unnamed)"_s)
            r->name.reset();
        QCOMPARE(sidebarIndexForRoute(r, listed), index);
    }

    // With the flag on, every owner's playlists pass. With it off only the account's own remain,
    // and without a known account that means none rather than all. Using value(0) gives a default
    // playlist for an empty list, so a broken filter fails the comparison instead of crashing.
    void theOwnerFilter()
    {
        const QList<SongList> all = {playlist(u"p1"_s, u"alice"_s), playlist(u"p2"_s, u"bob"_s)};
        QCOMPARE(sidebarPlaylists(all, true, u"alice"_s).size(), 2);
        QCOMPARE(sidebarPlaylists(all, false, u"alice"_s).value(0).id, u"p1"_s);
        QCOMPARE(sidebarPlaylists(all, false, u"alice"_s).size(), 1);
        QVERIFY(sidebarPlaylists(all, false, std::nullopt).isEmpty());
    }

    // An empty text stands for no badge, expected for zero and below. The rows 99 and 100 sit on
    // either side of the limit: 99 is still written out, 100 becomes "99+".
    void downloadBadges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("negative") << -1 << QString();
        QTest::newRow("one") << 1 << u"1"_s;
        QTest::newRow("99") << 99 << u"99"_s;
        QTest::newRow("100") << 100 << u"99+"_s;
    }
    void downloadBadges()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(downloadBadgeText(count).value_or(QString()), text);
        // The comparison above cannot tell a missing badge from one holding an empty string, since
        // value_or() makes them equal. This one requires the optional itself to be unset.
        QCOMPARE(downloadBadgeText(count).has_value(), !text.isEmpty());
    }

    // Three outcomes are covered: none for the entry already highlighted, a label or an index out
    // of range; go for the home page; push for the other pages. Enum values are stored as int and
    // cast back in the test.
    void choosingAnEntry_data()
    {
        using Kind = SidebarNavigation::Kind;
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("serverType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("location");
        const int subsonic = int(MusicServerType::subsonic);
        QTest::newRow("the highlighted entry")
            << 3 << 3 << subsonic << int(Kind::none) << QString();
        QTest::newRow("a section label") << 6 << 3 << subsonic << int(Kind::none) << QString();
        QTest::newRow("suggestion from albums") << 0 << 3 << subsonic << int(Kind::go) << u"/"_s;
        QTest::newRow("albums from the songs")
            << 3 << 2 << subsonic << int(Kind::push) << u"/albums"_s;
        // The id parameter is present but empty for entries that are not playlists.
        QTest::newRow("songs") << 2 << 0 << subsonic << int(Kind::push)
                               << u"/songs?type=all_music&pageTitle=Songs&pageSubTitle=&id="_s;
        QTest::newRow("favourites")
            << 7 << 0 << subsonic << int(Kind::push)
            << u"/songs?type=starred_music&pageTitle=Favorite%20Songs&pageSubTitle=&id="_s;
        // The ampersand in "Road & Rain" must arrive as %26, or it would split the query. The
        // expected text stops after "Created at: " because a relative time follows, so the test
        // checks the id at the end separately.
        QTest::newRow("a playlist") << 10 << 0 << subsonic << int(Kind::push)
                                    << u"/songs?type=song_list&pageTitle=Road%20%26%20Rain"
                                       u"&pageSubTitle=Created%20at%3A%20"_s;
        // For this server type the subtitle stays empty, so the expected location can run through
        // to the id.
        QTest::newRow("a playlist on Audio Station")
            << 10 << 0 << int(MusicServerType::audioStation) << int(Kind::push)
            << u"/songs?type=song_list&pageTitle=Road%20%26%20Rain&pageSubTitle=&id=p1"_s;
        // One playlist is listed, so 10 is the last valid index; 12 would ask for the third
        // playlist.
        QTest::newRow("past the playlists") << 12 << 0 << subsonic << int(Kind::none) << QString();
    }
    void choosingAnEntry()
    {
        QFETCH(int, index);
        QFETCH(int, current);
        QFETCH(int, serverType);
        QFETCH(int, kind);
        QFETCH(QString, location);
        const QList<SongList> listed = {playlist(u"p1"_s, u"alice"_s, u"Road & Rain"_s)};
        // The current time is passed in, three days after the creation time set by playlist(), so
        // the result does not depend on the day the test runs.
        const SidebarNavigation chosen =
            sidebarNavigationFor(index, current, listed, MusicServerType(serverType), false,
                                 QDateTime(QDate(2024, 3, 4), QTime(12, 0)));
        QCOMPARE(int(chosen.kind), kind);
        // The relative time itself is the formatter's; the start of the text is ours.
        QVERIFY2(chosen.location.startsWith(location), qPrintable(chosen.location));
        // Only the row with the creation time needs this. Its prefix ends before the relative
        // time, and the id comes after it.
        if (location.contains(u"Created"_s))
            QVERIFY(chosen.location.endsWith(u"&id=p1"_s));
    }

    // The menu depends on the server. Subsonic and Navidrome offer creating a playlist and
    // switching the owner filter, Emby offers neither, and the three types in the loop offer
    // creation only. The switch is labelled with what it changes to, so with all lists shown it
    // reads "Show Personal Playlists".
    void thePlaylistMenu_data()
    {
        QTest::addColumn<int>("serverType");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("labels");
        const QString sync = u"Synchronize playlists data"_s;
        QTest::newRow("subsonic, own lists")
            << int(MusicServerType::subsonic) << false
            << QStringList{u"Create Playlist"_s, u"Import Playlist"_s, u"Show All Playlists"_s,
                           sync};
        QTest::newRow("navidrome, all lists")
            << int(MusicServerType::navidrome) << true
            << QStringList{u"Create Playlist"_s, u"Import Playlist"_s, u"Show Personal Playlists"_s,
                           sync};
        QTest::newRow("emby cannot create")
            << int(MusicServerType::emby) << false << QStringList{u"Import Playlist"_s, sync};
        // The rows are named after the enumerators through the meta-object system, so the enum has
        // to stay registered with it.
        for (const MusicServerType kind :
             {MusicServerType::jellyfin, MusicServerType::audioStation, MusicServerType::plex})
            QTest::newRow(QMetaEnum::fromType<MusicServerType>().valueToKey(int(kind)))
                << int(kind) << false
                << QStringList{u"Create Playlist"_s, u"Import Playlist"_s, sync};
    }
    void thePlaylistMenu()
    {
        QFETCH(int, serverType);
        QFETCH(bool, showAll);
        QFETCH(QStringList, labels);
        QStringList shown;
        for (const SidebarMenuItem &item :
             sidebarPlaylistMenuItems(MusicServerType(serverType), showAll, false))
            shown << item.label;
        // Comparing whole lists checks the order and the number of items as well as their labels.
        QCOMPARE(shown, labels);
    }

    // The text joins two choices. For the network, offline mode takes precedence over the backup
    // line; for the second half, a scan replaces the song count. The test passes 1200 songs for
    // each row, including those where the scan hides the number.
    void theStatusButton_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("text");
        QTest::newRow("main line")
            << false << false << false << false << u"Main network, 1200 songs"_s;
        QTest::newRow("backup, scanning")
            << false << true << true << false << u"Backup network, Scanning"_s;
        QTest::newRow("offline wins")
            << true << true << false << true << u"离线模式, 1200 首歌曲"_s;
        QTest::newRow("chinese scanning") << false << false << true << true << u"主线路, 扫描中"_s;
    }
    void theStatusButton()
    {
        QFETCH(bool, offline);
        QFETCH(bool, backup);
        QFETCH(bool, scanning);
        QFETCH(bool, chinese);
        QFETCH(QString, text);
        QCOMPARE(sidebarStatusText(offline, backup, scanning, 1200, chinese), text);
    }

    void theCurrentRouteFollowsTheNavigator()
    {
        EventBus bus;
        CurrentRouteNotifier current(bus);
        int notified = 0;
        connect(&current, &CurrentRouteNotifier::changed, &current, [&notified] { ++notified; });
        // Before the first event there is no current route, which the sidebar rules take as index
        // 0.
        QVERIFY(!current.current());
        const RouteSettings home = route(u"/"_s);
        const RouteSettings albums = route(u"albums"_s);
        const RouteSettings downloads = route(u"downloads"_s);

        // The event takes the route concerned first and the other one second. A push makes the
        // first one current.
        bus.post(RouteChangedEvent(RouteChangedType::didPush, albums, home));
        deliver(bus);
        QCOMPARE(current.name(), u"albums"_s);
        // Unlike a pop, a removal does not fall back to the second route: albums stays current,
        // not home.
        bus.post(RouteChangedEvent(RouteChangedType::didRemove, albums, home));
        deliver(bus);
        QCOMPARE(current.name(), u"albums"_s);
        // The router replaces the top page when it goes beside the pages shown.
        bus.post(RouteChangedEvent(RouteChangedType::didReplace, downloads, albums));
        deliver(bus);
        QCOMPARE(current.name(), u"downloads"_s);
        // A pop makes the second route current, here home.
        bus.post(RouteChangedEvent(RouteChangedType::didPop, downloads, home));
        deliver(bus);
        QCOMPARE(current.name(), u"/"_s);
        // A pop without a route below keeps the current one.
        bus.post(RouteChangedEvent(RouteChangedType::didPop, home, std::nullopt));
        deliver(bus);
        QCOMPARE(current.name(), u"/"_s);
        // Five events, five notifications. The removal and the last pop count too, although the
        // name stayed the same, so listeners must expect the signal without a new value.
        QCOMPARE(notified, 5);
    }

    // The indicator and the panel over one task list.
    void theTaskIndicatorAndPanel()
    {
        // The order matters: the model refers to the list and the bus, and both must outlive it.
        // The list also has to exist before the first event is posted.
        EventBus bus;
        BackgroundTaskList list(bus);
        BackgroundTaskModel model(list, bus);

        // A waiting download alone: listed, but the indicator is empty, so
        // nothing can open the panel from it.
        bus.post(
            task(BackgroundTaskType::downloadAudio, true, false, 3, std::nullopt, u"/downloads"_s));
        deliver(bus);
        QVERIFY(!model.indicatorVisible());
        QCOMPARE(model.rowCount(), 1);
        // Rows move as tasks change, so an index is fetched again after each delivery. The
        // download goes from row 0 to row 1 when the started sync joins it, and back to row 0 once
        // it starts itself.
        const QModelIndex download = model.index(0);
        QCOMPARE(download.data(BackgroundTaskModel::SubtitleRole).toString(),
                 u"Not started downloading"_s);
        QVERIFY(!download.data(BackgroundTaskModel::StartedRole).toBool());

        // A library sync beside it: the indicator shows its text; both are rows.
        bus.post(task(BackgroundTaskType::loadingSong, true, true, 0, u"Syncing songs (500)"_s));
        deliver(bus);
        QCOMPARE(model.indicatorText(), u"Syncing songs (500)"_s);
        QVERIFY(model.canOpenPanel());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(BackgroundTaskModel::TitleRole).toString(), u"Task 1"_s);
        QCOMPARE(model.index(1).data(BackgroundTaskModel::SubtitleRole).toString(),
                 u"Not started downloading"_s);

        // The runner starts: the row turns green and counts the songs.
        bus.post(
            task(BackgroundTaskType::downloadAudio, true, true, 3, std::nullopt, u"/downloads"_s));
        deliver(bus);
        const QModelIndex running = model.index(0);
        QCOMPARE(running.data(BackgroundTaskModel::SubtitleRole).toString(),
                 u"Downloading 3 songs"_s);
        QVERIFY(running.data(BackgroundTaskModel::StartedRole).toBool());
        QCOMPARE(running.data(BackgroundTaskModel::RouteRole).toString(), u"/downloads"_s);
        QVERIFY(!model.openTask(1)); // the sync has no route

        // Both end; only the connection runs: its title shows, nothing opens.
        for (const BackgroundTaskType type :
             {BackgroundTaskType::downloadAudio, BackgroundTaskType::loadingSong}) {
            // The type alone identifies the task to end: this event has neither the count, the
            // text nor the route of the earlier ones, yet the row goes away.
            BackgroundTaskEvent ended = task(type, true);
            ended.running = false;
            bus.post(ended);
        }
        // Not meant for the panel, the task still has a row in the model but does not allow the
        // panel to open. As it brings no text, its title is used for both the indicator and the
        // subtitle.
        bus.post(task(BackgroundTaskType::connectServer, false));
        deliver(bus);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.indicatorText(), u"Connecting to the server"_s);
        QCOMPARE(model.index(0).data(BackgroundTaskModel::SubtitleRole).toString(),
                 u"Connecting to the server"_s);
        QVERIFY(!model.canOpenPanel());
    }

    void everyTaskTypeHasItsTitle()
    {
        // The second argument selects Chinese or English. The number of loadingFavorite is pinned
        // as well, so an enumerator inserted in a way that shifts it fails here.
        QCOMPARE(backgroundTaskTitle(BackgroundTaskType::loadingFavorite, true),
                 u"获取收藏数据中..."_s);
        QCOMPARE(int(BackgroundTaskType::loadingFavorite), 6);
        QCOMPARE(backgroundTaskTitle(BackgroundTaskType::loadingSong, false), u"Getting song..."_s);
    }

    // The window shows the sidebar beside the page, and choosing an entry
    // navigates and highlights it.
    void theShellShowsTheSidebar()
    {
        // Has to come before the engine loads, so that stored settings cannot change what the
        // window shows.
        AppSettings::useFreshDefaultsForTests();
        QQmlApplicationEngine engine;
        // Set up before loading, so that warnings raised while Main.qml is being created count
        // too.
        QmlWarningGuard guard(engine);
        engine.load(QUrl(u"qrc:/Velloria/Main.qml"_s));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *sidebar = window->findChild<QObject *>(u"sidebar"_s);
        QVERIFY(sidebar && sidebar->property("visible").toBool());
        QObject *entries = window->findChild<QObject *>(u"sidebarEntries"_s);
        QCOMPARE(entries->property("count").toInt(), 11);
        auto *model = sidebar->property("model").value<QObject *>();
        QTRY_COMPARE(model->property("selectedIndex").toInt(), 0);
        // The location must be right as soon as the call returns, whereas the highlight is polled
        // for because it may follow later.
        QMetaObject::invokeMethod(model, "select", Q_ARG(int, 3));
        QCOMPARE(Router::instance().location(), u"/albums"_s);
        QTRY_COMPARE(model->property("selectedIndex").toInt(), 3);
        // Settings has no entry in the sidebar, so the highlight moves to 1, as in the table at
        // the top.
        Router::instance().go(u"/settings"_s);
        QTRY_COMPARE(model->property("selectedIndex").toInt(), 1);
        // Too narrow a window hides the sidebar.
        window->resize(500, 600);
        QTRY_VERIFY(!sidebar->property("visible").toBool());
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
        AppSettings::resetForTests();
    }

    // From the indicator to the panel and, by a download's row, to the
    // download manager with the overlay closed.
    void theTaskPanelOpensFromTheIndicator()
    {
        AppSettings::useFreshDefaultsForTests();
        // Makes sure the shared task list exists before the events below are posted.
        BackgroundTaskList::instance();
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        engine.load(QUrl(u"qrc:/Velloria/Main.qml"_s));
        // If loading failed, value(0) yields null and the check below reports it, where first() on
        // an empty list would be invalid.
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *indicator = window->findChild<QObject *>(u"backgroundTaskIndicator"_s);
        QVERIFY(indicator);
        QVERIFY(!indicator->property("visible").toBool());

        // The window's indicator is fed from the application's own bus, so a private one as in the
        // tests above would not reach it.
        EventBus &bus = AppRuntime::eventBus();
        bus.post(
            task(BackgroundTaskType::downloadAudio, true, true, 2, std::nullopt, u"/downloads"_s));
        bus.post(task(BackgroundTaskType::loadingAlbum, true, true, 0, u"Syncing albums (20)"_s));
        QTRY_VERIFY(indicator->property("visible").toBool());
        QMetaObject::invokeMethod(indicator, "open");
        QQuickItem *rows = nullptr;
        // Looked up anew on each try, as the list appears only once the panel has opened. The
        // assignment is part of the condition, so the pointer is set when the wait succeeds.
        QTRY_VERIFY((rows = window->findChild<QQuickItem *>(u"backgroundTaskRows"_s)));
        QTRY_COMPARE(rows->property("count").toInt(), 2);

        // The download is the second row; a tap on it leads to its page.
        const auto findDownloadRow = [rows]() -> QQuickItem * {
            const auto items = rows->property("contentItem").value<QQuickItem *>()->childItems();
            for (QQuickItem *item : items)
                if (item->property("route").toString() == u"/downloads"_s)
                    return item;
            return nullptr;
        };
        // The count can be right before the row items exist, so the item is waited for separately.
        // The height is printed on failure because a list without height may create no items.
        QTRY_VERIFY2(findDownloadRow(), qPrintable(QString::number(rows->height())));
        QQuickItem *downloadRow = findDownloadRow();
        // Emits the row's signal directly, so no mouse position is needed.
        QMetaObject::invokeMethod(downloadRow, "clicked");
        QTRY_COMPARE(Router::instance().location(), u"/downloads"_s);
        // Searches the window again instead of using the earlier pointer, which may dangle once
        // the panel is closed.
        QTRY_VERIFY(!window->findChild<QQuickItem *>(u"backgroundTaskRows"_s));

        // The task list is shared by the whole process, so both tasks are ended here; the
        // indicator disappears only when neither is left.
        for (const BackgroundTaskType type :
             {BackgroundTaskType::downloadAudio, BackgroundTaskType::loadingAlbum}) {
            BackgroundTaskEvent ended = task(type, true);
            ended.running = false;
            bus.post(ended);
        }
        QTRY_VERIFY(!indicator->property("visible").toBool());
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
        AppSettings::resetForTests();
    }
};

// Quick windows need a QGuiApplication, not just a core application. The .moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
VELLORIA_TEST_MAIN_WITH(QGuiApplication, TestHomeShell)
#include "tst_homeshell.moc"
