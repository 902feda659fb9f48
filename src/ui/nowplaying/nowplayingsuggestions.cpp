/*
 * Fills two suggestion lists, similar songs and the artist's hot songs, for the current song, and
 * lets a suggestion be queued or played. A new song id starts loadSimilarAndHotSongs, which awaits
 * the two sources one after the other and drops an answer if the player has moved to another song
 * by then. Each filled list is followed by updateQueuedIds, which finds the suggestions that stand
 * in the queue; a queue event runs it too. Queueing and playing start from an id, look the record
 * up with findSong and, where needed, call the free insertSongAfterCurrent.
 */
#include "nowplayingsuggestions.h"

#include "artisthotsongs.h"
#include "core/appruntime.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/localsongqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queueitem.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<std::optional<QList<LibrarySong>>> similarFromServer(QString songId)
{
    // Held as a shared pointer, the api object outlives the wait even if the current server
    // changes meanwhile. Offline or without a server there is nothing to ask, and nullopt makes
    // the loader keep its list.
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!isOnline() || !api)
        co_return std::nullopt;
    const QList<Song> songs = co_await api->getSimilarSongs(songId, 3);
    QList<LibrarySong> records;
    for (const Song &song : songs)
        records << LibrarySong(song);
    co_return records;
}

QCoro::Task<QList<LibrarySong>> hotFromServerOrLibrary(QString artistIds, QString artistNames)
{
    co_return co_await artistHotSongs(artistIds, artistNames, true);
}

} // namespace

SuggestedSongsModel::SuggestedSongsModel(int limit, QObject *parent)
    : QAbstractListModel(parent), m_limit(limit)
{
}

int SuggestedSongsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int SuggestedSongsModel::count() const
{
    // A limit of 0 means no limit. With a limit of 10, 14 songs give 10 rows and 4 songs give 4;
    // the songs past it stay in m_songs.
    return m_limit > 0 ? std::min(m_limit, int(m_songs.size())) : int(m_songs.size());
}

