#pragma once

#include <QCoroTask>
#include <QStringList>

#include <memory>

class PlayerManager;
class PlayViewContext;

// Stars (or unstars) the songs on the current server one by one, then mirrors
// in the library exactly those the server accepted, refreshes the current
// item when it is among them and, with `notify`, posts the library events.
// True only when every id was accepted. Offline or without a server: false,
// and the server is not asked. With a context, progress shows in its loading
// overlay (for more than one id) and the overlay is closed on every path,
// also when a server call fails (that failure goes on to the caller).
QCoro::Task<bool> setSongsStarred(PlayerManager &manager, bool star, QStringList ids,
                                  bool notify = true,
                                  std::shared_ptr<PlayViewContext> context = nullptr);

// The love button of the status bar: flips the current song's favourite
// without a view and without a toast. Nothing without a current song.
QCoro::Task<> toggleCurrentSongStarSilently(PlayerManager &manager);
