// How long the storage walks take over a large audio cache: the usage
// measurement, the local-music listing (with the number of database
// statements it issues: one per batch of ids, never one per file), the cache
// limit's walk and eviction, and how long the list-play entry of the limit
// holds its caller. 20,000 cache files, 2,000 of their songs also downloaded.
// Then the storage page's cleaning of the whole audio cache, with how long it
// holds the UI loop at most. Then the latest-log page's read of a 200 MB log
// file: its time and the bytes it read.
// Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "servers/musicserversettings.h"
#include "core/appsettings.h"
#include "core/logtail.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "storage/audiocachelimit.h"
#include "storage/cachefiles.h"
#include "storage/filenames.h"
#include "storage/storagepaths.h"
#include "storage/storageusage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCacheFiles = 20000;
constexpr int kDownloads = 2000;
constexpr int kRounds = 5;

std::atomic<int> g_statements{0};

int countStatement(unsigned, void *, void *, void *)
{
    ++g_statements;
    return 0;
}

template <typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        qFatal("cannot write %s", qPrintable(path));
}

LibrarySong song(int i)
{
    Song s;
    s.id = u"song-"_s + QString::number(i);
    s.title = u"Title "_s + QString::number(i);
    s.album = u"Album "_s + QString::number(i / 12);
    s.artists = {u"Artist "_s + QString::number(i % 300)};
    s.suffix = u"mp3"_s;
    s.createTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
    LibrarySong out(s);
    if (i < kDownloads) {
        out.localSong = LocalSong(s.id);
        out.localSong->cachedFilePath =
            StoragePaths::musicDir() + u"/song "_s + QString::number(i) + u".mp3"_s;
    }
    return out;
}

double bestMs(const std::function<void()> &step)
{
    double best = 1e18;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"velloria-bench"_s);
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath(u"data"_s).toUtf8());
    AppSettings::useFreshDefaultsForTests();
    StoragePaths::setCacheRoot(work.filePath(u"cache"_s));
    StoragePaths::setMusicDir(work.filePath(u"data/velloria/songs"_s));
    QDir().mkpath(StoragePaths::audioCacheDir());
    QDir().mkpath(StoragePaths::musicDir());
    setLibraryDatabase(wait(openLibraryDatabaseAt(work.filePath(u"velloria.db"_s))));

    QList<LibrarySong> songs;
    for (int i = 0; i < kCacheFiles; ++i) {
        songs << song(i);
        const QString name = cacheFileName(songs.last().id, u"mp3"_s);
        writeFile(QDir(StoragePaths::audioCacheDir()).filePath(name), 1024 + i % 4096);
        writeFile(QDir(StoragePaths::audioCacheDir()).filePath(name + u".mime"_s), 10);
        if (i < kDownloads)
            writeFile(*songs.last().localSong->cachedFilePath, 4096);
    }
    wait(saveLibrarySongs(songs));
    wait(libraryDatabase()->run([](SqliteConnection &c) {
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, countStatement, nullptr);
    }));

    const double usageMs = bestMs([] { wait(computeStorageUsage()); });
    std::printf("figure: usage_walk value=%.1f unit=ms n=%d\n", usageMs,
                2 * kCacheFiles + kDownloads);

    CachedSongList listed;
    g_statements = 0;
    const double listingMs =
        bestMs([&listed] { listed = wait(collectCachedSongs(SortType::addTimeDesc)); });
    std::printf("figure: cached_song_listing value=%.1f unit=ms n=%d\n", listingMs, kCacheFiles);
    std::printf("figure: cached_song_listing_statements value=%.1f unit=statements n=%d\n",
                double(g_statements.load()) / kRounds, kCacheFiles);
    if (listed.songs.size() != kCacheFiles)
        qFatal("listed %d songs", int(listed.songs.size()));

    // The entry a list play uses: it must return before any walk is done.
    QElapsedTimer entry;
    entry.start();
    requestAudioCacheLimit();
    std::printf("figure: cache_limit_request value=%.1f unit=us n=%d\n",
                double(entry.nsecsElapsed()) / 1e3, kCacheFiles);
    // Let that one finish, then a limit of 0 evicts the whole cache.
    wait(enforceAudioCacheLimit());
    AppSettings::transform().downloadLimit = 0;
    QElapsedTimer evict;
    evict.start();
    wait(enforceAudioCacheLimit());
    std::printf("figure: cache_limit_evict_all value=%.1f unit=ms n=%d\n",
                double(evict.nsecsElapsed()) / 1e6, 2 * kCacheFiles);

    // The storage page's cleaning of a full audio cache: how long the UI loop
    // is held at most while the files go (a 1 ms timer tick measures the gaps).
    for (int i = 0; i < kCacheFiles; ++i) {
        const QString name = cacheFileName(songs[i].id, u"mp3"_s);
        writeFile(QDir(StoragePaths::audioCacheDir()).filePath(name), 1024);
        writeFile(QDir(StoragePaths::audioCacheDir()).filePath(name + u".mime"_s), 10);
    }
    const QString playing =
        QDir(StoragePaths::audioCacheDir()).filePath(cacheFileName(songs[0].id, u"mp3"_s));
    double blockMax = 0;
    {
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            blockMax = std::max(blockMax, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start();
        QElapsedTimer clean;
        clean.start();
        wait(
            deleteCachedFiles({u"songs"_s}, {playing, playing + u".part"_s, playing + u".mime"_s}));
        tick.stop();
        std::printf("figure: storage_clean value=%.1f unit=ms n=%d\n",
                    double(clean.nsecsElapsed()) / 1e6, 2 * kCacheFiles);
    }
    std::printf("figure: storage_clean_loop_block_max value=%.1f unit=ms n=%d\n", blockMax,
                2 * kCacheFiles);
    if (!QFileInfo::exists(playing) ||
        QDir(StoragePaths::audioCacheDir()).entryList(QDir::Files).size() != 2)
        qFatal("the cleaning did not keep exactly the playing file");

    libraryDatabase()->waitForIdle();
    setLibraryDatabase(nullptr);

    // A log of 200 MB in lines of about 100 bytes, as a busy day writes them.
    constexpr qint64 kLogBytes = 200LL * 1024 * 1024;
    const QString logPath = work.filePath(u"logs/velloria-2024-05-01.log"_s);
    QDir().mkpath(work.filePath(u"logs"_s));
    {
        QFile log(logPath);
        if (!log.open(QIODevice::WriteOnly))
            qFatal("cannot write the log");
        QByteArray block;
        for (int i = 0; block.size() < 1024 * 1024; ++i)
            block += "INFO    | 12:00:00.000 (+0:00:01.000000) | 跳转链接：http://h/rest/ping?t=" +
                     QByteArray::number(i) + "\n";
        for (qint64 written = 0; written < kLogBytes; written += block.size())
            log.write(block);
    }
    qint64 tailBytes = 0;
    const double tailMs = bestMs([&] {
        const std::optional<LogTail> tail = readLogTail(latestLogFile(work.filePath(u"logs"_s)));
        if (!tail || tail->text.count(u'\n') != 999)
            qFatal("the tail is not 1000 lines");
        tailBytes = tail->bytesRead;
    });
    std::printf("figure: latest_log_tail value=%.1f unit=ms n=%lld\n", tailMs,
                static_cast<long long>(QFileInfo(logPath).size()));
    std::printf("figure: latest_log_tail_read value=%lld unit=bytes n=%lld\n",
                static_cast<long long>(tailBytes),
                static_cast<long long>(QFileInfo(logPath).size()));
    QFile::remove(logPath);
    return 0;
}
