/*
 * Measures the disk space the app uses and builds the list of songs that can play from disk. In
 * both jobs the folder locations are read first and the file work runs on worker threads with its
 * own copies. computeStorageUsage stores its totals and starts a timer that calls it again.
 * collectCachedSongs takes the downloads from the library, lets scanListing check them and find
 * further cache files, looks up the songs of those files, and hands everything to assembleListing
 * for merging and sorting.
 */
#include "storageusage.h"

#include "core/utils.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/songqueries.h"
#include "filenames.h"
#include "filewalk.h"
#include "data/queryhelpers.h"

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
#include <limits>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The number of the newest measurement started. An older one that ends late sees a different
// number here and knows it has been overtaken.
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
    // Sorts a file into one of three sums by where it lies. The two caches are tested first, since
    // both lie below the cache root and would otherwise count as system.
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
    // The cache root is left out because it may lie inside the data folder and has been counted
    // above. The music folder is left out because downloads are not part of these figures.
    for (const WalkedFile &file :
         walkFiles(folders.support, true, {folders.music, folders.cacheRoot}))
        add(file);
    return usage;
}

QCoro::Task<> measureAgain()
{
    co_await computeStorageUsage();
}

// Starting the single-shot timer again replaces a pending run, so at most one refresh is due at a
// time.
void armRefresh()
{
    QTimer &timer = storageUsageRefreshTimer();
    timer.start(kStorageUsageRefreshMs);
}

QString suffixOf(const QString &path)
{
    // Of the file name only: a dot in a folder name is no suffix.
    const qsizetype slash = path.lastIndexOf(u'/');
    // In "/a.b/song" the dot comes before the last slash, so there is no suffix; "/a/song.mp3"
    // gives "mp3". With neither character both positions are -1 and the result is empty.
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1) : QString();
}

struct CacheCandidate {
    QString id;
    WalkedFile file;
};

// What the worker found on disk. The download sizes stand in the order of the downloads asked
// about, one for each, so the index is what ties a size to its song.
struct ListingScan {
    QList<qint64> downloadSizes; // -1: no such file
    QList<CacheCandidate> cacheFiles;
    QStringList wanted; // ids of cache files that are no download, once each
};

// The companions of a file being fetched are no songs of their own.
bool isListedName(std::string_view name)
{
    return !name.ends_with(".part") && !name.ends_with(".mime");
}

ListingScan scanListing(QStringList downloadIds, QStringList downloads, QString musicDir,
                        QString audioCache)
{
    ListingScan scan;
    scan.downloadSizes.reserve(downloads.size());
    QSet<QString> known;
    const QDir music(musicDir);
    for (qsizetype i = 0; i < downloads.size(); ++i) {
        // A stored path names its file; where that is a link, the file behind it plays.
        const QFileInfo info(music.filePath(downloads.at(i)));
        scan.downloadSizes << (info.isFile() ? info.size() : -1);
        // Only a download that is really there hides the song's cache files. When it is gone, a
        // cached copy can still put the song in the list.
        if (scan.downloadSizes.last() >= 0)
            known.insert(downloadIds.at(i));
    }
    for (WalkedFile &file : walkFiles(audioCache, false, {}, isListedName)) {
        // An empty file has nothing to play.
        if (file.size < 1)
            continue;
        const std::optional<QString> id =
            songIdOfCacheFile(file.path.mid(file.path.lastIndexOf(u'/') + 1));
        if (!id || known.contains(*id))
            continue;
        scan.cacheFiles.append({*id, std::move(file)});
    }
    // The listing order of a folder is the system's; names make it the same every time.
    std::sort(
        scan.cacheFiles.begin(), scan.cacheFiles.end(),
        [](const CacheCandidate &a, const CacheCandidate &b) { return a.file.path < b.file.path; });
    // Two cache files of one song, say in two formats, stay two candidates, but the id is asked of
    // the library once.
    QSet<QString> asked;
    for (const CacheCandidate &candidate : scan.cacheFiles) {
        if (asked.contains(candidate.id))
            continue;
        asked.insert(candidate.id);
        scan.wanted << candidate.id;
    }
    return scan;
}

