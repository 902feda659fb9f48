/*
 * Runs the play queue against a test library database, with covers, lyrics and palettes supplied
 * by hooks. A refresh looks the current song up in the library, posts the item, loads the extras
 * and posts it again, and the tests follow that path through the recorded audio info events. Gates
 * keyed by song id hold a single load back, which lets a test change the queue in the middle of a
 * refresh. Part of the work runs on a database worker, so tests poll or settle before they check.
 * An output exists only in tests that call withOutput(); the others work on the queue alone.
 */
#include "servers/musicserversettings.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace {

// Title, album and album id are derived from the id, so a value that ends up on the wrong song can
// be recognised.
LibrarySong song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.album = u"Album "_s + id;
    // The cover hook in init() cuts off exactly three characters to get the song id back, so this
    // prefix must keep its length.
    s.albumId = u"al-"_s + id;
    s.artists = {u"Artist"_s};
    s.artistIds = {u"ar"_s};
    s.type = u"music"_s;
    s.duration = 180;
    return LibrarySong(s);
}

QueueItem item(const QString &id)
{
    return queueItemFromSong(song(id));
}

// letters(3) gives A, B, C, and letters(0) gives an empty list.
QStringList letters(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QString(QChar(u'A' + i)));
    return ids;
}

// The current index counts positions in the play order, not in the item list. With four letters,
// index 1 and order {0, 3, 1, 2}, the current song is items[3], which is D. An empty order stands
// for list order.
QueueState queueOf(const QStringList &ids, std::optional<int> current, QList<int> order = {},
                   PlayMode mode = PlayMode::all, const QString &source = u"song_list=1"_s)
{
    QList<QueueItem> items;
    for (const QString &id : ids)
        items.append(item(id));
    return QueueState(items, current, order, source, mode);
}

// The play order the manager keeps, checked against the one the state gives.
QStringList orderedIds(PlayQueueManager &queue)
{
    const QList<QueueItem> kept = queue.orderedItems();
    const QList<QueueItem> fresh =
        queue.state() ? queue.state()->orderedItems() : QList<QueueItem>();
    // A mismatch comes back as a one-entry list that no test expects, so the caller's comparison
    // fails and prints the reason.
    if (kept != fresh)
        return {u"kept play order differs"_s};
    QStringList ids;
    for (const QueueItem &i : kept)
        ids.append(i->id);
    return ids;
}

// Used both by the cover hook and by the expectations, so the two cannot drift apart.
QString coverOf(const QString &id)
{
    return u"/covers/"_s + id + u".jpg"_s;
}

// The colour comes from the low 24 bits of the file name's hash, with alpha forced to ff.
// Different covers thus give different palettes in practice, which shows when a palette was taken
// from the wrong cover.
CoverPalette paletteOf(const QString &file)
{
    return CoverPalette{0xff000000u | quint32(qHash(file) & 0xffffff), std::nullopt, std::nullopt};
}

// Takes the list by value because it sorts it. After sorting, entry i must be i: {0, 2, 2} fails
// at index 1, where a duplicate has pushed out the 1. A short list such as {0, 1} for size 3
// passes the loop and is caught by the size check.
bool isPermutation(QList<int> order, int size)
{
    std::sort(order.begin(), order.end());
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i) != i)
            return false;
    }
    return order.size() == size;
}

} // namespace

class TestPlayQueueManager : public QObject {
    Q_OBJECT

    LogCapture m_log;
    // Declared before the manager so that it is destroyed after it; cleanup() keeps the same
    // order.
    std::unique_ptr<LibraryTestDatabase> m_db;
    std::unique_ptr<PlayerManager> m_manager;
    // Borrowed from the manager, and null in tests that do not call withOutput().
    RecordingPlayer *m_player = nullptr;
    QList<std::optional<QueueItem>> m_audioInfo;
    int m_queueEvents = 0;
    // Album ids in the order in which covers were asked for, including those fetched ahead for the
    // next song.
    QStringList m_coverRequests;
    // Per song id: the gate its cover, lyric or palette waits behind.
    QMap<QString, Gate *> m_coverGates, m_lyricGates, m_paletteGates;

    PlayQueueManager &queue() { return m_manager->queueManager(); }

