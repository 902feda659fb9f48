/*
 * Lists the download queue and keeps it current from two sources. Queue events make
 * reloadDownloadTaskList read the stored tasks again, and applyTasks merges them into the held
 * rows; progress reports go through postedTask, which limits their repaints to one per interval
 * and leaves the latest in m_current, from which the status line is drawn. User actions change the
 * stored tasks first, then show the result in the rows, drop the live report where it no longer
 * holds and refresh the queue. start subscribes to both sources and asks for the first read.
 */
#include "downloadspagemodel.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "data/downloadtaskqueries.h"
#include "downloads/downloadqueue.h"
#include "downloads/songdownload.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kFailure = u"下载任务操作失败："_s;

// The merge, the row index and the live-task test all key on this string; a task without an id is
// keyed by the empty one.
QString idOf(const DownloadTask &task)
{
    return task.id.value_or(QString());
}

bool sameRow(const DownloadTask &a, const DownloadTask &b)
{
    return a.id == b.id && a.title == b.title && a.status == b.status &&
           a.downloadedBytes == b.downloadedBytes && a.totalBytes == b.totalBytes &&
           a.quality == b.quality && a.createTime == b.createTime;
}

bool isActive(DownloadStatus status)
{
    return status == DownloadStatus::downloading || status == DownloadStatus::pending;
}

} // namespace

QString downloadStatusLabel(DownloadStatus status, bool chinese)
{
    switch (status) {
    case DownloadStatus::pending:
        return chinese ? u"待下载"_s : u"Pending"_s;
    case DownloadStatus::downloading:
        return chinese ? u"正在下载"_s : u"Downloading"_s;
    case DownloadStatus::paused:
        return chinese ? u"已暂停"_s : u"Paused"_s;
    case DownloadStatus::failed:
        return chinese ? u"失败"_s : u"Failed"_s;
    case DownloadStatus::completed:
        return chinese ? u"完成"_s : u"Completed"_s;
    }
    return {};
}

QString downloadStatusLine(const DownloadTask &row, const std::optional<DownloadTask> &current,
                           bool chinese)
{
    // The live report replaces the row's own status altogether, so after a pause the report has to
    // be dropped or the line would still say it is downloading.
    if (!current || !row.id || current->id != row.id)
        return downloadStatusLabel(row.status, chinese);
    const DownloadTask &live = *current;
    const QString label = downloadStatusLabel(live.status, chinese);
    // A total of -1 gives the label alone, 0 the transcoding text; only other totals reach the
    // percentage.
    if (live.status != DownloadStatus::downloading || live.totalBytes == -1)
        return label;
    if (live.totalBytes == 0)
        return chinese ? u"服务端转码中……"_s : u"Server is transcoding..."_s;
    // A server may report more than its announced length, or a length that
    // makes no sense; the line never leaves 0..100.
    double percent = 0;
    // 512 of 2048 bytes read 25.00%, 3000 of 2048 are cut to 100.00%, and a negative total stays
    // at 0.00%.
    if (live.totalBytes > 0)
        percent = double(live.downloadedBytes) * 100.0 / double(live.totalBytes);
    percent = std::clamp(percent, 0.0, 100.0);
    return label + u' ' + QString::number(percent, 'f', 2) + u'%';
}

DownloadsPageModel::DownloadsPageModel(QObject *parent) : QAbstractListModel(parent)
{
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    m_repaintTimer.setInterval(kRepaintIntervalMs);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        // Reports that came during the interval are painted now and open another interval; with
        // none the timer rests, and the next report is painted at once.
        if (m_posted) {
            applyPostedTask();
            m_repaintTimer.start();
        }
    });
}

DownloadsPageModel::~DownloadsPageModel()
{
    // The handlers capture this, so they must not be called once the model goes.
    m_taskEvents.cancel();
    m_queueEvents.cancel();
}

int DownloadsPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant DownloadsPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    const DownloadTask &task = m_tasks.at(index.row());
    switch (role) {
    case TaskIdRole:
        return idOf(task);
    case TitleRole:
        return task.title;
    case StatusRole:
        return int(task.status);
    case StatusLineRole:
        return downloadStatusLine(task, m_current, isChineseLocale());
    }
    return {};
}

