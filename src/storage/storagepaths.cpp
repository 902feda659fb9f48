#include "storagepaths.h"

#include <QDir>
#include <QStandardPaths>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
std::optional<QString> g_cacheRoot;
std::optional<QString> g_musicDir;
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
        g_musicDir = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                         .filePath(u"songs"_s);
    return *g_musicDir;
}

void StoragePaths::setMusicDir(const QString &path)
{
    g_musicDir = path;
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
