#pragma once

#include "playback/castlayer.h"
#include "playback/repeatingtimers.h"

class PlayerManager;

// Puts the DLNA output into the engine's start sequence, beside whatever
// makes the local one (call it after installLocalPlayback). Tests give their
// own layer and timers; both must outlive the manager.
void installCastPlayback(PlayerManager &manager, CastLayer &cast = CastLayer::instance(),
                         RepeatingTimers &timers = systemRepeatingTimers());
