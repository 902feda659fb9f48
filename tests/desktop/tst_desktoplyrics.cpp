/*
 * Runs a DesktopLyricsController against a PlayerManager with a recording player and a fake
 * overlay window, then checks what that window was told and in which order. Input goes in as
 * events, lifecycle changes on the application bus and playing or lyric changes on the player
 * streams, or as controller coroutines run through runTask. Results are read from the call list
 * and messages of the fake host. The JSON message format and the line reader are tested on their
 * own, without the controller. Settings and the background flag are global, so init() sets them
 * and cleanup() puts them back around each test and data row.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "desktop/desktoplyricscontroller.h"
#include "lyrics/desktoplyricmessage.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The overlay as a recording: "permission", "show <title>", "close", and the
// messages it was handed.
class FakeOverlayHost : public OverlayWindowHost {
public:
    // Kept in the order the calls arrive, so a test can compare the whole sequence as well as the
    // last step.
    QStringList calls;
    QList<DesktopLyricMessage> messages;
    bool granted = true;
    // Not owned. While it is null, checkPermission() answers at once; otherwise the answer waits
    // until the gate opens, which holds an open half done for as long as a test needs.
    Gate *permissionGate = nullptr;

    QCoro::Task<bool> checkPermission() override
    {
        // Noted before the wait, so a test can see that permission was asked for while the gate is
        // still shut.
        calls.append(u"permission"_s);
        if (permissionGate)
            co_await permissionGate->wait();
        co_return granted;
    }
    QCoro::Task<bool> showOverlay(QString title) override
    {
        calls.append(u"show "_s + title);
        co_return true;
    }
    QCoro::Task<> closeOverlay() override
    {
        calls.append(u"close"_s);
        co_return;
    }
    void shareData(const QByteArray &json) override
    {
        // Decoding here means the tests look at what survives the JSON, not at the controller's
        // own object. The dereference needs text that reads as a message.
        messages.append(*desktopLyricMessageFromJson(json));
    }
    // The window goes away on its own side: the controller is notified, but no "close" is recorded
    // because closeOverlay() is not involved.
    void crash() { notifyClosed(); }
    // QStringList::filter matches the text anywhere in an entry, so u"show" finds "show <title>"
    // whatever the title is.
    int count(const QString &prefix) const { return int(calls.filter(prefix).size()); }
};

// The title is built from the id, so item A is shown by the controller as "Title A - Singer" when
// there is no lyric line.
QueueItem item(const QString &id)
{
    QueueItemData data;
    data.id = id;
    data.title = u"Title "_s + id;
    data.artist = u"Singer"_s;
    return QueueItem(data);
}

// Each text is derived from the argument but differs from the others: "one" gives "one
// (translated)" and "after one". A wrong field in a message is therefore visible. The song id
// matches the item queued in init().
CurrentLyricLine line(const QString &text)
{
    CurrentLyricLine l;
    l.index = 1;
    l.songId = u"A"_s;
    l.currentLine = text;
    l.currentTranslation = text + u" (translated)"_s;
    l.nextLine = u"after "_s + text;
    return l;
}

// An absent line reads as "-" and an empty one as nothing, so the two stay apart: a first line
// "one" without a second is "one|-".
QString linesOf(const DesktopLyricMessage &m)
{
    return m.firstLine.value_or(u"-"_s) + u'|' + m.secondLine.value_or(u"-"_s);
}

} // namespace

class TestDesktopLyrics : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerManager> m_manager;
    // Borrowed: the manager owns the player through the pointer that createPlayer returns, so this
    // is valid until m_manager is reset.
    RecordingPlayer *m_player = nullptr;
    std::unique_ptr<FakeOverlayHost> m_host;
    // Built on references to the manager and the host. Being declared after them, it is also
    // destroyed before them.
    std::unique_ptr<DesktopLyricsController> m_controller;

    // As start-up reports a state: the flag first, then the event.
    void lifecycleTo(Qt::ApplicationState state)
    {
        // Hidden and inactive both count as background; the flag must be right before the event
        // goes out, because a handler may look at it.
        AppRuntime::setAppInBackground(state == Qt::ApplicationHidden ||
                                       state == Qt::ApplicationInactive);
        AppRuntime::eventBus().post(AppLifecycleEvent(state));
        // The second pass gives a turn to work that the first one leaves queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void setPlaying(bool playing)
    {
        // The flag changes before the event is posted, so a handler that asks the player sees the
        // new state. The event loop gets no turn here; tests that need one take it themselves.
        m_player->isPlaying = playing;
        m_player->events().post(PlayerEvent::ofPlaying(playing));
    }
    bool open()
    {
        // False covers both a task that ended without a value and an open that was refused.
        const TaskOutcome<bool> opened = runTask(m_controller->openDesktopLyrics());
        return opened.value && *opened.value;
    }

private Q_SLOTS:
    void init()
    {
        setAppLanguage(u"en"_s);
        AppSettings::useFreshDefaultsForTests();
        // The feature has to be on for the overlay to react; the one test about the off state
        // turns it off again after this.
        AppSettings::player().enableDesktopLyric = true;
        AppRuntime::setAppInBackground(false);
        m_manager = std::make_unique<PlayerManager>();
        m_manager->hooks().createPlayer = [this](PlayerType type,
                                                 PlayQueueManager &q) -> std::unique_ptr<Player> {
            // The manager may ask for other player types; here those get none.
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(q, type);
            // The pointer is taken before ownership moves to the manager with the return.
            m_player = player.get();
            return player;
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        // One song at index 0 gives the controller a current title to show before a lyric line
        // arrives.
        m_manager->queueManager().setState(
            QueueState({item(u"A"_s)}, 0, {}, u"song_list=1"_s, PlayMode::all));
        m_host = std::make_unique<FakeOverlayHost>();
        m_controller = std::make_unique<DesktopLyricsController>(*m_manager, *m_host);
        // Short enough for a QTRY check to see the delayed close happen, while the checks made
        // right after a pause still find it pending.
        m_controller->setCloseDelay(20ms);
        m_controller->initDesktopLyrics();
    }

    void cleanup()
    {
        // The controller goes first, since it refers to both the host and the manager.
        m_controller.reset();
        m_host.reset();
        m_manager.reset();
        AppRuntime::setAppInBackground(false);
        AppSettings::resetForTests();
    }

    void messageTravelsWithAllKeys()
    {
        DesktopLyricMessage message;
        message.isPlaying = true;
        message.firstLine = u"第一行 \"quoted\""_s;
        message.useLastLyric = false;
        PlayerSettings settings;
        settings.desktopLyricTextSize = 32.5;
        settings.desktopLyricDisplayType = DesktopLyricDisplayType::doubleLine;
        message.playerSettings = settings;
        const QByteArray json = desktopLyricMessageToJson(message);
        // Messages are read back line by line, so a raw line break inside the JSON would cut one
        // message in two.
        QVERIFY(!json.contains('\n'));
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object.keys().size(), 7);
        // QJsonObject::value() gives "undefined" for an absent key, and isNull() is false for
        // that. The check therefore proves that an unset line is written as an explicit null, not
        // left out.
        QVERIFY(object.value(u"secondLine"_s).isNull());
        QCOMPARE(desktopLyricMessageFromJson(json), std::optional(message));
    }

    // Each line comes from outside the overlay: what does not read is left out.
    void untrustedLinesAreReadSafely_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("expected"); // playing|first|second|useLast|settings
        QTest::newRow("not JSON") << QByteArray("{\"isPlaying\":tru") << false << QString();
        QTest::newRow("an array") << QByteArray("[1,2]") << false << QString();
        QTest::newRow("a text") << QByteArray("\"hello\"") << false << QString();
        // Shows the defaults: not playing, no lines, useLastLyric on, no settings. The rows with
        // wrong kinds expect the same text.
        QTest::newRow("empty object") << QByteArray("{}") << true << u"0|-|-|1|0"_s;
        QTest::newRow("wrong kinds count as missing")
            << QByteArray("{\"isPlaying\":\"yes\",\"firstLine\":5,\"useLastLyric\":0}") << true
            << u"0|-|-|1|0"_s;
        QTest::newRow("unknown keys ignored")
            << QByteArray("{\"isPlaying\":true,\"firstLine\":\"a\",\"exec\":\"rm -rf /\"}") << true
            << u"1|a|-|1|0"_s;
        QTest::newRow("settings of another kind")
            << QByteArray("{\"playerSettings\":[1]}") << true << u"0|-|-|1|0"_s;
        // Settings that cannot be read cost just the settings; the second line "b" beside them is
        // kept.
        QTest::newRow("settings that do not read")
            << QByteArray("{\"secondLine\":\"b\",\"playerSettings\":{\"desktopLyricTextSize\":"
                          "\"huge\"}}")
            << true << u"0|-|b|1|0"_s;
        QTest::newRow("settings with defaults")
            << QByteArray("{\"playerSettings\":{\"enableDesktopLyric\":true}}") << true
            << u"0|-|-|1|1"_s;
    }
    void untrustedLinesAreReadSafely()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        QFETCH(QString, expected);
        const std::optional<DesktopLyricMessage> m = desktopLyricMessageFromJson(line);
        QCOMPARE(m.has_value(), read);
        if (!m)
            return;
        const QString got = QString::number(m->isPlaying) + u'|' + m->firstLine.value_or(u"-"_s) +
                            u'|' + m->secondLine.value_or(u"-"_s) + u'|' +
                            QString::number(m->useLastLyric) + u'|' +
                            QString::number(m->playerSettings.has_value());
        QCOMPARE(got, expected);
        // Reached by the row that gives settings without a text size: the absent size falls back
        // to 14.
        if (m->playerSettings)
            QCOMPARE(m->playerSettings->desktopLyricTextSize, 14.0);
    }

    void linesLongerThanTheLimitAreDropped_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("dropped");
        const QByteArray atLimit(8, 'a');
        const QByteArray over(9, 'b');
        // The reader joins "ab" and "c" into "abc", keeps "de" and completes it with "f" from the
        // last chunk.
        QTest::newRow("split across chunks")
            << QList<QByteArray>{"ab", "c\nde", "f\n"} << QList<QByteArray>{"abc", "def"} << 0;
        QTest::newRow("exactly the limit is kept")
            << QList<QByteArray>{atLimit + "\n"} << QList<QByteArray>{atLimit} << 0;
        QTest::newRow("one byte more is dropped, the next line is kept")
            << QList<QByteArray>{over + "\nok\n"} << QList<QByteArray>{"ok"} << 1;
        // The line is 16 bytes in four chunks and is past the limit of 8 from the second chunk on,
        // yet it counts as one dropped line, and "next" is read normally.
        QTest::newRow("a long line over many chunks is dropped once")
            << QList<QByteArray>{"aaaaa", "aaaaa", "aaaaa", "a\nnext\n"}
            << QList<QByteArray>{"next"} << 1;
        QTest::newRow("carriage returns are taken off")
            << QList<QByteArray>{"x\r\n"} << QList<QByteArray>{"x"} << 0;
        // "part" has no line break yet, so it is neither returned nor counted as dropped.
        QTest::newRow("an unfinished line waits")
            << QList<QByteArray>{"done\npart"} << QList<QByteArray>{"done"} << 0;
    }
    void linesLongerThanTheLimitAreDropped()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, dropped);
        // The limit must match the 8 and 9 byte rows above. One reader takes all chunks, because a
        // line may span several.
        MessageLineReader reader(8);
        QList<QByteArray> got;
        for (const QByteArray &chunk : chunks)
            got += reader.feed(chunk);
        QCOMPARE(got, lines);
        QCOMPARE(reader.droppedLines(), dropped);
    }

    void nothingHappensWhileTheFeatureIsOff()
    {
        // Turned off after initDesktopLyrics() has run, so the setting has to be respected as
        // events arrive, not just at start-up.
        AppSettings::player().enableDesktopLyric = false;
        setPlaying(true);
        lifecycleTo(Qt::ApplicationHidden);
        m_manager->events().post(PlayerEvent::ofLyricLine(line(u"one"_s)));
        setPlaying(false);
        QCoreApplication::processEvents();
        QVERIFY(m_host->calls.isEmpty());
        QVERIFY(!m_controller->desktopLyricsOpen());
    }

    // Out of sight while playing: the overlay opens with the settings and the
    // song; back in front it closes.
    void theBackgroundOpensTheOverlayWhilePlaying()
    {
        setPlaying(true);
        lifecycleTo(Qt::ApplicationHidden);
        QTRY_VERIFY(m_controller->desktopLyricsOpen());
        // Permission comes before the window, and both happen once.
        QCOMPARE(m_host->calls, (QStringList{u"permission"_s, u"show 桌面歌词已开启"_s}));
        // A single message carries the state, the song and the settings together. No lyric line
        // has arrived, so the first line is the song's title and artist.
        QCOMPARE(m_host->messages.size(), 1);
        const DesktopLyricMessage &first = m_host->messages.first();
        QVERIFY(first.isPlaying && first.inBackground && !first.useLastLyric);
        QCOMPARE(first.firstLine, std::optional(u"Title A - Singer"_s));
        QVERIFY(first.playerSettings && first.playerSettings->enableDesktopLyric);
        lifecycleTo(Qt::ApplicationActive);
        QTRY_COMPARE(m_host->calls.last(), u"close"_s);
        QVERIFY(!m_controller->desktopLyricsOpen());
    }

    void notPlayingTheBackgroundClosesTheOverlay()
    {
        // Opened directly, because going to the background without playing would not open it.
        QVERIFY(open());
        m_controller->setInLyricSettingsPage(true);
        lifecycleTo(Qt::ApplicationHidden);
        // Forced: even the settings page does not keep it.
        QTRY_COMPARE(m_host->calls.last(), u"close"_s);
    }

    void linesFollowTheDisplayType_data()
    {
        QTest::addColumn<DesktopLyricDisplayType>("type");
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<QString>("shown");
        QTest::newRow("single line") << DesktopLyricDisplayType::singleLine << true << u"one|-"_s;
        QTest::newRow("double line")
            << DesktopLyricDisplayType::doubleLine << true << u"one|after one"_s;
        QTest::newRow("with translation") << DesktopLyricDisplayType::singleLineWithTranslation
                                          << true << u"one|one (translated)"_s;
        // An event without a line clears the lyric: the song takes the first line, and the second
        // stays absent even for the double-line type.
        QTest::newRow("no line shows the song")
            << DesktopLyricDisplayType::doubleLine << false << u"Title A - Singer|-"_s;
    }
    void linesFollowTheDisplayType()
    {
        QFETCH(DesktopLyricDisplayType, type);
        QFETCH(bool, withLine);
        QFETCH(QString, shown);
        AppSettings::player().desktopLyricDisplayType = type;
        QVERIFY(open());
        // Opening sends a message of its own; clearing it leaves the lyric line's message as the
        // first.
        m_host->messages.clear();
        m_manager->events().post(
            PlayerEvent::ofLyricLine(withLine ? std::optional(line(u"one"_s)) : std::nullopt));
        QTRY_COMPARE(m_host->messages.size(), 1);
        QCOMPARE(linesOf(m_host->messages.first()), shown);
        QVERIFY(!m_host->messages.first().useLastLyric);
    }

    // A pause in the background says so at once and closes after the wait;
    // pauses in a row close once, and playing again in time keeps it open.
    void aPauseInTheBackgroundClosesLater()
    {
        setPlaying(true);
        lifecycleTo(Qt::ApplicationHidden);
        QTRY_VERIFY(m_controller->desktopLyricsOpen());
        m_host->messages.clear();
        setPlaying(false);
        // Checked without a turn of the event loop, so the message has to leave within
        // setPlaying() itself.
        QCOMPARE(m_host->messages.size(), 1);
        const DesktopLyricMessage &paused = m_host->messages.first();
        QVERIFY(!paused.isPlaying && paused.inBackground && paused.useLastLyric);
        // The lines are absent and useLastLyric is on, whereas the opening message had a first
        // line and useLastLyric off.
        QVERIFY(!paused.firstLine && !paused.secondLine);
        QVERIFY(m_controller->closePending());
        setPlaying(true);
        QVERIFY(!m_controller->closePending());
        // Pause, play, pause: playing cancels the first wait, and the second runs out, so the
        // count below is one close.
        setPlaying(false);
        setPlaying(true);
        setPlaying(false);
        QTRY_VERIFY(!m_controller->desktopLyricsOpen());
        QCOMPARE(m_host->count(u"close"_s), 1);
        QVERIFY(!m_controller->closePending());
    }

    void theSettingsPageKeepsTheOverlayOpen()
    {
        runTask(m_controller->enterLyricSettingsPage());
        QVERIFY(m_controller->desktopLyricsOpen());
        QVERIFY(m_controller->inLyricSettingsPage());
        // Neither coming to the front nor an explicit close takes the window away while the page
        // is shown.
        lifecycleTo(Qt::ApplicationActive);
        runTask(m_controller->closeDesktopLyrics());
        QVERIFY(m_controller->desktopLyricsOpen());
        m_host->messages.clear();
        // Changed after the window opened, so the 30 in the message shows that the update reads
        // the current settings.
        AppSettings::player().desktopLyricTextSize = 30;
        runTask(m_controller->sendSettingsUpdate());
        QCOMPARE(m_host->messages.size(), 1);
        QVERIFY(m_host->messages.first().useLastLyric);
        QCOMPARE(m_host->messages.first().playerSettings->desktopLyricTextSize, 30.0);
        runTask(m_controller->leaveLyricSettingsPage());
        QVERIFY(!m_controller->desktopLyricsOpen());
        // The window that entering the page opened served the whole test.
        QCOMPARE(m_host->count(u"show"_s), 1);
    }

    // The page counts as shown from its first message on, and a leave while
    // the window still opens clears it and closes the window once it is up.
    void theSettingsPageIsShownFromTheFirstMessage()
    {
        runTask(m_controller->enterLyricSettingsPage());
        QVERIFY(!m_host->messages.isEmpty());
        QVERIFY(m_host->messages.first().inSettingPage);
        runTask(m_controller->leaveLyricSettingsPage());

        // Declared before the task that waits on it, so it outlives that task.
        Gate gate;
        m_host->permissionGate = &gate;
        m_host->messages.clear();
        auto entering = m_controller->enterLyricSettingsPage();
        // The coroutine has run up to the gate by now, and the page is already marked as shown.
        QVERIFY(m_controller->inLyricSettingsPage());
        runTask(m_controller->leaveLyricSettingsPage());
        QVERIFY(!m_controller->inLyricSettingsPage());
        gate.open();
        runTask(std::move(entering));
        QVERIFY(!m_controller->desktopLyricsOpen());
        QVERIFY(!m_controller->inLyricSettingsPage());
        // The gate is a local, so the host must not keep pointing at it.
        m_host->permissionGate = nullptr;
    }

    void refusedPermissionShowsNothing()
    {
        m_host->granted = false;
        QVERIFY(!open());
        QCOMPARE(m_host->calls, QStringList{u"permission"_s});
        // With no window open, a message is dropped and not kept for later.
        runTask(m_controller->sendDesktopLyricMessage(DesktopLyricMessage{}));
        QVERIFY(m_host->messages.isEmpty());
    }

    // A second open while the first waits shows no second window.
    void aSecondOpenWaitsForTheFirst()
    {
        Gate gate;
        m_host->permissionGate = &gate;
        std::optional<bool> first, second;
        // Takes its arguments as parameters, which are copied into the coroutine frame; captures
        // would live in the lambda object instead.
        const auto opening = [](DesktopLyricsController *c,
                                std::optional<bool> *into) -> QCoro::Task<> {
            *into = co_await c->openDesktopLyrics();
        };
        auto a = opening(m_controller.get(), &first);
        auto b = opening(m_controller.get(), &second);
        // The second call is already waiting too, but has not asked for permission again.
        QCOMPARE(m_host->count(u"permission"_s), 1);
        gate.open();
        QTRY_VERIFY(first && second);
        // Both callers get the result of the one open.
        QVERIFY(*first && *second);
        QCOMPARE(m_host->count(u"show"_s), 1);
        QCOMPARE(m_host->messages.size(), 1);
    }

    // Back in front before the overlay was up: it closes as soon as it is.
    void aCloseDuringTheOpenIsNotLost()
    {
        Gate gate;
        m_host->permissionGate = &gate;
        setPlaying(true);
        lifecycleTo(Qt::ApplicationHidden);
        lifecycleTo(Qt::ApplicationActive);
        gate.open();
        QTRY_COMPARE(m_host->calls.last(), u"close"_s);
        QVERIFY(!m_controller->desktopLyricsOpen());
    }

    void anOverlayThatWentAwayOpensAgain()
    {
        QVERIFY(open());
        // The state must drop at once, or the next open() would take the overlay for open; the
        // second "show" proves that a new window came up.
        m_host->crash();
        QVERIFY(!m_controller->desktopLyricsOpen());
        QVERIFY(open());
        QCOMPARE(m_host->count(u"show"_s), 2);
    }
};

VELLORIA_TEST_MAIN(TestDesktopLyrics)
#include "tst_desktoplyrics.moc"
