/*
 * Goes through the configured collections in order and hands the songs of each to
 * createDownloadTasks. The settings are copied before the first wait, so one run keeps one quality
 * and sort order even if they change meanwhile. Starred and playlist songs are read inside the
 * loop, while the queueing itself is started without waiting for it.
 */
#include "autodownload.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/enums.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "downloadqueue.h"
#include "servers/serverruntime.h"

using namespace Qt::StringLiterals;

namespace {

// Takes the list by value, so the detached coroutine owns its songs across its waits.
QCoro::Task<> queue(QList<LibrarySong> songs, AudioQuality quality)
{
    co_await createDownloadTasks(std::move(songs), quality);
}

QCoro::Task<> queueMostPlayed(AudioQuality quality)
{
    QList<LibrarySong> songs = co_await getMostPlayedSongs();
    co_await createDownloadTasks(std::move(songs), quality);
}

const QString kFailure = u"自动下载失败："_s;

} // namespace

QCoro::Task<> autoDownload()
{
    if (AppRuntime::loginRequired())
        co_return;
    if (AppRuntime::connectivity() == ConnectivityType::mobile) {
        logWarning(u"当前为移动网络，跳过自动下载"_s);
        co_return;
    }
    if (!AppSettings::isLoaded())
        co_return;
    const TransformSettings transform = AppSettings::transform();
    const SortTypeSettings sort = AppSettings::sortType();
    const AudioQuality quality = transform.autoDownloadAudioQuality;
    for (const QString &entry : transform.autoDownloadSongTypes.value_or(QStringList())) {
        if (entry == songSourceTypeText(SongSourceType::starredMusic)) {
            QList<LibrarySong> songs = co_await getStarredSongs(sort.starredSongSortType);
            fireAndForget(queue(std::move(songs), quality), kFailure);
        } else if (entry == u"frequently_song"_s) {
            fireAndForget(queueMostPlayed(quality), kFailure);
        } else {
            // The id is what follows the last "=": "x=42" gives "42". Without one, lastIndexOf
            // returns -1 and mid(0) takes the whole entry.
            const QString songListId = entry.mid(entry.lastIndexOf(u'=') + 1);
            QList<LibrarySong> songs =
                co_await getSongListSongs(songListId, sort.songListSongSortType);
            fireAndForget(queue(std::move(songs), quality), kFailure);
        }
    }
}
