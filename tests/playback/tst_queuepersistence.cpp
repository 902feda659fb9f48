/*
 * Saves play queues, restores them and checks what survives. A save writes an order number to each
 * song's local record and a JSON text to the settings under last_playlist; a restore needs both,
 * taking the parsed text from the shared lastPlaylist() and finding the songs in the library. The
 * tests run that path whole, with damaged text, with places that were lost, and with a second
 * queue installed halfway. Two more cover the delayed save after a pause and the stored position
 * of long tracks. Settings and lastPlaylist() outlive a single test, so init() and cleanup() reset
 * them around each run.
 */
#include "core/appsettings.h"
#include "core/settingsstore.h"
#include "data/localsongqueries.h"
#include "logcapture.h"
#include "playback/lastplaylist.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/longaudioprogress.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queuepersistence.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "servers/musicserverstore.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An upper limit in milliseconds: the waits end as soon as their condition holds, so a large value
// costs time only when a test fails.
constexpr int kWaitMs = 15000;

// Library songs with local state, saved at once.
QList<QueueItem> addSongs(int count, const QString &prefix = u"s"_s)
{
    QList<LibrarySong> songs;
    QList<QueueItem> items;
    for (int i = 0; i < count; ++i) {
        Song song;
        // Ids are the prefix and a running number, such as a0, a1, a2. Tests that need two
        // separate queues pass different prefixes so their songs do not collide.
        song.id = prefix + QString::number(i);
        song.title = song.id;
        song.album = u"Album"_s;
        song.albumId = u"al"_s;
        song.artists = {u"Artist"_s};
        song.artistIds = {u"ar"_s};
        song.type = u"music"_s;
        song.duration = 200;
        LibrarySong library(song);
        // Each song gets a local record, the kind getLocalSong() returns later with its order
        // number or progress.
        library.localSong = LocalSong(song.id);
        songs.append(library);
        items.append(queueItemFromSong(library));
    }
    // Waits for the write to finish, so a save or restore that follows finds the songs in the
    // library.
    awaitTask(saveLibrarySongs(songs));
    return items;
}

QStringList idsOf(const QList<QueueItem> &items)
{
    QStringList ids;
    for (const QueueItem &item : items)
        ids.append(item->id);
    return ids;
}

std::optional<QJsonObject> storedQueue()
{
    const std::optional<QByteArray> text = readSettingText(u"last_playlist"_s);
    if (!text)
        return std::nullopt;
    // Text that is not JSON gives an empty object here, not nullopt. A value therefore proves only
    // that the setting exists, and the tests go on to check its fields.
    return QJsonDocument::fromJson(*text).object();
}

} // namespace

class TestQueuePersistence : public QObject {
    Q_OBJECT

    LogCapture m_log;
    std::unique_ptr<PlaybackWorld> m_world;

    // Counts the lines holding the text. The log belongs to the test object and spans its runs, so
    // tests compare a count from before with one from after.
    int logCount(const QString &needle) const { return int(m_log.lines().filter(needle).size()); }

private Q_SLOTS:
    void init()
    {
        // The settings must be open before the old queue can be removed, and it is removed before
        // the world is built, so that each run starts without a saved queue.
        openPreferences();
        preferences()->remove(u"last_playlist"_s);
        m_world = std::make_unique<PlaybackWorld>();
    }

    void cleanup()
    {
        // The world goes first. A delayed save still waiting is then cancelled, or it could write
        // this run's queue during the next one, and the settings close last because the steps
        // before may still use them.
        m_world.reset();
        AppSettings::saveQueueDebounced().cancel();
        lastPlaylist().reset();
        closePreferencesForTests();
    }

