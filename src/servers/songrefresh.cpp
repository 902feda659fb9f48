#include "songrefresh.h"

#include "data/songqueries.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"

QCoro::Task<LibrarySong> refreshLibrarySong(LibrarySong song)
{
    // Held for the whole read, should the server be removed meanwhile.
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api || !isOnline())
        co_return song;
    const std::optional<Song> fresh = co_await api->getSong(song.id);
    if (!fresh)
        co_return song;
    co_return co_await saveRefreshedSong(std::move(song), *fresh);
}
