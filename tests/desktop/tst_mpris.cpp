/*
 * Tests the media session over a real session bus: a PlayerManager with a recording player
 * publishes it, and a second connection acts as the desktop client. Method calls and property
 * writes go in through that client and are checked against the player's recorded calls, the queue
 * and the settings. Events posted on the manager or the player come back as property values and as
 * signals, which BusRecorder collects. Client and service share one thread, so calls wait in the
 * event loop, and effects that may follow a reply are awaited with QTRY checks. The library,
 * manager and client connection are new for each test.
 */
#include "core/appsettings.h"
#include "core/clock.h"
#include "data/songqueries.h"
#include "desktop/mediasession.h"
#include "desktop/mprisservice.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The address the client uses in its calls and signal connections; init() checks that the session
// really registered this name.
const QString service = u"org.mpris.MediaPlayer2.velloria"_s;
const QString path = u"/org/mpris/MediaPlayer2"_s;
const QString playerIface = u"org.mpris.MediaPlayer2.Player"_s;
const QString propertiesIface = u"org.freedesktop.DBus.Properties"_s;

// The 180 is seconds: the tests treat 181'000'000 microseconds as past the end. Title and album
// carry the id, so a value read over the bus tells which song it belongs to.
LibrarySong song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.album = u"Album "_s + id;
    s.artists = {u"Artist"_s};
    s.type = u"music"_s;
    s.duration = 180;
    return LibrarySong(s);
}

} // namespace

