/*
 * Deletes cached and downloaded files, either by sweeping regular files out of a folder tree and
 * leaving its directories, or by removing a whole folder and making it again. The public
 * coroutines pass finished paths to a helper on a worker thread and look at the failures it
 * returns once it is done. Deleting by cache name logs each failure, while the other two raise a
 * StorageError. The last function hands these operations to the login flow as its file steps.
 */
#include "cachefiles.h"

#include "core/logging.h"
#include "servers/loginflow.h"
#include "storagepaths.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// Normalising lets the keep list be matched by plain equality: "a/./b" and "a/b" both become
// "a/b". It works on the text alone, so links are not resolved.
fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString()).lexically_normal();
}

QString fromPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString describe(const fs::path &path, const std::error_code &error)
{
    return fromPath(path) + u": "_s + QString::fromLocal8Bit(error.message());
}

enum class FolderState { missing, folder, other };

// Any error while reading the status counts as missing, so callers pass over such a folder without
// reporting a failure.
FolderState folderState(const fs::path &path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return FolderState::missing;
    // A link is not walked: its target may be anything on the disk.
    return fs::is_directory(status) ? FolderState::folder : FolderState::other;
}

struct Sweep {
    int deleted = 0;
    QStringList failures;
};

// Runs on a worker thread; touches nothing but the files.
void sweepFolder(const fs::path &root, const std::vector<fs::path> &keep, bool stopAtFailure,
                 Sweep &sweep)
{
    if (folderState(root) != FolderState::folder)
        return;
    std::error_code error;
    // Directories that deny access are skipped without an entry in the failures. The iterator does
    // not descend into linked directories unless asked to, which it is not here.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    const fs::recursive_directory_iterator end;
    // increment(error) reports a failed step through the code instead of throwing; the loop then
    // ends and the failure is recorded once, against the root.
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status))
            continue;
        // Has to be normalised like the keep paths, or a file that should stay would not be found
        // in the list.
        const fs::path file = it->path().lexically_normal();
        if (std::find(keep.begin(), keep.end(), file) != keep.end())
            continue;
        std::error_code removeError;
        if (fs::remove(file, removeError) && !removeError) {
            ++sweep.deleted;
            continue;
        }
        sweep.failures << describe(file, removeError);
        if (stopAtFailure)
            return;
    }
    if (error)
        sweep.failures << describe(root, error);
}

Sweep sweepCacheFolders(QStringList folders, QStringList keepPaths)
{
    Sweep sweep;
    std::vector<fs::path> keep;
    for (const QString &path : keepPaths)
        keep.push_back(toPath(path));
    // A missing folder has nothing to clean; the others are still cleaned.
    for (const QString &name : folders)
        sweepFolder(toPath(name), keep, false, sweep);
    return sweep;
}

Sweep sweepAllAudio(QString audioCache, QString imageCache, QString musicDir)
{
    Sweep sweep;
    for (const QString &folder : {audioCache, imageCache, musicDir}) {
        if (folder.isEmpty())
            continue;
        sweepFolder(toPath(folder), {}, true, sweep);
        // A failure in one folder leaves the later folders untouched, just as sweepFolder stops
        // within a folder.
        if (!sweep.failures.isEmpty())
            break;
    }
    return sweep;
}

QString recreate(QString folder)
{
    if (folder.isEmpty())
        return {};
    const fs::path path = toPath(folder);
    if (folderState(path) == FolderState::missing)
        return {};
    // One code serves both steps: creation is tried only after a complete removal, and the single
    // check at the end reports whichever failed.
    std::error_code error;
    fs::remove_all(path, error);
    if (!error)
        fs::create_directories(path, error);
    return error ? describe(path, error) : QString();
}

} // namespace

QCoro::Task<> deleteCachedFiles(QStringList names, QStringList keepPaths)
{
    QStringList folders;
    for (const QString &name : names)
        folders << StoragePaths::cacheFolder(name);
    const Sweep sweep = co_await QtConcurrent::run(sweepCacheFolders, folders, keepPaths);
    for (const QString &failure : sweep.failures)
        logError(u"删除文件失败: "_s + failure);
}

QCoro::Task<int> deleteAllAudioFiles()
{
    const Sweep sweep =
        co_await QtConcurrent::run(sweepAllAudio, StoragePaths::audioCacheDir(),
                                   StoragePaths::imageCacheDir(), StoragePaths::musicDir());
    // Files deleted before the failure stay deleted, and their count is not passed on.
    if (!sweep.failures.isEmpty())
        throw StorageError(sweep.failures.first().toStdString());
    co_return sweep.deleted;
}

QCoro::Task<> recreateEmptyFolder(QString path)
{
    const QString failure = co_await QtConcurrent::run(recreate, path);
    if (!failure.isEmpty())
        throw StorageError(failure.toStdString());
}

namespace {

QCoro::Task<> clearFoldersAfterLogin()
{
    const QStringList cacheFolders{u"songs"_s, u"assets"_s};
    co_await deleteCachedFiles(cacheFolders);
    // deleteCachedFiles logs its own deletion failures, but recreateEmptyFolder throws. Catching
    // that here lets the task finish normally when the music folder cannot be emptied.
    try {
        co_await recreateEmptyFolder(StoragePaths::musicDir());
    } catch (const std::exception &e) {
        logError(u"删除已下载的文件失败："_s + QString::fromUtf8(e.what()));
    }
}

} // namespace

void installLoginFileSteps()
{
    LoginFileSteps steps;
    // Unlike clearFolders, this step lets the StorageError reach whoever awaits it.
    steps.deleteAudioFiles = [] { return deleteAllAudioFiles(); };
    steps.clearFolders = [] { return clearFoldersAfterLogin(); };
    setLoginFileSteps(std::move(steps));
}
