/*
 * Checks run from cheap to costly: settings, duration and position first, and only then the read
 * of the song's row, which is changed, saved and announced on the event bus.
 */
#include "longaudioprogress.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/logging.h"
#include "data/localsongqueries.h"

using namespace Qt::StringLiterals;

QCoro::Task<> storeLongAudioPosition(QueueItem item, PlayerDuration position)
{
    if (!AppSettings::isLoaded())
        co_return;
    const PlayerSettings &settings = AppSettings::player();
    // The minimum is in minutes and the duration in seconds: with a minimum of 20, a 1200 s item
    // is still skipped.
    if (!settings.saveLongAudioProgress || item->duration <= settings.longAudioMinDuration * 60)
        co_return;
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(position).count();
    if (seconds <= 10)
        co_return;
    std::optional<LocalSong> local = co_await getLocalSong(item->id);
    if (!local)
        co_return;
    // For a 3600 s item, 3540 s leaves 60 and is kept, while 3541 s leaves 59 and clears the
    // progress.
    if (item->duration - seconds > 59) {
        local->lastPlayProgress = int(seconds);
        logInfo(u"保存长音频播放进度："_s + QString::number(seconds));
    } else {
        local->lastPlayProgress.reset();
        logInfo(u"丢弃长音频播放进度"_s);
    }
    co_await saveLocalSong(*local);
    AppRuntime::eventBus().post(LibraryChangedEvent());
}
