/*
 * Drives the menu bar's state over a real PlayerManager with a recording output, and sends key
 * presses to handleGlobalKeyEvent(). A test takes its state from menu(), calls startEngine() to
 * bring in the fake output and queue() to load two songs; leaving steps out gives the cases
 * without an output or a current song. Results are read from the marks in the labels, the call
 * lists of player and server, and the toasts. init() makes a new server and manager for each test
 * and empties the toast list.
 */
#include "core/appsettings.h"
#include "core/eventbus.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "data/songqueries.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "starringserver.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/toastlist.h"
#include "ui/player/playqueuemodel.h"
#include "ui/shell/keyboardshortcuts.h"
#include "ui/shell/menubarstate.h"
#include "ui/shell/router.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// An output that also counts the volume keys.
class VolumePlayer : public RecordingPlayer {
public:
    using RecordingPlayer::RecordingPlayer;
    // The keys go into the same list as the base class's calls, so a test can check their order
    // together. co_return makes this a coroutine that finishes without suspending.
    QCoro::Task<> volumeUp() override
    {
        calls.append(u"volumeUp"_s);
        co_return;
    }
    QCoro::Task<> volumeDown() override
    {
        calls.append(u"volumeDown"_s);
        co_return;
    }
};

LibrarySong song(const QString &id, bool starred)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.artists = {u"Artist"_s};
    s.type = u"music"_s;
    s.duration = 180;
    // Being starred is expressed as a date, and leaving it unset means not starred.
    if (starred)
        s.starred = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
    return LibrarySong(s);
}

QStringList toastTexts()
{
    QStringList texts;
    for (const auto &toast : ToastList::instance().toasts())
        texts << toast.second;
    return texts;
}

} // namespace

// The menu bar's commands and marks over a started engine with a recording
// output, and the window's own keys over a router of its own.
class TestMenuBar : public QObject {
    Q_OBJECT

    std::unique_ptr<CurrentStarringServer> m_server;
    std::unique_ptr<PlayerManager> m_manager;
    // Not owned: the engine holds the player. It is null until the hook in startEngine() has made
    // one, and is cleared once the manager is gone.
    VolumePlayer *m_player = nullptr;
    int m_sleepAllowed = 0;

    std::unique_ptr<MenuBarState> menu()
    {
        // The state keeps working on *m_manager, so it must be gone before cleanup() resets the
        // manager; the tests hold it in a local variable. The callback counts how often the screen
        // was allowed to sleep.
        return std::make_unique<MenuBarState>(*m_manager, [this] { ++m_sleepAllowed; });
    }

    void startEngine()
    {
        // The hook has to be in place before initPlayerManager() so that the output comes from
        // here. Types other than local get no output.
        m_manager->hooks().createPlayer = [this](PlayerType type,
                                                 PlayQueueManager &q) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<VolumePlayer>(q, type);
            // The raw pointer is taken before ownership passes to the engine with the return.
            m_player = player.get();
            return player;
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
    }

    void queue(PlayMode mode = PlayMode::all)
    {
        QList<QueueItem> items;
        // Both songs are saved to the library before they are queued. Index 0 below makes A the
        // current one.
        for (const QString &id : {u"A"_s, u"B"_s}) {
            const LibrarySong s = song(id, false);
            QVERIFY(!runTask(saveLibrarySong(s)).failed());
            items.append(queueItemFromSong(s));
        }
        m_manager->queueManager().setState(QueueState(items, 0, {}, u"song_list=1"_s, mode));
    }

private Q_SLOTS:
    void init()
    {
        // The expected labels and toasts are English text, so the language is fixed first.
        setAppLanguage(u"en"_s);
        m_server = std::make_unique<CurrentStarringServer>();
        m_manager = std::make_unique<PlayerManager>();
        m_sleepAllowed = 0;
        ToastList::instance().clear();
    }

    void cleanup()
    {
        // The manager goes before the server, the reverse of init(), so the server is still there
        // while the engine shuts down.
        m_manager.reset();
        m_server.reset();
        m_player = nullptr;
    }

