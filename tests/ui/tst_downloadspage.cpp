/*
 * Runs the downloads page's model against queue rows seeded through DownloadWorld. A table of
 * cases pins the status texts; the other tests change the queue by posted task events or by the
 * page's own actions and watch which rows and signals follow. Reads and reports reach the model
 * asynchronously, so the tests poll for an expected state and call world.settle() before they
 * claim that nothing more happened. In the transfer tests the loopback server holds a song at a
 * gate, which fixes the moment at which a pause, a delete or a cancel meets a running transfer.
 * Toasts, shell timers, the language and the event bus are shared by the whole process.
 */
#include "core/localization.h"
#include "downloadworld.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/downloadspagemodel.h"

#include <QSignalSpy>

#include <memory>

// The status line table passes both types through QTest columns, which hold their cells by
// metatype.
Q_DECLARE_METATYPE(DownloadTask)
Q_DECLARE_METATYPE(std::optional<DownloadTask>)

using namespace Qt::StringLiterals;

namespace {

DownloadTask task(const QString &id, DownloadStatus status, qint64 downloaded = 0, qint64 total = 0)
{
    DownloadTask t;
    t.id = id;
    t.title = u"Title "_s + id;
    t.status = status;
    t.downloadedBytes = downloaded;
    t.totalBytes = total;
    return t;
}

// Row order is kept, so comparing the result checks the sorting as well as the contents.
QStringList ids(const DownloadsPageModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(DownloadsPageModel::TaskIdRole).toString();
    return out;
}

// Finds the row by id and not by position, since a pause can move it. The fallback is no real
// status text, so a missing row fails the comparison with a readable message.
QString statusLine(const DownloadsPageModel &model, const QString &id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        if (i.data(DownloadsPageModel::TaskIdRole).toString() == id)
            return i.data(DownloadsPageModel::StatusLineRole).toString();
    }
    return u"(no row)"_s;
}

// Puts a report on the application's bus, where the page's model listens, without a runner being
// involved.
void post(const DownloadTask &t)
{
    AppRuntime::eventBus().post(DownloadTaskEvent(t));
}

} // namespace