// The songs of the ids, a batch of ids per statement; the order is the caller's business.
QCoro::Task<QList<LibrarySong>> songsOf(QStringList ids)
{
    QList<LibrarySong> songs;
    // If the limit were 100, 250 ids would go out as batches of 100, 100 and 50; mid() stops at
    // the end of the list by itself. No ids means no statement.
    for (qsizetype at = 0; at < ids.size(); at += LibraryQuery::kIdsPerStatement) {
        QList<LibrarySong> batch =
            co_await getLibrarySongsByIds(ids.mid(at, LibraryQuery::kIdsPerStatement));
        songs.append(std::move(batch));
    }
    co_return songs;
}

void setSize(LibrarySong &song, qint64 bytes)
{
    // A song known only from a cache file may have no local record yet, so one is made to carry
    // the size text.
    if (!song.localSong)
        song.localSong = LocalSong(song.id);
    song.localSong->sizeText = formatFileSize(double(bytes));
}

qint64 timeKey(const LibrarySong &song)
{
    // A song without a creation time gets the lowest key: it comes first in ascending order and
    // last in descending order.
    return song.createTime ? song.createTime->toMSecsSinceEpoch()
                           : std::numeric_limits<qint64>::min();
}

// Sorted by a key computed once per song, ties kept in the order given.
template <typename Key> void sortByKey(QList<LibrarySong> &songs, Key key, bool ascending)
{
    using Value = decltype(key(songs.first()));
    // Pairs each key with the song's position, so the sort moves small pairs and not whole songs,
    // and a joined artist text is not built again for each comparison.
    QList<std::pair<Value, qsizetype>> keyed;
    keyed.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i)
        keyed.append({key(songs.at(i)), i});
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto &a, const auto &b) {
        // Descending order swaps the operands and does not reverse the result, because reversing
        // would also turn round the songs with equal keys.
        return ascending ? a.first < b.first : b.first < a.first;
    });
    QList<LibrarySong> sorted;
    sorted.reserve(songs.size());
    // Each position occurs once in the pairs, so each song is moved out exactly once.
    for (const auto &entry : keyed)
        sorted.append(std::move(songs[entry.second]));
    songs = std::move(sorted);
}

void sortListing(QList<LibrarySong> &songs, SortType sort)
{
    if (songs.isEmpty())
        return;
    const auto title = [](const LibrarySong &s) { return s.title; };
    const auto artists = [](const LibrarySong &s) { return s.artists.join(u'/'); };
    const auto album = [](const LibrarySong &s) { return s.album; };
    switch (sort) {
    case SortType::addTimeAsc:
        sortByKey(songs, timeKey, true);
        return;
    case SortType::nameAsc:
    case SortType::nameDesc:
        sortByKey(songs, title, sort == SortType::nameAsc);
        return;
    case SortType::artistAsc:
    case SortType::artistDesc:
        sortByKey(songs, artists, sort == SortType::artistAsc);
        return;
    case SortType::albumAsc:
    case SortType::albumDesc:
        sortByKey(songs, album, sort == SortType::albumAsc);
        return;
    // These orders have no sorting of their own here and fall through to newest first. Naming them
    // without a default lets the compiler warn when a new sort type is not handled.
    case SortType::addTimeDesc:
    case SortType::random:
    case SortType::starTimeAsc:
    case SortType::starTimeDesc:
    case SortType::publishTimeAsc:
    case SortType::publishTimeDesc:
        break;
    }
    sortByKey(songs, timeKey, false);
}

