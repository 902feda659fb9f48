#include "playreport.h"

#include "core/appruntime.h"
#include "core/tasks.h"
#include "data/songplayedevent.h"
#include "data/songqueries.h"
#include "servers/musicserverapi.h"

using namespace Qt::StringLiterals;

namespace {

// Holds the api for as long as the report is on its way.
QCoro::Task<> scrobbleWith(std::shared_ptr<MusicServerApi> api, QString songId, qint64 timeMs)
{
    co_await api->scrobble(songId, true, timeMs);
}

} // namespace

QCoro::Task<> reportPlayed(PlayRecord play)
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    std::optional<LibrarySong> song = co_await getLibrarySongById(play.songId);
    if (!song || !api)
        co_return;
    fireAndForget(scrobbleWith(api, play.songId, play.startTime.toMSecsSinceEpoch()),
                  u"上报播放记录失败："_s);
    song->lastPlayTime = play.startTime;
    song->playCount += 1;
    co_await updateLibrarySong(*song);
    // A play changes one row: a reload of every list for it would re-read the
    // whole library several times a minute while short songs play.
    AppRuntime::eventBus().post(SongPlayedEvent(*song));
}
