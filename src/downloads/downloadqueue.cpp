#include "downloadqueue.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/downloadtaskqueries.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "lyrics/lyriclookup.h"
#include "lyricstext/lyricbounds.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserverapi.h"
#include "servers/serverauth.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "songdownload.h"
#include "storage/cachefiles.h"
#include "storage/filenames.h"
#include "storage/filewalk.h"
#include "storage/storagepaths.h"
#include "storagesteps.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A number in " (n)" has at most this many digits.
constexpr int kNumberRoom = 12; // " (" + 9 digits + ")"
constexpr int kPartRoom = 5;    // ".part"
constexpr int kMaxSuffixBytes = 16;
constexpr int kMaxNumber = 100000;

// The runner's state. `generation` tells a step whether it still is the
// runner: cancelling starts a new generation, and a step of an old one ends
// at its next look without writing or going on.
struct Runner {
    bool busy = false;
    quint64 generation = 0;
    std::shared_ptr<HttpCancelToken> token = std::make_shared<HttpCancelToken>();
    DownloadCoverFetcher coverFetcher;
};

Runner &runner()
{
    static Runner state;
    return state;
}

TransformSettings transformSettings()
{
    return AppSettings::isLoaded() ? AppSettings::transform() : TransformSettings();
}

void postTask(const DownloadTask &task)
{
    AppRuntime::eventBus().post(DownloadTaskEvent(task));
}

void postQueueState(qint64 count)
{
    BackgroundTaskEvent event;
    event.type = BackgroundTaskType::downloadAudio;
    event.running = count > 0;
    event.started = runner().busy;
    event.count = int(count);
    event.route = u"/downloads"_s;
    event.showInPanel = true;
    AppRuntime::eventBus().post(event);
}

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Existing files among the paths (empty ones name none), looked at off the UI loop.
QList<bool> existingFiles(QStringList paths)
{
    QList<bool> out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        out << (!path.isEmpty() && QFileInfo(path).isFile());
    return out;
}