QHash<int, QByteArray> DownloadsPageModel::roleNames() const
{
    return {{TaskIdRole, "taskId"},
            {TitleRole, "title"},
            {StatusRole, "status"},
            {StatusLineRole, "statusLine"}};
}

void DownloadsPageModel::start()
{
    if (m_started)
        return;
    m_started = true;
    EventBus &bus = AppRuntime::eventBus();
    m_queueEvents = bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
        if (e.type == BackgroundTaskType::downloadAudio)
            reloadDownloadTaskList();
    });
    m_taskEvents = bus.listen<DownloadTaskEvent>(
        this, [this](const DownloadTaskEvent &e) { postedTask(e.task); });
    // Read after subscribing: a change during the first read then asks for another instead of
    // being missed.
    reloadDownloadTaskList();
}

bool DownloadsPageModel::anyActive() const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(),
                       [](const DownloadTask &task) { return isActive(task.status); });
}

ModalOverlayNotifier *DownloadsPageModel::overlay() const
{
    return m_overlay;
}

void DownloadsPageModel::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

void DownloadsPageModel::reloadDownloadTaskList()
{
    // One read runs at a time; however many asks come during it, one further read answers them.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    fireAndForget(runReloads(), u"加载下载任务失败："_s);
}

QCoro::Task<> DownloadsPageModel::runReloads()
{
    const QPointer<DownloadsPageModel> self(this);
    for (;;) {
        // Cleared before each read, so that an ask made while it runs is seen afterwards.
        m_readAgain = false;
        QList<DownloadTask> fresh;
        try {
            fresh = co_await getAllDownloadTasks();
        } catch (...) {
            // Without this a failed read would leave m_reading set and block every later reload;
            // the error itself goes on to fireAndForget.
            if (self)
                m_reading = false;
            throw;
        }
        if (!self)
            co_return;
        // A newer ask came while this read ran: its answer is already stale.
        if (m_readAgain)
            continue;
        m_reading = false;
        applyTasks(std::move(fresh));
        Q_EMIT reloaded();
        co_return;
    }
}

