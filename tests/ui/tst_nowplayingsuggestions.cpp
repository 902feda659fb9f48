/*
 * Checks how suggestions of similar and hot songs load, go stale, and follow changes to songs and
 * to the queue. The sources are replaced by gates: each request opens a promise that the test
 * releases by hand, so the order of the answers is under its control. A reload asks for similar
 * songs first and for hot songs once that answer is in, so a test waits for the hot request to
 * appear before it releases it. Each test runs on a PlayerManager of its own.
 */
#include "core/appsettings.h"
#include "core/eventbus.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/nowplaying/nowplayingsuggestions.h"

#include <QCoroFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The fields are filled before the copy into LibrarySong is made. Two artists and an album are set
// because the row's subtitle is built from them.
LibrarySong song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = u"Title "_s + id;
    s.album = u"Album"_s;
    s.artists = {u"A"_s, u"B"_s};
    LibrarySong library(s);
    library.localSong = LocalSong(id);
    return library;
}

// The ids are the prefix and a running number: songs("sa", 3) gives sa0, sa1 and sa2.
QList<LibrarySong> songs(const QString &prefix, int count)
{
    QList<LibrarySong> list;
    for (int i = 0; i < count; ++i)
        list << song(prefix + QString::number(i));
    return list;
}

QueueItem item(const QString &id)
{
    return queueItemFromSong(song(id));
}

// Answers that the test releases by hand, one per song id.
template <typename T> struct Gates {
    std::map<QString, std::shared_ptr<QPromise<T>>> waiting;
    // The promise is shared by the map and the waiting coroutine, so it lives until both are done
    // with it. Released entries stay in the map, so waiting.size() counts the different keys asked
    // for so far, not the requests still open.
    std::shared_ptr<QPromise<T>> open(const QString &key)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        waiting[key] = promise;
        return promise;
    }
    void release(const QString &key, T value)
    {
        // at() throws for an unknown key, so a test must be sure that the request was made before
        // it releases the answer.
        auto promise = waiting.at(key);
        promise->addResult(std::move(value));
        promise->finish();
    }
};

struct SimilarSource {
    Gates<std::optional<QList<LibrarySong>>> *gates;
    // The id is taken by value because the coroutine is suspended at the gate and can outlive the
    // caller's argument.
    QCoro::Task<std::optional<QList<LibrarySong>>> operator()(QString songId) const
    {
        const auto promise = gates->open(songId);
        co_return co_await promise->future();
    }
};

struct HotSource {
    Gates<QList<LibrarySong>> *gates;
    QCoro::Task<QList<LibrarySong>> operator()(QString artistIds, QString) const
    {
        Q_UNUSED(artistIds);
        // The key is the number of requests made before this one, so the first waits at "0", the
        // second at "1" and so on, whichever artists were asked for.
        const auto promise = gates->open(QString::number(gates->waiting.size()));
        co_return co_await promise->future();
    }
};

// The suggestions of a player, over sources held at gates.
struct Suggesting {
    Gates<std::optional<QList<LibrarySong>>> similar;
    Gates<QList<LibrarySong>> hot;
    EventBus bus;
    // Declared last, so it is built after the gates and the bus it uses and destroyed before them.
    NowPlayingSuggestions suggestions;
    explicit Suggesting(PlayerManager &manager)
        : suggestions(manager, bus, SimilarSource{&similar}, HotSource{&hot})
    {
    }
};

QStringList idsOf(const QList<QueueItem> &items)
{
    QStringList ids;
    for (const QueueItem &i : items)
        ids << i->id;
    return ids;
}

} // namespace

