/*
 * Resuming takes two player events: audio info reads the stored seconds into m_pending, and a
 * ready state uses them up with one seek on the current output. Position events take no part in
 * that and only ask for a queue save. The free function at the end is the writing side, which
 * pairs the output's position with the current item.
 */
#include "longaudiotracker.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/localsongqueries.h"
#include "playback/longaudioprogress.h"
#include "playback/player.h"
#include "playback/playermanager.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono;

LongAudioTracker::LongAudioTracker(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        if (item)
            fireAndForget(onAudioInfo(*item), u"读取长音频播放进度失败："_s);
    });
    connect(&events, &PlayerEvents::playState, this, &LongAudioTracker::onPlayState);
    connect(&events, &PlayerEvents::position, this, &LongAudioTracker::onPosition);
}

QCoro::Task<> LongAudioTracker::onAudioInfo(QueueItem item)
{
    if (!AppSettings::isLoaded() || !AppSettings::player().saveLongAudioProgress)
        co_return;
    // Progress left over from the previous song is dropped, so it cannot be applied to this one.
    if (item->id != m_songId) {
        m_songId = item->id;
        m_pending.reset();
    }
    if (m_pending || item->duration / 60 < AppSettings::player().longAudioMinDuration)
        co_return;
    // The tracker may be destroyed while the row is read, so the pointer has to be tested before
    // any member is touched again.
    const QPointer<LongAudioTracker> alive(this);
    const std::optional<LocalSong> local = co_await getLocalSong(item->id);
    // Another song may have become current while the row was read.
    if (!alive || m_songId != item->id)
        co_return;
    const int a = local ? local->lastPlayProgress.value_or(0) : 0;
    // A stored value at or past the end is ignored: 3600 s in a 3600 s item starts from the
    // beginning.
    if (a > 0 && a < item->duration) {
        m_pending = a;
        logDebug(u"设置长音频播放进度："_s + QString::number(a));
    }
}

void LongAudioTracker::onPlayState(PlayerProcessingState state)
{
    if (state != PlayerProcessingState::ready || !m_pending || !m_manager.currentQueueItem())
        return;
    Player *output = m_manager.playerFor();
    if (!output)
        return;
    const qint64 at =
        duration_cast<seconds>(output->position().value_or(PlayerDuration(0))).count();
    // Playback that is already further in is left where it is. The position is cut to whole
    // seconds, so 9.9 s counts as 9 and still resumes.
    if (at >= 10)
        return;
    const int b = *m_pending;
    if (b <= 10)
        return;
    logDebug(u"恢复长音频播放进度："_s + QString::number(b));
    // Cleared before the seek, so a ready state that follows it does not seek again.
    m_pending.reset();
    fireAndForget(output->seek(seconds(b)), u"恢复长音频播放进度失败："_s);
}

void LongAudioTracker::onPosition(const PositionInfo &position)
{
    const qint64 s = duration_cast<seconds>(position.position).count();
    // Zero is excluded because it also divides by 60. Several events can fall within second 120,
    // and each of them makes the call.
    if (s > 0 && s % 60 == 0)
        AppSettings::saveQueueDebounced().call();
}

QCoro::Task<> storeLongAudioProgress(PlayerManager &manager)
{
    Player *output = manager.playerFor();
    if (!output || !output->isCurrentItemLoaded())
        co_return;
    const std::optional<PlayerDuration> position = output->position();
    const std::optional<QueueItem> current = manager.currentQueueItem();
    if (!position || !current)
        co_return;
    co_await storeLongAudioPosition(*current, *position);
}
