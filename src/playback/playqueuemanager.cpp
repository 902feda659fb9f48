/*
 * Keeps the installed queue as a list of items plus a list of item indices in play order, and
 * turns edits, skips and mode changes into events. Inserts, removals and new orders bump a
 * revision and post the queue; a change of current song leads to refreshCurrentItem, which reads
 * the library, posts the item, loads cover, lyric and palette, and posts it again. A cached
 * play-order list shadows the state, so an item edited in place has to be reported through
 * itemChanged. After a wait, coroutines check a QPointer first and then the song id or the
 * revision, because the queue may have changed or the object may be gone.
 */
#include "playqueuemanager.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/songqueries.h"
#include "playback/coverpalette.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playviewcontext.h"
#include "playback/queuerecords.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <numeric>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The pointer must hold an exception, since rethrowing a null one is undefined; callers test it
// first. Anything not derived from std::exception falls through to the fixed text at the end.
QString errorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return u"unknown error"_s;
}

// The end of a task run beside another: its value or its failure, never thrown,
// so awaiting one of the pair cannot abandon the other.
template <typename T> struct Outcome {
    // Set when the task succeeded; otherwise `failure` is set instead, so testing `failure` is
    // enough before reading the value.
    std::optional<T> value;
    std::exception_ptr failure;
};