// Turns the held rows into the fresh list in three steps: remove what is gone, then walk the new
// order keeping, moving or inserting, then renumber. A model reset would be shorter but would make
// views drop their selection.
void DownloadsPageModel::applyTasks(QList<DownloadTask> fresh)
{
    QSet<QString> freshIds;
    freshIds.reserve(fresh.size());
    for (const DownloadTask &task : std::as_const(fresh))
        freshIds.insert(idOf(task));

    // Rows gone, removed in runs from the end.
    for (int row = int(m_tasks.size()) - 1; row >= 0;) {
        if (freshIds.contains(idOf(m_tasks.at(row)))) {
            --row;
            continue;
        }
        // Held A B C D and fresh A D: at row 2 first goes down to 1, rows 1 to 2 leave in one
        // removal, and the loop goes on at row 0.
        int first = row;
        while (first > 0 && !freshIds.contains(idOf(m_tasks.at(first - 1))))
            --first;
        beginRemoveRows({}, first, row);
        m_tasks.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // Every row of the new order: kept in place, moved up from further down,
    // or new. New rows go in by runs, so the first read of a long queue is
    // one insertion, not one per task.
    QSet<QString> heldIds;
    heldIds.reserve(m_tasks.size());
    for (const DownloadTask &task : std::as_const(m_tasks))
        heldIds.insert(idOf(task));
    for (int i = 0; i < fresh.size(); ++i) {
        const DownloadTask &task = fresh.at(i);
        const QString id = idOf(task);
        if (!heldIds.contains(id)) {
            // Before step i, rows 0 to i-1 equal the fresh ones, so the run belongs exactly at i.
            // Held B, fresh X Y B: last becomes 1, X and Y go in as rows 0 and 1, and the loop
            // resumes at 2, where B already stands.
            int last = i;
            while (last + 1 < fresh.size() && !heldIds.contains(idOf(fresh.at(last + 1))))
                ++last;
            beginInsertRows({}, i, last);
            QList<DownloadTask> joined;
            joined.reserve(m_tasks.size() + last - i + 1);
            joined.append(m_tasks.mid(0, i));
            joined.append(fresh.mid(i, last - i + 1));
            joined.append(m_tasks.mid(i));
            m_tasks = std::move(joined);
            endInsertRows();
            i = last;
            continue;
        }
        if (i < m_tasks.size() && idOf(m_tasks.at(i)) == id) {
            if (!sameRow(m_tasks.at(i), task)) {
                m_tasks[i] = task;
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < m_tasks.size(); ++j) {
            if (idOf(m_tasks.at(j)) == id) {
                from = j;
                break;
            }
        }
        // Held and not at i, and every row before i already matches: it
        // lies further down.
        if (from >= 0) {
            // The target lies above the source, so i means the same row to Qt's move signal and to
            // QList::move. Held A B C, fresh C A B: row 2 moves to 0, after which A and B match in
            // place.
            beginMoveRows({}, from, from, {}, i);
            m_tasks.move(from, i);
            endMoveRows();
            if (!sameRow(m_tasks.at(i), task)) {
                m_tasks[i] = task;
                Q_EMIT dataChanged(index(i), index(i));
            }
        }
    }
    rebuildRowIndex();
    m_loaded = true;
    Q_EMIT tasksChanged();
}

// Needed after every insert, move or removal; a stale position would send reports and repaints to
// the wrong row.
void DownloadsPageModel::rebuildRowIndex()
{
    m_rowOfId.clear();
    m_rowOfId.reserve(m_tasks.size());
    for (int row = 0; row < m_tasks.size(); ++row)
        m_rowOfId.insert(idOf(m_tasks.at(row)), row);
}

void DownloadsPageModel::postedTask(const DownloadTask &task)
{
    // Reports the runner queued before the user paused or deleted the task
    // arrive after it: only a task still listed as waiting or running is live.
    const auto row = m_rowOfId.constFind(idOf(task));
    if (row == m_rowOfId.cend() || !isActive(m_tasks.at(*row).status))
        return;
    // The last report wins; the row repaints now, or when the interval ends.
    m_posted = task;
    // Of three reports within one interval the first is painted at once, the third at its end and
    // the second never.
    if (!m_repaintTimer.isActive()) {
        applyPostedTask();
        m_repaintTimer.start();
    }
}

// Expects a held-back report in m_posted; both callers make sure of it.
void DownloadsPageModel::applyPostedTask()
{
    const std::optional<DownloadTask> before = m_current;
    m_current = std::move(m_posted);
    // A moved-from optional still counts as filled; without the reset the timer would apply an
    // emptied report.
    m_posted.reset();
    // The task that was live before returns to its own status label, so its row needs repainting
    // too.
    if (before && before->id != m_current->id)
        repaintTask(idOf(*before));
    repaintTask(idOf(*m_current));
}

// Tells the actions on one task whether the running download has to be cancelled with it.
bool DownloadsPageModel::isLiveTask(const QString &id) const
{
    // A report still held back for the next repaint is already the live one.
    const std::optional<DownloadTask> &live = m_posted ? m_posted : m_current;
    return live && idOf(*live) == id;
}

void DownloadsPageModel::forgetCurrentTask()
{
    const std::optional<DownloadTask> before = std::move(m_current);
    m_current.reset();
    // The held-back report goes too, or the timer would bring the dropped task back as live.
    m_posted.reset();
    if (before)
        repaintTask(idOf(*before));
}

void DownloadsPageModel::repaintTask(const QString &id)
{
    const auto row = m_rowOfId.constFind(id);
    if (row == m_rowOfId.cend())
        return;
    Q_EMIT dataChanged(index(*row), index(*row), {StatusLineRole});
}

// Shows an action's result in the rows at once, without waiting for the next read. The status line
// is built from the status, so both roles are announced.
void DownloadsPageModel::showStatus(const std::function<bool(const DownloadTask &)> &which,
                                    DownloadStatus status)
{
    for (int row = 0; row < m_tasks.size(); ++row) {
        DownloadTask &task = m_tasks[row];
        if (task.status == status || !which(task))
            continue;
        task.status = status;
        Q_EMIT dataChanged(index(row), index(row), {StatusRole, StatusLineRole});
    }
    Q_EMIT tasksChanged();
}

void DownloadsPageModel::showRemoved(const std::function<bool(const DownloadTask &)> &which)
{
    for (int row = int(m_tasks.size()) - 1; row >= 0; --row) {
        if (!which(m_tasks.at(row)))
            continue;
        beginRemoveRows({}, row, row);
        m_tasks.removeAt(row);
        endRemoveRows();
    }
    rebuildRowIndex();
    Q_EMIT tasksChanged();
}

QString DownloadsPageModel::taskIdAt(int row) const
{
    return row >= 0 && row < m_tasks.size() ? idOf(m_tasks.at(row)) : QString();
}

void DownloadsPageModel::showEmptyToast()
{
    if (m_overlay)
        m_overlay->closeOverlayWithInfoToast(pickText(u"暂无下载任务"_s, u"No download task"_s));
}

void DownloadsPageModel::toggleAll()
{
    fireAndForget(toggleAllDownloads(), kFailure);
}

void DownloadsPageModel::cancelAll()
{
    fireAndForget(cancelAllDownloads(), kFailure);
}

// The id is taken now and passed on instead of the row, which may shift while the action waits.
void DownloadsPageModel::toggleTask(int row)
{
    if (row >= 0 && row < m_tasks.size())
        fireAndForget(toggleDownloadTask(taskIdAt(row)), kFailure);
}

void DownloadsPageModel::deleteTask(int row)
{
    if (row >= 0 && row < m_tasks.size())
        fireAndForget(deleteDownloadTask(taskIdAt(row)), kFailure);
}

QCoro::Task<> DownloadsPageModel::toggleAllDownloads()
{
    if (m_tasks.isEmpty()) {
        showEmptyToast();
        co_return;
    }
    const QPointer<DownloadsPageModel> self(this);
    // One waiting or running task is enough to make the press a pause; it resumes only when there
    // is none.
    if (!anyActive()) {
        co_await resumeDownloadTasks();
        if (self)
            showStatus([](const DownloadTask &t) { return !isActive(t.status); },
                       DownloadStatus::pending);
    } else {
        co_await pauseDownloadTasks();
        if (self) {
            showStatus([](const DownloadTask &t) { return isActive(t.status); },
                       DownloadStatus::paused);
            forgetCurrentTask();
        }
        // Comes after the rows were marked paused, so late reports of the running download are
        // turned away by postedTask. It runs even if the page has gone.
        cancelRunningDownload();
    }
    co_await refreshDownloadQueue();
}

QCoro::Task<> DownloadsPageModel::cancelAllDownloads()
{
    const QPointer<DownloadsPageModel> self(this);
    if (m_tasks.isEmpty()) {
        showEmptyToast();
        co_return;
    }
    co_await clearDownloadTasks();
    if (self) {
        showRemoved([](const DownloadTask &) { return true; });
        forgetCurrentTask();
    }
    cancelRunningDownload();
    co_await refreshDownloadQueue();
}

QCoro::Task<> DownloadsPageModel::toggleDownloadTask(QString id)
{
    const QPointer<DownloadsPageModel> self(this);
    const auto row = m_rowOfId.constFind(id);
    if (row == m_rowOfId.cend())
        co_return;
    const auto isThis = [id](const DownloadTask &t) { return idOf(t) == id; };
    if (isActive(m_tasks.at(*row).status)) {
        co_await pauseDownloadTasks(id);
        if (!self)
            co_return;
        showStatus(isThis, DownloadStatus::paused);
        // Only the live task's pause cancels the running download; pausing one that waits leaves
        // it alone.
        if (isLiveTask(id)) {
            forgetCurrentTask();
            cancelRunningDownload();
        }
    } else {
        co_await resumeDownloadTasks(id);
        if (self)
            showStatus(isThis, DownloadStatus::pending);
    }
    co_await refreshDownloadQueue();
}

QCoro::Task<> DownloadsPageModel::deleteDownloadTask(QString id)
{
    const QPointer<DownloadsPageModel> self(this);
    co_await deleteDownloadTaskRow(id);
    if (self) {
        // Asked after the delete, as another task may have become live meanwhile, and before
        // forgetCurrentTask clears the answer.
        const bool live = isLiveTask(id);
        showRemoved([id](const DownloadTask &t) { return idOf(t) == id; });
        if (live) {
            forgetCurrentTask();
            cancelRunningDownload();
        }
    }
    co_await refreshDownloadQueue();
}
