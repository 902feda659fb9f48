#include "librarysyncer.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/offloop.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/encodings.h"
#include "data/entities.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "data/syncqueries.h"
#include "servers/mserror.h"
#include "servers/musicserverapi.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverconnectionstate.h"
#include "servers/syncrules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;
using SyncRules::batchSize;
using SyncRules::pageSize;

namespace {

QString errorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return errorMessageOf(e);
    } catch (...) {
    }
    return u"unknown error"_s;
}

void postTask(BackgroundTaskType type, bool running, std::optional<QString> text = std::nullopt)
{
    BackgroundTaskEvent event;
    event.type = type;
    event.running = running;
    // The sync's progress is what the background-task panel lists.
    event.showInPanel = true;
    event.started = true;
    event.count = 0;
    event.text = std::move(text);
    AppRuntime::eventBus().post(event);
}

// "正在同步歌曲数据 (N)" and its English twin; fixed when the event is posted.
QString progressText(const QString &chinese, const QString &english, int count)
{
    const QString number = QString::number(count);
    return isChineseForBackground() ? chinese + u" ("_s + number + u')'
                                    : english + u" ("_s + number + u')';
}

QString songProgress(int n)
{
    return progressText(u"正在同步歌曲数据"_s, u"Syncing song data"_s, n);
}
QString albumProgress(int n)
{
    return progressText(u"正在同步专辑数据"_s, u"Syncing album data"_s, n);
}
QString artistProgress(int n)
{
    return progressText(u"正在同步歌手数据"_s, u"Syncing artist data"_s, n);
}
QString playlistProgress(int n)
{
    return progressText(u"正在同步歌单数据"_s, u"Syncing playlist data"_s, n);
}

// The pages of a batch in page order, made off the loop: moving thousands of
// records and freeing the pages' buffers would hold it for milliseconds. A
// page holds at most the entries asked for: a server that answers more is not
// believed, so one page can neither fill the library with strays nor push the
// next batch past entries that were never read.
// A page holds at most what was asked for; more is logged and dropped.
template <typename T> void trimPage(QList<T> &entries, const QString &entryName)
{
    if (entries.size() <= SyncRules::pageSize)
        return;
    logWarning(u"服务器返回的"_s + entryName + u"多于请求的数量（请求 "_s +
               QString::number(SyncRules::pageSize) + u" 条，返回 "_s +
               QString::number(entries.size()) + u" 条），多出的已忽略"_s);
    entries.resize(SyncRules::pageSize);
}

template <typename T> QList<T> joinedPages(QList<QList<T>> pages, const QString &entryName)
{
    QList<T> joined;
    // Records are large: grow once, then move them in.
    joined.reserve(pages.size() * SyncRules::pageSize);
    for (QList<T> &entries : pages) {
        trimPage(entries, entryName);
        joined.append(std::move(entries));
        entries = QList<T>();
    }
    return joined;
}