CachedSongList assembleListing(QList<LibrarySong> downloaded, ListingScan scan,
                               QList<LibrarySong> found, SortType sort)
{
    CachedSongList out;
    out.songs.reserve(downloaded.size() + scan.cacheFiles.size());
    for (qsizetype i = 0; i < downloaded.size(); ++i) {
        const qint64 size = scan.downloadSizes.at(i);
        // The download's file is gone. It is skipped by index and not removed, so the sizes and
        // songs after it still line up.
        if (size < 0)
            continue;
        LibrarySong song = std::move(downloaded[i]);
        setSize(song, size);
        // setSize has just made sure that there is a local song, so it can be read directly.
        song.cachedFileSuffix = suffixOf(song.localSong->cachedFilePath.value_or(QString()));
        out.totalBytes += size;
        out.songs.append(std::move(song));
    }
    QHash<QString, qsizetype> library;
    // Maps each id to its position in `found`, since the lookup may return the songs in another
    // order than the cache files.
    library.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        library.insert(found.at(i).id, i);
    QList<bool> taken(found.size(), false);
    for (const CacheCandidate &candidate : scan.cacheFiles) {
        const auto it = library.constFind(candidate.id);
        // A cache file whose song the library does not know is left out of the list and of the
        // total.
        if (it == library.cend())
            continue;
        // Each song moves into the list once; a second file of it takes a copy.
        LibrarySong song;
        if (taken[*it])
            song = found.at(*it);
        else
            song = std::move(found[*it]);
        taken[*it] = true;
        setSize(song, candidate.file.size);
        song.cachedFilePath = candidate.file.path;
        song.cachedFileSuffix = suffixOf(candidate.file.path);
        out.totalBytes += candidate.file.size;
        out.songs.append(std::move(song));
    }
    sortListing(out.songs, sort);
    return out;
}

} // namespace

QTimer &storageUsageRefreshTimer()
{
    // Lives on the UI thread for the rest of the process.
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        // The timer is also the context object of the connection, so the measurement starts on the
        // timer's thread.
        QObject::connect(t, &QTimer::timeout, t,
                         [] { fireAndForget(measureAgain(), u"计算存储空间失败："_s); });
        return t;
    }();
    return *timer;
}

QCoro::Task<StorageUsage> computeStorageUsage()
{
    // A measurement asked for directly takes the place of the scheduled one. The timer is set
    // again only after the result is stored, so the interval runs from the end of one measurement
    // to the start of the next.
    storageUsageRefreshTimer().stop();
    const quint64 measurement = ++g_lastMeasurement;
    // The paths are cleaned because isBelow compares them as text with the paths that walkFiles
    // returns. They are read before the worker starts, which keeps the worker away from the shared
    // values of StoragePaths.
    UsageFolders folders{clean(StoragePaths::cacheRoot()), clean(StoragePaths::audioCacheDir()),
                         clean(StoragePaths::imageCacheDir()),
                         clean(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
                         clean(StoragePaths::musicDir())};
    // If measurement 2 starts while 1 is still running, 1 gives its figures to its own caller but
    // neither stores them nor sets the timer; 2 does both.
    const StorageUsage usage = co_await QtConcurrent::run(measure, folders);
    // A later measurement has its own result to keep and its own timer to set.
    if (measurement != g_lastMeasurement)
        co_return usage;
    StoragePaths::setUsage(usage);
    logTrace(u"歌曲占用空间: "_s + formatFileSize(double(usage.songs), 2) +
             u"，元数据占用空间: "_s + formatFileSize(double(usage.metadata), 2) +
             u"，系统占用空间: "_s + formatFileSize(double(usage.system), 2));
    armRefresh();
    co_return usage;
}

QCoro::Task<CachedSongList> collectCachedSongs(SortType sort)
{
    QList<LibrarySong> downloaded = co_await getCachedSongs();
    QStringList ids;
    QStringList paths;
    ids.reserve(downloaded.size());
    paths.reserve(downloaded.size());
    for (const LibrarySong &song : downloaded) {
        // Both lists are filled in step, because scanListing matches them by index.
        ids << song.id;
        // Relies on getCachedSongs returning songs that have a local record. An empty path names
        // the music folder itself, which is no file, so the scan reports it as -1.
        paths << song.localSong->cachedFilePath.value_or(QString());
    }
    ListingScan scan = co_await QtConcurrent::run(scanListing, ids, paths, StoragePaths::musicDir(),
                                                  StoragePaths::audioCacheDir());
    QList<LibrarySong> found;
    // Without unknown cache files `found` stays empty and the library is not asked again.
    if (!scan.wanted.isEmpty())
        found = co_await songsOf(scan.wanted);
    // Thousands of songs are put together and sorted off the UI loop too.
    CachedSongList out = co_await QtConcurrent::run(assembleListing, std::move(downloaded),
                                                    std::move(scan), std::move(found), sort);
    co_return out;
}
