/*
 * Holds the process-wide folder locations and creates the folders on disk. Each location is fixed
 * at its first use or by a setter, and the cache subfolders are derived from the cache root at
 * each call, so moving the root moves them too. initStoragePaths sets the locations, creates the
 * folders, runs the cache limit and then repairs the library's download paths, in that order. The
 * shared values have no lock.
 */
#include "storagepaths.h"

#include "cachefiles.h"
#include "core/logging.h"
#include "data/localsongqueries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Empty until a getter fills in the default or a setter gives a value; after that the standard
// location is not asked again.
std::optional<QString> g_cacheRoot;
std::optional<QString> g_musicDir;
std::optional<QString> g_backgroundDir;
StorageUsage g_usage;

QString appDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The error number is passed in, so errno is read before the text work here can change it.
[[noreturn]] void failFolder(const QString &path, int error)
{
    const QString text = path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
    throw StorageError(text.toStdString());
}

// The cache root is where streamed audio lands: nobody else may list or
// replace it. Only a real folder of our own is tightened; a link stays as the
// user made it.
void restrictToUser(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return;
    // The mask picks the bits of group and others: 0755 leaves 0055 and is tightened to 0700,
    // while 0700 leaves nothing and is not touched.
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        failFolder(path, errno);
}
} // namespace

QString StoragePaths::cacheRoot()
{
    if (!g_cacheRoot)
        g_cacheRoot = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return *g_cacheRoot;
}

void StoragePaths::setCacheRoot(const QString &path)
{
    g_cacheRoot = path;
}

QString StoragePaths::musicDir()
{
    if (!g_musicDir)
        g_musicDir = QDir(appDataDir()).filePath(u"songs"_s);
    return *g_musicDir;
}

void StoragePaths::setMusicDir(const QString &path)
{
    g_musicDir = path;
}

QString StoragePaths::backgroundDir()
{
    if (!g_backgroundDir)
        g_backgroundDir = QDir(appDataDir()).filePath(u"vo_caches/bg"_s);
    return *g_backgroundDir;
}

void StoragePaths::setBackgroundDir(const QString &path)
{
    g_backgroundDir = path;
}

QString StoragePaths::cacheFolder(const QString &name)
{
    return QDir(cacheRoot()).filePath(u"vo_caches/"_s + name);
}

QString StoragePaths::audioCacheDir()
{
    return cacheFolder(u"songs"_s);
}

QString StoragePaths::imageCacheDir()
{
    return cacheFolder(u"assets"_s);
}

StorageUsage StoragePaths::usage()
{
    return g_usage;
}

void StoragePaths::setUsage(const StorageUsage &usage)
{
    g_usage = usage;
}

QString StoragePaths::downloadedFile(const QString &cachedFilePath)
{
    return QDir(musicDir()).filePath(cachedFilePath);
}

void makeUserFolder(const QString &path)
{
    // Made absolute first, because the loop below builds each folder from the root down: "/a/b"
    // makes "/a", then "/a/b".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        // A folder that exists keeps its mode. EEXIST is also what a plain file of that name
        // gives, which is why the whole path is checked after the loop.
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        failFolder(current, errno);
    }
    if (!QFileInfo(clean).isDir())
        failFolder(clean, ENOTDIR);
}

void ensureAudioCacheDirs(const QString &base)
{
    makeUserFolder(QDir(base).filePath(u"vo_caches"_s));
    makeUserFolder(QDir(base).filePath(u"vo_caches/songs"_s));
}

QCoro::Task<> initStoragePaths(std::function<QCoro::Task<>()> applyCacheLimit)
{
    const QString temporary = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    StoragePaths::setCacheRoot(temporary);
    logTrace(u"缓存文件保存路径: "_s + temporary);

    const QString support = appDataDir();
    StoragePaths::setMusicDir(QDir(support).filePath(u"songs"_s));
    StoragePaths::setBackgroundDir(QDir(support).filePath(u"vo_caches/bg"_s));
    makeUserFolder(StoragePaths::musicDir());
    makeUserFolder(StoragePaths::backgroundDir());
    logTrace(u"音乐文件保存路径: "_s + StoragePaths::musicDir());

    makeUserFolder(temporary);
    // Needed after the creation because makeUserFolder leaves the mode of an existing root alone,
    // and done before the audio folders are made inside it.
    restrictToUser(temporary);
    ensureAudioCacheDirs(temporary);
    // An empty function is allowed and skips this step. An exception from it ends the start-up
    // here, before the repair.
    if (applyCacheLimit)
        co_await applyCacheLimit();
    co_await repairCachedFilePaths();
}

QCoro::Task<> repairCachedFilePaths()
{
    QList<LocalSong> repaired;
    for (LocalSong row : co_await getCachedLocalSongs()) {
        if (!row.cachedFilePath ||
            QFileInfo(StoragePaths::downloadedFile(*row.cachedFilePath)).isFile())
            continue;
        // Only the path is cleared; the rest of the row is saved back as it was read. The rows are
        // gathered first and saved in one call, and nothing is written when none changed.
        row.cachedFilePath.reset();
        repaired << row;
    }
    if (repaired.isEmpty())
        co_return;
    co_await saveLocalSongs(repaired);
    logInfo(u"修正本地音乐路径: "_s + QString::number(repaired.size()) + u" 条"_s);
}
