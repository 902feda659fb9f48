#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/playlistpickermodel.h"
#include "ui/settings/audioquality.h"
#include "ui/settings/autodownloadsettingsstate.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// Returns once every event posted before it has been delivered.
void drainBus()
{
    struct Drained : AppEvent {};
    QObject context;
    bool drained = false;
    AppRuntime::eventBus().listen<Drained>(&context,
                                           [&drained](const Drained &) { drained = true; });
    AppRuntime::eventBus().post(Drained());
    QTRY_VERIFY(drained);
}

void postSongListLoad(bool running)
{
    BackgroundTaskEvent event;
    event.type = BackgroundTaskType::loadingSongList;
    event.running = running;
    AppRuntime::eventBus().post(event);
}

SongList songList(const QString &id, const QString &name, int songs, int minutesAgo)
{
    Playlist playlist;
    playlist.id = id;
    playlist.name = name;
    playlist.songCount = songs;
    playlist.createTime = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return SongList(playlist);
}

void saveStarredSong(const QString &id)
{
    Song song;
    song.id = id;
    song.title = u"Song "_s + id;
    song.starred = QDateTime::currentDateTime();
    awaitTask(saveLibrarySong(LibrarySong(song)));
}

} // namespace

// What the library and settings views hold, load and let go of: the playlist
// picker's rows and reloads, the auto-download page's lists, and that no
// page of the window leaves a subscription behind once it has closed.
class TestViewLifecycles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppSettings::useFreshDefaultsForTests(); }
    void cleanup() { AppSettings::resetForTests(); }

    // Favorites alone without song lists; a song-list load that is still
    // running does not reload, the event that ends it does; the rows follow
    // the stored order, newest first, and taps name what they add to.
    void thePlaylistPickerReloadsWhenASongListLoadEnds()
    {
        LibraryTestDatabase db;
        saveStarredSong(u"s1"_s);
        saveStarredSong(u"s2"_s);
        const int before = AppRuntime::eventBus().listenerCount();
        auto picker = std::make_unique<PlaylistPickerModel>();
        picker->setSongIds({u"x"_s});
        QSignalSpy loaded(picker.get(), &PlaylistPickerModel::loaded);
        QCOMPARE(picker->rowCount(), 1); // empty until the first frame has passed
        picker->start();
        picker->start();
        QCOMPARE(AppRuntime::eventBus().listenerCount(), before + 1);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(picker->rowCount(), 1);
        QCOMPARE(picker->starredCount(), 2);
        const bool chinese = isChineseLocale();
        const QModelIndex favorites = picker->index(0);
        QCOMPARE(favorites.data(PlaylistPickerModel::TitleRole).toString(),
                 chinese ? u"我喜欢的"_s : u"Favorites"_s);
        QCOMPARE(favorites.data(PlaylistPickerModel::CountTextRole).toString(),
                 chinese ? u"2 首歌曲"_s : u"2 songs"_s);

        awaitTask(saveSongList(songList(u"p1"_s, u"Older"_s, 4, 10)));
        awaitTask(saveSongList(songList(u"p2"_s, u"Newer"_s, 7, 1)));
        postSongListLoad(true);
        drainBus();
        QCOMPARE(loaded.size(), 1);
        postSongListLoad(false);
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(picker->rowCount(), 3);
        QCOMPARE(picker->index(1).data(PlaylistPickerModel::TitleRole).toString(), u"Newer"_s);
        QCOMPARE(picker->index(2).data(PlaylistPickerModel::CountTextRole).toString(),
                 chinese ? u"4 首歌曲"_s : u"4 songs"_s);
        QCOMPARE(picker->index(2).data(PlaylistPickerModel::SongListIdRole).toString(), u"p1"_s);

        QSignalSpy toFavorites(picker.get(), &PlaylistPickerModel::favoritesChosen);
        QSignalSpy toList(picker.get(), &PlaylistPickerModel::songListChosen);
        picker->choose(0);
        picker->choose(2);
        picker->choose(3); // no such row
        QCOMPARE(toFavorites.size(), 1);
        QCOMPARE(toList.size(), 1);
        QCOMPARE(toList.at(0).at(0).toString(), u"p1"_s);
        QCOMPARE(toList.at(0).at(1).toStringList(), QStringList{u"x"_s});

        // Closed while a load is on its way: the subscription goes at once
        // and the late answer touches nothing.
        postSongListLoad(false);
        drainBus();
        picker.reset();
        QCOMPARE(AppRuntime::eventBus().listenerCount(), before);
        // The database answers in issue order: this one comes after the load's.
        awaitTask(getAllSongLists());
        awaitTask(countStarredSongs());
    }

    // Nothing is listed until the page has read the song lists; the page
    // offers the current server's qualities with the stored one selected.
    void theAutoDownloadPageListsTheSongListsOnceRead()
    {
        LibraryTestDatabase db;
        awaitTask(saveSongList(songList(u"p1"_s, u"Road"_s, 3, 5)));
        AppSettings::transform().autoDownloadAudioQuality = AudioQuality::higher;
        AutoDownloadSettingsState page;
        QSignalSpy changed(&page, &AutoDownloadSettingsState::songListsChanged);
        QVERIFY(page.songLists().isEmpty());
        page.start();
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(page.songListEntries().size(), 1);
        QCOMPARE(page.songListEntries().at(0).toMap().value(u"name"_s).toString(), u"Road"_s);
        QList<int> offered;
        QList<int> selected;
        for (const QVariant &entry : page.qualities()) {
            offered << entry.toMap().value(u"quality"_s).toInt();
            if (entry.toMap().value(u"selected"_s).toBool())
                selected << entry.toMap().value(u"quality"_s).toInt();
        }
        QList<int> expected;
        for (const AudioQuality quality : audioQualityMenuItems())
            expected << int(quality);
        QCOMPARE(offered, expected);
        QCOMPARE(selected, QList<int>{int(AudioQuality::higher)});
    }

    // Every page of the window, opened and closed again: once the app-wide
    // notifiers a first visit makes exist, the bus has as many listeners
    // after a page has closed as before it opened.
    void aClosedPageLeavesNoSubscriptionBehind()
    {
        LibraryTestDatabase db;
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        engine.load(QUrl(u"qrc:/Velloria/Main.qml"_s));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
        QVERIFY(navigator);
        QTRY_VERIFY(!navigator->property("busy").toBool());

        QStringList locations;
        for (const RouteDefinition &route : appRouteTable()) {
            QString location = route.path.startsWith(u'/') ? route.path : u"/"_s + route.path;
            if (location == u"/"_s)
                continue;
            location.replace(u":keyword"_s, u"word"_s);
            if (route.path == u"songs"_s)
                location += u"?type=album&id=a1&pageTitle=Blue&pageSubTitle=Someone"_s;
            locations << location;
        }
        const auto visit = [&](const QString &location) {
            QVERIFY(Router::instance().push(location));
            QTRY_VERIFY(!navigator->property("busy").toBool());
            QVERIFY(Router::instance().pop());
            QTRY_VERIFY(!navigator->property("busy").toBool());
            QCOMPARE(navigator->property("depth").toInt(), 1);
            // The page goes on a later turn of the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            drainBus();
        };
        for (const QString &location : locations)
            visit(location);
        for (const QString &location : locations) {
            const int before = AppRuntime::eventBus().listenerCount();
            visit(location);
            QTRY_VERIFY2_WITH_TIMEOUT(
                AppRuntime::eventBus().listenerCount() == before,
                qPrintable(location + u" left "_s +
                           QString::number(AppRuntime::eventBus().listenerCount() - before) +
                           u" listeners"_s),
                2000);
        }
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }
};

VELLORIA_TEST_GUI_MAIN(TestViewLifecycles)
#include "tst_viewlifecycles.moc"
