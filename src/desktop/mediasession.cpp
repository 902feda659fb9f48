/*
 * Builds the handler, the lyric feed and the bus service as one unit, and adapts the handler to
 * what the feed needs. The feed reaches the handler through the LyricMediaSession methods.
 * installMediaSession only stores a hook; the objects are made when that hook is run.
 */
#include "mediasession.h"

#include "mprisservice.h"
#include "playback/playermanager.h"

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> started()
{
    co_return;
}

} // namespace

MediaSession::MediaSession(PlayerManager &manager, NowPlayingSurfaces *surfaces, QObject *parent)
    : QObject(parent), m_handler(new AppAudioHandler(manager, surfaces, this))
{
    const auto statusBarLyric = [surfaces](const QString &lyric) {
        if (surfaces && surfaces->hasStatusBar())
            surfaces->updateStatusLyric(lyric);
    };
    m_feed = new LyricMediaFeed(manager, *this, statusBarLyric, this);
    m_mpris = new MprisService(*m_handler, this);
}

MediaSession::~MediaSession()
{
    // The feed and the bus object refer to the handler: they go first.
    delete m_mpris;
    delete m_feed;
}

bool MediaSession::hasCurrentMediaItem() const
{
    return m_handler->mediaItem().has_value();
}

QCoro::Task<> MediaSession::publishPlaybackState()
{
    return m_handler->publishPlaybackState();
}

void MediaSession::publishMediaItem(const MediaItemLyric &lyric)
{
    if (!m_handler->mediaItem())
        return;
    // Edits a copy, so the handler's own item changes only through its publishMediaItem.
    MediaItem item = *m_handler->mediaItem();
    item.title = lyric.title;
    item.artist = lyric.artist;
    // Without a line, an invalid QVariant goes in under the same key, so an earlier line does not
    // stay behind.
    item.extras.insert(u"current_lyrics"_s,
                       lyric.currentLyrics ? QVariant(*lyric.currentLyrics) : QVariant());
    m_handler->publishMediaItem(std::move(item));
}

void installMediaSession(PlayerManager &manager, NowPlayingSurfaces *surfaces,
                         QDBusConnection connection, std::function<void()> raiseWindow)
{
    manager.hooks().startAudioHandler = [&manager, surfaces, connection,
                                         raiseWindow]() -> QCoro::Task<> {
        auto *session = new MediaSession(manager, surfaces, &manager);
        // The raise function is set before the object is exported, so a client's first read of
        // CanRaise already sees it.
        session->mpris().setRaiseWindow(raiseWindow);
        session->mpris().registerOn(connection);
        return started();
    };
}