    void playModeMarksFollowTheQueue()
    {
        // The state is created before the engine starts, which shows that its labels follow later
        // changes instead of keeping a first reading.
        auto state = menu();
        // Without a queue the mode counts as all.
        QCOMPARE(state->playModeLabels().value(0), u"✓ Sequential Play"_s);
        // Unchecked entries start with a full-width space and a blank in place of the check mark
        // and blank.
        QCOMPARE(state->playModeLabels().value(1).left(2), u"\u3000 "_s);
        QCOMPARE(state->playModeLabels().value(2).left(2), u"\u3000 "_s);

        startEngine();
        queue(PlayMode::shuffle);
        // The queue was loaded with shuffle, so the mark has to move from index 1 to index 2. The
        // labels run all, shuffle, one.
        m_manager->queueManager().setPlayMode(PlayMode::one);
        QCOMPARE(state->playModeLabels(),
                 (QStringList{playModeMenuLabel(PlayMode::all, PlayMode::one),
                              playModeMenuLabel(PlayMode::shuffle, PlayMode::one),
                              playModeMenuLabel(PlayMode::one, PlayMode::one)}));
        QVERIFY(state->playModeLabels().at(2).startsWith(u"✓ "_s));
        QVERIFY(state->playModeLabels().at(2).endsWith(playModeName(PlayMode::one)));

        state->choosePlayMode(int(PlayMode::shuffle));
        QCOMPARE(m_manager->queueManager().state()->playMode, PlayMode::shuffle);
        QVERIFY(state->playModeLabels().at(1).startsWith(u"✓ "_s));
        // The checked mode again changes nothing and keeps its mark.
        QSignalSpy changed(state.get(), &MenuBarState::menuChanged);
        // The spy was attached after the first choice, so a count of zero speaks for this repeated
        // one alone.
        state->choosePlayMode(int(PlayMode::shuffle));
        QCOMPARE(m_manager->queueManager().state()->playMode, PlayMode::shuffle);
        QVERIFY(state->playModeLabels().at(1).startsWith(u"✓ "_s));
        QCOMPARE(changed.count(), 0);
    }

    void keepScreenOnIsSavedAtOnce()
    {
        openPreferences();
        auto state = menu();
        QCOMPARE(state->keepScreenOnLabels(), (QStringList{u"✓ Auto"_s, u"\u3000 Off"_s}));
        state->chooseKeepScreenOn(false);
        QCOMPARE(state->keepScreenOnLabels(), (QStringList{u"\u3000 Auto"_s, u"✓ Off"_s}));
        QVERIFY(!AppSettings::display().autoWakeScreen);
        QCOMPARE(m_sleepAllowed, 1);
        // The stored text is read without running the event loop in between, so a save put off to
        // a timer would fail here.
        QVERIFY(readSettingText(u"display_settings"_s)
                    .value_or(QByteArray())
                    .contains("\"autoWakeScreen\":false"));

        state->chooseKeepScreenOn(true);
        QCOMPARE(state->keepScreenOnLabels(), (QStringList{u"✓ Auto"_s, u"\u3000 Off"_s}));
        QVERIFY(readSettingText(u"display_settings"_s)
                    .value_or(QByteArray())
                    .contains("\"autoWakeScreen\":true"));
        // Only "Off" lets the screen sleep.
        QCOMPARE(m_sleepAllowed, 1);
        closePreferencesForTests();
    }

    void withoutAnOutputTheKeysDoNothing()
    {
        auto state = menu();
        state->togglePlayPause();
        state->volumeUp();
        state->volumeDown();
        state->likeSong();
        // Gives work started by the four commands a chance to run before the checks for silence.
        QCoreApplication::processEvents();
        // The api pointer may still be null when nothing has asked the server, which counts as no
        // calls.
        QVERIFY(m_server->api == nullptr || m_server->api->calls.isEmpty());
        QVERIFY(ToastList::instance().toasts().isEmpty());

        startEngine();
        queue();
        state->togglePlayPause();
        state->volumeUp();
        state->volumeDown();
        // The exact list also shows that the presses made before there was an output were not kept
        // and replayed.
        QTRY_COMPARE(m_player->calls, (QStringList{u"toggle"_s, u"volumeUp"_s, u"volumeDown"_s}));
    }

