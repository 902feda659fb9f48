/*
 * Checks the path between the status bar controller and its native side in both directions, with a
 * recording in place of the native side and of the player. Outgoing calls go from the controller
 * to the native object, which stores them as strings; incoming button presses go through the
 * registered handler to the player manager and, for favourites, to the server. One test puts the
 * audio handler on top, so that player events drive both the window title and the status bar.
 * Other tests cover the tray's menu entries, its tooltip text and its behaviour without a system
 * tray. Each test starts from a new manager, controller and server, and most steps run as tasks or
 * are polled, since their effects may arrive later.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/songqueries.h"
#include "desktop/appaudiohandler.h"
#include "desktop/statusbarcontroller.h"
#include "desktop/traystatusbarnative.h"
#include "logcapture.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "starringserver.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/shell/shellnowplayingsurfaces.h"
#include "ui/shell/windowmanager.h"

#include <QApplication>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// The native side as a recording: "showStatusItems previous,play,next,love|-",
// "updateLyrics <text>", "hideStatusItems".
class RecordingNative : public StatusBarNative {
public:
    QStringList calls;
    QString failWith;
    bool missing = false;

    // Throws before anything is recorded, so a failed call leaves `calls` as it was. `missing` is
    // tested first and wins when `failWith` is set too.
    void invokeMethod(const QString &method, const QVariant &arguments) override
    {
        if (missing)
            throw std::logic_error("no native handler for the channel");
        if (!failWith.isEmpty())
            throw StatusBarPlatformError(u"failed"_s, failWith);
        const QVariantMap map = arguments.toMap();
        if (method == u"showStatusItems"_s) {
            // An absent or null width is written as "-". With no buttons and a width of 300.0 the
            // entry becomes "showStatusItems |300".
            const QVariant width = map.value(u"width"_s);
            calls.append(method + u' ' + map.value(u"buttons"_s).toStringList().join(u',') + u'|' +
                         (width.isNull() ? u"-"_s : width.toString()));
        } else if (method == u"updateLyrics"_s) {
            calls.append(method + u' ' + map.value(u"lyric"_s).toString());
        } else {
            calls.append(method);
        }
    }
    void press(const QString &type)
    {
        callHandler(u"playControl"_s, QVariantMap{{u"type"_s, type}});
    }
    // Passes the arguments on unchecked, so a test can send an unknown method or a value that is
    // not a map, which press() cannot do.
    void send(const QString &method, const QVariant &arguments) { callHandler(method, arguments); }
};

LibrarySong song(const QString &id, bool starred)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.artists = {u"Artist"_s};
    s.type = u"music"_s;
    s.duration = 180;
    if (starred)
        s.starred = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
    return LibrarySong(s);
}

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<CurrentStarringServer> m_server;
    std::unique_ptr<PlayerManager> m_manager;
    // Not owned: the manager holds the player, so this pointer is valid only until cleanup()
    // resets the manager.
    RecordingPlayer *m_player = nullptr;
    // Shared by all tests and declared before the controller, which keeps its address and so has
    // to be destroyed first.
    RecordingNative m_native;
    std::unique_ptr<StatusBarController> m_controller;

    // A, B and C queued, A playing; A a favourite when `starred`.
    void queue(bool starred = false)
    {
        QList<QueueItem> items;
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s}) {
            const LibrarySong s = song(id, starred && id == u"A"_s);
            QVERIFY(!runTask(saveLibrarySong(s)).failed());
            items.append(queueItemFromSong(s));
        }
        // Index 0 makes A the current item. Tests that expect an index of 1 or 2 afterwards count
        // from here.
        m_manager->queueManager().setState(
            QueueState(items, 0, {}, u"song_list=1"_s, PlayMode::all));
    }

private Q_SLOTS:
    void init()
    {
        // Set for every test because trayMenuFollowsTheButtonIds() leaves the language at Chinese.
        setAppLanguage(u"en"_s);
        m_server = std::make_unique<CurrentStarringServer>();
        m_manager = std::make_unique<PlayerManager>();
        // Installed before initPlayerManager() so that it is in place whenever the manager asks
        // for a player. Types other than local get no player.
        m_manager->hooks().createPlayer = [this](PlayerType type,
                                                 PlayQueueManager &q) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(q, type);
            m_player = player.get();
            return player;
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        // Clears the calls and failure switches of the test before, while the object keeps the
        // address that the new controller is given.
        m_native = RecordingNative();
        m_controller = std::make_unique<StatusBarController>(&m_native, *m_manager);
        StatusBarController::setInstance(m_controller.get());
        registerStatusBarHandler(*m_controller);
    }

    void cleanup()
    {
        // The native object outlives the controller, so its handler is dropped first; a later call
        // could otherwise reach a destroyed controller. The controller then goes before the
        // manager it was built on.
        m_native.setMethodCallHandler(nullptr);
        m_controller.reset();
        m_manager.reset();
        m_server.reset();
        // The window manager is a singleton that survives the test, while the window attached to
        // it is a local of the test.
        WindowManager::instance().resetForTests();
    }

    void callsCarryTheirArguments()
    {
        runTask(m_controller->showStatusItems(std::nullopt, 300.0));
        runTask(m_controller->showStatusItems(QStringList{u"previous"_s, u"play"_s}));
        runTask(m_controller->updateLyrics(u"a line"_s));
        runTask(m_controller->hideStatusItems());
        QCOMPARE(m_native.calls,
                 (QStringList{u"showStatusItems |300"_s, u"showStatusItems previous,play|-"_s,
                              u"updateLyrics a line"_s, u"hideStatusItems"_s}));
    }

    void nativeFailuresAreLoggedAndTheCallerGoesOn_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("logged");
        QTest::newRow("show") << u"show"_s << u"Failed to show status items: gone"_s;
        QTest::newRow("update") << u"update"_s << u"Failed to update lyrics: gone"_s;
        QTest::newRow("hide") << u"hide"_s << u"Failed to hide status items: gone"_s;
    }
    // A platform error ends in the log and the task still succeeds, whereas a std::logic_error has
    // to come out of the task.
    void nativeFailuresAreLoggedAndTheCallerGoesOn()
    {
        QFETCH(QString, method);
        QFETCH(QString, logged);
        m_native.failWith = u"gone"_s;
        const auto sending = [&](StatusBarController &c) {
            return method == u"show"_s     ? c.showStatusItems(QStringList{u"next"_s})
                   : method == u"update"_s ? c.updateLyrics(u"x"_s)
                                           : c.hideStatusItems();
        };
        QVERIFY(!runTask(sending(*m_controller)).failed());
        QVERIFY(m_log.contains(logged));
        // Without any native side the failure is the sender's.
        m_native.failWith.clear();
        m_native.missing = true;
        QVERIFY(runTask(sending(*m_controller)).failureAs<std::logic_error>());
    }

    // Relies on running where there is no system tray. Lyrics sent before any show, and a hide
    // after a failed show, must both succeed.
    void noTrayIsLoggedAndHandled()
    {
        TrayStatusBarNative tray;
        StatusBarController controller(&tray, *m_manager);
        QVERIFY(!runTask(controller.updateLyrics(u"early line"_s)).failed());
        QVERIFY(!runTask(controller.showStatusItems(std::nullopt, 300.0)).failed());
        QVERIFY(m_log.contains(u"Failed to show status items: no system tray on this desktop"_s));
        QVERIFY(!runTask(controller.hideStatusItems()).failed());
    }

    void trayMenuFollowsTheButtonIds()
    {
        // The entries keep the order of the ids, and "eject", which has no entry, is dropped: five
        // ids give four entries.
        const QList<QPair<QString, QString>> entries =
            trayMenuEntries({u"previous"_s, u"pause"_s, u"next"_s, u"unlove"_s, u"eject"_s});
        QCOMPARE(entries, (QList<QPair<QString, QString>>{{u"previous"_s, u"Previous"_s},
                                                          {u"pause"_s, u"Pause"_s},
                                                          {u"next"_s, u"Next"_s},
                                                          {u"unlove"_s, u"Unlove"_s}}));
        setAppLanguage(u"zh"_s);
        QCOMPARE(trayMenuEntries({u"love"_s}).first().second, u"收藏"_s);
    }

    void theTooltipShowsServerTextLiterally()
    {
        // Qt can render tooltip text that looks like markup as rich text, so tags in a title must
        // arrive escaped, as in "&lt;b&gt;la&lt;/b&gt;".
        const QString tip =
            trayToolTipText(u"<img src=\"http://127.0.0.1:1/x.png\"> & <b>la</b>"_s);
        QVERIFY(!tip.contains(u"<img"_s));
        QVERIFY(!tip.contains(u"<b>"_s));
        QVERIFY(tip.contains(u"&lt;img src="_s));
        QVERIFY(tip.contains(u"&gt; &amp; &lt;b&gt;la&lt;/b&gt;"_s));
        QCOMPARE(trayToolTipText(QString()), QString());
        const QString longLine = QString(5000, u'啦');
        // Counts only the repeated character, so the check holds whether or not something is
        // appended to the shortened text.
        QVERIFY(trayToolTipText(longLine).count(u'啦') == kMaxTrayToolTipChars);
    }

    // An empty `player` means that only the queue index is checked. Going back from index 0 in a
    // queue of three gives 2, as the play mode is `all`.
    void buttonsActOnThePlayer_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("index");
        QTest::newRow("play toggles") << u"play"_s << u"toggle"_s << 0;
        QTest::newRow("pause toggles too") << u"pause"_s << u"toggle"_s << 0;
        QTest::newRow("next") << u"next"_s << QString() << 1;
        QTest::newRow("previous wraps to the last") << u"previous"_s << QString() << 2;
    }
    void buttonsActOnThePlayer()
    {
        QFETCH(QString, type);
        QFETCH(QString, player);
        QFETCH(int, index);
        queue();
        // Drops whatever setting the queue made the player record, so that the comparison sees
        // only the press.
        m_player->calls.clear();
        m_native.press(type);
        if (!player.isEmpty())
            QTRY_COMPARE(m_player->calls, QStringList{player});
        QTRY_COMPARE(m_manager->currentQueueIndex(), std::optional(index));
    }

    // The id only says which button was drawn; the press always toggles.
    void loveOnAFavouriteRemovesIt()
    {
        queue(true);
        m_native.press(u"love"_s);
        QTRY_COMPARE(m_server->api->calls, QStringList{u"unstar A"_s});
        // Polled separately, as the queue item may change later than the server call is recorded.
        QTRY_VERIFY(!(*m_manager->currentQueueItem())->starred);
    }

    void unknownButtonsAndBadCallsChangeNothing()
    {
        queue();
        m_player->calls.clear();
        m_native.press(u"stop"_s);
        QVERIFY(m_log.contains(u"Unknown status bar button type: stop"_s));
        // The argument is a plain string instead of a map with a "type", which is logged as an
        // error and not taken for a press of play.
        m_native.send(u"playControl"_s, u"play"_s);
        QVERIFY(m_log.contains(u"Error Occurred: "_s));
        m_native.send(u"somethingElse"_s, QVariantMap{{u"type"_s, u"play"_s}});
        // Gives queued work a chance to run, so the checks below would also notice an action that
        // was merely deferred.
        QCoreApplication::processEvents();
        QVERIFY(m_player->calls.isEmpty());
        QVERIFY(m_server->api->calls.isEmpty());
        QCOMPARE(m_manager->currentQueueIndex(), std::optional(0));
    }

    // Every publication names the state in the window title; the status bar
    // gets the buttons each time and the song's line only when the song changes.
    void titleAndStatusBarFollowThePlayer_data()
    {
        QTest::addColumn<bool>("statusBarLyric");
        QTest::newRow("status-bar lyric on") << true;
        QTest::newRow("status-bar lyric off") << false;
    }
    void titleAndStatusBarFollowThePlayer()
    {
        QFETCH(bool, statusBarLyric);
        AppSettings::player().enableStatusBarLyric = statusBarLyric;
        QQuickWindow window;
        WindowManager::instance().attach(&window);
        ShellNowPlayingSurfaces surfaces;
        AppAudioHandler handler(*m_manager, &surfaces);

        // Nothing is queued yet, so the title has the application's name where a song title would
        // stand.
        runTask(handler.publishPlaybackState());
        QCOMPARE(window.title(), u"已暂停 - Velloria"_s);
        queue(true);
        // The flag changes before the event is posted, so code that reads the player while
        // handling the event sees the new state. The title is compared without waiting, so it must
        // be updated by the time post() returns.
        m_player->isPlaying = true;
        m_player->events().post(PlayerEvent::ofPlaying(true));
        QCOMPARE(window.title(), u"正在播放 - Title A"_s);
        m_player->isPlaying = false;
        m_player->events().post(PlayerEvent::ofPlaying(false));
        QCOMPARE(window.title(), u"已暂停 - Title A"_s);
        QVERIFY(!runTask(m_manager->playerManagerNext()).failed());
        QTRY_COMPARE(window.title(), u"已暂停 - Title B"_s);
        QCoreApplication::processEvents();

        if (!statusBarLyric) {
            // With the setting off not even the buttons are sent, although the title has followed
            // each change.
            QVERIFY(m_native.calls.isEmpty());
            return;
        }
        // A was published while playing and again while paused, yet its line appears once.
        QCOMPARE(
            m_native.calls.filter(u"updateLyrics"_s),
            (QStringList{u"updateLyrics Title A - Artist"_s, u"updateLyrics Title B - Artist"_s}));
        const QStringList shown = m_native.calls.filter(u"showStatusItems"_s);
        // A lower bound, as only the content of the calls matters and not how many publications
        // there were.
        QVERIFY(shown.size() >= 4);
        // A is a favourite and was playing, which gives pause and unlove. The last call is for B,
        // paused and not a favourite, hence play and love.
        QVERIFY(shown.contains(u"showStatusItems previous,pause,next,unlove|-"_s));
        QCOMPARE(shown.last(), u"showStatusItems previous,play,next,love|-"_s);
    }
};

VELLORIA_TEST_MAIN_WITH(QApplication, TestStatusBar)
#include "tst_statusbar.moc"
