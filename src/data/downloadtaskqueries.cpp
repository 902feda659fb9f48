/*
 * Keeps the download queue in the table download_task and moves its tasks between statuses. Tasks
 * enter through insertDownloadTasks(), nextDownloadTask() offers the one to work on, and
 * completeDownloadTask() or markDownloadTaskFailed() records how it ended. Pausing and resuming
 * change the stored status alone. Since a task can be paused or deleted while its download runs,
 * the failure update checks the stored status inside the SQL instead of relying on the caller's
 * copy.
 */
#include "downloadtaskqueries.h"

#include "listrecords.h"
#include "queryhelpers.h"

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

const QString kTable = u"download_task"_s;

// The enum's number is what the table stores and sorts by. Reordering DownloadStatus would change
// the meaning of existing rows and the order of the lists.
qint64 statusIndex(DownloadStatus status)
{
    return qint64(status);
}

QList<DownloadTask> selectTasks(SqliteConnection &c, const QString &sql,
                                const QVariantList &values = {})
{
    StatementUse use(c, sql, values);
    return readDownloadTasks(use);
}

// Sets every row of the two statuses, or the one task, to `status`.
int setStatus(SqliteConnection &c, DownloadStatus status, const std::optional<QString> &taskId,
              DownloadStatus from, DownloadStatus orFrom)
{
    // With a task id the two source statuses are not looked at: that task gets the new status
    // whatever its present one.
    if (taskId)
        return c.execute(u"update download_task set download_status = ? where _id = ?"_s,
                         {statusIndex(status), *taskId});
    return c.execute(
        u"update download_task set download_status = ? where download_status in (?, ?)"_s,
        {statusIndex(status), statusIndex(from), statusIndex(orFrom)});
}

// Takes the task by value because it changes the status before writing. Returns false when no row
// was changed, for example because the task was paused or deleted in the meantime; a pause thus
// outlives a late failure.
bool markFailed(SqliteConnection &c, DownloadTask task)
{
    static const QString sql = updateByIdStatement(kTable, downloadTaskColumnNames()) +
                               u" and download_status in (?, ?)"_s;
    // An unset id is bound as null, and _id = null is never true in SQL, so such a task changes
    // nothing.
    const QVariant id = task.id ? QVariant(*task.id) : QVariant();
    // Must be set before the row is built, or the old status would be written back.
    task.status = DownloadStatus::failed;
    QVariantList values = downloadTaskToRow(task).values();
    // Bound in the order of the placeholders: the column values, the id, then the two statuses of
    // the added condition.
    values << id << statusIndex(DownloadStatus::pending)
           << statusIndex(DownloadStatus::downloading);
    return c.execute(sql, values) > 0;
}

} // namespace

QCoro::Task<std::optional<DownloadTask>> nextDownloadTask()
{
    return onLibrary(u"nextDownloadTask"_s, [](SqliteConnection &c) {
        // The status sorts before the time, so all tasks of the lower-numbered status come first,
        // and the oldest within it. Tasks already marked as downloading are included, so one left
        // in that state is offered again.
        return first(selectTasks(
            c,
            u"select * from download_task where download_status in (?, ?) "
            "order by download_status, create_time limit 1"_s,
            {statusIndex(DownloadStatus::pending), statusIndex(DownloadStatus::downloading)}));
    });
}

QCoro::Task<QList<DownloadTask>> getAllDownloadTasks()
{
    return onLibrary(u"getAllDownloadTasks"_s, [](SqliteConnection &c) {
        return selectTasks(c, u"select * from download_task order by download_status, "
                              "create_time"_s);
    });
}