class TestNowPlayingSuggestions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppSettings::useFreshDefaultsForTests(); }
    void cleanupTestCase() { AppSettings::resetForTests(); }

    void init()
    {
        m_manager = std::make_unique<PlayerManager>();
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
    }
    void cleanup() { m_manager.reset(); }

    // Sets the queue before posting the event, so that the suggestions find the new queue when
    // they react to the song.
    void play(const QList<QueueItem> &items, int current)
    {
        QueueState state(items, current, {}, u"q"_s, PlayMode::all);
        m_manager->queueManager().setState(state);
        m_manager->events().post(PlayerEvent::ofAudioInfo(state.currentItem()));
    }

    // A reload for a song that has been skipped writes nothing; the first
    // reload to end clears the loading flag.
    void staleSuggestionsAreDropped()
    {
        Suggesting world(*m_manager);
        // The names bind to the members in the order of their declaration, so a change of order in
        // Suggesting has to be repeated here.
        auto &[similar, hot, bus, suggestions] = world;
        play({item(u"a"_s), item(u"b"_s)}, 0);
        QVERIFY(suggestions.loading());
        play({item(u"a"_s), item(u"b"_s)}, 1);
        // Skipping to "b" does not cancel the request for "a": both are open at the same time.
        QCOMPARE(similar.waiting.size(), size_t(2));

        similar.release(u"a"_s, songs(u"sa"_s, 3));
        // The reload for "a" still goes on to ask for hot songs, which opens gate "0", but its
        // similar songs are not written.
        QTRY_COMPARE(hot.waiting.size(), size_t(1));
        QVERIFY(suggestions.similarSongs().isEmpty());
        hot.release(u"0"_s, songs(u"ha"_s, 5));
        QTRY_VERIFY(!suggestions.loading());
        QVERIFY(suggestions.hotSongs().isEmpty());

        similar.release(u"b"_s, songs(u"sb"_s, 3));
        QTRY_COMPARE(hot.waiting.size(), size_t(2));
        QCOMPARE(suggestions.similarSongs().first().id, u"sb0"_s);
        hot.release(u"1"_s, songs(u"hb"_s, 14));
        QTRY_COMPARE(suggestions.hotSongs().size(), 14);
        // The list keeps the 14 songs it was given, while the model shows 10 of them.
        QCOMPARE(suggestions.hotModel()->rowCount(), 10);
        QCOMPARE(suggestions.hotModel()->count(), 10);

        // An empty similar answer keeps the earlier list.
        play({item(u"c"_s)}, 0);
        similar.release(u"c"_s, QList<LibrarySong>{});
        QTRY_COMPARE(hot.waiting.size(), size_t(3));
        QCOMPARE(suggestions.similarSongs().first().id, u"sb0"_s);
        hot.release(u"2"_s, {});
        QTRY_VERIFY(!suggestions.loading());
        // Unlike the similar songs, an empty hot answer does replace the earlier list.
        QVERIFY(suggestions.hotSongs().isEmpty());
    }

    // An updated song is found by its id in both lists and replaced where it stands. Queueing a
    // suggestion by its id then marks its row as queued.
    void aChangedSongReplacesItsRowAndQueuedSongsLoseTheAddButton()
    {
        Suggesting world(*m_manager);
        auto &[similar, hot, bus, suggestions] = world;
        play({item(u"a"_s)}, 0);
        similar.release(u"a"_s, QList<LibrarySong>{song(u"x"_s), song(u"y"_s)});
        QTRY_COMPARE(hot.waiting.size(), size_t(1));
        hot.release(u"0"_s, QList<LibrarySong>{song(u"y"_s)});
        QTRY_VERIFY(!suggestions.loading());

        QSignalSpy rows(suggestions.similarModel(), &QAbstractItemModel::dataChanged);
        LibrarySong renamed = song(u"y"_s);
        renamed.title = u"Renamed"_s;
        bus.post(LibraryItemUpdatedEvent(renamed));
        QTRY_COMPARE(suggestions.hotSongs().first().title, u"Renamed"_s);
        QCOMPARE(suggestions.similarSongs().at(1).title, u"Renamed"_s);
        // "y" is row 1 of the similar songs and "x" is untouched, so the model reports one change.
        QCOMPARE(rows.size(), 1);

        const QModelIndex x = suggestions.similarModel()->index(0);
        QVERIFY(!x.data(SuggestedSongsModel::InQueueRole).toBool());
        suggestions.insertSongAfterCurrent(u"x"_s);
        QCOMPARE(idsOf(m_manager->queueManager().orderedItems()), (QStringList{u"a"_s, u"x"_s}));
        // Checked without a wait: the mark is already set when the insert returns, and the index
        // taken earlier still points to the row.
        QVERIFY(x.data(SuggestedSongsModel::InQueueRole).toBool());
        QCOMPARE(suggestions.similarModel()->index(1).data(SuggestedSongsModel::SubtitleRole),
                 QVariant(u"A/B - Album"_s));
    }

    // Songs that are queued when the suggestions arrive come marked, and lose
    // the mark when the queue no longer holds them.
    void suggestionsAlreadyQueuedArriveMarked()
    {
        Suggesting world(*m_manager);
        auto &[similar, hot, bus, suggestions] = world;
        play({item(u"a"_s), item(u"y"_s)}, 0);
        similar.release(u"a"_s, QList<LibrarySong>{song(u"x"_s), song(u"y"_s)});
        QTRY_COMPARE(hot.waiting.size(), size_t(1));
        hot.release(u"0"_s, QList<LibrarySong>{song(u"y"_s), song(u"z"_s)});
        QTRY_VERIFY(!suggestions.loading());

        const auto inQueue = [](const SuggestedSongsModel *model, int row) {
            return model->index(row).data(SuggestedSongsModel::InQueueRole).toBool();
        };
        QVERIFY(!inQueue(suggestions.similarModel(), 0));
        QVERIFY(inQueue(suggestions.similarModel(), 1));
        QVERIFY(inQueue(suggestions.hotModel(), 0));
        QVERIFY(!inQueue(suggestions.hotModel(), 1));

        QSignalSpy rows(suggestions.similarModel(), &QAbstractItemModel::dataChanged);
        // Takes "y" out of the queue at index 1; the playing song "a" at index 0 stays.
        QVERIFY(!runTask(m_manager->queueManager().removeQueueItem(1)).failed());
        QTRY_VERIFY(!inQueue(suggestions.similarModel(), 1));
        QVERIFY(!inQueue(suggestions.hotModel(), 0));
        // The mark of "x" did not change, so the similar model sends a single signal for "y".
        QCOMPARE(rows.size(), 1);
    }

    // A song that is already playing or next is not added again, but one elsewhere in the queue is
    // added a second time: n, a, b with "a" playing becomes n, a, n, b. The playing index stays
    // put because the insert comes after it; with an empty queue the new song becomes index 0.
    void insertAfterTheCurrentSong_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("middle") << QStringList{u"a"_s, u"b"_s, u"c"_s} << 1 << u"n"_s
                                << QStringList{u"a"_s, u"b"_s, u"n"_s, u"c"_s} << 1;
        QTest::newRow("last") << QStringList{u"a"_s, u"b"_s} << 1 << u"n"_s
                              << QStringList{u"a"_s, u"b"_s, u"n"_s} << 1;
        QTest::newRow("already next")
            << QStringList{u"a"_s, u"n"_s} << 0 << u"n"_s << QStringList{u"a"_s, u"n"_s} << 0;
        QTest::newRow("the playing song")
            << QStringList{u"a"_s, u"n"_s} << 1 << u"n"_s << QStringList{u"a"_s, u"n"_s} << 1;
        QTest::newRow("elsewhere in the queue")
            << QStringList{u"n"_s, u"a"_s, u"b"_s} << 1 << u"n"_s
            << QStringList{u"n"_s, u"a"_s, u"n"_s, u"b"_s} << 1;
        QTest::newRow("empty queue") << QStringList{} << -1 << u"n"_s << QStringList{u"n"_s} << 0;
    }

    void insertAfterTheCurrentSong()
    {
        QFETCH(QStringList, queue);
        QFETCH(int, current);
        QFETCH(QString, song);
        QFETCH(QStringList, after);
        QFETCH(int, currentAfter);
        PlayQueueManager &manager = m_manager->queueManager();
        // For the empty row no state is set, so the queue stays as init() left it and the -1 is
        // not used.
        if (!queue.isEmpty()) {
            QList<QueueItem> items;
            for (const QString &id : queue)
                items << item(id);
            manager.setState(QueueState(items, current, {}, u"q"_s, PlayMode::all));
        }
        // The "::" is needed because QFETCH has declared a local string named song, which hides
        // the function.
        insertSongAfterCurrent(*m_manager, ::song(song));
        QCOMPARE(idsOf(manager.orderedItems()), after);
        QCOMPARE(manager.state()->currentIndex, std::optional<int>(currentAfter));
    }

private:
    // Made anew by init() and destroyed by cleanup(), so no queue carries over between tests or
    // data rows.
    std::unique_ptr<PlayerManager> m_manager;
};

VELLORIA_TEST_GUI_MAIN(TestNowPlayingSuggestions)
#include "tst_nowplayingsuggestions.moc"
