#pragma once

#include "core/eventbus.h"
#include "data/entities.h"

// Posted on the app event bus after a play was counted in the library: the
// song's record as saved, with its new play count and last play time. Lists
// holding the song update its row; only lists whose members depend on plays
// read themselves again.
struct SongPlayedEvent : AppEvent {
    explicit SongPlayedEvent(LibrarySong played) : song(std::move(played)) {}
    LibrarySong song;
};