// The downloads page's model over the real queue rows and, for the actions,
// the real runner against a loopback server.
class TestDownloadsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The row texts expected below are English.
    void initTestCase() { setAppLanguage(u"en"_s); }
    void init()
    {
        setShellTimers(&m_timers);
        // The list outlives a test; a toast left by an earlier one would break the count in
        // anEmptyQueueOnlyToasts.
        ToastList::instance().clear();
    }
    void cleanup()
    {
        // The shell is given a bare pointer to a member of this object, so it is taken back before
        // the object can go.
        setShellTimers(nullptr);
        ToastList::instance().clear();
        AppLog::resetForTests();
    }

    // The columns are the stored row, the runner's current task, the language and the expected
    // text. The live task counts only when its id is the row's; otherwise the stored status is
    // shown.
    void statusLines_data()
    {
        QTest::addColumn<DownloadTask>("row");
        QTest::addColumn<std::optional<DownloadTask>>("current");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("line");
        using Current = std::optional<DownloadTask>;
        const DownloadTask pending = task(u"a"_s, DownloadStatus::pending);
        // A live report on "a", the id of the pending row, so its status replaces the stored one.
        const auto live = [](qint64 downloaded, qint64 total,
                             DownloadStatus status = DownloadStatus::downloading) {
            return Current(task(u"a"_s, status, downloaded, total));
        };
        QTest::newRow("stored") << task(u"a"_s, DownloadStatus::failed) << Current() << false
                                << u"Failed"_s;
        QTest::newRow("another task runs")
            << pending << Current(task(u"b"_s, DownloadStatus::downloading, 1, 2)) << false
            << u"Pending"_s;
        // A total of 0 means that the length is still to come, which is told apart from -1, the
        // mark of an answer without a length.
        QTest::newRow("length not known yet")
            << pending << live(0, 0) << false << u"Server is transcoding..."_s;
        QTest::newRow("transcoding, Chinese")
            << pending << live(0, 0) << true << u"服务端转码中……"_s;
        // With no length there is nothing to divide by, so the percentage is dropped although 300
        // bytes have arrived.
        QTest::newRow("no length") << pending << live(300, -1) << false << u"Downloading"_s;
        // 425 / 1000 = 0.425, written with two decimals as 42.50%.
        QTest::newRow("progress") << pending << live(425, 1000) << false << u"Downloading 42.50%"_s;
        QTest::newRow("progress, Chinese") << pending << live(1, 3) << true << u"正在下载 33.33%"_s;
        // 1500 / 1000 would read 150%; the value is held at 100.
        QTest::newRow("more than announced")
            << pending << live(1500, 1000) << false << u"Downloading 100.00%"_s;
        // Only -1 stands for an unknown length. Here 10 / -7 is about -143%, which is held at 0.
        QTest::newRow("a length below -1")
            << pending << live(10, -7) << false << u"Downloading 0.00%"_s;
        // The live status wins over the stored pending one, and a paused task shows no percentage
        // although 5 of 10 bytes are there.
        QTest::newRow("live paused")
            << pending << live(5, 10, DownloadStatus::paused) << false << u"Paused"_s;
        QTest::newRow("completed")
            << task(u"a"_s, DownloadStatus::completed) << Current() << true << u"完成"_s;
    }
    void statusLines()
    {
        QFETCH(DownloadTask, row);
        QFETCH(std::optional<DownloadTask>, current);
        QFETCH(bool, chinese);
        QFETCH(QString, line);
        QCOMPARE(downloadStatusLine(row, current, chinese), line);
    }

    // An empty queue: the empty text shows and both actions only toast it.
    void anEmptyQueueOnlyToasts()
    {
        DownloadWorld world;
        ModalOverlayNotifier overlay;
        DownloadsPageModel page;
        page.setOverlay(&overlay);
        page.start();
        // Wait for the first read to end, so that empty() below speaks of a queue that has really
        // been read.
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.empty());
        QVERIFY(!page.anyActive());
        // Having nothing to act on is no failure: each of the two calls succeeds and adds one
        // toast, which makes the two counted below.
        QVERIFY(!runTask(page.toggleAllDownloads()).failed());
        QVERIFY(!runTask(page.cancelAllDownloads()).failed());
        const auto toasts = ToastList::instance().toasts();
        QCOMPARE(toasts.size(), 2);
        for (const auto &toast : toasts)
            QCOMPARE(toast.second, u"No download task"_s);
        QVERIFY(world.queue.isEmpty());
    }

    // The runner's reports repaint the one row, now and then at most once
    // per interval, the last report winning.
    void postedTasksRepaintOneRowAtMostTenTimesASecond()
    {
        DownloadWorld world;
        world.queueSongs({world.song(u"a"_s), world.song(u"b"_s), world.song(u"c"_s)});
        DownloadsPageModel page;
        page.start();
        QTRY_COMPARE(page.rowCount(), 3);
        // The spies are attached after the first load, so its own row signals are not counted.
        QSignalSpy repainted(&page, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&page, &QAbstractItemModel::modelReset);
        // All five reports are posted before the event loop runs again; the last one, 500 of 1000,
        // gives the 50.00% awaited below.
        for (int step = 1; step <= 5; ++step)
            post(task(u"b"_s, DownloadStatus::downloading, step * 100, 1000));
        // The first report at once, the last one when the interval ends;
        // those between are never shown.
        QTRY_COMPARE(statusLine(page, u"b"_s), u"Downloading 50.00%"_s);
        // Gives a surplus repaint time to arrive before the count is taken.
        world.settle();
        QVERIFY(repainted.size() >= 1 && repainted.size() <= 2);
        for (const QList<QVariant> &change : std::as_const(repainted)) {
            // The arguments of dataChanged are the first index, the last index and the roles. "b"
            // is the second of three rows, so both indexes must be row 1, and the role list must
            // name the status line alone.
            QCOMPARE(change.at(0).toModelIndex().row(), 1);
            QCOMPARE(change.at(1).toModelIndex().row(), 1);
            QCOMPARE(change.at(2).value<QList<int>>(),
                     QList<int>{DownloadsPageModel::StatusLineRole});
        }
        QCOMPARE(statusLine(page, u"a"_s), u"Pending"_s);
        QCOMPARE(reset.size(), 0);
    }

    // A read's rows are applied as moves, removals and changes: never a
    // reset, and asks while a read runs make at most one more.
    void reloadsCoalesceAndKeepTheRows()
    {
        DownloadWorld world;
        world.queueSongs({world.song(u"a"_s), world.song(u"b"_s), world.song(u"c"_s)});
        DownloadsPageModel page;
        QSignalSpy reloaded(&page, &DownloadsPageModel::reloaded);
        page.start();
        QTRY_COMPARE(reloaded.size(), 1);
        QCOMPARE(ids(page), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

        QSignalSpy reset(&page, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&page, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(&page, &QAbstractItemModel::rowsRemoved);
        // Both changes are made on the queue itself and not through the page's actions, so the
        // page has to pick them up by reading again.
        QCOMPARE(runTask(pauseDownloadTasks(u"a"_s)).value, 1);
        QVERIFY(runTask(deleteDownloadTaskRow(u"c"_s)).value.value());
        // Five asks in a row without a turn of the event loop between them, so they meet a read
        // that is still running.
        for (int i = 0; i < 5; ++i)
            page.reloadDownloadTaskList();
        QTRY_VERIFY(reloaded.size() >= 2);
        world.settle();
        // The count includes the first read, so at most five may follow it.
        QVERIFY(reloaded.size() <= 6);
        // Pending before paused: "a" moved below "b".
        QCOMPARE(ids(page), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(statusLine(page, u"a"_s), u"Paused"_s);
        QCOMPARE(reset.size(), 0);
        // One removal for "c" and one move for "a": the new rows are applied as the smallest
        // difference, which lets a view keep its place.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(moved.size(), 1);
    }

    // A page closed while its read runs takes nothing from it.
    void aReadAfterThePageClosedChangesNothing()
    {
        DownloadWorld world;
        world.queueSongs({world.song(u"a"_s)});
        // Taken before the page exists, because the bus is shared and may already have other
        // listeners.
        const int listeners = AppRuntime::eventBus().listenerCount();
        auto page = std::make_unique<DownloadsPageModel>();
        page->start();
        // start() registers two listeners; both must be gone once the page is destroyed, or the
        // bus would call into a dead object.
        QCOMPARE(AppRuntime::eventBus().listenerCount(), listeners + 2);
        // The page goes before the event loop has run again, so its read still has a result to
        // deliver. settle() then lets that read end with no page to receive it.
        page.reset();
        world.settle();
        QCOMPARE(AppRuntime::eventBus().listenerCount(), listeners);
    }

    // Through the page on the loopback runner: a failed task tapped waits
    // again; the running one tapped is paused and its transfer stops.
    void tappingTasks()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s)};
        world.store(songs);
        world.queueSongs(songs);
        // Both songs are held at the gate, so a transfer stays in progress until the test opens
        // it.
        world.serveAudio(u"a"_s, 5000, true);
        world.serveAudio(u"b"_s, 5000, true);
        // "b" is marked failed in the queue before the page reads it. The runner then has only "a"
        // to take, and "b" stays put until it is tapped.
        DownloadTask failed = world.row(u"b"_s).value();
        failed.status = DownloadStatus::failed;
        QVERIFY(runTask(updateDownloadTask(failed)).value.value());
        ModalOverlayNotifier overlay;
        DownloadsPageModel page;
        page.setOverlay(&overlay);
        page.start();
        QTRY_COMPARE(page.rowCount(), 2);
        // The call returns while "a" is still held at the gate; it starts the runner and does not
        // wait for the transfers.
        QVERIFY(!runTask(refreshDownloadQueue()).failed());
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));
        // The page learns of the current task through a report, which may come later than the
        // request at the gate.
        QTRY_VERIFY(page.currentTask() && page.currentTask()->id == u"a"_s);

        QVERIFY(!runTask(page.toggleDownloadTask(u"a"_s)).failed());
        // Checked without polling: the current task is already cleared when the toggle's own task
        // ends.
        QVERIFY(!page.currentTask());
        // The held answer is released only now. A transfer that had survived the pause would
        // finish here and show up in the checks below.
        world.gate.open(u"a"_s);
        world.settle();
        // The runner's reports queued before the pause do not undo it.
        QCOMPARE(statusLine(page, u"a"_s), u"Paused"_s);
        QVERIFY(!page.currentTask());

        QVERIFY(!runTask(page.toggleDownloadTask(u"b"_s)).failed());
        QTRY_VERIFY(world.gate.isWaiting(u"b"_s));
        world.gate.open(u"b"_s);
        // A finished task leaves the queue, so the page keeps only the paused "a".
        QTRY_VERIFY(world.storedPath(u"b"_s));
        QTRY_COMPARE(ids(page), QStringList{u"a"_s});
        world.settle();
        QCOMPARE(world.row(u"a"_s).value().status, DownloadStatus::paused);
        // The file name is built from artist and title. It is the only one, so the stopped
        // transfer of "a" left no music file.
        QCOMPARE(world.musicFiles(), QStringList{u"Mira Vale - B.flac"_s});
    }

    // Deleting the running task, or cancelling all, mid-transfer leaves no
    // row marked failed; a paused task stays paused.
    void stoppingMidTransferMarksNothingFailed_data()
    {
        QTest::addColumn<bool>("cancelAll");
        QTest::newRow("delete the running task") << false;
        QTest::newRow("cancel all") << true;
    }
    // Both cases stop "a" while the server holds its answer. An aborted transfer looks much like a
    // broken one, and the test makes sure that it is not recorded as such.
    void stoppingMidTransferMarksNothingFailed()
    {
        QFETCH(bool, cancelAll);
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s),
                                          world.song(u"p"_s, u"P"_s)};
        world.store(songs);
        world.queueSongs(songs);
        // "p" is paused before the runner starts, so it is never transferred and shows what each
        // action does to a paused row.
        QCOMPARE(runTask(pauseDownloadTasks(u"p"_s)).value, 1);
        world.serveAudio(u"a"_s, 5000, true);
        world.serveAudio(u"b"_s, 5000, true);
        DownloadsPageModel page;
        page.start();
        QTRY_COMPARE(page.rowCount(), 3);
        QVERIFY(!runTask(refreshDownloadQueue()).failed());
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));
        QTRY_VERIFY(page.currentTask());

        if (cancelAll)
            QVERIFY(!runTask(page.cancelAllDownloads()).failed());
        else
            QVERIFY(!runTask(page.deleteDownloadTask(u"a"_s)).failed());
        QVERIFY(!page.currentTask());
        // Opening every gate also lets "b" through when only "a" was deleted; otherwise the runner
        // would stay busy with it and the wait below would time out.
        world.gate.openAll();
        QTRY_VERIFY(!isDownloadRunnerBusy());
        world.settle();
        // One more turn of the event loop for reports that were posted last.
        QCoreApplication::processEvents();

        const QList<DownloadTask> left = runTask(getAllDownloadTasks()).value.value();
        for (const DownloadTask &t : left)
            QVERIFY2(t.status != DownloadStatus::failed, qPrintable(*t.id));
        QVERIFY(!world.row(u"a"_s));
        // Cancelling all removes the paused "p" as well, while deleting one task leaves "p" as it
        // was and lets "b" finish.
        if (cancelAll) {
            QVERIFY(left.isEmpty());
        } else {
            QCOMPARE(world.row(u"p"_s).value().status, DownloadStatus::paused);
            QTRY_VERIFY(world.storedPath(u"b"_s));
        }
        QTRY_VERIFY(!ids(page).contains(u"a"_s));
        // The page is checked apart from the queue, since a late report could mark a row on the
        // page alone.
        for (int row = 0; row < page.rowCount(); ++row)
            QVERIFY(page.index(row).data(DownloadsPageModel::StatusLineRole).toString() !=
                    u"Failed"_s);
    }

    // Pause All stops the transfer and pauses every waiting task; Start All
    // lets them wait again.
    void pauseAllAndStartAll()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s)};
        world.store(songs);
        world.queueSongs(songs);
        world.serveAudio(u"a"_s, 5000, true);
        world.serveAudio(u"b"_s, 5000, true);
        DownloadsPageModel page;
        page.start();
        QTRY_COMPARE(page.rowCount(), 2);
        QVERIFY(page.anyActive());
        QVERIFY(!runTask(refreshDownloadQueue()).failed());
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));

        // The same call works in both directions: with waiting or running tasks it pauses them,
        // and further down, when both are paused, it starts them.
        QVERIFY(!runTask(page.toggleAllDownloads()).failed());
        QTRY_VERIFY(!page.anyActive());
        // If the pause had not stopped the transfer, it would finish now and leave a file, which
        // the check on musicFiles() would find.
        world.gate.openAll();
        QTRY_VERIFY(!isDownloadRunnerBusy());
        world.settle();
        QCOMPARE(world.row(u"a"_s).value().status, DownloadStatus::paused);
        QCOMPARE(world.row(u"b"_s).value().status, DownloadStatus::paused);
        QVERIFY(world.musicFiles().isEmpty());

        QVERIFY(!runTask(page.toggleAllDownloads()).failed());
        // The gates are still open, so both transfers run to their end and their rows leave the
        // queue.
        QTRY_VERIFY(world.queueEmpty());
        QTRY_VERIFY(page.empty());
        QCOMPARE(world.musicFiles().size(), 2);
    }

private:
    ManualShellTimers m_timers;
};

VELLORIA_TEST_MAIN(TestDownloadsPage)
#include "tst_downloadspage.moc"
