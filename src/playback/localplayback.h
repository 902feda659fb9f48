#pragma once

#include "playback/mpvplayer.h"

class PlayerManager;

// Puts this computer's playback into the engine's start sequence: the local
// output, the restore of the saved queue, the volume controller, and the
// queue save behind AppSettings::saveQueueDebounced.
void installLocalPlayback(PlayerManager &manager, MpvPlayer::Options platformOptions = {});
