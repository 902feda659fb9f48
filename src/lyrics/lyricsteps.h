#pragma once

class PlayerManager;

// Gives the engine its lyric steps: the queue's lookup of a missing lyric
// while the current item is refreshed, and the current-line tracker as the
// position listener of every output. Once, before initPlayerManager.
void installLyricSteps(PlayerManager &manager);