bool nameTaken(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

int utf8Bytes(const QString &text)
{
    return int(text.toUtf8().size());
}

// The head of `text` that fits `bytes` of UTF-8, never halving a character.
QString fitBytes(QString text, int bytes)
{
    while (!text.isEmpty() && utf8Bytes(text) > bytes)
        text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
    return text;
}

// Without dots at either end: no hidden file, no ".." where the parts meet.
QString withoutOuterDots(QString text)
{
    while (text.startsWith(u'.'))
        text.remove(0, 1);
    while (text.endsWith(u'.'))
        text.chop(1);
    return text.trimmed();
}

void prepareFolder(const QString &folder)
{
    if (QDir::cleanPath(folder) == QDir::cleanPath(StoragePaths::musicDir())) {
        makeUserFolder(folder);
        return;
    }
    // A folder the user chose keeps the permissions the user gives it.
    if (!QDir().mkpath(folder))
        throw StorageError(
            QString(folder + u": the download folder cannot be created"_s).toStdString());
}

QCoro::Task<> refreshQueueInBackground()
{
    co_await refreshDownloadQueue();
}

QCoro::Task<> fetchCover(QString url, HttpHeaders headers)
{
    const DownloadCoverFetcher fetch = runner().coverFetcher;
    if (!fetch) {
        logDebug(u"封面缓存未接入，跳过下载封面"_s);
        co_return;
    }
    const QStringList rejected = {u".txt"_s};
    co_await fetch(std::move(url), rejected, std::move(headers));
}

QCoro::Task<> failTask(DownloadTask task)
{
    task.status = DownloadStatus::failed;
    const bool changed = co_await markDownloadTaskFailed(task);
    if (changed)
        postTask(task);
}

QCoro::Task<> lookUpLyric(LibrarySong song)
{
    const bool hasOwn =
        !isBlank(song.lyric) || (song.localSong && !isBlank(song.localSong->savedLyrics));
    if (hasOwn)
        co_return;
    const QString songId = song.id;
    LyricSearchResult found;
    try {
        found = co_await searchLyrics(std::move(song));
    } catch (const std::exception &e) {
        // A lyric is a bonus of the download, never a reason to fail it.
        logError(u"获取歌词失败："_s + failureText(e));
        co_return;
    }
    if (found.second.isEmpty() || isBlank(found.second.first().lyric))
        co_return;
    // Kept only whole: a lyric over the bounds would come back cut with every play.
    if (boundLyric(found.second.first().lyric).cut)
        logWarning(u"歌词过长，不保存：歌曲 "_s + songId);
    else
        co_await setSavedLyrics(songId, found.second.first().lyric);
}

// The bookkeeping of a finished download; the file is in place. The song takes
// the file and the row goes in the first step, issued before anything else can
// reach the database, so a runner started meanwhile never takes the task again.
QCoro::Task<> recordDownload(std::shared_ptr<MusicServerApi> api, DownloadTask task, QString path)
{
    const QString songId = task.id.value_or(QString());
    const bool taken = co_await completeDownloadTask(task, path);
    if (!taken) {
        // Nothing would ever play this file; the failed task stays for the user to see.
        logWarning(u"歌曲已不在音乐库中，删除下载的文件: "_s + path);
        QString failure;
        removePlainFile(path, failure);
        task.status = DownloadStatus::failed;
        postTask(task);
        co_return;
    }
    const std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
    if (song) {
        co_await lookUpLyric(*song);
        try {
            const QString url =
                api->getCoverUrl(song->id, song->album, songArtistsText(*song), song->coverArtId);
            fireAndForget(fetchCover(url, authHeadersForApi(*api).value_or(HttpHeaders())),
                          u"下载封面失败: "_s);
        } catch (const std::exception &e) {
            logError(u"下载封面失败: "_s + failureText(e));
        }
    }
    AppRuntime::eventBus().post(LibraryChangedEvent());
    // It plays from the download from now on.
    if (isCurrentSong(songId))
        fireAndForget(storagePlayer()->queueManager().refreshCurrentItem(),
                      u"获取歌曲信息失败："_s);
    const qint64 count = co_await countDownloadTasks();
    postQueueState(count);
}

QCoro::Task<> runStep(quint64 generation)
{
    Runner &r = runner();
    const auto ours = [&r, generation] { return r.generation == generation; };
    try {
        if (!isOnline()) {
            // The rows wait; the next refresh online picks them up.
            r.busy = false;
            co_return;
        }
        const std::optional<DownloadTask> next = co_await nextDownloadTask();
        if (!ours())
            co_return;
        if (!next) {
            logTrace(u"没有等待中的下载任务"_s);
            r.busy = false;
            co_return;
        }
        const std::shared_ptr<MusicServerApi> api = currentServerApi();
        if (!api) {
            logWarning(u"音乐服务未初始化，无法下载"_s);
            r.busy = false;
            co_return;
        }
        r.busy = true;
        auto task = std::make_shared<DownloadTask>(*next);
        const QString songId = task->id.value_or(QString());
        prepareFolder(downloadFolder());
        const QString path = co_await uniqueDownloadPath(downloadPathTemplate(*task));
        if (!ours())
            co_return;
        logTrace(u"开始下载任务: "_s + path);
        task->status = DownloadStatus::downloading;
        postTask(*task);

        const std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
        if (!ours())
            co_return;
        bool done = false;
        if (song) {
            task->downloadUrl = api->getStreamUrl(songId, transformSettings().transcodeFormats,
                                                  song->mediaSourceId, task->quality);
            const std::shared_ptr<HttpCancelToken> token = r.token;
            const HttpHeaders headers = authHeadersForApi(*api).value_or(HttpHeaders());
            const bool probe = api->serverType() != MusicServerType::jellyfin;
            done = co_await downloadSongFile(token, headers, path, task, probe);
        } else {
            logWarning(u"歌曲已不在音乐库中，无法下载: "_s + songId);
        }
        if (done) {
            // The file is in place: record it even if the user acted meanwhile.
            co_await recordDownload(api, *task, path);
        } else {
            if (!ours())
                co_return;
            co_await failTask(*task);
        }
        if (!ours())
            co_return;
        fireAndForget(runStep(generation), u"下载任务失败："_s);
    } catch (const std::exception &e) {
        logError(u"下载任务失败："_s + failureText(e));
        // The chain ends here, but the next refresh may start a runner again.
        if (ours())
            r.busy = false;
    }
}

} // namespace

DownloadTask downloadTaskFromSong(const LibrarySong &song, AudioQuality quality)
{
    DownloadTask task;
    task.id = song.id;
    task.quality = quality;
    const AudioFormat format = transformSettings().transcodeFormats;
    task.suffix = enumName(format);
    // An untranscoded stream (the origin quality, or no transcoding at all)
    // is the song's own file.
    if ((quality == AudioQuality::origin || format == AudioFormat::origin) && !isBlank(song.suffix))
        task.suffix = *song.suffix;
    else if (format == AudioFormat::origin)
        task.suffix = u"mp3"_s;
    task.title = joinWithDash(songArtistsText(song), song.title);
    if (!isBlank(song.path)) {
        const QString &path = *song.path;
        qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            slash = path.lastIndexOf(u'\\');
        if (slash > 0) {
            const QString name = path.mid(slash + 1);
            const qsizetype dot = name.indexOf(u'.');
            task.title = dot < 0 ? name : name.left(dot);
        }
    }
    task.downloadUrl = QString();
    task.createTime = appClock().now();
    task.downloadedBytes = 0;
    task.totalBytes = 0;
    task.status = DownloadStatus::pending;
    return task;
}