// What the client hears from the player object.
class BusRecorder : public QObject {
    Q_OBJECT
public:
    // One entry for each change signal, holding the properties it named, so the size of the list
    // counts signals and not properties.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

public Q_SLOTS:
    // The parameter types must stay in step with the SLOT() text in init(), which Qt matches at
    // run time. The last one, the invalidated names, is not needed here.
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &)
    {
        // PropertiesChanged is one signal for all interfaces of the object; the interface name is
        // its first argument, and changes to others are left out.
        if (interface == playerIface)
            changes.append(changed);
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

class TestMpris : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<LibraryTestDatabase> m_db;
    std::unique_ptr<PlayerManager> m_manager;
    // Borrowed from the manager, which owns the player that the createPlayer hook returns.
    RecordingPlayer *m_player = nullptr;
    // A child object of the manager, gone when the manager is reset.
    MediaSession *m_session = nullptr;
    // Separate from the shared session connection on which the service lives, so requests really
    // cross the bus.
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<BusRecorder> m_heard;

    // Sends without blocking and waits in the event loop. The service answers from this same
    // thread, so a blocking call would keep it from handling the request it waits for.
    QDBusMessage call(QDBusMessage message)
    {
        QDBusPendingCall pending = m_client->asyncCall(message);
        QDBusPendingCallWatcher watcher(pending);
        // After 5 seconds without an answer the reply is no ReplyMessage, and property() then
        // returns an invalid value.
        if (!watcher.isFinished()) {
            QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
            finished.wait(5000);
        }
        return pending.reply();
    }
    QDBusMessage method(const QString &name, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, playerIface, name);
        message.setArguments(arguments);
        return call(message);
    }
    // Get answers with a variant, which has to be unwrapped from QDBusVariant to reach the value.
    // An error gives an invalid QVariant, which converts to false, zero or an empty text.
    QVariant property(const QString &name)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, path, propertiesIface, u"Get"_s);
        message << playerIface << name;
        const QDBusMessage reply = call(message);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QVariant();
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }
    QDBusMessage setProperty(const QString &name, const QVariant &value)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, path, propertiesIface, u"Set"_s);
        // Set expects its third argument as a D-Bus variant; a bare value would give the call
        // another signature.
        message << playerIface << name << QVariant::fromValue(QDBusVariant(value));
        return call(message);
    }
    QVariantMap metadata()
    {
        // The map inside the variant arrives still marshalled as a QDBusArgument, so it needs the
        // cast before its keys can be read.
        return qdbus_cast<QVariantMap>(property(u"Metadata"_s).value<QDBusArgument>());
    }

    // Songs A, B, C queued in a mode, at a position, with A published as playing.
    void queue(PlayMode mode, int current, bool playing)
    {
        QList<QueueItem> items;
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s})
            items.append(queueItemFromSong(song(id)));
        m_manager->queueManager().setState(QueueState(items, current, {}, u"song_list=1"_s, mode));
        // Sets the flag alone, with no playing event; the tests still expect the status to show it
        // once the song is announced below.
        m_player->isPlaying = playing;
        // Announces the song at the given position, so position 2 publishes C.
        m_manager->events().post(PlayerEvent::ofAudioInfo(m_manager->currentQueueItem()));
        QCoreApplication::processEvents();
    }
    void setPlaying(bool playing)
    {
        // Flag first, then the event, so that both tell the same state; the turn of the loop lets
        // the session take it in.
        m_player->isPlaying = playing;
        m_player->events().post(PlayerEvent::ofPlaying(playing));
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so a missing bus is reported once
        // and not by each test.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    }

    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        // The queued songs also exist in the library under the same ids.
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s})
            QVERIFY(!runTask(saveLibrarySong(song(id))).failed());
        m_manager = std::make_unique<PlayerManager>();
        m_manager->hooks().createPlayer = [this](PlayerType type,
                                                 PlayQueueManager &q) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(q, type);
            m_player = player.get();
            return player;
        };
        // Hook and session are both in place before initPlayerManager() runs.
        installMediaSession(*m_manager, nullptr, QDBusConnection::sessionBus(), nullptr);
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        m_session = m_manager->findChild<MediaSession *>();
        QVERIFY(m_session);
        // The client addresses this exact name, so a session registered under another one has to
        // stop the test here and not as a row of failed calls.
        QCOMPARE(m_session->mpris().registeredName(), service);
        // Opened by name. As long as that name is in use, Qt hands out the same connection again,
        // which is why cleanup() has to disconnect it.
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"client"_s));
        QVERIFY(m_client->isConnected());
        m_heard = std::make_unique<BusRecorder>();
        QVERIFY(m_client->connect(service, path, propertiesIface, u"PropertiesChanged"_s,
                                  m_heard.get(),
                                  SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(m_client->connect(service, path, playerIface, u"Seeked"_s, m_heard.get(),
                                  SLOT(seeked(qlonglong))));
    }

    void cleanup()
    {
        // The receiver goes before the connection that delivers to it.
        m_heard.reset();
        m_client.reset();
        // Destroying the QDBusConnection object does not close the connection; this frees the name
        // for the next init().
        QDBusConnection::disconnectFromBus(u"client"_s);
        // Takes the session and the player with it, while the library it may use is still open.
        m_manager.reset();
        m_session = nullptr;
        m_db.reset();
        // Undone here and not in the test that sets a clock, because a failed check leaves that
        // test early.
        setAppClock(nullptr);
        AppSettings::resetForTests();
    }

    void withoutSongTheSessionIsStopped()
    {
        QCOMPARE(property(u"PlaybackStatus"_s).toString(), u"Stopped"_s);
        QCOMPARE(property(u"CanPlay"_s).toBool(), false);
        // An object path cannot be empty, so "no song" is told by the path that MPRIS reserves for
        // it.
        QCOMPARE(metadata().value(u"mpris:trackid"_s).value<QDBusObjectPath>().path(),
                 u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s);
    }

    // The last song without loop mode: back and pause only; after a pause, back and play.
    void statusAndNavigationFollowThePlayer()
    {
        // Index 2 is the last of the three songs: there is a previous one but no next one.
        queue(PlayMode::all, 2, true);
        QCOMPARE(property(u"PlaybackStatus"_s).toString(), u"Playing"_s);
        QCOMPARE(property(u"CanGoNext"_s).toBool(), false);
        QCOMPARE(property(u"CanGoPrevious"_s).toBool(), true);
        QCOMPARE(m_session->handler().playbackState().controls,
                 (QList{MediaAction::skipToPrevious, MediaAction::pause}));
        setPlaying(false);
        QCOMPARE(property(u"PlaybackStatus"_s).toString(), u"Paused"_s);
        // Pausing swaps the last control from pause to play; the navigation stays as it was.
        QCOMPARE(m_session->handler().playbackState().controls,
                 (QList{MediaAction::skipToPrevious, MediaAction::play}));
        // At index 0 two songs follow, so going on is possible again.
        queue(PlayMode::all, 0, false);
        QCOMPARE(property(u"CanGoNext"_s).toBool(), true);
    }

    void playModeShowsAsLoopAndShuffle_data()
    {
        QTest::addColumn<PlayMode>("mode");
        // Two MPRIS properties together describe one play mode: looping the list, looping the
        // track, or shuffle with the loop status "None".
        QTest::addColumn<QString>("loop");
        QTest::addColumn<bool>("shuffle");
        QTest::newRow("all") << PlayMode::all << u"Playlist"_s << false;
        QTest::newRow("shuffle") << PlayMode::shuffle << u"None"_s << true;
        QTest::newRow("one") << PlayMode::one << u"Track"_s << false;
    }
    void playModeShowsAsLoopAndShuffle()
    {
        QFETCH(PlayMode, mode);
        QFETCH(QString, loop);
        QFETCH(bool, shuffle);
        queue(mode, 0, true);
        QCOMPARE(property(u"LoopStatus"_s).toString(), loop);
        QCOMPARE(property(u"Shuffle"_s).toBool(), shuffle);
    }

    // Server ids are any text; the track id must still be an object path.
    void metadataNamesTheSongWithAnEncodedTrackId()
    {
        QueueItemData data = queueItemFromSong(song(u"A"_s)).data();
        // Holds a slash, a space, a letter outside ASCII and a hyphen, none of which may stand in
        // an object path.
        data.id = u"al/b é-1"_s;
        // The slash belongs to the name: it must come back as a list of one artist, not two.
        data.artist = u"AC/DC"_s;
        data.details().artUri = QUrl(u"file:///covers/a.jpg"_s);
        m_manager->queueManager().setState(
            QueueState({QueueItem(data)}, 0, {}, u"song_list=1"_s, PlayMode::all));
        m_manager->events().post(PlayerEvent::ofAudioInfo(QueueItem(data)));
        // 211.5 seconds differs from the 180 of the song, so the length below must come from this
        // event.
        m_manager->events().post(PlayerEvent::ofDuration(211'500'000us));
        const QVariantMap meta = metadata();
        // Letters and digits stay, and each other UTF-8 byte becomes an underscore and two hex
        // digits: "/" is _2F, the space _20, "é" the two bytes _C3_A9 and "-" _2D.
        QCOMPARE(meta.value(u"mpris:trackid"_s).value<QDBusObjectPath>().path(),
                 u"/org/mpris/MediaPlayer2/velloria/track/al_2Fb_20_C3_A9_2D1"_s);
        QCOMPARE(meta.value(u"xesam:title"_s).toString(), u"Title A"_s);
        QCOMPARE(meta.value(u"xesam:album"_s).toString(), u"Album A"_s);
        QCOMPARE(meta.value(u"xesam:artist"_s).toStringList(), QStringList{u"AC/DC"_s});
        QCOMPARE(meta.value(u"mpris:length"_s).toLongLong(), 211'500'000LL);
        QCOMPARE(meta.value(u"mpris:artUrl"_s).toString(), u"file:///covers/a.jpg"_s);
    }

    // With the lock-screen lyric on, the session shows the line as the title.
    void lyricLineBecomesTheTitleWithLockLyric()
    {
        AppSettings::player().enableLockLyric = true;
        queue(PlayMode::all, 0, true);
        CurrentLyricLine line;
        line.index = 3;
        // Names the song that is playing; the line belongs to it.
        line.songId = u"A"_s;
        line.currentLine = u"the third line"_s;
        m_manager->events().post(PlayerEvent::ofLyricLine(line));
        QTRY_COMPARE(metadata().value(u"xesam:title"_s).toString(), u"the third line"_s);
        // The line has taken the title's place, so title and artist move together into the artist
        // field.
        QCOMPARE(metadata().value(u"xesam:artist"_s).toStringList(),
                 QStringList{u"Title A - Artist"_s});
    }

    void methodsActOnThePlayer()
    {
        queue(PlayMode::all, 0, false);
        // Setting up the queue may already have reached the player; from here the list holds what
        // the bus calls cause.
        m_player->calls.clear();
        method(u"Play"_s);
        // The reply can come before the player has acted, so the effect is waited for.
        QTRY_COMPARE(m_player->calls, QStringList{u"play"_s});
        method(u"Pause"_s);
        QTRY_COMPARE(m_player->calls.last(), u"pause"_s);
        // PlayPause follows what the session shows: paused, so it plays.
        method(u"PlayPause"_s);
        QTRY_COMPARE(m_player->calls.last(), u"play"_s);
        method(u"Next"_s);
        QTRY_COMPARE(m_manager->currentQueueIndex(), std::optional(1));
        method(u"Previous"_s);
        QTRY_COMPARE(m_manager->currentQueueIndex(), std::optional(0));
        // Waits for the session to show A again, so that Stop meets a settled state.
        QTRY_COMPARE(metadata().value(u"xesam:title"_s).toString(), u"Title A"_s);
        method(u"Stop"_s);
        QTRY_COMPARE(m_player->calls.last(), u"stop"_s);
        // Stopped is shown although a song is still queued.
        QTRY_COMPARE(property(u"PlaybackStatus"_s).toString(), u"Stopped"_s);
        QVERIFY(m_log.contains(u"系统指令：播放"_s));
        QVERIFY(m_log.contains(u"系统指令：暂停"_s));
    }

    void seekingMovesThePositionAndSaysSo()
    {
        queue(PlayMode::all, 0, true);
        m_player->currentPosition = 10s;
        // An offset in microseconds, not a target: 10 s and 5 s more give 15'000'000, both in the
        // signal and at the player.
        method(u"Seek"_s, {qlonglong(5'000'000)});
        QTRY_COMPARE(m_heard->seeks, QList<qlonglong>{15'000'000});
        QCOMPARE(m_player->calls.last(), u"seek 15000000"_s);
        // 60 seconds back from there lies before the start, so the seek goes to 0.
        method(u"Seek"_s, {qlonglong(-60'000'000)});
        QTRY_COMPARE(m_player->calls.last(), u"seek 0"_s);
        const QString track = MprisService::trackIdFor(u"A"_s);
        // Unlike Seek this is an absolute position, and it names the track it is meant for.
        method(u"SetPosition"_s,
               {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(42'000'000)});
        QTRY_COMPARE(m_player->calls.last(), u"seek 42000000"_s);
        QTRY_COMPARE(m_heard->seeks.last(), 42'000'000LL);
        QCOMPARE(property(u"Position"_s).toLongLong(), 42'000'000LL);
        // Past the end is the next song.
        method(u"Seek"_s, {qlonglong(200'000'000)});
        // 42 s and 200 s make 242 s, beyond the 180 of the song, so the queue moves from index 0
        // to 1.
        QTRY_COMPARE(m_manager->currentQueueIndex(), std::optional(1));
        // The sum saturates: the largest offset is still past the end, the
        // smallest still before the start.
        m_player->currentPosition = 10s;
        // A plain sum of 10'000'000 and the largest value would overflow and could turn negative,
        // which would look like a seek to the start and not to the next song.
        method(u"Seek"_s, {std::numeric_limits<qlonglong>::max()});
        QTRY_COMPARE(m_manager->currentQueueIndex(), std::optional(2));
        m_player->calls.clear();
        m_player->currentPosition = 10s;
        method(u"Seek"_s, {std::numeric_limits<qlonglong>::min()});
        // Comparing the whole list also shows that the queue did not move and nothing else was
        // asked of the player.
        QTRY_COMPARE(m_player->calls, QStringList{u"seek 0"_s});
    }

    void loopShuffleAndVolumeCanBeSet()
    {
        queue(PlayMode::all, 0, true);
        QCOMPARE(setProperty(u"LoopStatus"_s, u"Track"_s).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(property(u"LoopStatus"_s).toString(), u"Track"_s);
        QCOMPARE(m_manager->queueManager().state()->playMode, PlayMode::one);
        // The play mode is a single value, so shuffle replaces the "one" set before.
        setProperty(u"Shuffle"_s, true);
        QTRY_COMPARE(property(u"Shuffle"_s).toBool(), true);
        QCOMPARE(m_manager->queueManager().state()->playMode, PlayMode::shuffle);
        setProperty(u"Shuffle"_s, false);
        // Turning shuffle off leads to "all", not back to the "one" that came before it.
        QTRY_COMPARE(property(u"LoopStatus"_s).toString(), u"Playlist"_s);
        QCOMPARE(m_manager->queueManager().state()->playMode, PlayMode::all);

        // The mode changes above sent signals too; clearing them makes the next one the volume's.
        m_heard->changes.clear();
        QCOMPARE(setProperty(u"Volume"_s, 0.4).type(), QDBusMessage::ReplyMessage);
        // Read without waiting: the setting is already written when the reply arrives.
        QCOMPARE(AppSettings::player().volume, 0.4);
        QCOMPARE(property(u"Volume"_s).toDouble(), 0.4);
        QTRY_VERIFY(!m_heard->changes.isEmpty());
        QCOMPARE(m_heard->changes.last().value(u"Volume"_s).toDouble(), 0.4);
        // Values above the range are limited to 1.0, not refused.
        setProperty(u"Volume"_s, 7.0);
        QCOMPARE(property(u"Volume"_s).toDouble(), 1.0);
    }

    void rateSetsTheSpeed()
    {
        queue(PlayMode::all, 0, true);
        QVERIFY(setProperty(u"Rate"_s, 1.5).type() == QDBusMessage::ReplyMessage);
        QTRY_COMPARE(m_player->calls.last(), u"speed 1.5"_s);
        QTRY_COMPARE(property(u"Rate"_s).toDouble(), 1.5);
    }

    // Each bad call leaves the player untouched.
    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("what");
        // Arguments of the wrong type get an error reply. Well-typed values that cannot be used
        // get a normal reply and change nothing.
        QTest::addColumn<bool>("errorReply");
        QTest::newRow("seek with a text") << u"seekText"_s << true;
        QTest::newRow("set position with a text track") << u"positionText"_s << true;
        QTest::newRow("set position of another track") << u"otherTrack"_s << false;
        QTest::newRow("set position past the end") << u"pastEnd"_s << false;
        QTest::newRow("set position before the start") << u"negative"_s << false;
        // "None" is what shuffle shows, as the play mode table above has it, so with shuffle off
        // no mode stands for it.
        QTest::newRow("loop status without a play mode") << u"loop"_s << false;
        QTest::newRow("volume not a number") << u"volumeNaN"_s << false;
        QTest::newRow("rate as a text") << u"rateText"_s << true;
        QTest::newRow("rate too fast") << u"rateHigh"_s << false;
        QTest::newRow("rate not a number") << u"rateNaN"_s << false;
        QTest::newRow("negative rate") << u"rateNegative"_s << false;
        QTest::newRow("open an address") << u"openUri"_s << false;
    }
    void badArgumentsAreRefused()
    {
        QFETCH(QString, what);
        QFETCH(bool, errorReply);
        queue(PlayMode::all, 0, true);
        // Whatever the setup caused is dropped, so the empty list checked at the end speaks for
        // the bad call alone.
        m_player->calls.clear();
        // The song that is playing, so in the rows using it the position is the one thing wrong.
        // The other-track row names B instead.
        const QVariant track =
            QVariant::fromValue(QDBusObjectPath(MprisService::trackIdFor(u"A"_s)));
        QDBusMessage reply;
        if (what == u"seekText"_s)
            reply = method(u"Seek"_s, {u"5000000"_s});
        else if (what == u"positionText"_s)
            reply = method(u"SetPosition"_s, {u"A"_s, qlonglong(1)});
        else if (what == u"otherTrack"_s)
            reply = method(u"SetPosition"_s,
                           {QVariant::fromValue(QDBusObjectPath(MprisService::trackIdFor(u"B"_s))),
                            qlonglong(1)});
        else if (what == u"pastEnd"_s)
            reply = method(u"SetPosition"_s, {track, qlonglong(181'000'000)});
        else if (what == u"negative"_s)
            reply = method(u"SetPosition"_s, {track, qlonglong(-1)});
        else if (what == u"loop"_s)
            reply = setProperty(u"LoopStatus"_s, u"None"_s);
        else if (what == u"volumeNaN"_s)
            reply = setProperty(u"Volume"_s, std::nan(""));
        else if (what == u"rateText"_s)
            reply = setProperty(u"Rate"_s, u"fast"_s);
        else if (what == u"rateHigh"_s)
            reply = setProperty(u"Rate"_s, 5.0);
        else if (what == u"rateNaN"_s)
            reply = setProperty(u"Rate"_s, std::nan(""));
        else if (what == u"rateNegative"_s)
            reply = setProperty(u"Rate"_s, -1.0);
        else
            reply = method(u"OpenUri"_s, {u"file:///etc/passwd"_s});
        QCOMPARE(reply.type() == QDBusMessage::ErrorMessage, errorReply);
        // A call that got through runs before this one is answered.
        QCOMPARE(property(u"LoopStatus"_s).toString(), u"Playlist"_s);
        // These are the values from before the call; a bad request that slipped through would show
        // in one of them, in the player's calls or in a seek signal.
        QCOMPARE(property(u"Shuffle"_s).toBool(), false);
        QCOMPARE(property(u"Rate"_s).toDouble(), 1.0);
        QCOMPARE(property(u"Volume"_s).toDouble(), 1.0);
        QVERIFY2(m_player->calls.isEmpty(), qPrintable(m_player->calls.join(u", "_s)));
        QVERIFY(m_heard->seeks.isEmpty());
    }

    // A burst of state changes in one turn of the loop is one change signal.
    void changesAreCoalescedIntoOneSignal()
    {
        queue(PlayMode::all, 0, false);
        // The setup sends a signal of its own. It has to be out before the list is cleared, or it
        // would be counted with the burst.
        QTRY_VERIFY(!m_heard->changes.isEmpty());
        m_heard->changes.clear();
        m_player->isPlaying = true;
        m_player->events().post(PlayerEvent::ofPlayState(PlayerProcessingState::buffering));
        m_player->events().post(PlayerEvent::ofPlaying(true));
        m_player->events().post(PlayerEvent::ofPlayState(PlayerProcessingState::ready));
        // The same songs with the last one current, so CanGoNext turns false within the same
        // burst.
        m_manager->queueManager().setState(QueueState(m_manager->queueManager().state()->items, 2,
                                                      {}, u"song_list=1"_s, PlayMode::all));
        m_manager->events().post(PlayerEvent::ofAudioInfo(m_manager->currentQueueItem()));
        // The three player events, the new queue and the song change end up in one signal that
        // carries the final values, not the steps between.
        QTRY_COMPARE(m_heard->changes.size(), 1);
        const QVariantMap first = m_heard->changes.first();
        QCOMPARE(first.value(u"PlaybackStatus"_s).toString(), u"Playing"_s);
        QCOMPARE(first.value(u"CanGoNext"_s).toBool(), false);
        QVERIFY(first.contains(u"Metadata"_s));
        // Position moves all the time while playing; clients read it when they need it, and jumps
        // are told by Seeked.
        QVERIFY(!first.contains(u"Position"_s));
        // Nothing changed, nothing sent; the next change is a signal of its own.
        m_player->events().post(PlayerEvent::ofPlaying(true));
        setPlaying(false);
        // Two in total: the repeated "playing" added none and the pause added one, which names the
        // status alone.
        QTRY_COMPARE(m_heard->changes.size(), 2);
        QCOMPARE(m_heard->changes.last().keys(), QStringList{u"PlaybackStatus"_s});
    }

    // A seek made in the window (the position jumps) is announced too.
    void aJumpOfThePositionIsASeek()
    {
        // Real time would make the expected position vary; with this clock the distance between
        // two reports is exact.
        ManualClock clock;
        setAppClock(&clock);
        queue(PlayMode::all, 0, true);
        // Reports a position within the 180 second song, as the player does while it runs.
        const auto at = [this](PlayerDuration position) {
            m_player->events().post(PlayerEvent::ofPosition(PositionInfo{position, 0us, 180s}));
        };
        // From 1 s to 2 s to 3 s the position moves just as far as the clock, so these reports are
        // ordinary playing.
        at(1s);
        clock.advanceMs(1000);
        at(2s);
        clock.advanceMs(1000);
        at(3s);
        clock.advanceMs(100);
        // Only 0.1 s has passed, so about 3.1 s would be expected; 90 s is far off and is
        // announced as a seek to the new position. The list must hold that one entry, so the
        // steady steps announced none.
        at(90s);
        QTRY_COMPARE(m_heard->seeks, QList<qlonglong>{90'000'000});
    }
};

VELLORIA_TEST_MAIN(TestMpris)
#include "tst_mpris.moc"