QCoro::Task<int> insertDownloadTasks(QList<DownloadTask> tasks)
{
    return onLibrary(u"insertDownloadTasks"_s, [tasks](SqliteConnection &c) {
        // OR IGNORE leaves a task that is already queued as it is, with its status and progress to
        // date.
        static const QString sql =
            insertStatement(u"INSERT OR IGNORE"_s, kTable, downloadTaskColumnNames());
        SqlTransaction transaction(c);
        for (const DownloadTask &task : tasks)
            c.execute(sql, downloadTaskToRow(task).values());
        transaction.commit();
        // Counts the tasks handed in, ignored ones included: three tasks of which one was already
        // queued give 3.
        return int(tasks.size());
    });
}

QCoro::Task<bool> updateDownloadTask(DownloadTask task)
{
    return onLibrary(u"updateDownloadTask"_s, [task](SqliteConnection &c) {
        // Writes every column with no condition on the stored status, so the status in the given
        // task replaces the one in the table.
        static const QString sql = updateByIdStatement(kTable, downloadTaskColumnNames());
        QVariantList values = downloadTaskToRow(task).values();
        values.append(task.id ? QVariant(*task.id) : QVariant());
        return c.execute(sql, values) > 0;
    });
}

QCoro::Task<bool> markDownloadTaskFailed(DownloadTask task)
{
    return onLibrary(u"markDownloadTaskFailed"_s,
                     [task](SqliteConnection &c) { return markFailed(c, task); });
}

QCoro::Task<bool> completeDownloadTask(DownloadTask task, QString path)
{
    return onLibrary(u"completeDownloadTask"_s, [task, path](SqliteConnection &c) {
        const QString songId = task.id.value_or(QString());
        // The check and the writes that follow from it form one transaction, so the file path is
        // not recorded without the task also being removed.
        SqlTransaction transaction(c);
        const bool known =
            c.selectInteger(u"select count(*) from song where _id = ?"_s, {songId}) > 0;
        if (known) {
            // An existing local_song row gets just the new path. INSERT OR REPLACE would rewrite
            // the whole row and lose its other columns.
            c.execute(u"insert into local_song (_id, cached_file_path) values (?, ?) "
                      "on conflict(_id) do update set "
                      "cached_file_path = excluded.cached_file_path"_s,
                      {songId, path});
            c.execute(u"delete from download_task where _id = ?"_s, {songId});
        } else {
            // The song is not in the library, so no path is recorded. The task stays in the table
            // as failed, provided it was still pending or downloading.
            markFailed(c, task);
        }
        transaction.commit();
        return known;
    });
}

QCoro::Task<bool> deleteDownloadTaskRow(QString id)
{
    return onLibrary(u"deleteDownloadTaskRow"_s, [id](SqliteConnection &c) {
        return c.execute(u"delete from download_task where _id = ?"_s, {id}) > 0;
    });
}

QCoro::Task<qint64> countDownloadTasks()
{
    return onLibrary(u"countDownloadTasks"_s, [](SqliteConnection &c) {
        return c.selectInteger(u"SELECT COUNT(*) FROM download_task"_s);
    });
}

QCoro::Task<int> clearDownloadTasks()
{
    return onLibrary(u"clearDownloadTasks"_s,
                     [](SqliteConnection &c) { return c.execute(u"delete from download_task"_s); });
}

QCoro::Task<int> resumeDownloadTasks(std::optional<QString> taskId)
{
    return onLibrary(u"resumeDownloadTasks"_s, [taskId](SqliteConnection &c) {
        // Without an id, paused and failed tasks become pending again, which lets
        // nextDownloadTask() find them.
        return setStatus(c, DownloadStatus::pending, taskId, DownloadStatus::paused,
                         DownloadStatus::failed);
    });
}

QCoro::Task<int> pauseDownloadTasks(std::optional<QString> taskId)
{
    return onLibrary(u"pauseDownloadTasks"_s, [taskId](SqliteConnection &c) {
        // Paused rows no longer match nextDownloadTask() or markFailed(), so they rest until they
        // are resumed or written by another update.
        return setStatus(c, DownloadStatus::paused, taskId, DownloadStatus::pending,
                         DownloadStatus::downloading);
    });
}