    void aSavedQueueComesBack_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("restored");
        // The longest queue that comes back: 2000 songs do, 2001 do not.
        QTest::newRow("2000 songs") << 2000 << false << true;
        // Too long to keep its order numbers.
        QTest::newRow("2001 songs") << 2001 << false << false;
        // A song's row holds one order number: the saved text names the songs.
        QTest::newRow("a song twice") << 5 << true << true;
    }

    void aSavedQueueComesBack()
    {
        QFETCH(int, length);
        QFETCH(bool, duplicate);
        QFETCH(bool, restored);
        QList<QueueItem> items = addSongs(length);
        // Puts s0 at both index 0 and index 5, so the queue has six places but five different
        // songs.
        if (duplicate)
            items.append(items.first());
        // The reversed order keeps places and indices apart: with six items it is 5, 4, 3, 2, 1,
        // 0, so position 3 is the item at index 2. A mix-up of the two would show in the
        // comparisons below.
        QList<int> order;
        for (int i = int(items.size()) - 1; i >= 0; --i)
            order.append(i);
        {
            // The first manager lives only in this block, so it is gone before the next one
            // restores, as after a restart.
            PlayerManager manager;
            manager.queueManager().setState(
                QueueState(items, 3, order, u"album=al"_s, PlayMode::shuffle,
                           SongListPageArgs{u"album"_s, u"A"_s, u"B"_s, u"al"_s}));
            QVERIFY(!runTask(saveQueueState(manager)).failed());
        }
        const std::optional<QJsonObject> stored = storedQueue();
        QVERIFY(stored);
        QCOMPARE(stored->value(u"currentIndex"_s).toInt(), 3);
        // The text is written at full length even for 2001 songs. What is refused is the restore,
        // not the save.
        QCOMPARE(stored->value(u"effectiveIndices"_s).toArray().size(), items.size());

        // The next start reads the text back and finds the songs again.
        const int restoredBefore = logCount(u"播放列表恢复完成"_s);
        const int refusedBefore = logCount(u"播放列表未恢复："_s);
        // Saving also sets lastPlaylist() in memory, so it is overwritten with what the stored
        // text yields. Without this the restore would not depend on the text.
        lastPlaylist() = queueStateFromJson(*readSettingText(u"last_playlist"_s));
        PlayerManager next;
        // A queue that is refused is not an error: the task succeeds, the state stays empty and a
        // log line tells of it.
        QVERIFY(!runTask(restoreLastQueue(next.queueManager())).failed());
        const std::optional<QueueState> &state = next.queueManager().state();
        QCOMPARE(state.has_value(), restored);
        if (restored) {
            QCOMPARE(idsOf(state->items), idsOf(items));
            QCOMPARE(state->effectiveIndices, order);
            QCOMPARE(state->currentIndex, std::optional(3));
            QCOMPARE(state->playMode, PlayMode::shuffle);
            QCOMPARE(state->pageInfo->pageTitle, u"A"_s);
            QCOMPARE(logCount(u"播放列表恢复完成"_s), restoredBefore + 1);
        } else {
            QCOMPARE(logCount(u"播放列表未恢复："_s), refusedBefore + 1);
        }
    }

    // The save writes the order numbers first and waits for them; a queue
    // installed meanwhile is the next save's, never stored with this one's
    // numbers.
    void aQueueInstalledDuringTheSaveWaitsForItsOwnSave()
    {
        const QList<QueueItem> first = addSongs(3, u"a"_s);
        const QList<QueueItem> second = addSongs(2, u"b"_s);
        PlayerManager manager;
        manager.queueManager().setState(
            QueueState(first, 1, {2, 0, 1}, u"album=a"_s, PlayMode::shuffle));
        // A QCoro task starts running when it is called and returns at its first wait, so the next
        // line installs the second queue while this save is still under way.
        QCoro::Task<> save = saveQueueState(manager);
        manager.queueManager().setState(QueueState(second, 0, {}, u"album=b"_s, PlayMode::all));
        QVERIFY(!runTask(std::move(save)).failed());

        const std::optional<QJsonObject> stored = storedQueue();
        QVERIFY(stored);
        QCOMPARE(stored->value(u"id"_s).toString(), u"album=a"_s);
        QCOMPARE(stored->value(u"effectiveIndices"_s).toArray().size(), 3);
        QCOMPARE(stored->value(u"currentIndex"_s).toInt(), 1);
        QCOMPARE(lastPlaylist()->id, u"album=a"_s);
        // The number is the song's index in the items, not its place in the play order: a2 is
        // played first, at place 0, but stores 2.
        QCOMPARE(awaitTask(getLocalSong(u"a2"_s))->lastQueueOrder, 2);
        // The second queue was only installed, so its songs have no order number until a save of
        // their own.
        QCOMPARE(awaitTask(getLocalSong(u"b0"_s))->lastQueueOrder, std::nullopt);
    }

    // A saved queue that does not fit its songs neither restores nor keeps
    // the player from starting: the queue starts empty and the log says why.
    void aDamagedSavedQueueStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        // The shared end of the JSON text. Each row that uses it supplies the id, the order and
        // the current position, which hold the one thing wrong with it.
        const QByteArray tail = R"(,"position":0,"playMode":0,"pageInfo":null})";
        QTest::newRow("not JSON") << QByteArray("{\"id\": \"q\", effectiveIndices")
                                  << u"读取设置失败，已改用默认值：last_playlist"_s;
        // For three songs the order must hold 0, 1 and 2 once each; here 0 comes twice and 1 is
        // absent.
        QTest::newRow("order not a permutation")
            << R"({"id":"q","effectiveIndices":[0,0,2],"currentIndex":0)" + tail
            << u"播放顺序不是 0 到 2 的排列"_s;
        // Three songs allow the positions 0 to 2, so 3 is the first value out of range.
        QTest::newRow("current position past the end")
            << R"({"id":"q","effectiveIndices":[0,1,2],"currentIndex":3)" + tail
            << u"当前位置 3 超出播放队列"_s;
        QTest::newRow("no current position")
            << R"({"id":"q","effectiveIndices":[0,1,2],"currentIndex":null)" + tail
            << u"没有当前位置"_s;
    }

    void aDamagedSavedQueueStartsEmpty()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const QList<QueueItem> items = addSongs(3);
        // The songs get proper order numbers, so the text alone is to blame when the restore
        // refuses.
        awaitTask(saveQueueOrder(idsOf(items)));
        // Counted before the settings load, since the message for unreadable text comes from
        // reading the setting and not from the restore.
        const int before = logCount(why);
        preferences()->setValue(u"last_playlist"_s, QString::fromUtf8(text));
        // Both loads are registered before loadSettings() runs, so that it reads the saved queue.
        installMusicServerLoad();
        installLastPlaylistLoad();
        QVERIFY(!runTask(loadSettings()).failed());

        PlayerManager manager;
        installLocalPlayback(manager, testPlayerOptions());
        // Starting the player must succeed although the queue is refused, and the checks below
        // want a usable player with no queue state.
        QVERIFY(!runTask(manager.initPlayerManager()).failed());
        QVERIFY(manager.initialized());
        QVERIFY(manager.playerFor());
        QVERIFY(!manager.queueManager().state());
        QVERIFY2(logCount(why) > before, qPrintable(why));
        // Nothing is lost: the saved text stays until the next save.
        QVERIFY(preferences()->contains(u"last_playlist"_s));
    }

    // A queue saved before the saved text named its songs keeps one order
    // number per song: a song queued twice kept only its last place, a song
    // deleted since none. The queue comes back without those places.
    void aSavedQueueThatLostPlacesComesBackWithoutThem_data()
    {
        QTest::addColumn<QStringList>("queued"); // in items order, as saved then
        QTest::addColumn<QString>("order");      // the saved effectiveIndices
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("played"); // the restored play order
        QTest::addColumn<int>("restoredCurrent");
        QTest::addColumn<qint64>("position");
        // r1 stands at indices 1 and 3. Its record holds one number and the later write wins, so
        // index 3 remains and index 1 is lost.
        const QStringList repeat{u"r0"_s, u"r1"_s, u"r2"_s, u"r1"_s, u"r3"_s};
        // The current place 3 is the r1 that was kept. With index 1 gone before it, it moves up to
        // 2, and the song is the same, so the position of 61000 ms stays.
        QTest::newRow("on the song kept")
            << repeat << u"0,1,2,3,4"_s << 3 << QStringList{u"r0"_s, u"r2"_s, u"r1"_s, u"r3"_s} << 2
            << qint64(61000);
        // The current place 1 is the lost r1. The next one kept is r2, now at place 1, and it
        // starts at 0 because the saved position belonged to another song.
        QTest::newRow("on the place lost: the next one, from its start")
            << repeat << u"0,1,2,3,4"_s << 1 << QStringList{u"r0"_s, u"r2"_s, u"r1"_s, u"r3"_s} << 1
            << qint64(0);
        // The order 4, 1, 3, 0, 2 loses its entry 1 and leaves r3, r1, r0, r2. The current place 4
        // was r2, which is now at 3 and keeps its position.
        QTest::newRow("shuffled") << repeat << u"4,1,3,0,2"_s << 4
                                  << QStringList{u"r3"_s, u"r1"_s, u"r0"_s, u"r2"_s} << 3
                                  << qint64(61000);
        // r0 keeps only index 4, so the order 4, 3, 2, 1, 0 shrinks to r0, r2, r1. The current
        // place 4 was index 0, which is lost with nothing after it, so the last one kept is taken,
        // r1 at place 2, from its start.
        QTest::newRow("the last place lost: the last one kept")
            << QStringList{u"r0"_s, u"r1"_s, u"r0"_s, u"r2"_s, u"r0"_s} << u"4,3,2,1,0"_s << 4
            << QStringList{u"r0"_s, u"r2"_s, u"r1"_s} << 2 << qint64(0);
    }

    void aSavedQueueThatLostPlacesComesBackWithoutThem()
    {
        QFETCH(QStringList, queued);
        QFETCH(QString, order);
        QFETCH(int, current);
        QFETCH(QStringList, played);
        QFETCH(int, restoredCurrent);
        QFETCH(qint64, position);
        addSongs(4, u"r"_s);
        awaitTask(saveQueueOrder(queued));
        // The text is put together by hand because it must lack the song ids a save writes now.
        // Only the order numbers tell the restore which songs belong to it.
        const QByteArray text = R"({"id":"q","effectiveIndices":[)" + order.toUtf8() +
                                R"(],"currentIndex":)" + QByteArray::number(current) +
                                R"(,"position":61000,"playMode":0,"pageInfo":null})";
        lastPlaylist() = queueStateFromJson(text);
        QVERIFY(lastPlaylist());
        PlayerManager manager;
        QVERIFY(!runTask(restoreLastQueue(manager.queueManager())).failed());
        const std::optional<QueueState> &state = manager.queueManager().state();
        QVERIFY(state);
        QCOMPARE(idsOf(state->orderedItems()), played);
        QCOMPARE(state->currentIndex, std::optional(restoredCurrent));
        QCOMPARE(state->position, position);
    }

    // The save waits for 1 s of quiet after the playing state changed, and
    // keeps the position in whole milliseconds.
    void pausingSavesTheQueueOneSecondLater()
    {
        // In real time, and long: an output without a clock would play the
        // queue through before the pause, which then changes nothing.
        PlayerManager manager;
        installLocalPlayback(manager, testPlayerOptions(true));
        QVERIFY(!runTask(manager.initPlayerManager()).failed());
        // The cast is unchecked and relies on installLocalPlayback() having made the manager's
        // player a LocalPlayer.
        auto *output = static_cast<LocalPlayer *>(manager.playerFor());
        const QList<QueueItem> items{m_world->addTone(u"A"_s, u"wav"_s, 60),
                                     m_world->addTone(u"B"_s, u"wav"_s, 1)};
        auto context = std::make_shared<RecordingViewContext>();
        QVERIFY(!runTask(manager.queueManager().replaceQueueAndPlay(
                             context, QueueState(items, 0, {}, u"test"_s, PlayMode::all)))
                     .failed());
        // A position beyond 100 ms shows that sound is really advancing, so the pause is a true
        // change of state and triggers a save.
        QTRY_VERIFY_WITH_TIMEOUT(output->playing() && output->position() > 100ms, kWaitMs);

        // Started before the call: the quiet second counts from the state
        // change, which comes before pause() returns.
        QElapsedTimer sincePause;
        sincePause.start();
        QVERIFY(!runTask(output->pause()).failed());
        // The pause must have left the save waiting. Had it run at once, the elapsed time checked
        // below would mean nothing.
        QVERIFY(AppSettings::saveQueueDebounced().isPending());
        preferences()->remove(u"last_playlist"_s); // a save of the start may have run
        QTRY_VERIFY_WITH_TIMEOUT(storedQueue().has_value(), kWaitMs);
        // The 5 ms below a full second allow for a timer that fires slightly early.
        QVERIFY2(sincePause.elapsed() >= 995, qPrintable(QString::number(sincePause.elapsed())));
        // Where the pause left the song, cut to whole milliseconds: a second
        // after the pause the reported time has long come to rest.
        const std::optional<PlayerDuration> paused = output->position();
        QVERIFY(paused && *paused > PlayerDuration(0));
        // The cast cuts and does not round: 1234.9 ms becomes 1234, the same as the save must
        // write.
        const qint64 pausedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(*paused).count();
        QCOMPARE(storedQueue()->value(u"position"_s).toInteger(), pausedMs);
        QCOMPARE(lastPlaylist()->position, pausedMs);
        // Besides the text, the delayed save also wrote the order numbers, here the index of each
        // song in the queue.
        QCOMPARE(awaitTask(getLocalSong(u"A"_s))->lastQueueOrder, 0);
        QCOMPARE(awaitTask(getLocalSong(u"B"_s))->lastQueueOrder, 1);
    }

    // What the queue save keeps of a long track's position.
    void theLongTrackRule_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("position");
        QTest::addColumn<std::optional<int>>("kept"); // before the save
        QTest::addColumn<std::optional<int>>("after");
        const std::optional<int> none;
        // The outcome depends on how far the track has played: 480 of 600 seconds is stored, while
        // 570 is close enough to the end to drop the stored 300, so the track starts over next
        // time.
        QTest::newRow("8:00 of 10:00 is kept") << 600 << 480 << none << std::optional(480);
        QTest::newRow("9:30 of 10:00 clears") << 600 << 570 << std::optional(300) << none;
        // Eight seconds in is too early to count, so the earlier 300 is neither replaced nor
        // cleared.
        QTest::newRow("0:08 leaves it") << 600 << 8 << std::optional(300) << std::optional(300);
        // The limit of 7 minutes is 420 seconds and the track must be longer than that: 420 stores
        // nothing, 421 does.
        QTest::newRow("a track of exactly 7:00 is no long track") << 420 << 200 << none << none;
        QTest::newRow("one of 7:01 is") << 421 << 200 << none << std::optional(200);
    }

    void theLongTrackRule()
    {
        QFETCH(int, duration);
        QFETCH(int, position);
        QFETCH(std::optional<int>, kept);
        QFETCH(std::optional<int>, after);
        // The rule reads these shared settings, so both are set before the call. The minimum is in
        // minutes, while the durations in the rows are in seconds.
        AppSettings::player().saveLongAudioProgress = true;
        AppSettings::player().longAudioMinDuration = 7;
        QueueItem item = addSongs(1, u"long"_s).first();
        // Only the queue item gets the row's duration. The song in the library keeps its 200
        // seconds, under the limit, so the rows that store a position show that the item's value
        // decides.
        item.edit().duration = duration;
        LocalSong local(item->id);
        // Plants the progress of an earlier save, so the test can tell a value left alone from one
        // that was cleared or replaced.
        local.lastPlayProgress = kept;
        awaitTask(saveLocalSong(local));
        QVERIFY(!runTask(storeLongAudioPosition(item, std::chrono::seconds(position))).failed());
        QCOMPARE(awaitTask(getLocalSong(item->id))->lastPlayProgress, after);
    }
};

VELLORIA_TEST_MAIN(TestQueuePersistence)
#include "tst_queuepersistence.moc"
