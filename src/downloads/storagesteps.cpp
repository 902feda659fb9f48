#include "storagesteps.h"

#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "storage/audiocachelimit.h"

#include <QPointer>

namespace {
QPointer<PlayerManager> g_player;
} // namespace

void installStorageSteps(PlayerManager &manager)
{
    g_player = &manager;
    manager.queueManager().hooks().trimStreamingCache = [] { return trimStreamingCache(); };
    manager.queueManager().hooks().enforceAudioCacheLimit = [] { return enforceAudioCacheLimit(); };
}

PlayerManager *storagePlayer()
{
    return g_player;
}

bool isCurrentSong(const QString &songId)
{
    if (!g_player)
        return false;
    const std::optional<QueueItem> current = g_player->currentQueueItem();
    return current && (*current)->id == songId;
}
