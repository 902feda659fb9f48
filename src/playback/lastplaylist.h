#pragma once

#include "playback/queuestate.h"

#include <optional>

// The play queue read at start or last saved; none without one.
std::optional<QueueState> &lastPlaylist();

// Makes reading the saved queue ("last_playlist") a part of loadSettings
// (core/settingsstore.h); start-up installs it.
void installLastPlaylistLoad();

// Removes the saved queue from the preferences; the queue in memory stays.
void clearLastPlaylist();
