/*
 * Keeps the audio cache folder within bounds, by total size or by number of songs. Either way a
 * walk-and-delete function runs on a worker thread and returns a Deletion tally, and the awaiting
 * coroutine turns the first failure into a StorageError. The size path measures first, evicts from
 * the oldest file on, then subtracts the freed bytes from the stored usage. Background requests
 * are merged through two file-level flags that have no lock, so those requests must come from one
 * thread.
 */
#include "audiocachelimit.h"

#include "core/utils.h"
#include "cachefiles.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "filewalk.h"
#include "storagepaths.h"
#include "storageusage.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kGigabyte = qint64(1) << 30;

struct Deletion {
    qint64 freed = 0;
    QString firstFailure;
};

void remove(const WalkedFile &file, Deletion &out)
{
    // A false result with an empty failure text counts neither as freed space nor as a failure.
    QString failure;
    if (removePlainFile(file.path, failure))
        out.freed += file.size;
    else if (!failure.isEmpty() && out.firstFailure.isEmpty())
        out.firstFailure = failure;
}

bool olderFirst(const WalkedFile &a, const WalkedFile &b)
{
    if (a.modifiedNs != b.modifiedNs)
        return a.modifiedNs < b.modifiedNs;
    // std::sort is not stable, so the path makes the order repeatable when times are equal.
    return a.path < b.path;
}

Deletion evictOldest(QString folder, qint64 target)
{
    Deletion out;
    QList<WalkedFile> files = walkFiles(folder, true);
    std::sort(files.begin(), files.end(), olderFirst);
    for (const WalkedFile &file : files) {
        // Only bytes really freed count, so an undeletable file moves the loop on to the next
        // oldest. Files of 40, 30 and 50 bytes with a target of 60 lose the first two.
        remove(file, out);
        if (out.freed >= target)
            break;
    }
    return out;
}

Deletion trimToNewestSongs(QString folder, int keep)
{
    const QList<WalkedFile> files = walkFiles(folder, true);
    // A song's files share the name before the first "." (its encoded id).
    QHash<QString, qint64> newest;
    const auto groupOf = [](const WalkedFile &file) {
        const QString name = QFileInfo(file.path).fileName();
        // Without a dot indexOf gives -1, and left(-1) is the whole name, so such a file forms its
        // own group.
        return name.left(name.indexOf(u'.'));
    };
    for (const WalkedFile &file : files) {
        qint64 &time = newest[groupOf(file)];
        time = std::max(time, file.modifiedNs);
    }
    Deletion out;
    if (newest.size() <= keep)
        return out;
    QList<std::pair<qint64, QString>> groups;
    groups.reserve(newest.size());
    for (auto it = newest.cbegin(); it != newest.cend(); ++it)
        groups.append({it.value(), it.key()});
    std::sort(groups.begin(), groups.end(), std::greater<>());
    QSet<QString> kept;
    // The early return above leaves more than `keep` groups here, so at(i) stays in range.
    for (int i = 0; i < keep; ++i)
        kept.insert(groups.at(i).second);
    for (const WalkedFile &file : files)
        if (!kept.contains(groupOf(file)))
            remove(file, out);
    return out;
}

QString cacheFolder()
{
    return QDir::cleanPath(StoragePaths::audioCacheDir());
}

bool g_limitRunning = false;
bool g_limitAgain = false;

QCoro::Task<> runRequestedLimits()
{
    g_limitRunning = true;
    // Clears the flag even when the run throws; left set, it would turn every later request into a
    // mere note in g_limitAgain.
    struct Done {
        ~Done() { g_limitRunning = false; }
    } done;
    do {
        // Cleared before the run, so a request that arrives during the wait is still seen by the
        // loop condition.
        g_limitAgain = false;
        co_await enforceAudioCacheLimit();
    } while (g_limitAgain);
}

} // namespace

qint64 audioCacheLimitBytes()
{
    const int gigabytes =
        std::max(0, AppSettings::isLoaded() ? AppSettings::transform().downloadLimit
                                            : TransformSettings().downloadLimit);
    return gigabytes * kGigabyte;
}

QCoro::Task<> enforceAudioCacheLimit()
{
    const qint64 limit = audioCacheLimitBytes();
    const StorageUsage usage = co_await computeStorageUsage();
    if (usage.songs < limit)
        co_return;
    logTrace(u"音频缓存大小超过限制 "_s + QString::number(limit / kGigabyte) +
             u" G，开始删除最早的文件"_s);
    // A third of the limit leaves room to stream before the next eviction; a
    // cache far over the limit comes all the way back under it.
    const qint64 target = std::max(limit / 3, usage.songs - limit);
    const Deletion deletion = co_await QtConcurrent::run(evictOldest, cacheFolder(), target);
    logTrace(u"删除了 "_s + formatFileSize(double(deletion.freed), 2) + u" 的音频缓存"_s);
    // Kept as a running figure until the next measurement.
    StorageUsage now = StoragePaths::usage();
    now.songs = std::max<qint64>(0, now.songs - deletion.freed);
    // Stored before the throw below, so freed bytes are counted even when some file failed.
    StoragePaths::setUsage(now);
    if (!deletion.firstFailure.isEmpty())
        throw StorageError(deletion.firstFailure.toStdString());
}

void requestAudioCacheLimit()
{
    if (g_limitRunning) {
        g_limitAgain = true;
        return;
    }
    fireAndForget(runRequestedLimits(), u"清理音频缓存失败："_s);
}

QCoro::Task<> trimStreamingCache()
{
    const Deletion deletion =
        co_await QtConcurrent::run(trimToNewestSongs, cacheFolder(), kStreamingCacheSongs);
    if (!deletion.firstFailure.isEmpty())
        throw StorageError(deletion.firstFailure.toStdString());
}
