#pragma once

#include "data/entities.h"

#include <QCoroTask>

// Reads a stored song again from the current server and stores the server's
// record (saveRefreshedSong: the song row only, its local state untouched).
// Gives the stored record without a server, offline, or when the server has no
// such song; gives the fresh record, without local state, otherwise. A failure
// of the server's read reaches the caller, and nothing is written then.
QCoro::Task<LibrarySong> refreshLibrarySong(LibrarySong song);
