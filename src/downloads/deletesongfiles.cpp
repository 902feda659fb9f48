/*
 * Deletes files first, then records which ones went, and only then, if asked, deletes on the
 * server and in the library. Songs that carry a cache path are handled by that path, the others
 * through their local rows. A file failure stops the work before the server step, and a server
 * failure stops it before the library rows are removed. Each of these endings posts
 * LibraryChangedEvent, since some files may be gone by then.
 */
#include "deletesongfiles.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/localsongqueries.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserverapi.h"
#include "storage/cachefiles.h"
#include "storage/filenames.h"
#include "storage/filewalk.h"
#include "storage/storagepaths.h"
#include "storagesteps.h"

#include <QCoroFuture>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

// Which of the files could not be deleted (empty text: gone or never there).
QStringList removeFiles(QStringList paths)
{
    // Holds one entry per path in the same order, because the caller matches failures to rows by
    // index.
    QStringList failures;
    failures.reserve(paths.size());
    for (const QString &path : paths) {
        QString failure;
        removePlainFile(path, failure);
        failures << failure;
    }
    return failures;
}

// Turns an exception into false, so the caller has one failure path for a refusal and an error.
QCoro::Task<bool> deleteOnServer(std::shared_ptr<MusicServerApi> api, QStringList ids)
{
    try {
        const bool deleted = co_await api->deleteItems(ids);
        co_return deleted;
    } catch (const std::exception &e) {
        logError(u"删除服务器歌曲失败："_s + QString::fromUtf8(e.what()));
    }
    co_return false;
}

} // namespace

QCoro::Task<> deleteSongFiles(QList<LibrarySong> songs, bool alsoOnServer,
                              std::shared_ptr<LocalFilesView> view)
{
    view->showLoadingOverlay();
    QStringList allIds;
    QStringList cacheFiles;
    QStringList downloadIds;
    for (const LibrarySong &song : songs) {
        allIds << song.id;
        if (song.cachedFilePath) {
            // Only ever a file of the audio cache, whatever the record says.
            if (isInsideFolder(*song.cachedFilePath, StoragePaths::audioCacheDir()))
                cacheFiles << *song.cachedFilePath;
        } else
            downloadIds << song.id;
    }
    QList<LocalSong> rows = co_await getLocalSongsByIds(downloadIds);
    // A row without a path still adds an empty entry, which keeps downloads.at(i) in step with
    // rows.at(i).
    QStringList downloads;
    for (const LocalSong &row : rows)
        downloads << (row.cachedFilePath ? StoragePaths::downloadedFile(*row.cachedFilePath)
                                         : QString());
    // Runs on a worker thread, so slow storage does not hold up the caller's event loop.
    const QStringList cacheFailures = co_await QtConcurrent::run(removeFiles, cacheFiles);
    const QStringList downloadFailures = co_await QtConcurrent::run(removeFiles, downloads);

    // Only the first failure is reported, cache files before downloads; the remaining files are
    // still tried.
    QString firstFailure;
    for (const QString &failure : cacheFailures)
        if (firstFailure.isEmpty())
            firstFailure = failure;
    bool currentChanged = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!downloadFailures.at(i).isEmpty()) {
            // The file is still there, so the song still plays from it.
            if (firstFailure.isEmpty())
                firstFailure = downloadFailures.at(i);
            continue;
        }
        // Reached only when the file is gone. For rows A and B with failures "" and "denied", A
        // loses its path and B keeps it.
        rows[i].cachedFilePath.reset();
        currentChanged = currentChanged || isCurrentSong(rows.at(i).id);
    }
    // Saved before a failure is raised below, so a partial deletion is still recorded, and before
    // the refresh, so that rows read by it already have their paths cleared.
    co_await saveLocalSongs(rows);
    if (currentChanged)
        fireAndForget(storagePlayer()->queueManager().refreshCurrentItem(),
                      u"获取歌曲信息失败："_s);
    if (!firstFailure.isEmpty()) {
        // Closed without a toast, as the exception carries the text to the caller.
        view->closeModalOverlay();
        AppRuntime::eventBus().post(LibraryChangedEvent());
        throw StorageError(firstFailure.toStdString());
    }

    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (alsoOnServer && api) {
        const bool deleted = co_await deleteOnServer(api, allIds);
        if (!deleted) {
            view->closeOverlayWithErrorToast(pickText(u"删除失败"_s, u"Delete failed"_s));
            AppRuntime::eventBus().post(LibraryChangedEvent());
            co_return;
        }
        // Runs only after the server agreed, so a refused deletion leaves the songs and their
        // playlist entries in the library.
        co_await deleteSongsByIds(allIds);
        co_await deleteSongListRelationsBySongIds(allIds);
    }
    AppRuntime::eventBus().post(LibraryChangedEvent());
    view->closeOverlayWithSuccessToast(pickText(u"删除成功"_s, u"Delete Success"_s));
}
