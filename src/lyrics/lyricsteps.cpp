/*
 * Connects the lyric code to the player by filling two hooks. The queue's hook starts a lookup
 * that reads and writes the current item through a small adapter, and the manager's hook passes
 * each position to one line tracker. The adapter lives for one lookup, the tracker for as long as
 * its hook.
 */
#include "lyricsteps.h"

#include "lyrics/lyriclinetracker.h"
#include "lyrics/lyriclookup.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"

#include <memory>

namespace {

// The queue's current item as the lookup sees it; every change goes through
// the queue manager's check of the item id.
class QueueItemLyrics : public CurrentItemLyrics {
public:
    explicit QueueItemLyrics(PlayQueueManager &queue) : m_queue(queue) {}

    std::optional<QString> currentItemId() const override
    {
        const std::optional<QueueItem> item = m_queue.currentItem();
        return item ? std::optional((*item)->id) : std::nullopt;
    }
    std::optional<QString> currentItemLyrics() const override
    {
        // An item without a lyric and no item at all look the same here; currentItemId tells them
        // apart.
        const std::optional<QueueItem> item = m_queue.currentItem();
        return item ? (*item)->details().lyrics : std::nullopt;
    }
    void setCurrentItemLyrics(const QString &itemId, const QString &lyrics) override
    {
        // The lambda refers to the caller's text, so it may only run during this call.
        m_queue.updateCurrentItem(
            itemId, [&lyrics](QueueItem &item) { item.edit().details().lyrics = lyrics; });
    }
    void setCurrentItemParsedLyrics(const QString &itemId,
                                    const std::optional<QStringList> &parsedLyrics) override
    {
        m_queue.updateCurrentItem(itemId, [&parsedLyrics](QueueItem &item) {
            item.edit().details().parsedLyrics = parsedLyrics;
        });
    }

private:
    PlayQueueManager &m_queue;
};

// A coroutine of its own so that `access` lives in its frame until the lookup ends. Returning the
// inner task from a plain function would leave it with a pointer to a destroyed adapter.
QCoro::Task<> fetchQueueLyrics(PlayQueueManager *queue, LibrarySong song, QString itemId)
{
    QueueItemLyrics access(*queue);
    co_await fetchMissingLyrics(&access, std::move(song), std::move(itemId));
}

} // namespace

void installLyricSteps(PlayerManager &manager)
{
    manager.queueManager().hooks().fetchMissingLyrics = [](PlayQueueManager &queue,
                                                           LibrarySong song, QString itemId) {
        return fetchQueueLyrics(&queue, std::move(song), std::move(itemId));
    };
    // Shared with the lambda, so copies of the hook keep using one tracker and its held line.
    auto tracker = std::make_shared<LyricLineTracker>(manager);
    manager.hooks().trackCurrentLyricLine = [tracker](PlayerType type,
                                                      const PositionInfo &position) {
        tracker->trackCurrentLyricLine(type, position);
    };
}
