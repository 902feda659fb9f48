#pragma once

#include "core/debounce.h"
#include "core/eventbus.h"
#include "storage/coverkey.h"
#include "playback/playerevents.h"
#include "playback/queuestate.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Player;
class PlayQueueManager;
class PlayerManager;
class PlayViewContext;
struct LibrarySong;

// The collaborators of the queue that other parts of the engine provide. Each
// starts as a stand-in that does nothing; the part that owns the step installs
// the real call at start-up, and tests install recording fakes.
struct PlayQueueHooks {
    // The cover loader: the cached picture of a key (also used to fetch the
    // next song's cover ahead of time). Stand-in: no picture.
    std::function<QCoro::Task<CoverFile>(CoverKey)> loadCover;
    // The lyric step: looks up a lyric for the freshly read song when the current
    // item has none and fills the item's lyrics and parsedLyrics. It writes
    // through updateCurrentItem with the item id it was given, so a lyric that
    // arrives after the song changed is dropped. Stand-in: nothing.
    std::function<QCoro::Task<>(PlayQueueManager &, LibrarySong, QString itemId)>
        fetchMissingLyrics;
    // The palette of a cover file; ours by default (extractCoverPalette).
    std::function<QCoro::Task<CoverPalette>(QString file)> extractPalette;
    // Saves the long-track position before the current item changes. Stand-in: nothing.
    std::function<QCoro::Task<>()> storeLongAudioProgress;
    // Trims the audio cache while streamed songs are not kept. Stand-in: nothing.
    std::function<QCoro::Task<>()> trimStreamingCache;
    // Holds the audio cache to its limit while streamed songs are kept; a
    // long session must not wait for the next start. Stand-in: nothing.
    std::function<QCoro::Task<>()> enforceAudioCacheLimit;
};

// The single owner of the installed queue: every change to it and the refresh
// of the current item go through here. Posts queue and audioInfo events on
// events(); the outputs follow them to load and play the current item.
class PlayQueueManager : public QObject {
    Q_OBJECT
public:
    explicit PlayQueueManager(PlayerManager &playerManager, QObject *parent = nullptr);
    ~PlayQueueManager() override;

    // The queue's own events: every one as events().playerEvent, the queued
    // items as events().queue and the current item as events().audioInfo.
    PlayerEvents &events() { return m_events; }
    PlayQueueHooks &hooks() { return m_hooks; }

    const std::optional<QueueState> &state() const { return m_state; }
    // Changes with every change of the queue's shape (see m_revision).
    quint64 revision() const { return m_revision; }
    // Installs a queue (the restore at start-up does this); posts nothing.
    void setState(std::optional<QueueState> state);
    // The playback position kept with the queue (milliseconds), as the queue
    // save reads it from the output; the queue itself does not change.
    void setSavedPosition(qint64 positionMs);
    const std::optional<QueueItem> &lastItem() const { return m_lastItem; }
    std::optional<QueueItem> currentItem() const;
    // The state's items in play order (empty without a state). Kept up to date
    // with each change rather than rebuilt, so an insert or remove in a long
    // queue does not touch every item; a listener that keeps the list of a
    // queue event makes the next change copy it.
    const QList<QueueItem> &orderedItems();

    // Changes the current item in place, only while its id is still `itemId`;
    // false when the song has changed meanwhile (the change is dropped).
    bool updateCurrentItem(const QString &itemId, const std::function<void(QueueItem &)> &change);

    // The items with their full records (withFullRecords); the ones read
    // also take the place of their partial items near the current position,
    // so the next look there finds them whole. Awaits nothing when every
    // item is whole.
    QCoro::Task<QList<QueueItem>> completeItems(QList<QueueItem> items);

    // Reloads the current song from the library, posts it (audioInfo, still
    // with the previous cover), loads its cover and lyric side by side, takes
    // the cover's palette within paletteTimeout, and posts it again. Whatever
    // arrives after the current song changed is dropped.
    QCoro::Task<> refreshCurrentItem();

    // Inserts at a play position (clamped to the queue); an insert into an
    // empty queue makes the item current. The current song stays current.
    void insertIntoQueue(int position, QueueItem item);
    // A position outside the queue is logged and ignored.
    QCoro::Task<> removeQueueItem(int position);
    // With a mode: switches to it (nothing when already set). Without a mode and
    // with cycle: all -> shuffle -> one -> all. Without both: rebuilds the order only.
    void setPlayMode(std::optional<PlayMode> mode = std::nullopt, bool cycle = true);
    QCoro::Task<> skipToNext();
    QCoro::Task<> skipToPrevious();
    QCoro::Task<> skipToQueueIndex(int position);
    QCoro::Task<> playQueuedSongById(QString songId);
    bool isSameQueue(const QueueState &state) const;
    // Installs the state with the chosen song first and starts playing it; the
    // loading overlay shown meanwhile is closed on every path.
    QCoro::Task<> replaceQueueAndPlay(std::shared_ptr<PlayViewContext> context, QueueState state);

    // The limit of the palette extraction (15 s); tests shorten it.
    void setPaletteTimeout(std::chrono::milliseconds timeout) { m_paletteTimeout = timeout; }
    Debouncer &trimDebounce() { return m_trimDebounce; }

private:
    Player *currentOutput() const;
    QCoro::Task<> loadCoverAndLyrics(LibrarySong song, QString itemId);
    QCoro::Task<> preloadCover(QueueItem item);
    QCoro::Task<std::optional<CoverPalette>> paletteWithin(QString file);
    QCoro::Task<> skipTo(std::optional<int> position, quint64 revision);
    void startRefresh();
    void onLibraryItemUpdated(const LibrarySong &song);
    void onLifecycle(Qt::ApplicationState state);
    void postQueue();
    // Keeps the play-order list in step with an item changed in place.
    void itemChanged(int itemIndex);

    PlayerManager &m_playerManager;
    PlayerEvents m_events;
    PlayQueueHooks m_hooks;
    std::optional<QueueState> m_state;
    std::optional<QueueItem> m_lastItem;
    Debouncer m_trimDebounce;
    std::chrono::milliseconds m_paletteTimeout{15000};
    // Counts changes of the installed queue's shape (new state, insert, remove,
    // new order), so a skip that waited can tell its position went stale.
    quint64 m_revision = 0;
    QList<QueueItem> m_ordered;
    bool m_orderedValid = false;
    Subscription m_lifecycleSubscription;
    Subscription m_itemUpdatedSubscription;
};
