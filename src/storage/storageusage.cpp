#include "storageusage.h"

#include "bytesizetext.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/songqueries.h"
#include "filenames.h"
#include "filewalk.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

quint64 g_lastMeasurement = 0;

struct UsageFolders {
    QString cacheRoot;
    QString audioCache;
    QString imageCache;
    QString support;
    QString music;
};

QString clean(const QString &path)
{
    return QDir::cleanPath(path);
}

StorageUsage measure(UsageFolders folders)
{
    StorageUsage usage;
    const auto add = [&usage, &folders](const WalkedFile &file) {
        if (isBelow(file.path, folders.audioCache))
            usage.songs += file.size;
        else if (isBelow(file.path, folders.imageCache))
            usage.metadata += file.size;
        else
            usage.system += file.size;
    };
    // The cache root's own files and everything in its folders.
    for (const WalkedFile &file : walkFiles(folders.cacheRoot, true))
        add(file);
    // A data folder inside the cache root was counted already.
    if (folders.support == folders.cacheRoot || isBelow(folders.support, folders.cacheRoot))
        return usage;
    for (const WalkedFile &file :
         walkFiles(folders.support, true, {folders.music, folders.cacheRoot}))
        add(file);
    return usage;
}

QCoro::Task<> measureAgain()
{
    co_await computeStorageUsage();
}

void armRefresh()
{
    QTimer &timer = storageUsageRefreshTimer();
    timer.start(kStorageUsageRefreshMs);
}

QString suffixOf(const QString &path)
{
    // Of the file name only: a dot in a folder name is no suffix.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

struct CacheCandidate {
    QString id;
    WalkedFile file;
};

struct ListingScan {
    QList<qint64> downloadSizes; // -1: no such file
    QList<CacheCandidate> cacheFiles;
};

ListingScan scanListing(QStringList downloads, QString audioCache)
{
    ListingScan scan;
    scan.downloadSizes.reserve(downloads.size());
    for (const QString &path : downloads) {
        // A stored path names its file; where that is a link, the file behind it plays.
        const QFileInfo info(path);
        scan.downloadSizes << (info.isFile() ? info.size() : -1);
    }
    for (WalkedFile &file : walkFiles(audioCache, false)) {
        const QString name = QFileInfo(file.path).fileName();
        if (file.size < 1 || name.endsWith(u".part"_s) || name.endsWith(u".mime"_s))
            continue;
        const std::optional<QString> id = songIdOfCacheFile(name);
        if (!id)
            continue;
        scan.cacheFiles.append({*id, std::move(file)});
    }
    // The listing order of a folder is the system's; names make it the same every time.
    std::sort(
        scan.cacheFiles.begin(), scan.cacheFiles.end(),
        [](const CacheCandidate &a, const CacheCandidate &b) { return a.file.path < b.file.path; });
    return scan;
}

void setSize(LibrarySong &song, qint64 bytes)
{
    if (!song.localSong)
        song.localSong = LocalSong(song.id);
    song.localSong->sizeText = byteSizeText(double(bytes));
}

void sortListing(QList<LibrarySong> &songs, SortType sort)
{
    const auto byTime = [](bool ascending) {
        return [ascending](const LibrarySong &a, const LibrarySong &b) {
            return ascending ? a.createTime < b.createTime : b.createTime < a.createTime;
        };
    };
    const auto byText = [](auto key, bool ascending) {
        return [key, ascending](const LibrarySong &a, const LibrarySong &b) {
            return ascending ? key(a) < key(b) : key(b) < key(a);
        };
    };
    const auto title = [](const LibrarySong &s) { return s.title; };
    const auto artists = [](const LibrarySong &s) { return s.artists.join(u'/'); };
    const auto album = [](const LibrarySong &s) { return s.album; };
    switch (sort) {
    case SortType::addTimeAsc:
        std::stable_sort(songs.begin(), songs.end(), byTime(true));
        return;
    case SortType::nameAsc:
    case SortType::nameDesc:
        std::stable_sort(songs.begin(), songs.end(), byText(title, sort == SortType::nameAsc));
        return;
    case SortType::artistAsc:
    case SortType::artistDesc:
        std::stable_sort(songs.begin(), songs.end(), byText(artists, sort == SortType::artistAsc));
        return;
    case SortType::albumAsc:
    case SortType::albumDesc:
        std::stable_sort(songs.begin(), songs.end(), byText(album, sort == SortType::albumAsc));
        return;
    case SortType::addTimeDesc:
    case SortType::random:
    case SortType::starTimeAsc:
    case SortType::starTimeDesc:
    case SortType::publishTimeAsc:
    case SortType::publishTimeDesc:
        break;
    }
    std::stable_sort(songs.begin(), songs.end(), byTime(false));
}

} // namespace

