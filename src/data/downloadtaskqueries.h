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
QCoro::Task<bool> deleteDownloadTaskRow(QString id);
QCoro::Task<qint64> countDownloadTasks();
QCoro::Task<int> clearDownloadTasks();
// Without an id: paused and failed tasks become pending; with one, that task
// whatever its status. Returns the number of tasks changed.
QCoro::Task<int> resumeDownloadTasks(std::optional<QString> taskId = std::nullopt);
// Without an id: pending and downloading tasks become paused; with one, that task.
QCoro::Task<int> pauseDownloadTasks(std::optional<QString> taskId = std::nullopt);