    void likeSongSaysWhatItDid()
    {
        startEngine();
        ModalOverlayNotifier overlay;
        // No current song: nothing is asked.
        runTask(toggleCurrentSongFavorite(*m_manager, &overlay));
        QVERIFY(m_server->api == nullptr || m_server->api->calls.isEmpty());

        queue();
        runTask(toggleCurrentSongFavorite(*m_manager, &overlay));
        QCOMPARE(toastTexts(), QStringList{u"Collect Success"_s});
        // The queue's own copy of the song changes too, and the next toggle therefore removes the
        // star.
        QVERIFY((*m_manager->currentQueueItem())->starred);
        runTask(toggleCurrentSongFavorite(*m_manager, &overlay));
        // New toasts come first, so index 0 is the message of the second toggle.
        QCOMPARE(toastTexts().value(0), u"Successfully removed"_s);
        QCOMPARE(m_server->api->calls, (QStringList{u"star A"_s, u"unstar A"_s}));

        // A refused change shows no success.
        ToastList::instance().clear();
        // A is unstarred again by now, so this is another attempt to star it, which the server
        // answers with false. The toasts were cleared so that an older success cannot be mistaken
        // for a new one.
        m_server->api->answers.insert(u"A"_s, false);
        runTask(toggleCurrentSongFavorite(*m_manager, &overlay));
        QVERIFY(toastTexts().isEmpty());
    }

    void windowKeys_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("panelOpen");

        const int alt = int(Qt::AltModifier);
        const int ctrl = int(Qt::ControlModifier);
        const QStringList home{u"/"_s};
        // The first entry is the router's starting page and the second is pushed on top of it.
        const QStringList two{u"/"_s, u"/settings/about"_s};
        QTest::newRow("Alt+Left goes back")
            << two << int(Qt::Key_Left) << alt << true << u"/"_s << false;
        // The key counts as handled even though there is nothing to go back to.
        QTest::newRow("Alt+Left on the first page")
            << home << int(Qt::Key_Left) << alt << true << u"/"_s << false;
        // The keypad bit that comes with the arrow key must not spoil the match.
        QTest::newRow("Alt+Left from the keypad")
            << two << int(Qt::Key_Left) << (alt | int(Qt::KeypadModifier)) << true << u"/"_s
            << false;
        // An unhandled key returns false and leaves the location alone.
        QTest::newRow("Left alone is the page's")
            << two << int(Qt::Key_Left) << 0 << false << u"/settings/about"_s << false;
        QTest::newRow("Alt+Space opens the panel")
            << two << int(Qt::Key_Space) << alt << true << u"/settings/about"_s << true;
        QTest::newRow("the second panel key")
            << home << int(Qt::Key_P) << (ctrl | int(Qt::ShiftModifier)) << true << u"/"_s << true;
        QTest::newRow("Find on the home page")
            << home << int(Qt::Key_F) << ctrl << true << u"/search"_s << false;
        // The same key that opens the search from "/" is refused here, so the current location
        // decides.
        QTest::newRow("Find elsewhere")
            << two << int(Qt::Key_F) << ctrl << false << u"/settings/about"_s << false;
        // Unlike the keypad bit, an extra Alt makes this a different key.
        QTest::newRow("Alt+Find") << home << int(Qt::Key_F) << (ctrl | alt) << false << u"/"_s
                                  << false;
        QTest::newRow("Space alone") << home << int(Qt::Key_Space) << 0 << false << u"/"_s << false;
    }

    void windowKeys()
    {
        QFETCH(QStringList, pages);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(QString, location);
        QFETCH(bool, panelOpen);
        // A bus and router made for this row keep its page stack apart from other rows.
        EventBus bus;
        Router router(bus);
        router.attachView();
        // The router already stands on "/", so pushing starts at the second entry and the one-page
        // rows push nothing.
        for (const QString &page : pages.mid(1))
            QVERIFY(router.push(page));
        GlobalFlags &flags = GlobalFlags::instance();
        // The flags are shared by the process, so the panel is closed before the key and again at
        // the end.
        flags.setNowPlayingOpen(false);
        QCOMPARE(handleGlobalKeyEvent(key, Qt::KeyboardModifiers(modifiers), router, flags),
                 handled);
        QCOMPARE(router.location(), location);
        QCOMPARE(flags.nowPlayingOpen(), panelOpen);
        // A second press leaves the open panel open.
        if (panelOpen) {
            handleGlobalKeyEvent(key, Qt::KeyboardModifiers(modifiers), router, flags);
            QVERIFY(flags.nowPlayingOpen());
        }
        flags.setNowPlayingOpen(false);
    }
};

VELLORIA_TEST_MAIN_WITH(QApplication, TestMenuBar)
#include "tst_menubar.moc"