QTimer &storageUsageRefreshTimer()
{
    // Lives on the UI thread for the rest of the process.
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, t,
                         [] { fireAndForget(measureAgain(), u"计算存储空间失败："_s); });
        return t;
    }();
    return *timer;
}

QCoro::Task<StorageUsage> computeStorageUsage()
{
    storageUsageRefreshTimer().stop();
    const quint64 measurement = ++g_lastMeasurement;
    UsageFolders folders{clean(StoragePaths::cacheRoot()), clean(StoragePaths::audioCacheDir()),
                         clean(StoragePaths::imageCacheDir()),
                         clean(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
                         clean(StoragePaths::musicDir())};
    const StorageUsage usage = co_await QtConcurrent::run(measure, folders);
    // A later measurement has its own result to keep and its own timer to set.
    if (measurement != g_lastMeasurement)
        co_return usage;
    StoragePaths::setUsage(usage);
    logTrace(u"歌曲占用空间: "_s + byteSizeText(double(usage.songs), 2) + u"，元数据占用空间: "_s +
             byteSizeText(double(usage.metadata), 2) + u"，系统占用空间: "_s +
             byteSizeText(double(usage.system), 2));
    armRefresh();
    co_return usage;
}

QCoro::Task<CachedSongList> collectCachedSongs(SortType sort)
{
    QList<LibrarySong> downloaded = co_await getCachedSongs();
    QStringList paths;
    paths.reserve(downloaded.size());
    for (const LibrarySong &song : downloaded)
        paths << StoragePaths::downloadedFile(song.localSong->cachedFilePath.value_or(QString()));
    const ListingScan scan =
        co_await QtConcurrent::run(scanListing, paths, StoragePaths::audioCacheDir());

    CachedSongList out;
    QSet<QString> known;
    for (qsizetype i = 0; i < downloaded.size(); ++i) {
        const qint64 size = scan.downloadSizes.at(i);
        if (size < 0)
            continue;
        LibrarySong song = std::move(downloaded[i]);
        setSize(song, size);
        song.cachedFileSuffix = suffixOf(paths.at(i));
        out.totalBytes += size;
        known.insert(song.id);
        out.songs.append(std::move(song));
    }

    QStringList wanted;
    QSet<QString> asked;
    for (const CacheCandidate &candidate : scan.cacheFiles) {
        if (known.contains(candidate.id) || asked.contains(candidate.id))
            continue;
        asked.insert(candidate.id);
        wanted << candidate.id;
    }
    QHash<QString, LibrarySong> library;
    if (!wanted.isEmpty()) {
        const QList<LibrarySong> found = co_await getLibrarySongsByIds(wanted);
        for (const LibrarySong &song : found)
            library.insert(song.id, song);
    }
    for (const CacheCandidate &candidate : scan.cacheFiles) {
        if (known.contains(candidate.id))
            continue;
        const auto it = library.constFind(candidate.id);
        if (it == library.cend())
            continue;
        LibrarySong song = *it;
        setSize(song, candidate.file.size);
        song.cachedFilePath = candidate.file.path;
        song.cachedFileSuffix = suffixOf(candidate.file.path);
        out.totalBytes += candidate.file.size;
        out.songs.append(std::move(song));
    }
    sortListing(out.songs, sort);
    co_return out;
}
