#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The persistent download queue (table download_task), one task per song.

// The next task to run: pending ones before any left downloading, oldest first.
QCoro::Task<std::optional<DownloadTask>> nextDownloadTask();
// By status, then age.
QCoro::Task<QList<DownloadTask>> getAllDownloadTasks();
// Adds the tasks in one transaction; a song already queued keeps its task.
// Returns the number of tasks given.
QCoro::Task<int> insertDownloadTasks(QList<DownloadTask> tasks);
// True when a row changed.
QCoro::Task<bool> updateDownloadTask(DownloadTask task);
// Writes the task as failed, with its address and byte counts, only while its
// row is still waiting or running: a task paused, deleted or finished
// meanwhile keeps what the user made of it, and no row is ever created.
// True when a row changed.
QCoro::Task<bool> markDownloadTaskFailed(DownloadTask task);
// A finished download, in one transaction: when the library has the song, its
// local state takes `path` as the downloaded file (every other column stays as
// it is now) and the task row goes; otherwise the task is marked failed as
// markDownloadTaskFailed does. True when the song took the file.
QCoro::Task<bool> completeDownloadTask(DownloadTask task, QString path);
QCoro::Task<bool> deleteDownloadTaskRow(QString id);
QCoro::Task<qint64> countDownloadTasks();
QCoro::Task<int> clearDownloadTasks();
// Without an id: paused and failed tasks become pending; with one, that task
// whatever its status. Returns the number of tasks changed.
QCoro::Task<int> resumeDownloadTasks(std::optional<QString> taskId = std::nullopt);
// Without an id: pending and downloading tasks become paused; with one, that task.
QCoro::Task<int> pauseDownloadTasks(std::optional<QString> taskId = std::nullopt);
