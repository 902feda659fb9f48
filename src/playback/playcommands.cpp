#include "playcommands.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/offloop.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queuerecords.h"
#include "playback/streamready.h"
#include "servers/musicserverapi.h"
#include "storage/audiocachelimit.h"

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

PlayerManager *g_engine = nullptr;

PlayerManager &engine()
{
    return g_engine ? *g_engine : PlayerManager::instance();
}

bool onMobileNetwork()
{
    return AppRuntime::connectivity() == ConnectivityType::mobile;
}

bool onNavidrome()
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    return api && api->serverType() == MusicServerType::navidrome;
}

// Whether streams on the current connection are transcoded at all.
bool willTranscode()
{
    const TransformSettings &settings = AppSettings::transform();
    const AudioQuality quality =
        onMobileNetwork() ? settings.ngOnlineAudioQuality : settings.wifiOnlineAudioQuality;
    return quality != AudioQuality::origin;
}

// Long tracks stay out of a list started from a short one when the setting
// says so: the longest a queued song may then last, in seconds.
std::optional<int> longTrackLimit(int tappedDuration)
{
    const PlayerSettings &settings = AppSettings::player();
    const int limit = settings.longAudioMinDuration * 60;
    if (!settings.excludeLongAudio || tappedDuration <= 0 || tappedDuration >= limit)
        return std::nullopt;
    return limit;
}

// A list that would be left empty plays whole.
QList<LibrarySong> chooseSongs(const QList<LibrarySong> &songs,
                               const std::optional<LibrarySong> &tapped)
{
    const std::optional<int> limit = longTrackLimit(tapped ? tapped->duration : 0);
    if (!limit)
        return songs;
    QList<LibrarySong> chosen;
    chosen.reserve(songs.size());
    for (const LibrarySong &song : songs) {
        if (song.duration <= *limit)
            chosen.append(song);
    }
    return chosen.isEmpty() ? songs : chosen;
}

// The queue's items and their song ids, and the position of the tapped song.
// A queue of rows keeps the long-track limit instead of the ids: its songs
// are named by the rows (see createLocalStatesOfRows).
struct QueueStart {
    QList<QueueItem> items;
    QStringList ids;
    std::optional<int> current;
    std::optional<int> limit;
};

QueueStart queueOfSongs(const SongListPlay &source, std::optional<int> index,
                        const std::optional<LibrarySong> &tapped)
{
    QueueStart start;
    const QList<LibrarySong> songs = chooseSongs(source.songs, tapped);
    start.items.reserve(songs.size());
    start.ids.reserve(songs.size());
    for (const LibrarySong &song : songs) {
        start.items.append(queueItemFromSong(song));
        start.ids.append(song.id);
    }
    if (index && tapped) {
        const qsizetype at = songs.indexOf(*tapped);
        if (at >= 0)
            start.current = int(at);
    }
    return start;
}

// The rows of a long list as partial items: nothing is read for them, so a
// list of every song starts as soon as one short list would.
QueueStart queueOfRows(const QList<SongRow> &rows, std::optional<int> index,
                       std::optional<qsizetype> tapped)
{
    QueueStart start;
    const std::optional<int> limit = longTrackLimit(tapped ? rows.at(*tapped).duration : 0);
    start.limit = limit;
    start.items.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SongRow &row = rows.at(i);
        if (limit && row.duration > *limit)
            continue;
        if (index && i == tapped)
            start.current = int(start.items.size());
        start.items.append(queueItemFromRow(row));
    }
    // The tapped song is short, so the rule never leaves the list empty.
    return start;
}

QCoro::Task<> createLocalSongsInParts(QStringList ids)
{
    for (qsizetype from = 0; from < ids.size(); from += kMaxSavedQueueItems)
        co_await createLocalSongs(ids.mid(from, kMaxSavedQueueItems));
}