QCoro::Task<int> createDownloadTasks(QList<LibrarySong> songs, AudioQuality quality)
{
    QStringList stored;
    stored.reserve(songs.size());
    for (const LibrarySong &song : songs) {
        const bool hasPath = song.localSong && song.localSong->cachedFilePath;
        stored << (hasPath ? StoragePaths::downloadedFile(*song.localSong->cachedFilePath)
                           : QString());
    }
    const QList<bool> downloaded = co_await QtConcurrent::run(existingFiles, stored);
    QList<DownloadTask> tasks;
    for (qsizetype i = 0; i < songs.size(); ++i)
        if (!downloaded.at(i))
            tasks << downloadTaskFromSong(songs.at(i), quality);
    const int count = co_await insertDownloadTasks(tasks);
    fireAndForget(refreshQueueInBackground(), u"刷新下载队列失败："_s);
    co_return count;
}

QCoro::Task<int> refreshDownloadQueue()
{
    const qint64 count = co_await countDownloadTasks();
    postQueueState(count);
    if (count > 0 && !runner().busy && isOnline())
        fireAndForget(runDownloadQueue(), u"下载任务失败："_s);
    co_return int(count);
}

QCoro::Task<> runDownloadQueue()
{
    Runner &r = runner();
    // After a logout the rows belong to the old account: the next login
    // clears them, and nothing may be fetched for it meanwhile.
    if (r.busy || AppRuntime::loginRequired())
        co_return;
    // Taken before the first wait, so a second start meanwhile finds it taken.
    r.busy = true;
    co_await runStep(r.generation);
}

void cancelRunningDownload()
{
    Runner &r = runner();
    // The step may resume inside cancel(): it must find itself replaced already.
    ++r.generation;
    r.busy = false;
    const std::shared_ptr<HttpCancelToken> running =
        std::exchange(r.token, std::make_shared<HttpCancelToken>());
    running->cancel();
}

bool isDownloadRunnerBusy()
{
    return runner().busy;
}

QCoro::Task<QString> uniqueDownloadPath(QString pathTemplate)
{
    const QString folder = QFileInfo(pathTemplate).path();
    const QString mark = QString::fromUtf16(kUniqueNameMark);
    const qsizetype at = pathTemplate.lastIndexOf(mark);
    for (int n = 1; n <= kMaxNumber; ++n) {
        QString candidate = pathTemplate;
        if (at >= 0)
            candidate.replace(at, mark.size(),
                              n == 1 ? QString() : u" ("_s + QString::number(n) + u')');
        if (!isInsideFolder(candidate, folder) || QFileInfo(candidate).path() != folder)
            throw StorageError(
                QString(candidate + u": outside the download folder"_s).toStdString());
        if (!nameTaken(candidate))
            co_return candidate;
        if (at < 0)
            break;
    }
    throw StorageError(QString(pathTemplate + u": no free file name"_s).toStdString());
}

QString downloadFolder()
{
    const std::optional<QString> chosen = transformSettings().lastDownloadPath;
    return isBlank(chosen) ? StoragePaths::musicDir() : *chosen;
}

QString downloadPathTemplate(const DownloadTask &task)
{
    QString suffix = withoutOuterDots(sanitizeFileName(task.suffix, u"mp3"_s));
    if (suffix.isEmpty() || utf8Bytes(suffix) > kMaxSuffixBytes)
        suffix = u"mp3"_s;
    const QString fallback = task.id.value_or(u"song"_s);
    QString title = withoutOuterDots(sanitizeFileName(task.title, fallback));
    if (title.isEmpty())
        title = withoutOuterDots(sanitizeFileName(fallback, u"song"_s));
    const int room = kMaxFileNameBytes - kPartRoom - kNumberRoom - 1 - utf8Bytes(suffix);
    title = fitBytes(title, room).trimmed();
    if (title.isEmpty())
        title = u"song"_s;
    return QDir(downloadFolder())
        .filePath(title + QString::fromUtf16(kUniqueNameMark) + u'.' + suffix);
}

QCoro::Task<bool> canChooseDownloadLocation()
{
    co_return true;
}

void setDownloadCoverFetcher(DownloadCoverFetcher fetcher)
{
    runner().coverFetcher = std::move(fetcher);
}

void resetDownloadRunnerForTests()
{
    cancelRunningDownload();
}
