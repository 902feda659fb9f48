#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class PlayerManager;
class PlayViewContext;

// What "Play Next" did.
enum class PlayNextOutcome {
    queued,       // the song now follows the current one
    startedQueue, // there was no queue: a one-song queue was started
    nothing,      // the song is the current one (or no queue could start)
};

// Puts the song right after the current one, moving it when it is queued
// already, so it is never in the queue twice. Without a queue it starts a
// one-song queue, as playing a song from a list does. The song that is
// playing is left where it is: moving it next to itself would only make a
// second copy.
QCoro::Task<PlayNextOutcome> playNextFromMenu(PlayerManager &manager,
                                              std::shared_ptr<PlayViewContext> context,
                                              LibrarySong song);

// Sets a song's rating on the current server, then reads the song back,
// stores it and posts LibraryItemUpdatedEvent. None offline, without a
// server, when the server refuses (its error toast is shown) or no longer
// has the song.
QCoro::Task<std::optional<LibrarySong>> updateSongRating(QString songId, int rating);
