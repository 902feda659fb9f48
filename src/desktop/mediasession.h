#pragma once

#include "appaudiohandler.h"
#include "lyricmediafeed.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>

class MprisService;
class PlayerManager;

// The system media session as the app runs it: the handler, its lyric feed
// and its place on the desktop bus, made together and living together.
class MediaSession : public QObject, public LyricMediaSession {
    Q_OBJECT
public:
    MediaSession(PlayerManager &manager, NowPlayingSurfaces *surfaces, QObject *parent = nullptr);
    ~MediaSession() override;

    AppAudioHandler &handler() { return *m_handler; }
    MprisService &mpris() { return *m_mpris; }

    bool hasCurrentMediaItem() const override;
    QCoro::Task<> publishPlaybackState() override;
    void publishMediaItem(const MediaItemLyric &lyric) override;

private:
    AppAudioHandler *m_handler;
    LyricMediaFeed *m_feed;
    MprisService *m_mpris;
};

// Gives the engine its media session: at its start, initPlayerManager makes
// the session, registers it on the bus and raises the window through
// `raiseWindow`. Once, before initPlayerManager.
void installMediaSession(PlayerManager &manager, NowPlayingSurfaces *surfaces,
                         QDBusConnection connection, std::function<void()> raiseWindow);
