#pragma once

#include "core/enums.h"
#include "data/entities.h"
#include "servers/httptypes.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The persistent download queue (the "download_task" rows) and its one runner,
// which works through the rows one at a time on the UI loop and continues
// after a restart with the first waiting row. Progress is posted on the app
// event bus: a BackgroundTaskEvent of type downloadAudio with the number of
// rows, and the running task as a DownloadTaskEvent (songdownload.h).

// Where a task's file name is numbered by uniqueDownloadPath.
inline constexpr char16_t kUniqueNameMark[] = u"{vo-reg}";

// Queues the songs that are not downloaded yet (a song whose stored file
// exists is left out; one already queued keeps its row) and starts the runner.
// Gives the number of tasks handed to the insert.
QCoro::Task<int> createDownloadTasks(QList<LibrarySong> songs, AudioQuality quality);

// A pending task for the song at that quality, titled after the file name of
// its server path or else "artists - title".
DownloadTask downloadTaskFromSong(const LibrarySong &song, AudioQuality quality);

// Counts the rows, posts the queue's state and, online and with rows, starts
// the runner unless it runs. Gives the number of rows.
QCoro::Task<int> refreshDownloadQueue();

// Starts the runner unless it runs: each step downloads the next waiting task
// and starts the next step itself, until no task waits, there is no server or
// the network is gone. A cancelled step writes nothing and starts no next step.
QCoro::Task<> runDownloadQueue();

// Stops the running download: its step ends without writing anything and
// without going on, so the caller's change to the rows (pause, delete) stands.
// The caller then kicks the runner with refreshDownloadQueue.
void cancelRunningDownload();

// True while a runner works.
bool isDownloadRunnerBusy();

// The first of `pathTemplate` with kUniqueNameMark replaced by "", " (2)",
// " (3)", ... that names no file (nor link). Fails with StorageError for a
// template that leaves its folder.
QCoro::Task<QString> uniqueDownloadPath(QString pathTemplate);

// The folder the user chose for downloads, or else the music folder.
QString downloadFolder();

// The download folder joined with the task's title, kUniqueNameMark, "." and
// its suffix, each made a safe part of one file name that leaves room for the
// number and the ".part" companion.
QString downloadPathTemplate(const DownloadTask &task);

// There is no permission to ask before choosing a folder here.
QCoro::Task<bool> canChooseDownloadLocation();

// Stores a downloaded song's cover in the image cache (the cover cache's
// fetchCoverFile); until one is given, covers are not fetched with downloads.
using DownloadCoverFetcher = std::function<QCoro::Task<std::optional<QString>>(
    QString url, QStringList rejectedExtensions, HttpHeaders headers)>;
void setDownloadCoverFetcher(DownloadCoverFetcher fetcher);

// As after a restart: the running download stops, the runner is idle.
void resetDownloadRunnerForTests();