// A QCoro task starts running when it is created, so the work is already under way before this
// wrapper is awaited. That is what lets two wrapped tasks run side by side.
template <typename T> QCoro::Task<Outcome<T>> settled(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// The same for a task without a result: an optional cannot hold void, so `true` marks a normal
// end.
QCoro::Task<Outcome<bool>> settledVoid(QCoro::Task<> task)
{
    Outcome<bool> outcome;
    try {
        co_await std::move(task);
        outcome.value = true;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Awaits the load only for its side effect of having the cover fetched early. A failure still
// passes through to the awaiting caller.
QCoro::Task<> discardCover(QCoro::Task<CoverFile> task)
{
    co_await std::move(task);
}

// Feeds the task's end into the promise unless the promise was settled first.
QCoro::Task<> settleInto(QCoro::Task<CoverPalette> task,
                         std::shared_ptr<QPromise<CoverPalette>> promise)
{
    try {
        CoverPalette palette = co_await std::move(task);
        // The time limit in paletteWithin may have finished the promise already; a late palette is
        // then dropped instead of being reported a second time.
        if (!promise->future().isFinished()) {
            promise->addResult(std::move(palette));
            promise->finish();
        }
    } catch (...) {
        if (!promise->future().isFinished()) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    }
}

// Closes the loading overlay when the operation ends, however it ends.
class OverlayCloser {
public:
    explicit OverlayCloser(std::shared_ptr<PlayViewContext> context) : m_context(std::move(context))
    {
    }
    // Not copyable, as two copies would each close the same overlay.
    OverlayCloser(const OverlayCloser &) = delete;
    OverlayCloser &operator=(const OverlayCloser &) = delete;
    ~OverlayCloser() { close(); }
    void close() noexcept
    {
        // The pointer is emptied before the call, so an explicit close() followed by the
        // destructor closes the overlay once. Without a context this does nothing.
        if (const std::shared_ptr<PlayViewContext> context = std::exchange(m_context, nullptr)) {
            // close() also runs from the destructor, possibly while another exception unwinds, so
            // a failure here is logged and not passed on.
            try {
                context->closeModalOverlay();
            } catch (const std::exception &e) {
                logError(u"关闭加载框失败："_s + QString::fromUtf8(e.what()));
            }
        }
    }

private:
    std::shared_ptr<PlayViewContext> m_context;
};

// A skip while paused changes no playing state, which is what saves the
// queue otherwise: a restart would bring back the song skipped from.
void saveAfterSkip()
{
    AppSettings::saveQueueDebounced().call();
}

} // namespace

PlayQueueManager::PlayQueueManager(PlayerManager &playerManager, QObject *parent)
    : QObject(parent), m_playerManager(playerManager), m_trimDebounce(1s, nullptr, this)
{
    // Calling an empty std::function throws, so each hook gets a working default and the rest of
    // the class calls them without a check.
    m_hooks.loadCover = [](CoverKey) -> QCoro::Task<CoverFile> { co_return CoverFile{}; };
    m_hooks.fetchMissingLyrics = [](PlayQueueManager &, LibrarySong, QString) -> QCoro::Task<> {
        co_return;
    };
    m_hooks.extractPalette = [](QString file) { return extractCoverPalette(std::move(file)); };
    m_hooks.storeLongAudioProgress = []() -> QCoro::Task<> { co_return; };
    m_hooks.trimStreamingCache = []() -> QCoro::Task<> { co_return; };
    m_hooks.enforceAudioCacheLimit = []() -> QCoro::Task<> { co_return; };
    // Setting and hooks are read when the delay has run out, not here, so hooks installed later
    // and a setting changed meanwhile both take effect.
    m_trimDebounce.setAction([this] {
        const bool keep = AppSettings::transform().saveWhenStreaming;
        fireAndForget(keep ? m_hooks.enforceAudioCacheLimit() : m_hooks.trimStreamingCache(),
                      u"清理音频缓存失败："_s);
    });

    EventBus &bus = AppRuntime::eventBus();
    m_lifecycleSubscription = bus.listen<AppLifecycleEvent>(
        this, [this](const AppLifecycleEvent &event) { onLifecycle(event.state); });
    m_itemUpdatedSubscription =
        bus.listen<LibraryItemUpdatedEvent>(this, [this](const LibraryItemUpdatedEvent &event) {
            // A batch change names every changed song, the record only the first.
            if (event.songs) {
                for (const LibrarySong &song : *event.songs)
                    onLibraryItemUpdated(song);
            } else if (const auto *song = std::get_if<LibrarySong>(&event.record)) {
                onLibraryItemUpdated(*song);
            }
        });
}

PlayQueueManager::~PlayQueueManager()
{
    // The listeners capture `this`; cancelling them here ends them before any member is destroyed.
    m_lifecycleSubscription.cancel();
    m_itemUpdatedSubscription.cancel();
}

// The cached play order belongs to the old state and is rebuilt on the next request. The new
// revision makes a skip that is still waiting give up its position.
void PlayQueueManager::setState(std::optional<QueueState> state)
{
    m_state = std::move(state);
    m_orderedValid = false;
    ++m_revision;
}

// The shape stays the same, so neither the revision nor the cached order is touched and a waiting
// skip remains valid.
void PlayQueueManager::setSavedPosition(qint64 positionMs)
{
    if (m_state)
        m_state->position = positionMs;
}

// Rebuilds only after something has cleared the valid flag. The reference points at the member
// itself, so its contents change with the next edit of the queue.
const QList<QueueItem> &PlayQueueManager::orderedItems()
{
    if (!m_orderedValid) {
        m_ordered = m_state ? m_state->orderedItems() : QList<QueueItem>();
        m_orderedValid = true;
    }
    return m_ordered;
}

// Copies the edited item to its place in the cached play order. With effectiveIndices [2, 0, 1], a
// change of item 0 is written to position 1. If the cache is not valid there is nothing to do, as
// the next rebuild picks the change up.
void PlayQueueManager::itemChanged(int itemIndex)
{
    if (!m_orderedValid || !m_state || itemIndex < 0 || itemIndex >= m_state->items.size())
        return;
    // The items before an order entry outside the queue are not where the
    // positions say; such a queue is rebuilt instead.
    if (m_ordered.size() != m_state->effectiveIndices.size()) {
        m_orderedValid = false;
        return;
    }
    // An item that no order entry refers to yields -1 and has no place in the cached list.
    const qsizetype position = m_state->effectiveIndices.indexOf(itemIndex);
    if (position >= 0)
        m_ordered[position] = m_state->items.at(itemIndex);
}

std::optional<QueueItem> PlayQueueManager::currentItem() const
{
    return m_state ? m_state->currentItem() : std::nullopt;
}

// Async steps write their results through here with the id they started with. The revision is not
// bumped: the shape is unchanged, and a skip in progress must not be cancelled by an arriving
// cover.
bool PlayQueueManager::updateCurrentItem(const QString &itemId,
                                         const std::function<void(QueueItem &)> &change)
{
    if (!m_state)
        return false;
    // The index is checked against the list because an order entry may point outside the items.
    const std::optional<int> index = m_state->currentItemIndex();
    if (!index || *index < 0 || *index >= m_state->items.size() ||
        m_state->items.at(*index)->id != itemId)
        return false;
    change(m_state->items[*index]);
    itemChanged(*index);
    return true;
}

// May be null; callers test the result before using it.
Player *PlayQueueManager::currentOutput() const
{
    return m_playerManager.playerFor();
}

// For callers that must not wait for library, cover and lyric; the work goes on after they return.
void PlayQueueManager::startRefresh()
{
    fireAndForget(refreshCurrentItem(), u"获取歌曲信息失败："_s);
}

void PlayQueueManager::postQueue()
{
    m_events.post(PlayerEvent::ofQueue(orderedItems()));
}

// Posts the item twice on the normal path: once as soon as the library record is read, and once
// with cover and palette. Without a current item it goes straight to the end and posts an empty
// audioInfo. A song missing from the library is posted as it stands, and the refresh ends there.
QCoro::Task<> PlayQueueManager::refreshCurrentItem()
{
    const QPointer<PlayQueueManager> alive(this);
    const std::optional<QueueItem> current = currentItem();
    if (current) {
        const QString itemId = (*current)->id;
        // Looks at the live state through `this`, so `alive` has to be tested before each call
        // that follows a wait.
        const auto stillCurrent = [this, &itemId] {
            const std::optional<QueueItem> now = currentItem();
            return now && (*now)->id == itemId;
        };
        try {
            // Started before the library read and not awaited, so fetching the next song's cover
            // does not hold up the current one.
            if (const std::optional<QueueItem> next = m_state->nextItem(queueNavigationRules()))
                fireAndForget(preloadCover(*next), u"预加载封面失败："_s);
            const std::optional<LibrarySong> song = co_await getLibrarySongById(itemId);
            if (!alive)
                co_return;
            if (!song) {
                logError(u"数据库不存在此歌曲！id："_s + itemId + u"， title："_s +
                         (*current)->title);
                m_events.post(PlayerEvent::ofAudioInfo(currentItem()));
                co_return;
            }
            // A refresh started for the new song takes over from here.
            if (!stillCurrent())
                co_return;
            // The library record brings no cover of its own here, so the last item's cover and
            // palette are carried over for the first post. loadCoverAndLyrics then replaces or
            // clears them.
            QueueItem fresh = queueItemFromSong(*song);
            if (m_lastItem) {
                fresh.edit().details().palette = (*m_lastItem)->details().palette;
                fresh.edit().details().coverImage = (*m_lastItem)->details().coverImage;
                fresh.edit().details().artUri = (*m_lastItem)->details().artUri;
            }
            // stillCurrent() has just returned true with no wait in between, so a state exists and
            // the replaced item is the same song.
            m_state->replaceCurrentItem(fresh);
            if (const std::optional<int> index = m_state->currentItemIndex())
                itemChanged(*index);
            m_events.post(PlayerEvent::ofAudioInfo(currentItem()));
            co_await loadCoverAndLyrics(*song, itemId);
            if (!alive || !stillCurrent())
                co_return;
        } catch (const std::exception &e) {
            // A failed cover or palette ends up here too. The refresh then continues below, so the
            // item is still posted with what was loaded before the failure.
            logError(u"获取歌曲信息失败："_s + QString::fromUtf8(e.what()));
            if (!alive)
                co_return;
        }
    }
    // Remembered only at the end of a refresh, so the next song's first post borrows a cover that
    // had finished loading.
    m_lastItem = currentItem();
    m_events.post(PlayerEvent::ofAudioInfo(m_lastItem));
    // The trim action reads the settings, so it is not scheduled before they are loaded. Quick
    // skips restart the delay and lead to one trim.
    if (AppSettings::isLoaded())
        m_trimDebounce.call();
}

// The item is taken by value because the coroutine runs on after refreshCurrentItem has moved past
// the call.
QCoro::Task<> PlayQueueManager::preloadCover(QueueItem item)
{
    const QPointer<PlayQueueManager> alive(this);
    // A partial item knows neither its album nor its cover id.
    const QueueItem next = (co_await completeItems(QList<QueueItem>(1, item))).constFirst();
    if (!alive)
        co_return;
    const CoverKey key{CoverType::album, next->details().albumId, next->details().coverArtId,
                       next->album, next->artist};
    QCoro::Task<CoverFile> loading = m_hooks.loadCover(key);
    co_await discardCover(std::move(loading));
}

// Returns the full items to the caller and also writes those it finds into the queue. The queue
// may have changed during the read, so items are matched by id and not by an index remembered from
// before.
QCoro::Task<QList<QueueItem>> PlayQueueManager::completeItems(QList<QueueItem> items)
{
    if (std::none_of(items.cbegin(), items.cend(), [](const QueueItem &i) { return i->partial; }))
        co_return items;
    const QPointer<PlayQueueManager> alive(this);
    QList<QueueItem> full = co_await withFullRecords(std::move(items));
    if (!alive || !m_state)
        co_return full;
    QHash<QString, QueueItem> read;
    for (const QueueItem &item : full)
        if (!item->partial)
            read.insert(item->id, item);
    // Near the current position only: the whole of a long queue is not
    // walked for the few items read.
    const QueueState &state = *m_state;
    // The window covers one position before the current one to three after it, wrapping at both
    // ends. With length 4 and current 0, step -1 gives ((-1 % 4) + 4) % 4 = 3; the added length is
    // needed because % keeps the sign in C++. In a queue shorter than five, positions repeat, and
    // an item already filled is skipped as no longer partial.
    const qsizetype length = state.effectiveIndices.size();
    const int current = state.currentIndex.value_or(0);
    for (int step = -1; step <= 3 && length > 0; ++step) {
        const int position = int(((current + step) % length + length) % length);
        const int index = state.effectiveIndices.at(position);
        if (index < 0 || index >= state.items.size() || !state.items.at(index)->partial)
            continue;
        const auto found = read.constFind(state.items.at(index)->id);
        if (found == read.cend())
            continue;
        m_state->items[index] = *found;
        itemChanged(index);
    }
    co_return full;
}

// Throws when the cover or its palette fails, which refreshCurrentItem catches. Each write goes
// through updateCurrentItem, so results for a song no longer current are dropped.
QCoro::Task<> PlayQueueManager::loadCoverAndLyrics(LibrarySong song, QString itemId)
{
    const QPointer<PlayQueueManager> alive(this);
    // Both start at once; each is awaited to its end whatever the other does.
    auto coverTask = settled(m_hooks.loadCover(CoverKey{
        CoverType::album, song.albumId, song.coverArtId, song.album, song.artists.join(u'/')}));
    auto lyricTask = settledVoid(m_hooks.fetchMissingLyrics(*this, song, itemId));
    // Both outcomes are collected before either failure is acted on; rethrowing earlier would
    // leave the lyric task without anyone to await it.
    const Outcome<CoverFile> cover = co_await std::move(coverTask);
    const Outcome<bool> lyric = co_await std::move(lyricTask);
    if (!alive)
        co_return;
    // A lyric that failed does not cost the song its cover.
    if (lyric.failure)
        logError(u"获取歌曲信息失败："_s + errorText(lyric.failure));
    // Past this point the cover outcome holds a value, which the next line relies on.
    if (cover.failure)
        std::rethrow_exception(cover.failure);

    const std::optional<QString> file = cover.value->file;
    // Song without a picture: the cover and palette carried over from the previous song must go,
    // or they would stay on this one.
    if (!file) {
        updateCurrentItem(itemId, [](QueueItem &item) {
            item.edit().details().coverImage.reset();
            item.edit().details().artUri.reset();
            item.edit().details().palette.reset();
        });
        co_return;
    }
    const bool applied = updateCurrentItem(itemId, [&file](QueueItem &item) {
        item.edit().details().coverImage = *file;
        item.edit().details().artUri = QUrl::fromLocalFile(*file);
    });
    // The song changed during the load, so extracting a palette would be wasted work.
    if (!applied)
        co_return;
    const std::optional<CoverPalette> palette = co_await paletteWithin(*file);
    if (!alive)
        co_return;
    updateCurrentItem(itemId,
                      [&palette](QueueItem &item) { item.edit().details().palette = palette; });
}

// Races the extraction against a timer; whichever ends first finishes the promise, and the other
// finds it finished and does nothing. On a timeout the await throws, after the caller has already
// stored the cover image. The promise is shared because a slow extraction may outlive this
// coroutine.
QCoro::Task<std::optional<CoverPalette>> PlayQueueManager::paletteWithin(QString file)
{
    auto promise = std::make_shared<QPromise<CoverPalette>>();
    QFuture<CoverPalette> future = promise->future();
    promise->start();
    // Not awaited: the task runs on by itself and reports through the promise.
    settleInto(m_hooks.extractPalette(std::move(file)), promise);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [promise] {
        if (promise->future().isFinished())
            return;
        promise->setException(std::make_exception_ptr(std::runtime_error("palette timed out")));
        promise->finish();
    });
    // An extraction that completed without suspending has already finished the future, and no
    // timer is needed. The timer lives in the coroutine's frame and is destroyed when it returns.
    if (!future.isFinished())
        limit.start(m_paletteTimeout);
    co_return co_await future;
}

// The item itself is appended, so existing item indices stay valid, and only the order list gets
// an entry in the middle. Example: order [2, 0, 1] with current position 1, insert at 1: the new
// item has index 3, the order becomes [2, 3, 0, 1], and current moves to 2, still item 0.
void PlayQueueManager::insertIntoQueue(int position, QueueItem item)
{
    logInfo(u"插入歌曲「"_s + item->title + u"」到播放队列: "_s + QString::number(position));
    if (!m_state)
        return;
    const int length = int(m_state->effectiveIndices.size());
    const int at = std::clamp(position, 0, length);
    if (at != position)
        logWarning(u"插入位置超出播放队列，改为: "_s + QString::number(at));
    const bool wasEmpty = m_state->items.isEmpty();
    // Compared with the length before the insert, and done before `item` is moved away. If the
    // cache does not match the order entry for entry, it is rebuilt later.
    if (m_orderedValid && m_ordered.size() == length)
        m_ordered.insert(at, item);
    else
        m_orderedValid = false;
    m_state->items.append(std::move(item));
    m_state->effectiveIndices.insert(at, int(m_state->items.size()) - 1);
    if (wasEmpty)
        m_state->currentIndex = 0;
    else if (m_state->currentIndex && at <= *m_state->currentIndex)
        m_state->currentIndex = *m_state->currentIndex + 1; // the playing song stays current
    ++m_revision;
    postQueue();
    // Only the first song of an empty queue changes what is current, so other inserts need no
    // refresh.
    if (wasEmpty)
        startRefresh();
}

QCoro::Task<> PlayQueueManager::removeQueueItem(int position)
{
    if (!m_state || position < 0 || position >= m_state->effectiveIndices.size()) {
        logWarning(u"播放队列中没有此位置，不移除: "_s + QString::number(position));
        co_return;
    }
    QueueState &state = *m_state;
    // Copied out before the order is edited, as the entry itself is about to be removed.
    const int itemIndex = state.effectiveIndices.at(position);
    const QString title = itemIndex >= 0 && itemIndex < state.items.size()
                              ? state.items.at(itemIndex)->title
                              : QString();
    logInfo(u"从播放队列移除歌曲: "_s + title);
    if (m_orderedValid && m_ordered.size() == state.effectiveIndices.size())
        m_ordered.removeAt(position);
    else
        m_orderedValid = false;
    state.effectiveIndices.removeAt(position);
    // Removing an item shifts those behind it down by one, and the order has to follow. Example:
    // order [2, 0, 1], remove position 1 (item 0): [2, 1] is left and becomes [1, 0].
    for (int &index : state.effectiveIndices) {
        if (index > itemIndex)
            --index;
    }
    if (itemIndex >= 0 && itemIndex < state.items.size())
        state.items.removeAt(itemIndex);
    ++m_revision;
    // Listeners run while the event is posted: the current position is made
    // valid for the shorter queue first.
    const int c = state.currentIndex.value_or(0);
    // Removing before the current position shifts it down by one. Removing the current song itself
    // keeps the position, which now names the following song; if it was the last, current goes to
    // 0. With three songs and current 2, removing position 2 leaves size 2, and 2 >= 2 gives 0.
    if (position < c)
        state.currentIndex = c - 1;
    else if (position == c && c >= state.effectiveIndices.size())
        state.currentIndex = 0;
    postQueue();
    startRefresh();
}

// Rebuilds the order over the items without moving them, then finds the current song's new
// position so that it stays current.
void PlayQueueManager::setPlayMode(std::optional<PlayMode> mode, bool cycle)
{
    if (mode) {
        if (!m_state || *mode == m_state->playMode)
            return;
        logInfo(u"切换播放模式："_s + enumText(*mode));
        m_state->playMode = *mode;
    } else if (cycle) {
        if (!m_state)
            return;
        const PlayMode next = m_state->playMode == PlayMode::all       ? PlayMode::shuffle
                              : m_state->playMode == PlayMode::shuffle ? PlayMode::one
                                                                       : PlayMode::all;
        logInfo(u"切换播放模式："_s + enumText(next));
        m_state->playMode = next;
    }
    if (!m_state || m_state->items.isEmpty())
        return;
    QueueState &state = *m_state;
    const int n = int(state.items.size());
    // Taken as an item index and before the order is emptied: a play position means nothing in the
    // new order, while the item index stays the same.
    const std::optional<int> currentIndex = state.currentItemIndex();
    // The new order takes the old one's place, in its storage.
    QList<int> order = std::exchange(state.effectiveIndices, {});
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    if (state.playMode == PlayMode::shuffle) {
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        if (currentIndex && *currentIndex >= 0 && *currentIndex < n) {
            const auto found = std::find(order.begin(), order.end(), *currentIndex);
            // Brings the current song to the front and shifts those before it back by one. Order
            // [3, 1, 0, 2] with current item 0 becomes [0, 3, 1, 2], so the whole shuffled queue
            // lies ahead of it.
            std::rotate(order.begin(), found, found + 1);
        }
        state.currentIndex = 0;
    } else {
        // In the unshuffled order position and item index are equal, so the index serves as
        // position; an invalid one falls back to 0.
        state.currentIndex =
            currentIndex && *currentIndex >= 0 && *currentIndex < n ? *currentIndex : 0;
    }
    state.effectiveIndices = std::move(order);
    m_orderedValid = false;
    ++m_revision;
    postQueue();
    startRefresh();
}

QCoro::Task<> PlayQueueManager::skipToNext()
{
    logInfo(u"切换到下一首歌曲"_s);
    // Position and revision are taken together, before any wait, so skipTo can tell whether the
    // position still fits the queue.
    co_await skipTo(m_state ? m_state->nextIndex(queueNavigationRules()) : std::nullopt,
                    m_revision);
}

QCoro::Task<> PlayQueueManager::skipToPrevious()
{
    logInfo(u"切换到上一首歌曲"_s);
    co_await skipTo(m_state ? m_state->previousIndex(queueNavigationRules()) : std::nullopt,
                    m_revision);
}

// Three cases: without a target the output goes back to the start and pauses; a target equal to
// the current position replays the song from the start; otherwise the current position moves and
// the song is refreshed.
QCoro::Task<> PlayQueueManager::skipTo(std::optional<int> position, quint64 revision)
{
    const QPointer<PlayQueueManager> alive(this);
    if (!m_state || !position) {
        if (Player *output = currentOutput()) {
            co_await output->seek(PlayerDuration(0));
            co_await output->pause();
        }
        co_return;
    }
    if (position == m_state->currentIndex) {
        if (Player *output = currentOutput()) {
            co_await output->seek(PlayerDuration(0));
            co_await output->play();
        }
        co_return;
    }
    // Has to finish while the old song is still current, since it saves that song's position.
    co_await m_hooks.storeLongAudioProgress();
    if (!alive)
        co_return;
    if (!m_state || m_revision != revision || *position >= m_state->effectiveIndices.size()) {
        logWarning(u"播放队列已改变，忽略切换"_s);
        co_return;
    }
    m_state->currentIndex = position;
    saveAfterSkip();
    // Awaited, so a skip to the next or previous song ends only once the refresh has.
    // skipToQueueIndex starts the refresh and returns.
    co_await refreshCurrentItem();
}

// `position` counts in play order, not in the item list, and is checked against the order again
// after the wait.
QCoro::Task<> PlayQueueManager::skipToQueueIndex(int position)
{
    const QPointer<PlayQueueManager> alive(this);
    logInfo(u"切换到指定索引："_s + QString::number(position));
    if (position < 0 || !m_state || position >= m_state->items.size()) {
        logWarning(u"播放队列中没有此位置，不切换: "_s + QString::number(position));
        co_return;
    }
    const quint64 revision = m_revision;
    co_await m_hooks.storeLongAudioProgress();
    if (!alive)
        co_return;
    if (!m_state || m_revision != revision || position >= m_state->effectiveIndices.size()) {
        logWarning(u"播放队列已改变，忽略切换"_s);
        co_return;
    }
    m_state->currentIndex = position;
    saveAfterSkip();
    startRefresh();
}

// Translates the id into a play position. If a song is queued twice, the first in play order is
// chosen.
QCoro::Task<> PlayQueueManager::playQueuedSongById(QString songId)
{
    logInfo(u"播放歌曲："_s + songId);
    if (m_state) {
        const QList<int> &order = m_state->effectiveIndices;
        for (int p = 0; p < order.size(); ++p) {
            const int index = order.at(p);
            if (index >= 0 && index < m_state->items.size() &&
                m_state->items.at(index)->id == songId) {
                co_await skipToQueueIndex(p);
                co_return;
            }
        }
    }
    logWarning(u"歌曲不在播放队列中"_s);
}

// The same queue id alone is not enough: the current songs must match too, so choosing another
// song of the playing list counts as a new request. A state without a chosen song never matches.
bool PlayQueueManager::isSameQueue(const QueueState &state) const
{
    if (!m_state || !state.currentIndex || m_state->id != state.id)
        return false;
    const std::optional<QueueItem> mine = m_state->currentItem();
    const std::optional<QueueItem> theirs = state.currentItem();
    return mine && theirs && (*mine)->id == (*theirs)->id;
}

// Choosing what is already current only toggles play and pause. Otherwise the old output is
// paused, the new state installed, its order built and the output started.
QCoro::Task<> PlayQueueManager::replaceQueueAndPlay(std::shared_ptr<PlayViewContext> context,
                                                    QueueState state)
{
    const QPointer<PlayQueueManager> alive(this);
    if (context)
        context->showLoadingOverlay();
    OverlayCloser closer(context);

    if (isSameQueue(state)) {
        logInfo(u"相同的媒体资源，切换播放状态"_s);
        if (Player *output = currentOutput())
            co_await output->togglePlayPause();
        co_return;
    }
    co_await m_hooks.storeLongAudioProgress();
    if (!alive)
        co_return;
    if (Player *output = currentOutput())
        co_await output->pause();
    if (!alive)
        co_return;

    // The chosen song goes first; the old order no longer fits the rotated items.
    // In place: the items of a long list are not copied once more.
    const int n = int(state.items.size());
    // Example: items [a, b, c, d, e] with c chosen (2) become [c, d, e, a, b] with current 0. A
    // chosen index past the end rotates nothing and starts at 0.
    const int chosen = state.currentIndex.value_or(0);
    if (chosen > 0) {
        if (chosen < n)
            std::rotate(state.items.begin(), state.items.begin() + chosen, state.items.end());
        state.currentIndex = 0;
    }
    state.effectiveIndices.resize(n);
    std::iota(state.effectiveIndices.begin(), state.effectiveIndices.end(), 0);
    state.position = 0;
    // setState posts nothing; the setPlayMode call after it builds the order for the state's own
    // mode, posts the queue and starts the refresh.
    setState(std::move(state));
    setPlayMode(std::nullopt, false);

    if (Player *output = currentOutput())
        co_await output->play();
    if (!alive)
        co_return;
    // Closed before the now-playing view opens; the early returns above leave it to the
    // destructor.
    closer.close();
    if (context)
        context->setNowPlayingOpen(true);
}

// On return to the foreground, a current item that already has its palette counts as fully loaded.
// Otherwise the refresh runs again, which gives an interrupted or failed load another try.
void PlayQueueManager::onLifecycle(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    const std::optional<QueueItem> current = currentItem();
    if (current && (*current)->details().palette)
        return;
    startRefresh();
}

// Updates the first item with this id and stops there. The fresh item is built from the library
// record alone, so the current song is refreshed to load its cover and lyric again.
void PlayQueueManager::onLibraryItemUpdated(const LibrarySong &song)
{
    if (!m_state)
        return;
    for (int index = 0; index < m_state->items.size(); ++index) {
        if (m_state->items.at(index)->id != song.id)
            continue;
        const std::optional<QueueItem> current = currentItem();
        m_state->items[index] = queueItemFromSong(song);
        itemChanged(index);
        if (current && (*current)->id == song.id)
            startRefresh();
        return;
    }
}
