#include "storagesteps.h"

#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/proxy/cachingsource.h"
#include "storage/audiocachelimit.h"
#include "storage/playablefile.h"

#include <QFileInfo>
#include <QPointer>

namespace {
QPointer<PlayerManager> g_player;
} // namespace

void installStorageSteps(PlayerManager &manager)
{
    g_player = &manager;
    manager.queueManager().hooks().trimStreamingCache = [] { return trimStreamingCache(); };
    // Offline, a song plays from its download or from the audio cache alike,
    // so the queue's navigation and the queue sheet count both.
    setLocalFileCheck([](const QueueItem &item) {
        return QFileInfo(playableFilePath(playableItemOf(item))).isFile();
    });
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