// Every queued song needs a local_song row: the queue's order is kept there.
// A song read from the library carries a local state whether or not its row
// exists, so the rows are made for all of them; rows that exist stay as they
// are. Not awaited: the database runs its statements in the order they were
// issued, so the rows are in place before anything the queue stores later.
void createMissingLocalStates(QStringList ids)
{
    if (ids.size() <= kMaxSavedQueueItems) {
        if (!ids.isEmpty())
            fireAndForget(createLocalSongs(std::move(ids)), u"保存歌曲本地状态失败："_s);
        return;
    }
    // A queue this long keeps no order numbers; its rows go in a part at a
    // time, so that the records the player reads meanwhile wait for one part,
    // not for the whole library.
    fireAndForget(createLocalSongsInParts(std::move(ids)), u"保存歌曲本地状态失败："_s);
}

// The same for a queue of rows (those within the limit), in the same parts.
// Each part's ids are taken from the rows when it is due, so that the tap
// does not copy an id per song of a long list.
QCoro::Task<> createLocalStatesOfRowsInParts(QList<SongRow> rows, std::optional<int> limit)
{
    QStringList part;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (limit && rows.at(i).duration > *limit)
            continue;
        part.append(rows.at(i).id);
        if (part.size() == kMaxSavedQueueItems)
            co_await createLocalSongs(std::exchange(part, {}));
    }
    if (!part.isEmpty())
        co_await createLocalSongs(std::move(part));
    // Should the list have let go of its rows meanwhile, they are freed off
    // the UI loop, as the list itself would have done.
    if (rows.size() > kMaxSavedQueueItems && rows.isDetached())
        releaseOffLoop(std::move(rows));
}

void createLocalStatesOfRows(QList<SongRow> rows, std::optional<int> limit)
{
    fireAndForget(createLocalStatesOfRowsInParts(std::move(rows), limit),
                  u"保存歌曲本地状态失败："_s);
}

QCoro::Task<> waitForTranscodedStream(std::shared_ptr<PlayListContext> context,
                                      std::optional<QueueItem> item)
{
    auto cancelled = std::make_shared<bool>(false);
    if (context)
        context->showCancellableLoading(pickText(u"正在转码"_s, u"Transcoding..."_s),
                                        [cancelled] { *cancelled = true; });
    const PlayCommandTimings timings = playCommandTimings();
    const qint64 deadline =
        appClock().steadyMicros() +
        std::chrono::duration_cast<std::chrono::microseconds>(timings.transcodeWaitLimit).count();
    while (!co_await checkStreamReady(item)) {
        if (*cancelled) {
            logInfo(u"取消等待转码"_s);
            break;
        }
        if (appClock().steadyMicros() >= deadline) {
            logWarning(u"等待转码超时，直接播放"_s);
            break;
        }
        co_await QCoro::sleepFor(timings.transcodeRecheck);
        if (*cancelled) {
            logInfo(u"取消等待转码"_s);
            break;
        }
    }
    if (context)
        context->closeModalOverlay();
}

} // namespace

PlayCommandTimings &playCommandTimings()
{
    static PlayCommandTimings timings;
    return timings;
}

void setPlayCommandEngine(PlayerManager *manager)
{
    g_engine = manager;
}