// Awaits every page even when one fails, so no request outlives the batch,
// then gives them in order or raises the first failure.
template <typename T>
QCoro::Task<QList<QList<T>>> awaitPages(std::vector<QCoro::Task<QList<T>>> pages)
{
    QList<QList<T>> arrived;
    arrived.reserve(qsizetype(pages.size()));
    std::exception_ptr failure;
    for (auto &page : pages) {
        try {
            QList<T> entries = co_await std::move(page);
            if (!failure)
                arrived.append(std::move(entries));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return arrived;
}

// The pages joined into one list (joinedPages), off the loop.
template <typename T>
QCoro::Task<QList<T>> joinPages(std::vector<QCoro::Task<QList<T>>> pages, QString entryName)
{
    QList<QList<T>> arrived = co_await awaitPages(std::move(pages));
    auto join = [arrived = std::move(arrived), entryName]() mutable {
        return joinedPages(std::move(arrived), entryName);
    };
    co_return co_await runOffLoop(std::move(join));
}

// Playlists stored in one transaction: up to this many lists, or the first
// that brings the group to this many entries.
constexpr qsizetype kPlaylistsPerCommit = 20;
constexpr qsizetype kEntriesPerCommit = 5000;

// A batch of songs as the database takes it, with the folders of their paths
// that no earlier batch of the run brought.
struct SongRows {
    QList<LibrarySong> songs;
    QList<LibraryFolder> newFolders;
};

// The folders a run has stored so far, and the folder of each directory its
// songs came from.
struct SeenFolders {
    QSet<QString> stored;
    LibrarySyncer::SongFolderCache cache;
};

// Made off the loop. `seenFolders` belongs to the song step, which waits
// for this before it looks at them again.
SongRows songRowsOf(QList<QList<Song>> pages, std::optional<QString> syncId,
                    std::shared_ptr<SeenFolders> seenFolders)
{
    SongRows rows;
    rows.songs.reserve(pages.size() * SyncRules::pageSize);
    // The same records as librarySongFromSong, made in place from the pages
    // without joining them first: a song is some forty fields, and each move
    // of one costs.
    for (QList<Song> &page : pages) {
        trimPage(page, u"歌曲"_s);
        for (Song &song : page)
            rows.songs.emplaceBack(std::move(song), syncId);
        page = {};
    }
    // A folder whose songs came in an earlier batch comes from the cache, so
    // only folders not stored yet are made at all.
    for (LibraryFolder &folder : LibrarySyncer::syncSongFolders(rows.songs, &seenFolders->cache)) {
        if (seenFolders->stored.contains(folder.folderPath))
            continue;
        seenFolders->stored.insert(folder.folderPath);
        rows.newFolders.append(std::move(folder));
    }
    return rows;
}

} // namespace

LibrarySyncer::LibrarySyncer(QObject *parent) : QObject(parent)
{
    m_scanPoll.setSingleShot(true);
    connect(&m_scanPoll, &QTimer::timeout, this,
            [this] { fireAndForget(refreshServerStatus(), u"获取服务器状态失败："_s); });
}

LibrarySyncer::~LibrarySyncer() = default;

bool LibrarySyncer::stopIfCancelled()
{
    if (!m_cancelled)
        return false;
    logWarning(u"取消同步任务"_s);
    return true;
}

QCoro::Task<> LibrarySyncer::syncLibrary(bool force)
{
    if (m_taskId || !isOnline()) {
        logWarning(u"同步数据任务正在进行或当前处于离线模式"_s);
        co_return;
    }
    m_cancelled = false;
    const QString runId = randomString(10);
    m_taskId = runId;
    postTask(BackgroundTaskType::loadingData, true);

    // The run keeps the server it started with, whatever a login does meanwhile.
    const Api api = currentServerApi();
    std::exception_ptr failure;
    try {
        co_await refreshServerStatus(api);
        int serverCount = 0;
        if (const auto config = AppSettings::musicServer().currentServerConfig();
            config && config->info && config->info->scanStatus)
            serverCount = config->info->scanStatus->count;
        const int localCount = int(co_await countLocalSongs());
        logDebug(u"服务器歌曲数量："_s + QString::number(serverCount) + u"，本地歌曲数量："_s +
                 QString::number(localCount));

        switch (SyncRules::decideSync(force, AppSettings::dataFetch().incrementalSync, serverCount,
                                      localCount)) {
        case SyncRules::SyncDecision::upToDate:
            logDebug(u"服务端歌曲数量少于本地歌曲数量，无需同步"_s);
            break;
        case SyncRules::SyncDecision::incrementalOff:
            logWarning(u"增量同步未开启，无需同步数据"_s);
            break;
        case SyncRules::SyncDecision::run: {
            // The three steps interleave at every wait; each is awaited to its
            // end even when another failed, so none outlives the run.
            QCoro::Task<> steps[] = {syncSongs(api, runId, localCount, force),
                                     syncAlbums(api, runId), syncArtists(api, runId)};
            // The list of playlists needs none of the steps, so it is asked
            // for beside them: a slow link waits for it once less. The lists'
            // entries still wait for the steps, and nothing of them is stored
            // after a failed step.
            std::optional<PlaylistsAsked> listed;
            if (api)
                listed.emplace(api->getPlaylists());
            for (QCoro::Task<> &step : steps) {
                try {
                    co_await std::move(step);
                } catch (...) {
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            if (!failure) {
                co_await syncPlaylists(api, runId, std::move(listed));
            } else if (listed) {
                // Let finish, so no request outlives the run.
                try {
                    co_await std::move(*listed);
                } catch (...) {
                }
            }
            break;
        }
        }
        if (!failure)
            changeSettings<LibrarySettings>(
                [](LibrarySettings &library) { library.lastFetchedTime = appClock().now(); });
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }

    // A login in between may have started another run; its id stays.
    if (m_taskId == runId)
        m_taskId.reset();
    postTask(BackgroundTaskType::loadingData, false);
    if (failure) {
        logError(u"同步数据失败："_s + errorText(failure));
        std::rethrow_exception(failure);
    }
    logInfo(u"服务器数据同步完成"_s);
}

QCoro::Task<> LibrarySyncer::syncSongs(Api api, QString runId, int localCount, bool force)
{
    logDebug(u"同步歌曲数据中(id: "_s + runId + u')');
    postTask(BackgroundTaskType::loadingSong, true, songProgress(0));
    try {
        // A forced run replaces the library, but only once every batch arrived:
        // its songs carry the run id until the rest is removed at the end.
        const int start = force ? 0 : SyncRules::incrementalSongStart(localCount);
        // The whole list written again would keep the song table's indexes
        // (the artists' list among them) in step row by row: its first batch
        // sets them aside, and they are made once, after the last batch,
        // whatever ended the run.
        const bool wholeList = start == 0;
        std::exception_ptr failure;
        bool finished = false;
        try {
            finished = co_await storeSongBatches(api, runId, start, force);
        } catch (...) {
            failure = std::current_exception();
        }
        if (wholeList) {
            try {
                // A run that stored nothing finds them where they were.
                co_await restoreSongIndexesAfterSync();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!finished)
            co_return;
        changeSettings<DataFetchSettings>(
            [](DataFetchSettings &fetch) { fetch.lastFetchTimeOfSong = appClock().now(); });
        logDebug(u"歌曲数据同步完成(id: "_s + runId + u')');
        postTask(BackgroundTaskType::loadingSong, false);
    } catch (...) {
        postTask(BackgroundTaskType::loadingSong, false);
        throw;
    }
}

QCoro::Task<bool> LibrarySyncer::storeSongBatches(Api api, QString runId, int start, bool force)
{
    auto seenFolders = std::make_shared<SeenFolders>();
    QList<LibraryFolder> runFolders;
    const bool wholeList = start == 0;
    bool firstBatch = true;
    // The batch after a full one is asked for while that one is stored, so a
    // slow link's wait overlaps the work instead of adding to it. It is asked
    // for only once the one before it came back full, as a batch in turn
    // would be: the server sees the same requests.
    std::optional<QCoro::Task<QList<QList<Song>>>> next;
    qint64 nextSkippedBefore = 0;
    std::exception_ptr failure;
    bool stored = true;
    try {
        while (true) {
            if (stopIfCancelled()) {
                stored = false;
                break;
            }
            const int end = start + batchSize;
            // Rows the server sent that the connector left out still count for paging: a
            // batch short only by them is not the end of the list. Another reader of the
            // same list meanwhile can only make this larger, which costs one more request.
            qint64 skippedBefore = 0;
            QList<QList<Song>> batch;
            if (next) {
                skippedBefore = nextSkippedBefore;
                auto asked = std::move(*next);
                next.reset();
                batch = co_await std::move(asked);
            } else {
                skippedBefore = api->skippedRows(ListedRecord::song);
                batch = co_await fetchSongBatch(api, start, end);
            }
            // As the pages count once each is trimmed to what was asked for.
            qsizetype arrived = 0;
            for (const QList<Song> &page : std::as_const(batch))
                arrived += std::min(page.size(), qsizetype(SyncRules::pageSize));
            const qsizetype fetched =
                arrived + (api->skippedRows(ListedRecord::song) - skippedBefore);
            if (fetched == 0)
                break;
            if (fetched >= batchSize) {
                nextSkippedBefore = api->skippedRows(ListedRecord::song);
                next = fetchSongBatch(api, end, end + batchSize);
            }
            // The loop only passes the batch on: rows and folders are made off it.
            const std::optional<QString> syncId =
                force ? std::optional<QString>(runId) : std::nullopt;
            auto prepare = [batch = std::move(batch), syncId, seenFolders]() mutable {
                return songRowsOf(std::move(batch), syncId, seenFolders);
            };
            SongRows rows = co_await runOffLoop(std::move(prepare));
            if (force)
                runFolders.append(rows.newFolders);
            // Handed over whole, so the rows are freed on the database worker.
            co_await saveSyncedSongs(std::move(rows.songs), std::move(rows.newFolders),
                                     wholeList && firstBatch);
            firstBatch = false;
            postTask(BackgroundTaskType::loadingSong, true, songProgress(end));
            if (fetched < batchSize)
                break;
            start = end;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // No request outlives the step, whatever ended it.
    if (next) {
        try {
            co_await std::move(*next);
        } catch (...) {
        }
        next.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!stored)
        co_return false;
    // Ten thousand paths are freed on a worker.
    releaseOffLoop(std::move(seenFolders));
    if (force)
        co_await replaceSongsOfOtherSyncs(runId, std::move(runFolders));
    co_return true;
}

QCoro::Task<QList<QList<Song>>> LibrarySyncer::fetchSongBatch(Api api, int start, int end)
{
    if (!api)
        co_return {};
    SongQuery query;
    query.sort = AppSettings::dataFetch().incrementalSync ? Sort::recentAdd : Sort::title;
    std::vector<QCoro::Task<QList<Song>>> pages;
    for (int p : SyncRules::pageStarts(start, end))
        pages.push_back(api->getSongs(p + pageSize, p, query));
    co_return co_await awaitPages(std::move(pages));
}

QList<LibraryFolder> LibrarySyncer::syncSongFolders(QList<LibrarySong> &songs,
                                                    SongFolderCache *cache)
{
    QList<LibraryFolder> folders;
    QSet<QString> seen;
    // The songs of an album mostly share a folder: its chain is made once, for
    // the first song whose path has that part before its file name; with a
    // cache, once for the whole run.
    SongFolderCache local;
    QHash<QString, QString> &folderOfDirectory = (cache ? cache : &local)->folderOfDirectory;
    for (LibrarySong &song : songs) {
        const QString &path = song.path ? *song.path : QString();
        const qsizetype lastSeparator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        // A path that ends in a separator has its folder in another place.
        const bool keyed = !path.isEmpty() && lastSeparator < path.size() - 1;
        if (keyed) {
            // Looked up without a copy of the directory.
            const QString directory = QString::fromRawData(path.constData(), lastSeparator + 1);
            if (const auto known = folderOfDirectory.constFind(directory);
                known != folderOfDirectory.cend()) {
                song.folderId = *known;
                continue;
            }
        }
        const QList<SyncRules::FolderStep> chain = SyncRules::folderChainOfPath(path);
        if (chain.isEmpty())
            continue;
        for (const SyncRules::FolderStep &step : chain) {
            if (seen.contains(step.path))
                continue;
            seen.insert(step.path);
            LibraryFolder folder;
            folder.id = step.path;
            folder.folderPath = step.path;
            folder.folderName = step.name;
            folder.folderNameAlpha = folderNameSortKey(step.name);
            folder.parentId = step.parentPath;
            folders.append(std::move(folder));
        }
        song.folderId = chain.last().path;
        if (keyed)
            folderOfDirectory.insert(path.first(lastSeparator + 1), chain.last().path);
    }
    return folders;
}

QCoro::Task<> LibrarySyncer::syncAlbums(Api api, QString runId)
{
    logDebug(u"同步专辑数据中(id: "_s + runId + u')');
    postTask(BackgroundTaskType::loadingAlbum, true, albumProgress(0));
    try {
        int start = 0;
        bool everyBatchArrived = true;
        while (true) {
            if (stopIfCancelled())
                co_return;
            const int end = start + batchSize;
            const qint64 skippedBefore = api->skippedRows(ListedRecord::album);
            std::optional<QList<Album>> batch = co_await fetchAlbumPages(api, start, end);
            if (!batch) {
                everyBatchArrived = false;
                break;
            }
            const qsizetype fetched =
                batch->size() + (api->skippedRows(ListedRecord::album) - skippedBefore);
            if (fetched == 0)
                break;
            // Moved in, so the albums the server sent are freed off the loop too.
            auto prepare = [batch = std::move(*batch), runId] {
                QList<LibraryAlbum> albums;
                albums.reserve(batch.size());
                for (const Album &album : batch)
                    albums.append(libraryAlbumFromAlbum(album, runId));
                return albums;
            };
            QList<LibraryAlbum> albums = co_await runOffLoop(std::move(prepare));
            co_await saveLibraryAlbums(std::move(albums));
            postTask(BackgroundTaskType::loadingAlbum, true, albumProgress(end));
            if (fetched < batchSize)
                break;
            start = end;
        }
        changeSettings<DataFetchSettings>(
            [](DataFetchSettings &fetch) { fetch.lastFetchTimeOfAlbum = appClock().now(); });
        // Albums a failed batch did not deliver again are still on the server.
        if (everyBatchArrived)
            co_await deleteStaleAlbums(runId);
        logDebug(u"专辑数据同步完成(id: "_s + runId + u')');
        postTask(BackgroundTaskType::loadingAlbum, false);
    } catch (...) {
        postTask(BackgroundTaskType::loadingAlbum, false);
        throw;
    }
}

QCoro::Task<std::optional<QList<Album>>> LibrarySyncer::fetchAlbumPages(Api api, int start, int end)
{
    if (!api)
        co_return QList<Album>();
    try {
        std::vector<QCoro::Task<QList<Album>>> pages;
        for (int p : SyncRules::pageStarts(start, end))
            pages.push_back(api->getAlbums(p, p + pageSize, {Sort::recentAdd}));
        co_return co_await joinPages(std::move(pages), u"专辑"_s);
    } catch (const std::exception &e) {
        logError(u"获取专辑数据失败："_s + errorMessageOf(e));
    }
    co_return std::nullopt;
}

QCoro::Task<> LibrarySyncer::syncArtists(Api api, QString runId)
{
    if (!api)
        co_return;
    logDebug(u"同步歌手数据中(id: "_s + runId + u')');
    postTask(BackgroundTaskType::loadingArtist, true, artistProgress(0));
    try {
        QList<Artist> fetched = co_await api->getArtists();
        auto prepare = [fetched = std::move(fetched), runId] {
            QList<LibraryArtist> artists;
            artists.reserve(fetched.size());
            for (const Artist &artist : fetched)
                artists.append(libraryArtistFromArtist(artist, runId));
            return artists;
        };
        QList<LibraryArtist> artists = co_await runOffLoop(std::move(prepare));
        co_await saveLibraryArtists(std::move(artists));
        changeSettings<DataFetchSettings>(
            [](DataFetchSettings &fetch) { fetch.lastFetchTimeOfArtist = appClock().now(); });
        co_await deleteStaleArtists(runId);
        logDebug(u"歌手数据同步完成(id: "_s + runId + u')');
        postTask(BackgroundTaskType::loadingArtist, false);
    } catch (...) {
        postTask(BackgroundTaskType::loadingArtist, false);
        throw;
    }
}

QCoro::Task<> LibrarySyncer::syncPlaylists(QString runId)
{
    co_await syncPlaylists(currentServerApi(), std::move(runId), std::nullopt);
}

QCoro::Task<> LibrarySyncer::syncPlaylists(Api api, QString runId,
                                           std::optional<PlaylistsAsked> listed)
{
    if (!api)
        co_return;
    if (m_taskId && runId.size() == 6) {
        logWarning(u"同步歌单任务正在进行"_s);
        co_return;
    }
    logDebug(u"同步歌单数据中(id: "_s + runId + u')');
    postTask(BackgroundTaskType::loadingSongList, true, playlistProgress(0));
    try {
        QList<Playlist> playlists;
        if (listed)
            playlists = co_await std::move(*listed);
        else
            playlists = co_await api->getPlaylists();
        changeSettings<DataFetchSettings>(
            [](DataFetchSettings &fetch) { fetch.lastFetchTimeOfSongList = appClock().now(); });
        // The lists are stored a few at a time, each group in one transaction;
        // what arrived is stored before a failure or a cancel ends the run.
        // A few lists are asked for at once, so a slow link costs a round
        // trip per few lists rather than per list; they are taken in order.
        int done = 0;
        QList<SongListWithEntries> arrived;
        qsizetype arrivedEntries = 0;
        std::exception_ptr failure;
        bool cancelled = false;
        std::deque<QCoro::Task<std::optional<SongListWithEntries>>> asked;
        qsizetype nextToAsk = 0;
        const auto askMore = [&] {
            while (asked.size() < std::size_t(SyncRules::playlistsInFlight) &&
                   nextToAsk < playlists.size())
                asked.push_back(playlistEntries(api, SongList(playlists.at(nextToAsk++), runId)));
        };
        if (!stopIfCancelled())
            askMore();
        else
            cancelled = true;
        while (!asked.empty() && !cancelled) {
            std::optional<SongListWithEntries> list;
            try {
                list = co_await asked.front();
            } catch (...) {
                failure = std::current_exception();
            }
            asked.pop_front();
            if (failure)
                break;
            if (!list || stopIfCancelled()) {
                cancelled = true;
                break;
            }
            askMore();
            arrivedEntries += list->relations.size();
            arrived.append(std::move(*list));
            if (arrived.size() >= kPlaylistsPerCommit || arrivedEntries >= kEntriesPerCommit) {
                co_await replaceSongListsEntries(
                    std::exchange(arrived, QList<SongListWithEntries>()));
                arrivedEntries = 0;
            }
            postTask(BackgroundTaskType::loadingSongList, true, playlistProgress(++done));
        }
        // The lists already asked for are let finish, so no request outlives
        // the step; what they bring is not stored after a failure or a cancel.
        for (auto &pending : asked) {
            try {
                co_await pending;
            } catch (...) {
            }
        }
        asked.clear();
        if (!arrived.isEmpty())
            co_await replaceSongListsEntries(std::exchange(arrived, QList<SongListWithEntries>()));
        if (failure)
            std::rethrow_exception(failure);
        if (cancelled)
            co_return;
        changeSettings<DataFetchSettings>(
            [](DataFetchSettings &fetch) { fetch.lastFetchTimeOfSongList = appClock().now(); });
        co_await deleteStaleSongLists(runId);
        logDebug(u"歌单数据同步完成(id: "_s + runId + u')');
        postTask(BackgroundTaskType::loadingSongList, false);
    } catch (...) {
        postTask(BackgroundTaskType::loadingSongList, false);
        throw;
    }
}

QCoro::Task<> LibrarySyncer::syncPlaylistSongs(QString playlistId)
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api)
        co_return;
    const std::optional<SongList> stored = co_await getSongListById(playlistId);
    if (!stored)
        co_return;
    co_await storePlaylist(api, *stored);
}

QCoro::Task<std::optional<SongListWithEntries>> LibrarySyncer::playlistEntries(Api api,
                                                                               SongList list)
{
    const QList<Song> songs = co_await api->getPlaylistSongs(list.id);
    const MusicServerType type = api->serverType();
    QList<SongListRelation> relations;
    relations.reserve(songs.size());
    for (int i = 0; i < songs.size(); ++i) {
        if (stopIfCancelled())
            co_return std::nullopt;
        const Song &song = songs.at(i);
        if (song.id.isEmpty())
            throw std::runtime_error("playlist entry without a song id");
        relations.append({list.id, list.name, song.id, song.title, i,
                          SyncRules::playlistEntryRemoveId(type, i, song)});
    }
    list.songCount = int(songs.size());
    // Filled member by member: g++ 12 mishandles a braced initializer in a coroutine.
    SongListWithEntries entries;
    entries.songList = std::move(list);
    entries.relations = std::move(relations);
    co_return entries;
}

QCoro::Task<> LibrarySyncer::storePlaylist(Api api, SongList list)
{
    std::optional<SongListWithEntries> entries = co_await playlistEntries(api, std::move(list));
    if (!entries)
        co_return;
    // The row and its entries in one transaction: a reader or a second run
    // never sees the list half replaced.
    co_await replaceSongListEntries(std::move(entries->songList), std::move(entries->relations));
}

QCoro::Task<> LibrarySyncer::refreshServerStatus()
{
    co_await refreshServerStatus(currentServerApi());
}

QCoro::Task<> LibrarySyncer::refreshServerStatus(Api api)
{
    if (!isOnline() || !api)
        co_return;
    postTask(BackgroundTaskType::getServerStatus, true);
    bool scanning = false;
    try {
        const MusicServerInfo info = co_await api->getServerInfo();
        if (!info.scanStatus)
            throw std::runtime_error("server status without a scan status");
        scanning = info.scanStatus->scanning;
    } catch (...) {
        postTask(BackgroundTaskType::getServerStatus, false);
        throw;
    }
    if (scanning)
        m_scanPoll.start(m_scanPollInterval);
    else
        postTask(BackgroundTaskType::getServerStatus, false);
}
