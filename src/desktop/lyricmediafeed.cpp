/*
 * Passes each lyric line the player reports on to the media session and, if enabled, to the status
 * bar. The player's settings decide which fields carry the lyric, and the song's own title and
 * artist fill the rest. The playback state is published first, then the item.
 */
#include "lyricmediafeed.h"

#include "core/appsettings.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/playermanager.h"

#include <QPointer>

using namespace Qt::StringLiterals;

LyricMediaFeed::LyricMediaFeed(PlayerManager &manager, LyricMediaSession &session,
                               StatusBarLyric statusBarLyric, QObject *parent)
    : QObject(parent), m_manager(manager), m_session(session),
      m_statusBarLyric(std::move(statusBarLyric))
{
    connect(&m_manager.events(), &PlayerEvents::lyricLine, this,
            [this](const std::optional<CurrentLyricLine> &line) {
                fireAndForget(feed(line), u"更新媒体信息歌词失败："_s);
            });
}

QCoro::Task<> LyricMediaFeed::feed(std::optional<CurrentLyricLine> line)
{
    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    if (!item || !m_session.hasCurrentMediaItem())
        co_return;
    const QString &title = (*item)->title;
    const QString &artists = (*item)->artist;
    const QString joined = joinWithDash(title, artists);
    const std::optional<QString> current = line ? line->currentLine : std::nullopt;
    const PlayerSettings settings = AppSettings::player();

    // Starting from the song's own texts brings them back when a line has no lyric. With a lyric
    // on the lock screen, it takes the title's place and the joined title and artist move to the
    // artist field.
    MediaItemLyric changes{title, artists, std::nullopt};
    if (settings.enableLockLyric && current) {
        changes.title = *current;
        changes.artist = joined;
    }
    if (settings.enableSystemStatusBarLyric)
        changes.currentLyrics = current.value_or(joined);
    if (settings.enableStatusBarLyric && m_statusBarLyric)
        m_statusBarLyric(current.value_or(joined));

    // The feed may be destroyed during the await, and m_session is reached through it.
    QPointer<LyricMediaFeed> self = this;
    co_await m_session.publishPlaybackState();
    if (self)
        m_session.publishMediaItem(changes);
}