QCoro::Task<> playSongList(SongListPlay source, std::shared_ptr<PlayListContext> context,
                           std::optional<int> index)
{
    if (source.songs.isEmpty() && source.rows.isEmpty())
        co_return;

    if (!AppSettings::transform().allowMobileStream && onMobileNetwork() &&
        source.type != SongSourceType::localMusic) {
        MobileNetworkAnswer answer = MobileNetworkAnswer::cancel;
        if (context)
            answer = co_await context->confirmMobileNetworkPlayback();
        if (answer == MobileNetworkAnswer::cancel)
            co_return;
        if (answer == MobileNetworkAnswer::lift) {
            AppSettings::transform().allowMobileStream = true;
            saveTransformSettings();
        }
    }

    const bool transcoded = willTranscode();
    if (transcoded && !AppSettings::transform().waitForTranscode && onNavidrome() && context) {
        const bool wait = co_await context->confirmDialog(
            pickText(
                u"目前直接播放需要转码的歌曲会在转码完成时停顿一下，是否要等待转码完成后再播放？\n\n后续可在设置中调整此选项。"_s,
                u"Currently, directly playing songs that need to be transcoded will pause when the transcoding is completed. Do you want to wait until the transcoding is completed before playing?\n\nYou can adjust this option in the settings later."_s),
            pickText(u"是"_s, u"Yes"_s), pickText(u"否"_s, u"No"_s));
        AppSettings::transform().waitForTranscode = wait;
        saveTransformSettings();
    }

    // The walk over the cache runs off the UI thread and is not waited for:
    // a long list must start playing at once.
    requestAudioCacheLimit();

    const int row = index.value_or(0);
    QueueStart start;
    if (!source.songs.isEmpty()) {
        std::optional<LibrarySong> tapped;
        if (source.visibleSong)
            tapped = source.visibleSong(row);
        else if (row >= 0 && row < source.songs.size())
            tapped = source.songs.at(row);
        if (index && !tapped) {
            logWarning(u"播放的行不在列表中："_s + QString::number(*index));
            co_return;
        }
        start = queueOfSongs(source, index, tapped);
        createMissingLocalStates(std::move(start.ids));
    } else {
        std::optional<qsizetype> tapped;
        if (source.visibleRowIndex)
            tapped = source.visibleRowIndex(row);
        else if (row >= 0 && row < source.rows.size())
            tapped = row;
        if (tapped && (*tapped < 0 || *tapped >= source.rows.size()))
            tapped.reset();
        if (index && !tapped) {
            logWarning(u"播放的行不在列表中："_s + QString::number(*index));
            co_return;
        }
        start = queueOfRows(source.rows, index, tapped);
        // The song that plays first is read whole before the queue starts
        // (the transcoding wait and the output need its format), and before
        // the local states, which would hold the read up.
        const int first = start.current.value_or(0);
        start.items[first] = (co_await withFullRecords(start.items.mid(first, 1))).constFirst();
        createLocalStatesOfRows(source.rows, start.limit);
    }

    QueueState state(std::move(start.items), start.current, QList<int>(), source.key,
                     source.playMode, source.pageArgs);

    // Without a chosen song there is nothing to wait for (the check would
    // answer at once, and the box only flash).
    if (transcoded && AppSettings::transform().waitForTranscode.value_or(false) &&
        state.currentItem())
        co_await waitForTranscodedStream(context, state.currentItem());

    co_await engine().startQueue(std::move(context), std::move(state));
}

QCoro::Task<> playSongNow(std::shared_ptr<PlayViewContext> context, QString songId)
{
    const std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
    if (!song)
        co_return;
    PlayerManager &manager = engine();
    PlayQueueManager &queue = manager.queueManager();
    if (!queue.state()) {
        QueueState state(QList<QueueItem>{queueItemFromSong(*song)}, 0, QList<int>(),
                         randomString(10), PlayMode::all);
        co_await manager.startQueue(std::move(context), std::move(state));
        co_return;
    }

    const QList<QueueItem> ordered = manager.currentQueueItems();
    for (int p = 0; p < ordered.size(); ++p) {
        if (ordered.at(p)->id == songId) {
            co_await queue.removeQueueItem(p);
            break;
        }
    }
    fireAndForget(createLocalSongs(QStringList(songId)), u"保存歌曲本地状态失败："_s);
    const std::optional<int> currentIndex = manager.currentQueueIndex();
    queue.insertIntoQueue(currentIndex ? *currentIndex + 1 : 1, queueItemFromSong(*song));
    co_await queue.playQueuedSongById(songId);
    if (Player *output = manager.playerFor())
        co_await output->play();
}

QCoro::Task<> addDuplicateSongToPlaylist(std::shared_ptr<DuplicateDetailPage> page,
                                         LibrarySong song)
{
    if (!page)
        co_return;
    co_await page->showAddToPlaylistSheet(QStringList(song.id));
    co_await page->loadDuplicateDetail();
}