    // Waits for each save to finish. A refresh completes only for songs that have a row in the
    // library.
    void storeSongs(const QStringList &ids)
    {
        for (const QString &id : ids)
            runTask(saveLibrarySong(song(id)));
    }

    // Lets the database worker and the loop finish what is under way.
    void settle()
    {
        // One round is not enough: a worker result handled by the loop can start another query,
        // whose result needs a further turn. Five rounds cover the chains used here.
        for (int i = 0; i < 5; ++i) {
            m_db->database().waitForIdle();
            QCoreApplication::processEvents();
        }
    }

    void withOutput()
    {
        // Returns null for any type but the local one. Initialisation still succeeds, with a
        // single output to record.
        m_manager->hooks().createPlayer = [this](PlayerType type,
                                                 PlayQueueManager &q) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(q, type);
            m_player = player.get();
            return player;
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        QVERIFY(m_player);
    }

    static QCoro::Task<> passGate(Gate *gate)
    {
        // A song without an entry in a gate map gets a null pointer from QMap::value(), so its
        // load goes straight through.
        if (gate)
            co_await gate->wait();
    }

private Q_SLOTS:
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        // The database has to be there before the manager, whose queue reads songs from it.
        m_db = std::make_unique<LibraryTestDatabase>();
        m_manager = std::make_unique<PlayerManager>();
        m_player = nullptr;
        m_audioInfo.clear();
        m_queueEvents = 0;
        m_coverRequests.clear();
        PlayQueueHooks &hooks = queue().hooks();
        hooks.loadCover = [this](CoverKey key) -> QCoro::Task<CoverFile> {
            // Recorded before the wait, so a request that is still held at a gate counts as well.
            m_coverRequests.append(key.id);
            const QString id = key.id.mid(3); // the album ids are "al-" + song id
            co_await passGate(m_coverGates.value(id));
            co_return CoverFile{u"http://127.0.0.1/cover/"_s + id, coverOf(id)};
        };
        hooks.fetchMissingLyrics = [this](PlayQueueManager &q, LibrarySong s,
                                          QString itemId) -> QCoro::Task<> {
            co_await passGate(m_lyricGates.value(s.id));
            // This hook returns nothing and writes the lyric into the queue itself. Passing the
            // item id lets the queue refuse a lyric that arrives after another song has become
            // current.
            q.updateCurrentItem(itemId, [&s](QueueItem &i) {
                i.edit().details().lyrics = u"[00:01.000]lyric of "_s + s.id;
            });
        };
        hooks.extractPalette = [this](QString file) -> QCoro::Task<CoverPalette> {
            // Gets the song id back from the path: "/covers/A.jpg" gives "A.jpg" and then "A".
            const QString id = file.section(u'/', -1).section(u'.', 0, 0);
            co_await passGate(m_paletteGates.value(id));
            co_return paletteOf(file);
        };
        connect(&queue().events(), &PlayerEvents::audioInfo, this,
                [this](const std::optional<QueueItem> &i) { m_audioInfo.append(i); });
        connect(&queue().events(), &PlayerEvents::queue, this,
                [this](const QList<QueueItem> &) { ++m_queueEvents; });
    }

    void cleanup()
    {
        // Opening the gates comes first because a load still waiting could otherwise never finish.
        for (const QMap<QString, Gate *> *gates : {&m_coverGates, &m_lyricGates, &m_paletteGates}) {
            for (Gate *gate : *gates)
                gate->open();
        }
        // The resumed loads still use the gates, the manager and the database, so they must run
        // out before any of these is destroyed.
        settle();
        qDeleteAll(m_coverGates);
        qDeleteAll(m_lyricGates);
        qDeleteAll(m_paletteGates);
        m_coverGates.clear();
        m_lyricGates.clear();
        m_paletteGates.clear();
        // The manager goes before the database its queue reads from.
        m_manager.reset();
        m_db.reset();
        AppSettings::saveQueueDebounced().cancel();
        AppSettings::resetForTests();
    }

    // Until its own cover has loaded, a new song is posted with the cover and palette of the song
    // before it. The first refresh has no earlier song, so its first event carries no cover. After
    // the skip, B is posted with A's cover first and then with its own.
    void refreshPostsTwiceFirstWithThePreviousCover()
    {
        storeSongs({u"A"_s, u"B"_s, u"C"_s});
        queue().setState(queueOf({u"A"_s, u"B"_s, u"C"_s}, 0));
        QVERIFY(!runTask(queue().refreshCurrentItem()).failed());
        QCOMPARE(m_audioInfo.size(), 2);
        QCOMPARE((*m_audioInfo[0])->details().coverImage, std::nullopt);
        QCOMPARE((*m_audioInfo[1])->details().coverImage, std::optional(coverOf(u"A"_s)));
        QCOMPARE((*m_audioInfo[1])->details().artUri,
                 std::optional(QUrl::fromLocalFile(coverOf(u"A"_s))));
        QCOMPARE((*m_audioInfo[1])->details().palette, std::optional(paletteOf(coverOf(u"A"_s))));
        QCOMPARE((*m_audioInfo[1])->details().lyrics, std::optional(u"[00:01.000]lyric of A"_s));
        // The next song's cover is fetched ahead, then the current one's.
        QCOMPARE(m_coverRequests, (QStringList{u"al-B"_s, u"al-A"_s}));
        // Kept streamed songs: the cache limit holds while the app runs.
        int limits = 0;
        int trims = 0;
        queue().hooks().enforceAudioCacheLimit = [&limits]() -> QCoro::Task<> {
            ++limits;
            co_return;
        };
        queue().hooks().trimStreamingCache = [&trims]() -> QCoro::Task<> {
            ++trims;
            co_return;
        };
        // The refresh leaves the cache work on a timer. With streamed songs kept, which is the
        // setting at this point, only the limit hook runs when it fires.
        QVERIFY(queue().trimDebounce().isPending());
        QTRY_COMPARE(limits, 1);
        QCOMPARE(trims, 0);

        // Streamed songs that are not kept get the cache trimmed after the change.
        AppSettings::transform().saveWhenStreaming = false;
        // Cleared so that the two entries counted below belong to the skip.
        m_audioInfo.clear();
        QVERIFY(!runTask(queue().skipToNext()).failed());
        QVERIFY(queue().trimDebounce().isPending());
        QTRY_COMPARE(trims, 1);
        QCOMPARE(limits, 1);
        QCOMPARE(m_audioInfo.size(), 2);
        const QueueItem first = *m_audioInfo[0];
        QCOMPARE(first->id, u"B"_s);
        QCOMPARE(first->details().coverImage, std::optional(coverOf(u"A"_s)));
        QCOMPARE(first->details().palette, std::optional(paletteOf(coverOf(u"A"_s))));
        const QueueItem second = *m_audioInfo[1];
        QCOMPARE(second->details().coverImage, std::optional(coverOf(u"B"_s)));
        QCOMPARE(second->details().palette, std::optional(paletteOf(coverOf(u"B"_s))));
        // Once its refresh is over, B has itself become the last item. A further change would
        // start from B's cover.
        QCOMPARE((*queue().lastItem())->id, u"B"_s);
        // The posted item must equal the one stored in the queue, and the kept play order must
        // have taken over the same details.
        QCOMPARE(*queue().currentItem(), second);
        QCOMPARE(orderedIds(queue()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(queue().orderedItems().at(1), second);
    }

    // A result that arrives after the song changed touches neither song.
    void lateResultsAreDropped_data()
    {
        QTest::addColumn<QString>("late");
        QTest::newRow("cover") << u"cover"_s;
        QTest::newRow("lyric") << u"lyric"_s;
        QTest::newRow("palette") << u"palette"_s;
    }

    // A's refresh is held at one of its three loads while the queue moves on to B. When the gate
    // opens, A's result must not post an event, alter B or replace the last item.
    void lateResultsAreDropped()
    {
        QFETCH(QString, late);
        storeSongs({u"A"_s, u"B"_s});
        // Must be a reference: the gate has to go into the member map that the hooks read and
        // cleanup() empties.
        auto &gates = late == u"cover"_s   ? m_coverGates
                      : late == u"lyric"_s ? m_lyricGates
                                           : m_paletteGates;
        Gate *gate = new Gate;
        gates.insert(u"A"_s, gate);
        queue().setState(queueOf({u"A"_s, u"B"_s}, 0));

        // Kept without waiting, so that A's refresh is still under way when the skip starts.
        QCoro::Task<> stale = queue().refreshCurrentItem();
        // Polled because the library lookup goes through the database worker before the load
        // reaches the gate.
        QTRY_COMPARE(gate->waiting(), 1);
        QVERIFY(!runTask(queue().skipToQueueIndex(1)).failed());
        QTRY_COMPARE(m_audioInfo.size(), 3); // A once, B twice
        // A copy taken before the gate opens, used to show afterwards that nothing on B has
        // changed.
        const QueueItem b = *queue().currentItem();
        QCOMPARE(b->id, u"B"_s);
        QCOMPARE(b->details().coverImage, std::optional(coverOf(u"B"_s)));

        gate->open();
        QVERIFY(!runTask(std::move(stale)).failed());
        QCOMPARE(m_audioInfo.size(), 3);
        QCOMPARE(*queue().currentItem(), b);
        QCOMPARE(b->details().lyrics, std::optional(u"[00:01.000]lyric of B"_s));
        QCOMPARE(b->details().palette, std::optional(paletteOf(coverOf(u"B"_s))));
        QCOMPARE(*queue().lastItem(), b);
    }

    void paletteLimit()
    {
        storeSongs({u"A"_s});
        // Not opened in this test, so only the 1 ms limit can end the wait. cleanup() opens and
        // deletes it.
        m_paletteGates.insert(u"A"_s, new Gate);
        queue().setPaletteTimeout(std::chrono::milliseconds(1));
        queue().setState(queueOf({u"A"_s}, 0));
        QVERIFY(!runTask(queue().refreshCurrentItem()).failed());
        QCOMPARE(m_audioInfo.size(), 2);
        // A timeout costs only the palette. The second event is still posted, with the cover.
        QCOMPARE((*m_audioInfo[1])->details().coverImage, std::optional(coverOf(u"A"_s)));
        QCOMPARE((*m_audioInfo[1])->details().palette, std::nullopt);
        QVERIFY(m_log.contains(u"获取歌曲信息失败：palette timed out"_s));
    }

    void failuresKeepWhatWasSet()
    {
        storeSongs({u"A"_s});
        queue().hooks().fetchMissingLyrics = [](PlayQueueManager &, LibrarySong,
                                                QString) -> QCoro::Task<> {
            // The co_return below makes the lambda a coroutine, so the exception is stored in the
            // task and met where the queue awaits it.
            throw std::runtime_error("lyric service down");
            co_return;
        };
        queue().setState(queueOf({u"A"_s}, 0));
        QVERIFY(!runTask(queue().refreshCurrentItem()).failed());
        QCOMPARE(m_audioInfo.size(), 2);
        // The cover still arrives; the failure is logged.
        QCOMPARE((*m_audioInfo[1])->details().coverImage, std::optional(coverOf(u"A"_s)));
        QVERIFY(m_log.contains(u"获取歌曲信息失败：lyric service down"_s));

        // An empty cover result takes the place of the cover set by the first refresh, so the item
        // ends up with neither cover nor palette.
        queue().hooks().loadCover = [](CoverKey) -> QCoro::Task<CoverFile> {
            co_return CoverFile{};
        };
        QVERIFY(!runTask(queue().refreshCurrentItem()).failed());
        QCOMPARE((*queue().currentItem())->details().coverImage, std::nullopt);
        QCOMPARE((*queue().currentItem())->details().palette, std::nullopt);
    }

    void missingSong_data()
    {
        QTest::addColumn<bool>("databaseOpen");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not in the library")
            << true << u"数据库不存在此歌曲！id：ghost， title：Title ghost"_s;
        QTest::newRow("no database") << false << u"获取歌曲信息失败："_s;
    }

    // In both rows the refresh stops after its first event without failing, and the cause goes to
    // the log.
    void missingSong()
    {
        QFETCH(bool, databaseOpen);
        QFETCH(QString, logged);
        if (!databaseOpen)
            setLibraryDatabase(nullptr);
        queue().setState(queueOf({u"ghost"_s}, 0));
        // The log is shared by the tests of this class, and others write the same message. Only
        // the increase by one can be attributed to this refresh.
        const qsizetype before = m_log.lines().filter(logged).size();
        QVERIFY(!runTask(queue().refreshCurrentItem()).failed());
        QCOMPARE(m_audioInfo.size(), 1);
        QCOMPARE((*m_audioInfo[0])->id, u"ghost"_s);
        QCOMPARE(m_log.lines().filter(logged).size(), before + 1);
    }

    // Positions and indexes count along the play order, which equals list order here because
    // queueOf() gets no order. A change in front of the current song must move the index with it
    // so that the song stays the same.
    void insertAndRemove_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<std::optional<int>>("current");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<std::optional<int>>("currentAfter");
        QTest::addColumn<QString>("currentId");

        QTest::newRow("insert after the current")
            << 3 << std::optional(1) << u"insert"_s << 2
            << QStringList{u"A"_s, u"B"_s, u"X"_s, u"C"_s} << std::optional(1) << u"B"_s;
        // Position 99 in a queue of three is taken as 3, so X goes to the end.
        QTest::newRow("insert past the end is clamped")
            << 3 << std::optional(0) << u"insert"_s << 99
            << QStringList{u"A"_s, u"B"_s, u"C"_s, u"X"_s} << std::optional(0) << u"A"_s;
        // Position -5 is taken as 0. X pushes B from 1 to 2, and the index follows.
        QTest::newRow("insert below zero keeps the current song")
            << 3 << std::optional(1) << u"insert"_s << -5
            << QStringList{u"X"_s, u"A"_s, u"B"_s, u"C"_s} << std::optional(2) << u"B"_s;
        // The queue had no current index, so X becomes the current song at 0.
        QTest::newRow("insert into an empty queue")
            << 0 << std::optional<int>() << u"insert"_s << 3 << QStringList{u"X"_s}
            << std::optional(0) << u"X"_s;
        QTest::newRow("remove before the current")
            << 3 << std::optional(2) << u"remove"_s << 0 << QStringList{u"B"_s, u"C"_s}
            << std::optional(1) << u"C"_s;
        // No song follows the removed one, so the index goes back to 0 instead of pointing at 2,
        // past the end.
        QTest::newRow("remove the current at the last position")
            << 3 << std::optional(2) << u"remove"_s << 2 << QStringList{u"A"_s, u"B"_s}
            << std::optional(0) << u"A"_s;
        // The index stays at 1, where C has moved up into the place of B.
        QTest::newRow("remove the current in the middle")
            << 3 << std::optional(1) << u"remove"_s << 1 << QStringList{u"A"_s, u"C"_s}
            << std::optional(1) << u"C"_s;
        // The index remains 0 although the queue is empty. The current item is then missing, which
        // the test reads as an empty id.
        QTest::newRow("remove the only item") << 1 << std::optional(0) << u"remove"_s << 0
                                              << QStringList() << std::optional(0) << QString();
        // Valid positions are 0 to 2, so 3 is the first one that must be refused.
        QTest::newRow("remove past the end")
            << 3 << std::optional(1) << u"remove"_s << 3 << QStringList{u"A"_s, u"B"_s, u"C"_s}
            << std::optional(1) << u"B"_s;
        QTest::newRow("remove a negative position")
            << 3 << std::optional(1) << u"remove"_s << -1 << QStringList{u"A"_s, u"B"_s, u"C"_s}
            << std::optional(1) << u"B"_s;
    }

    void insertAndRemove()
    {
        QFETCH(int, count);
        QFETCH(std::optional<int>, current);
        QFETCH(QString, operation);
        QFETCH(int, position);
        QFETCH(QStringList, ordered);
        QFETCH(std::optional<int>, currentAfter);
        QFETCH(QString, currentId);

        // X is stored as well, because in the empty queue it becomes the current song and is then
        // looked up.
        storeSongs(letters(count) << u"X"_s);
        queue().setState(queueOf(letters(count), current));
        queue().orderedItems(); // as after any queue event: the change below is applied to it
        // An insert is clamped and so changes the queue in each row, while a removal counts only
        // from 0 to count - 1.
        const bool inRange = operation == u"insert"_s || (position >= 0 && position < count);
        if (operation == u"insert"_s)
            queue().insertIntoQueue(position, item(u"X"_s));
        else
            QVERIFY(!runTask(queue().removeQueueItem(position)).failed());
        settle();

        QCOMPARE(orderedIds(queue()), ordered);
        QCOMPARE(queue().state()->currentIndex, currentAfter);
        QVERIFY(
            isPermutation(queue().state()->effectiveIndices, int(queue().state()->items.size())));
        const std::optional<QueueItem> now = queue().currentItem();
        QCOMPARE(now ? (*now)->id : QString(), currentId);
        // An accepted change posts one queue event and a refused one posts none. The zero also
        // shows that setState() posts no queue event.
        QCOMPARE(m_queueEvents, inRange ? 1 : 0);
        if (!inRange)
            QVERIFY(
                m_log.contains(u"播放队列中没有此位置，不移除: "_s + QString::number(position)));
    }

    void shuffleKeepsTheCurrentItemFirst()
    {
        // Position 1 of this order points at items[3], so D is the current song.
        queue().setState(queueOf(letters(4), 1, {0, 3, 1, 2}));
        queue().setPlayMode(PlayMode::shuffle);
        const QueueState &state = *queue().state();
        QCOMPARE(state.playMode, PlayMode::shuffle);
        // Shuffling moves D to the front, so the index becomes 0 and the first entry 3. The rest
        // of the order is random and can only be checked as a permutation.
        QCOMPARE(state.currentIndex, std::optional(0));
        QCOMPARE(state.effectiveIndices.first(), 3);
        QVERIFY(isPermutation(state.effectiveIndices, 4));
        QCOMPARE(m_queueEvents, 1);

        // Back to list order, with the same song current.
        queue().setPlayMode(PlayMode::all);
        QCOMPARE(queue().state()->effectiveIndices, (QList<int>{0, 1, 2, 3}));
        // In list order D sits at 3, so the index must go from 0 to 3 to keep the same song.
        QCOMPARE(queue().state()->currentIndex, std::optional(3));
        QCOMPARE(m_queueEvents, 2);
        settle();
    }

    void modeCycle()
    {
        // Called without an argument, setPlayMode() steps from one to all to shuffle and back to
        // one, and posts a queue event at each step.
        queue().setState(queueOf(letters(3), 0, {}, PlayMode::one));
        queue().setPlayMode();
        QCOMPARE(queue().state()->playMode, PlayMode::all);
        queue().setPlayMode();
        QCOMPARE(queue().state()->playMode, PlayMode::shuffle);
        QVERIFY(m_log.contains(u"切换播放模式：PlayMode.shuffle"_s));
        queue().setPlayMode();
        QCOMPARE(queue().state()->playMode, PlayMode::one);
        QCOMPARE(m_queueEvents, 3);
        settle();

        // Setting the mode already set does nothing at all.
        const int logged = m_log.lines().filter(u"切换播放模式"_s).size();
        const int events = int(m_audioInfo.size());
        queue().setPlayMode(PlayMode::one);
        settle();
        QCOMPARE(m_queueEvents, 3);
        QCOMPARE(m_log.lines().filter(u"切换播放模式"_s).size(), logged);
        QCOMPARE(m_audioInfo.size(), events);
    }

    void skipsDriveTheOutput()
    {
        withOutput();
        storeSongs(letters(3));
        // Index 2 of three songs is the end of the list.
        queue().setState(queueOf(letters(3), 2));

        // The end of the list without loop: back to the start of the song, paused.
        QVERIFY(!runTask(queue().skipToNext()).failed());
        QCOMPARE(m_player->calls, (QStringList{u"seek 0"_s, u"pause"_s}));
        QCOMPARE(queue().state()->currentIndex, std::optional(2));
        QVERIFY(m_audioInfo.isEmpty());

        // A skip saves the queue itself: paused, no playing state changes.
        m_player->calls.clear();
        // Cancelled first, so that a save found pending below must have been scheduled by the
        // skip.
        AppSettings::saveQueueDebounced().cancel();
        QVERIFY(!runTask(queue().skipToPrevious()).failed());
        QCOMPARE(queue().state()->currentIndex, std::optional(1));
        // Going back from 2 to 1 is a real change of song, hence the two events of a full refresh.
        QCOMPARE(m_audioInfo.size(), 2);
        QVERIFY(m_player->calls.isEmpty());
        QVERIFY(AppSettings::saveQueueDebounced().isPending());

        // One song in loop mode plays again from its start, without a refresh.
        AppSettings::playMode().loopMode = true;
        queue().setState(queueOf({u"A"_s}, 0));
        m_audioInfo.clear();
        QVERIFY(!runTask(queue().skipToNext()).failed());
        QCOMPARE(m_player->calls, (QStringList{u"seek 0"_s, u"play"_s}));
        QVERIFY(m_audioInfo.isEmpty());
    }

    void chosenPositions()
    {
        storeSongs(letters(3));
        // B is items[1], which this order puts at position 2. That is the index expected after
        // choosing B by id.
        queue().setState(queueOf(letters(3), 0, {2, 0, 1}));
        QVERIFY(!runTask(queue().playQueuedSongById(u"B"_s)).failed());
        QCOMPARE(queue().state()->currentIndex, std::optional(2));
        QVERIFY(AppSettings::saveQueueDebounced().isPending());
        settle();

        // Stale rows and unknown songs are logged and change nothing.
        AppSettings::saveQueueDebounced().cancel();
        // 3 equals the queue length and -1 lies below its start, so both ends of the range are
        // covered.
        for (int position : {3, -1}) {
            QVERIFY(!runTask(queue().skipToQueueIndex(position)).failed());
            QCOMPARE(queue().state()->currentIndex, std::optional(2));
        }
        QVERIFY(m_log.contains(u"播放队列中没有此位置，不切换: 3"_s));
        QVERIFY(!runTask(queue().playQueuedSongById(u"Z"_s)).failed());
        QVERIFY(m_log.contains(u"歌曲不在播放队列中"_s));
        QCOMPARE(queue().state()->currentIndex, std::optional(2));
        QVERIFY(!AppSettings::saveQueueDebounced().isPending());
    }

    // A skip that waited while the queue was replaced lands nowhere.
    void skipAfterTheQueueChanged()
    {
        storeSongs(letters(3));
        Gate gate;
        // The skip awaits this hook before it changes the index, which gives the test a place to
        // replace the queue.
        queue().hooks().storeLongAudioProgress = [&gate]() -> QCoro::Task<> {
            co_await gate.wait();
        };
        queue().setState(queueOf(letters(3), 0));
        QCoro::Task<> skip = queue().skipToNext();
        QTRY_COMPARE(gate.waiting(), 1);
        // The skip was leaving position 0 for the next song, but the new queue has a single one.
        // Applying the old target would leave the index outside the queue.
        queue().setState(queueOf({u"A"_s}, 0));
        gate.open();
        QVERIFY(!runTask(std::move(skip)).failed());
        QCOMPARE(queue().state()->currentIndex, std::optional(0));
        QVERIFY(m_log.contains(u"播放队列已改变，忽略切换"_s));
    }

    void startingAListRotatesIt()
    {
        withOutput();
        storeSongs(letters(5));
        auto context = std::make_shared<RecordingViewContext>();
        // The list starts at position 3, so it is turned until D is at the front, giving D, E, A,
        // B, C with index 0. The songs before D move to the end and are not lost.
        QVERIFY(!runTask(queue().replaceQueueAndPlay(context, queueOf(letters(5), 3))).failed());
        const QueueState &state = *queue().state();
        QStringList itemIds;
        for (const QueueItem &i : state.items)
            itemIds.append(i->id);
        QCOMPARE(itemIds, (QStringList{u"D"_s, u"E"_s, u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(state.currentIndex, std::optional(0));
        QCOMPARE(state.position, 0);
        QCOMPARE(state.effectiveIndices, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(m_player->calls, (QStringList{u"pause"_s, u"play"_s}));
        QCOMPARE(context->calls, (QStringList{u"showLoading"_s, u"close"_s, u"nowPlaying true"_s}));
        settle();

        // The same list at the playing song only toggles playback.
        m_player->calls.clear();
        context->calls.clear();
        // The request still lists A to E with index 3, while the queue has D at 0. It is
        // recognised as the same list all the same, so indexes alone cannot decide this. The queue
        // stays as it is, and no nowPlaying call is made.
        QVERIFY(!runTask(queue().replaceQueueAndPlay(context, queueOf(letters(5), 3))).failed());
        QCOMPARE(m_player->calls, (QStringList{u"toggle"_s}));
        QCOMPARE(context->calls, (QStringList{u"showLoading"_s, u"close"_s}));
        QCOMPARE(orderedIds(queue()).first(), u"D"_s);

        // Shuffle puts the chosen song first.
        QVERIFY(!runTask(queue().replaceQueueAndPlay(
                             context, queueOf(letters(5), 2, {}, PlayMode::shuffle, u"album=1"_s)))
                     .failed());
        QCOMPARE(orderedIds(queue()).first(), u"C"_s);
        QCOMPARE(queue().state()->currentIndex, std::optional(0));
        settle();
    }

    void overlayClosesWhenPlaybackFails()
    {
        withOutput();
        storeSongs(letters(2));
        // Makes the output's play call fail. The error reaches the caller, but the loading overlay
        // must still be closed, and the nowPlaying step is not reached.
        m_player->failPlay = true;
        auto context = std::make_shared<RecordingViewContext>();
        const TaskOutcome<void> outcome =
            runTask(queue().replaceQueueAndPlay(context, queueOf(letters(2), 1)));
        QVERIFY(outcome.failed());
        QCOMPARE(context->calls, (QStringList{u"showLoading"_s, u"close"_s}));
        settle();
    }

    void resumeRefreshesWithoutPalette()
    {
        storeSongs({u"A"_s});
        // The closed gate and the 1 ms limit produce the starting point: a current song whose
        // palette is missing.
        m_paletteGates.insert(u"A"_s, new Gate);
        queue().setPaletteTimeout(std::chrono::milliseconds(1));
        queue().setState(queueOf({u"A"_s}, 0));
        QVERIFY(!runTask(queue().refreshCurrentItem()).failed());
        QCOMPARE((*queue().currentItem())->details().palette, std::nullopt);
        // Both the gate and the limit have to change before the resume, or the second attempt
        // would time out like the first.
        m_paletteGates.value(u"A"_s)->open();
        queue().setPaletteTimeout(std::chrono::seconds(15));

        m_audioInfo.clear();
        AppRuntime::eventBus().post(AppLifecycleEvent(Qt::ApplicationActive));
        // Two events mean that the resume ran a full refresh.
        QTRY_COMPARE(m_audioInfo.size(), 2);
        QVERIFY((*queue().currentItem())->details().palette);

        // With the palette there, a resume refreshes nothing.
        AppRuntime::eventBus().post(AppLifecycleEvent(Qt::ApplicationActive));
        // Hiding the app is not a resume, so this event must not start a refresh either.
        AppRuntime::eventBus().post(AppLifecycleEvent(Qt::ApplicationHidden));
        settle();
        QCOMPARE(m_audioInfo.size(), 2);
    }

    void libraryUpdatesReachTheQueue()
    {
        storeSongs(letters(2));
        queue().setState(queueOf(letters(2), 0));
        LibrarySong changed = song(u"B"_s);
        changed.title = u"Renamed"_s;
        // Only the event is sent and B's new title is not saved, so the queue has to take the song
        // from the event itself.
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(changed));
        QTRY_COMPARE(queue().state()->items.at(1)->title, u"Renamed"_s);
        QVERIFY(m_audioInfo.isEmpty()); // not the current song: no refresh

        changed = song(u"A"_s);
        changed.starred = QDateTime::currentDateTimeUtc();
        // A change to the current song triggers a refresh, which reads the library. The star is
        // saved first so that this lookup finds it.
        runTask(saveLibrarySong(changed));
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(changed));
        QTRY_COMPARE(m_audioInfo.size(), 2);
        QVERIFY((*queue().currentItem())->starred);
        QCOMPARE(orderedIds(queue()), (QStringList{u"A"_s, u"B"_s}));
        // B's new title must survive A's refresh in the kept play order too, not just in the item
        // list.
        QCOMPARE(queue().orderedItems().at(1)->title, u"Renamed"_s);
    }
};

VELLORIA_TEST_MAIN(TestPlayQueueManager)
#include "tst_playqueuemanager.moc"