QVariant SuggestedSongsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const LibrarySong &song = m_songs.at(index.row());
    switch (role) {
    case SongIdRole:
        return song.id;
    case TitleRole:
        return song.title;
    case SubtitleRole:
        return QString(song.artists.join(u'/') + u" - "_s + song.album);
    case CoverKeyRole:
        return QVariantMap{{u"type"_s, 0},
                           {u"id"_s, song.albumId},
                           {u"coverArtId"_s, song.coverArtId.value_or(QString())},
                           {u"title"_s, song.album},
                           {u"artistNames"_s, song.artists.join(u'/')}};
    case InQueueRole:
        return m_queued.contains(song.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> SuggestedSongsModel::roleNames() const
{
    return {{SongIdRole, "songId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {CoverKeyRole, "coverKey"},
            {InQueueRole, "inQueue"}};
}

void SuggestedSongsModel::setSongs(QList<LibrarySong> songs)
{
    // A new song's list replaces the whole section.
    beginResetModel();
    m_songs = std::move(songs);
    endResetModel();
    Q_EMIT countChanged();
}

bool SuggestedSongsModel::replaceSong(const LibrarySong &song)
{
    for (int row = 0; row < m_songs.size(); ++row) {
        if (m_songs.at(row).id == song.id) {
            m_songs[row] = song;
            // A song past the limit is replaced too but has no row to announce: with a limit of
            // 10, index 12 changes silently and still returns true.
            if (row < count())
                Q_EMIT dataChanged(index(row), index(row));
            return true;
        }
    }
    return false;
}

void SuggestedSongsModel::setQueuedIds(const QSet<QString> &ids)
{
    for (int row = 0; row < count(); ++row) {
        const QString &id = m_songs.at(row).id;
        if (m_queued.contains(id) != ids.contains(id))
            Q_EMIT dataChanged(index(row), index(row), {InQueueRole});
    }
    m_queued = ids;
}

NowPlayingSuggestions::NowPlayingSuggestions(QObject *parent)
    : NowPlayingSuggestions(PlayerManager::instance(), AppRuntime::eventBus(), &similarFromServer,
                            &hotFromServerOrLibrary, parent)
{
}

NowPlayingSuggestions::NowPlayingSuggestions(PlayerManager &manager, EventBus &bus,
                                             SimilarSource similar, HotSource hot, QObject *parent)
    : QObject(parent), m_manager(manager), m_similarSource(std::move(similar)),
      m_hotSource(std::move(hot)), m_similar(new SuggestedSongsModel(0, this)),
      // The section shows the first 10 of the list.
      m_hot(new SuggestedSongsModel(10, this))
{
    connect(&manager.events(), &PlayerEvents::audioInfo, this, &NowPlayingSuggestions::onAudioInfo);
    connect(&manager.queueManager().events(), &PlayerEvents::queue, this,
            &NowPlayingSuggestions::updateQueuedIds);
    m_updated = bus.listen<LibraryItemUpdatedEvent>(this, [this](const LibraryItemUpdatedEvent &e) {
        if (const auto *song = std::get_if<LibrarySong>(&e.record))
            onLibraryItemUpdated(*song);
    });
    updateQueuedIds();
    // A song that was current before the connections were made may send no audioInfo, so its
    // suggestions are loaded from here.
    if (std::optional<QueueItem> current = manager.currentQueueItem()) {
        m_item = std::move(current);
        fireAndForget(loadSimilarAndHotSongs(), u"加载推荐歌曲失败："_s);
    }
}

bool NowPlayingSuggestions::showSimilar() const
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    return !api || api->serverType() != MusicServerType::audioStation;
}

QString NowPlayingSuggestions::currentSongId() const
{
    // Asks the player and not m_item, so that the loader can tell after a wait whether its song is
    // still the current one.
    const std::optional<QueueItem> current = m_manager.currentQueueItem();
    return current ? (*current)->id : QString();
}

void NowPlayingSuggestions::onAudioInfo(const std::optional<QueueItem> &item)
{
    const QString newId = item ? (*item)->id : QString();
    const QString oldId = m_item ? (*m_item)->id : QString();
    // Only the id counts: a repeated event for the same song, or no song after no song, loads
    // nothing.
    if (newId == oldId)
        return;
    m_item = item;
    fireAndForget(loadSimilarAndHotSongs(), u"加载推荐歌曲失败："_s);
}

void NowPlayingSuggestions::onLibraryItemUpdated(const LibrarySong &song)
{
    // Two separate calls, since a song can be in both lists and || would skip the second after a
    // first match.
    const bool hot = m_hot->replaceSong(song);
    const bool similar = m_similar->replaceSong(song);
    if (hot || similar)
        Q_EMIT changed();
}

void NowPlayingSuggestions::updateQueuedIds()
{
    // Only the suggested songs are looked up: a set of every queued id costs
    // megabytes, and is made again on every queue change, for a queue of a
    // whole library.
    QSet<QString> suggested;
    for (const SuggestedSongsModel *model : {m_similar, m_hot})
        for (const LibrarySong &song : model->songs())
            suggested.insert(song.id);
    QSet<QString> queued;
    if (!suggested.isEmpty()) {
        for (const QueueItem &item : m_manager.queueManager().orderedItems())
            if (suggested.contains(item->id))
                queued.insert(item->id);
    }
    m_similar->setQueuedIds(queued);
    m_hot->setQueuedIds(queued);
}

QCoro::Task<> NowPlayingSuggestions::loadSimilarAndHotSongs()
{
    // The model may be deleted while the coroutine waits, so self is tested after each wait before
    // a member is touched.
    const QPointer<NowPlayingSuggestions> self(this);
    if (!m_item) {
        m_similar->setSongs({});
        m_hot->setSongs({});
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    // A copy, because onAudioInfo may replace m_item during a wait.
    const QueueItem item = *m_item;
    const QString songId = item->id;
    m_loading = true;
    Q_EMIT changed();
    // A failed half leaves its list as it was; the loading flag always clears.
    try {
        const std::optional<QList<LibrarySong>> similar = co_await m_similarSource(songId);
        if (!self)
            co_return;
        // An empty answer is treated like none and leaves the former list, whereas the hot half
        // below stores an empty list too.
        if (similar && !similar->isEmpty() && songId == currentSongId()) {
            m_similar->setSongs(*similar);
            updateQueuedIds();
            Q_EMIT changed();
        }
    } catch (const std::exception &error) {
        logWarning(u"获取相似歌曲失败："_s + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    try {
        QList<LibrarySong> hot = co_await m_hotSource(item->details().artistId, item->artist);
        if (!self)
            co_return;
        if (songId == currentSongId()) {
            m_hot->setSongs(std::move(hot));
            updateQueuedIds();
        }
    } catch (const std::exception &error) {
        logWarning(u"获取热门歌曲失败："_s + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_loading = false;
    Q_EMIT changed();
}

std::optional<LibrarySong> NowPlayingSuggestions::findSong(const QString &songId) const
{
    // Similar songs win when both lists hold the id. The record is returned as a copy, so it stays
    // valid when a list is replaced.
    for (const SuggestedSongsModel *model : {m_similar, m_hot})
        for (const LibrarySong &song : model->songs())
            if (song.id == songId)
                return song;
    return std::nullopt;
}

void NowPlayingSuggestions::insertSongAfterCurrent(const QString &songId)
{
    if (const std::optional<LibrarySong> song = findSong(songId)) {
        ::insertSongAfterCurrent(m_manager, *song);
        Q_EMIT changed();
    }
}

void NowPlayingSuggestions::playSuggestedSong(const QString &songId)
{
    if (const std::optional<LibrarySong> song = findSong(songId))
        fireAndForget(playSuggested(*song), u"播放推荐歌曲失败："_s);
}

QCoro::Task<> NowPlayingSuggestions::playSuggested(LibrarySong song)
{
    // Taken out of the member now, so that nothing after the waits goes through this object, which
    // may be gone by then.
    PlayerManager &manager = m_manager;
    bool queued = false;
    // A song that is already queued is played where it stands; any other is inserted first, since
    // playQueuedSongById plays from the queue by id.
    for (const QueueItem &item : manager.queueManager().orderedItems())
        queued = queued || item->id == song.id;
    if (!queued) {
        ::insertSongAfterCurrent(manager, song);
        Q_EMIT changed();
    }
    co_await manager.queueManager().playQueuedSongById(song.id);
    if (Player *player = manager.playerFor())
        co_await player->play();
}

void insertSongAfterCurrent(PlayerManager &manager, LibrarySong song)
{
    PlayQueueManager &queue = manager.queueManager();
    if (!song.localSong) {
        song.localSong = LocalSong(song.id);
        // The record is saved on the side and the insertion does not wait for it. The lambda
        // captures nothing and takes the record by value, because the lambda object is gone once
        // this statement ends while its coroutine may still be running.
        fireAndForget(
            [](LocalSong local) -> QCoro::Task<> {
                co_await saveLocalSong(std::move(local));
            }(*song.localSong),
            u"保存本地歌曲信息失败："_s);
    }
    // No queue at all: the song becomes a queue of its own.
    if (!queue.state()) {
        queue.setState(QueueState({}, std::nullopt, {}, u"suggestions"_s, PlayMode::all));
    }
    const QueueState &state = *queue.state();
    // Without a current index the first place counts as current.
    const int position = state.currentIndex.value_or(0);
    const QList<QueueItem> &ordered = queue.orderedItems();
    // Never next to itself: already playing or already next.
    for (const int at : {position, position + 1})
        if (at >= 0 && at < ordered.size() && ordered.at(at)->id == song.id)
            return;
    // The place is one after the current song, but no further than the end: index 2 of 5 songs
    // gives 3, while an empty queue gives min(1, 0) = 0. Since only two places were compared
    // above, a song standing elsewhere in the queue is inserted a second time.
    queue.insertIntoQueue(std::min<int>(position + 1, int(ordered.size())),
                          queueItemFromSong(song));
}
