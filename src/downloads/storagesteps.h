#pragma once

#include <QString>

class PlayerManager;

// Gives the engine its storage steps: the queue's trim of the streaming cache,
// the offline check of which queued songs have a local file to play, and the
// engine whose current song a finished download or a deletion of local files
// refreshes. Once, before initPlayerManager.
void installStorageSteps(PlayerManager &manager);

// The engine given to installStorageSteps; none before.
PlayerManager *storagePlayer();

// Whether the song is the engine's current song (never before it is initialised).
bool isCurrentSong(const QString &songId);
