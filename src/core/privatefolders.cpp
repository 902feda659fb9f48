/*
 * Takes access to the app's folders away from other users by setting modes. closeFoldersToOthers
 * handles just the top folders, while restrictToOwner walks the whole trees and collects changes
 * and failures in an OwnerOnlySweep; both rely on setMode. restrictAppFoldersToOwner runs the full
 * walk on a worker thread and logs its result after the coroutine resumes.
 */
#include "privatefolders.h"

#include "core/logging.h"

#include <QCoroFuture>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

constexpr fs::perms kFolderMode = fs::perms::owner_all;
// Without an execute bit, so a file that had one loses it in the sweep.
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

// Uses Qt's file name encoding; describe reverses it with decodeName for messages.
fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString describe(const fs::path &path, const std::error_code &error)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string())) + u": "_s +
           QString::fromStdString(error.message());
}

// Sets the mode unless it is already so; counts a change.
void setMode(const fs::path &path, fs::perms current, fs::perms wanted, OwnerOnlySweep &sweep)
{
    // The mask also covers the set-id and sticky bits, so 02700 counts as different from 0700.
    if ((current & fs::perms::mask) == wanted)
        return;
    std::error_code error;
    fs::permissions(path, wanted, fs::perm_options::replace, error);
    if (error)
        sweep.failures << describe(path, error);
    else
        ++sweep.changed;
}

void restrictTree(const fs::path &root, OwnerOnlySweep &sweep)
{
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(root, error);
    if (error || rootStatus.type() != fs::file_type::directory)
        return;
    // Done before the iterator opens the folder: a root its owner could not read would otherwise
    // be skipped silently as permission denied.
    setMode(root, rootStatus.permissions(), kFolderMode, sweep);
    // Links to folders are not followed by default; links to files are seen
    // as links through symlink_status and skipped.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    if (error) {
        sweep.failures << describe(root, error);
        return;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            sweep.failures << describe(root, error);
            return;
        }
        const fs::file_status status = it->symlink_status(error);
        if (error)
            continue; // gone while we walked
        // A subfolder gets its mode before the next increment descends into it, so missing owner
        // bits are restored in time.
        if (status.type() == fs::file_type::directory)
            setMode(it->path(), status.permissions(), kFolderMode, sweep);
        else if (status.type() == fs::file_type::regular)
            setMode(it->path(), status.permissions(), kFileMode, sweep);
    }
}

} // namespace

QStringList appPrivateFolders()
{
    QStringList folders;
    for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
                                QStandardPaths::CacheLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Two locations can resolve to the same folder, which is then listed once.
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

void closeFoldersToOthers(const QStringList &folders)
{
    // Failures are dropped here; a later restrictToOwner tries the same folder again and records
    // them.
    OwnerOnlySweep ignored;
    for (const QString &folder : folders) {
        const fs::path path = toPath(folder);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (!error && status.type() == fs::file_type::directory)
            setMode(path, status.permissions(), kFolderMode, ignored);
    }
}

OwnerOnlySweep restrictToOwner(const QStringList &folders)
{
    OwnerOnlySweep sweep;
    for (const QString &folder : folders)
        restrictTree(toPath(folder), sweep);
    return sweep;
}

QCoro::Task<> restrictAppFoldersToOwner()
{
    // The folder list is built on the calling thread; only the walk runs in the global thread
    // pool. Logging waits until the await is over.
    const OwnerOnlySweep sweep = co_await QtConcurrent::run(restrictToOwner, appPrivateFolders());
    for (const QString &failure : sweep.failures)
        logWarning(u"无法收紧文件权限："_s + failure);
    logDebug(u"应用文件夹权限检查完毕，调整 "_s + QString::number(sweep.changed) + u" 项"_s);
}
