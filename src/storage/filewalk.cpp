/*
 * Lists the regular files of a folder with their size and time, deletes single files and compares
 * paths as text. A folder is cleaned and encoded to the system's bytes for the walk, and what is
 * found is decoded back, so listed paths begin with the cleaned spelling of the folder. Iteration
 * errors go into error codes, so a walk that fails half-way returns what it had gathered.
 */
#include "filewalk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(QDir::cleanPath(path)).toStdString());
}

QString fromPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Uses lstat, which describes a link itself and not its target, so a link fails the regular-file
// test. `file` is filled in only on success.
bool plainFileInfo(const fs::path &path, WalkedFile &file)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    file.size = qint64(info.st_size);
    // Seconds and the remainder become one number: 2 s and 5 ns give 2000000005.
    file.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    return true;
}

} // namespace

QList<WalkedFile> walkFiles(const QString &folder, bool recursive, const QStringList &prune,
                            FileNameFilter wanted)
{
    QList<WalkedFile> files;
    const fs::path root = toPath(folder);
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(root, error)) || error)
        return files;
    std::vector<fs::path> pruned;
    for (const QString &p : prune)
        pruned.push_back(toPath(p));
    const auto take = [&files, wanted](const fs::directory_entry &entry) {
        if (wanted && !wanted(entry.path().filename().native()))
            return;
        std::error_code typeError;
        // The type comes from the listing itself where the system gives it.
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError))
            return;
        WalkedFile file;
        // The entry may have gone or changed since the folder was read, so its type is checked
        // again along with fetching size and time.
        if (!plainFileInfo(entry.path(), file))
            return;
        file.path = fromPath(entry.path());
        files.append(std::move(file));
    };
    if (!recursive) {
        fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error))
            take(*it);
        return files;
    }
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            // Whole paths are compared, both sides having gone through toPath. Only the descent
            // into this one folder is cancelled; the walk goes on with its siblings.
            if (std::find(pruned.begin(), pruned.end(), it->path()) != pruned.end())
                it.disable_recursion_pending();
            continue;
        }
        take(*it);
    }
    return files;
}

bool removePlainFile(const QString &path, QString &failure)
{
    failure.clear();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            failure = path + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return false;
    if (::unlink(native.constData()) == 0)
        return true;
    // The file can vanish between lstat and unlink, which counts as already gone.
    if (errno != ENOENT)
        failure = path + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool isBelow(const QString &path, const QString &folder)
{
    // With folder "/a", "/a/b" passes, while "/ab" and "/a/" do not.
    return path.size() > folder.size() + 1 && path.startsWith(folder) &&
           path.at(folder.size()) == u'/';
}
