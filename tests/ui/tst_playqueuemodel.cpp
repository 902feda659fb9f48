/*
 * Checks that the play queue's list model mirrors the playback engine's queue while that queue
 * changes beneath it. The tests fill a PlayerManager with a small queue, build a PlayQueueModel on
 * it, change the queue or tap rows, and compare the rows with the engine's own order. Queue
 * operations are coroutines that are waited for, and several checks on the current song poll
 * because the change may land later. The offline flag and the local file check are global, so they
 * are put back after each test.
 */
#include "core/appsettings.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queuestate.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "testenvironment.h"
#include "ui/player/playqueuemodel.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the songs s0 to s(count - 1), so an id still tells a song's first position after the
// queue has been reordered. queueOf(6, 3) gives s0 to s5 with s3 current. The range of current is
// not checked here.
QueueState queueOf(int count, int current)
{
    QList<QueueItem> items;
    for (int i = 0; i < count; ++i) {
        QueueItemData d;
        d.id = u"s"_s + QString::number(i);
        d.title = u"Song "_s + QString::number(i);
        d.artist = u"Artist"_s;
        items << QueueItem(std::move(d));
    }
    return QueueState(items, current, {}, u"test"_s, PlayMode::all);
}

QStringList rowIds(const PlayQueueModel &model)
{
    QStringList ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids << model.data(model.index(r), PlayQueueModel::ItemIdRole).toString();
    return ids;
}

// Scans the rows for the mark instead of asking the model for its index, so a mark left behind on
// an old row is noticed. Gives -1 for no marked row and -2 for more than one.
int currentRow(const PlayQueueModel &model)
{
    int found = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.data(model.index(r), PlayQueueModel::CurrentRole).toBool()) {
            if (found >= 0)
                return -2; // two rows marked
            found = r;
        }
    }
    return found;
}

// The engine's view of the queue as the rows must show it.
QStringList engineIds(PlayerManager &manager)
{
    QStringList ids;
    for (const QueueItem &item : manager.queueManager().orderedItems())
        ids << item->id;
    return ids;
}

} // namespace

class TestPlayQueueModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppSettings::useFreshDefaultsForTests(); }
    void cleanupTestCase()
    {
        setLocalFileCheck({});
        AppSettings::resetForTests();
    }
    // The flag and the check outlive a test, and the check may hold a reference to a test's local
    // counter, so both are dropped before the next test runs.
    void cleanup()
    {
        AppRuntime::connectionState().setOffline(false);
        setLocalFileCheck({});
    }

    void theListJumpsSoTheCurrentRowShows_data()
    {
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("expected"); // -1: no jump
        // With rows of 40 and a viewport of 400, ten rows fit. Only five rows are left from row 95
        // on, so it cannot stand at the top and is shown last instead: 95 * 40 - 9 * 40 + 34 =
        // 3474. Row 90 has exactly ten rows to the end and stays at the top, at 3600.
        const double h = 40, inset = 34;
        QTest::newRow("95 of 100, 10 visible: the end in view")
            << h << 10 * h << 95 << 100 << 95 * h - 9 * h + inset;
        QTest::newRow("50 of 100: row 50 at the top") << h << 10 * h << 50 << 100 << 50 * h;
        QTest::newRow("exactly one screenful before the end") << h << 10 * h << 90 << 100 << 90 * h;
        QTest::newRow("the last row") << h << 10 * h << 99 << 100 << 99 * h - 9 * h + inset;
        // A viewport of 401 also shows one pixel of an eleventh row, so from row 90 the list would
        // run out and the end rule applies: 3600 - 400 + 34 = 3234.
        QTest::newRow("a part row counts as visible")
            << h << 10 * h + 1 << 90 << 100 << 90 * h - 10 * h + inset;
        QTest::newRow("viewport not measured yet") << h << 0.0 << 7 << 100 << 7 * h;
        QTest::newRow("row not measured yet") << 0.0 << 400.0 << 7 << 100 << -1.0;
        QTest::newRow("no current position") << h << 400.0 << -1 << 100 << -1.0;
        QTest::newRow("no queue") << h << 400.0 << 0 << 0 << -1.0;
    }

    void theListJumpsSoTheCurrentRowShows()
    {
        QFETCH(double, rowHeight);
        QFETCH(double, viewport);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(double, expected);
        const std::optional<double> offset = queueScrollOffset(
            rowHeight, viewport, current >= 0 ? std::optional(current) : std::nullopt, count, 34);
        QCOMPARE(offset.value_or(-1), expected);
    }

    void aQueueChangeTouchesOnlyTheRowsItChanged()
    {
        PlayerManager manager;
        PlayQueueManager &queue = manager.queueManager();
        queue.setState(queueOf(6, 3));
        PlayQueueModel model(manager);
        QCOMPARE(model.count(), 6);
        QCOMPARE(currentRow(model), 3);
        QCOMPARE(model.playModeText(), u"Sequential Play"_s);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // One song in: one row in, the current mark moves with its song.
        QueueItemData d;
        d.id = u"new"_s;
        d.title = u"New"_s;
        // s0 to s5 becomes s0, new, s1, s2, s3, s4, s5. The current song s3 slides from row 3 to
        // row 4, so the check below goes by its id and not by a row number.
        queue.insertIntoQueue(1, QueueItem(std::move(d)));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 1);
        QCOMPARE(rowIds(model), engineIds(manager));
        QCOMPARE(model.data(model.index(currentRow(model)), PlayQueueModel::ItemIdRole),
                 QVariant(u"s3"_s));

        // One song out: one row out.
        QCoro::waitFor(queue.removeQueueItem(0));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(rowIds(model), engineIds(manager));
        QCOMPARE(model.count(), 6);

        // Another current song: the two rows repaint, nothing else.
        changed.clear();
        QCoro::waitFor(queue.skipToQueueIndex(5));
        QTRY_COMPARE(currentRow(model), 5);
        // Each signal must span a single row. A repaint of the whole list would arrive as one
        // range from 0 to 5 and fail here.
        for (const QList<QVariant> &args : std::as_const(changed)) {
            const int first = args.at(0).toModelIndex().row();
            const int last = args.at(1).toModelIndex().row();
            QCOMPARE(first, last);
        }

        // A new order (shuffle) keeps every row and the current song.
        queue.setPlayMode(std::nullopt, true);
        QCOMPARE(model.playMode(), int(PlayMode::shuffle));
        QCOMPARE(model.playModeText(), u"Shuffle Play"_s);
        QCOMPARE(rowIds(model), engineIds(manager));
        QCOMPARE(model.data(model.index(model.currentIndex()), PlayQueueModel::ItemIdRole),
                 QVariant(manager.queueManager().currentItem().value()->id));
        QCOMPARE(resets.size(), 0);
    }

    void aTapPlaysTheSongTheRowShowedOrNothing()
    {
        PlayerManager manager;
        PlayQueueManager &queue = manager.queueManager();
        queue.setState(queueOf(6, 0));
        PlayQueueModel model(manager);

        // A fresh row: its position.
        QCoro::waitFor(model.playQueueRowTap(2, u"s2"_s));
        QTRY_COMPARE(queue.currentItem().value()->id, u"s2"_s);

        // The queue lost a song before the row did: the tap follows the song.
        QCoro::waitFor(queue.removeQueueItem(0));
        // The queue is now s1 to s5, so row 4 holds s5 and s4 sits at index 3. The id passed with
        // the tap outweighs the stale row number.
        QCoro::waitFor(model.playQueueRowTap(4, u"s4"_s));
        QTRY_COMPARE(queue.currentItem().value()->id, u"s4"_s);
        QCOMPARE(queue.state()->currentIndex, std::optional(3));

        // The row's song has left the queue: nothing plays.
        QCoro::waitFor(model.playQueueRowTap(1, u"gone"_s));
        QCOMPARE(queue.currentItem().value()->id, u"s4"_s);

        // Remove through a stale row removes that song, not its neighbour.
        model.removeRow(5, u"s5"_s);
        QTRY_VERIFY(!engineIds(manager).contains(u"s5"_s));
        QCOMPARE(engineIds(manager), (QStringList{u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s}));
    }

    void offlineOnlySongsWithALocalFilePlayAndTheFileIsAskedOnce()
    {
        PlayerManager manager;
        PlayQueueManager &queue = manager.queueManager();
        queue.setState(queueOf(4, 0));
        int asked = 0;
        setLocalFileCheck([&asked](const QueueItem &item) {
            ++asked;
            return item->id == u"s2"_s;
        });
        PlayQueueModel model(manager);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        AppRuntime::connectionState().setOffline(true);
        QCOMPARE(changed.size(), 1); // one signal over the rows, for the playable role
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{PlayQueueModel::PlayableRole});

        // Three rounds over four rows read the role twelve times, yet the check may run only four
        // times, once for each song. The answers have to be kept between reads, because a view
        // asks again when it repaints.
        for (int paint = 0; paint < 3; ++paint) {
            QList<bool> playable;
            for (int r = 0; r < model.rowCount(); ++r)
                playable << model.data(model.index(r), PlayQueueModel::PlayableRole).toBool();
            QCOMPARE(playable, (QList<bool>{false, false, true, false}));
        }
        QCOMPARE(asked, 4);

        // A grey row ignores the tap; a playable one plays.
        QCoro::waitFor(model.playQueueRowTap(1, u"s1"_s));
        QCOMPARE(queue.currentItem().value()->id, u"s0"_s);
        QCoro::waitFor(model.playQueueRowTap(2, u"s2"_s));
        QTRY_COMPARE(queue.currentItem().value()->id, u"s2"_s);

        // Back online s1 is playable again although the check said no, so a kept answer may matter
        // only while offline.
        AppRuntime::connectionState().setOffline(false);
        QVERIFY(model.data(model.index(1), PlayQueueModel::PlayableRole).toBool());
    }
};

VELLORIA_TEST_GUI_MAIN(TestPlayQueueModel)
#include "tst_playqueuemodel.moc"
