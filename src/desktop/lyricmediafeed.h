#pragma once

#include "playback/playertypes.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class PlayerManager;

// What the lyric feed changes of the now-playing item.
struct MediaItemLyric {
    QString title;
    QString artist;
    // The extra "current_lyrics"; none clears it.
    std::optional<QString> currentLyrics;
    bool operator==(const MediaItemLyric &) const = default;
};

// The system media session as the lyric feed needs it; its handler
// implements it.
class LyricMediaSession {
public:
    virtual ~LyricMediaSession() = default;
    virtual bool hasCurrentMediaItem() const = 0;
    virtual QCoro::Task<> publishPlaybackState() = 0;
    // Publishes a copy of the current media item (its extras copied too) with
    // these changes as the session's current item.
    virtual void publishMediaItem(const MediaItemLyric &lyric) = 0;
};

// Feeds each lyric line to the system's now-playing item (the line as its
// title while the lock-screen lyric is on, the "current_lyrics" extra while
// the system status-bar lyric is on) and to the menu-bar status item. The
// media-session handler makes one when it starts.
class LyricMediaFeed : public QObject {
    Q_OBJECT
public:
    // Sends a text to the status-bar item, when there is one.
    using StatusBarLyric = std::function<void(const QString &lyric)>;

    LyricMediaFeed(PlayerManager &manager, LyricMediaSession &session,
                   StatusBarLyric statusBarLyric, QObject *parent = nullptr);

    // One line value of the lyric stream, as the listener receives it.
    QCoro::Task<> feed(std::optional<CurrentLyricLine> line);

private:
    PlayerManager &m_manager;
    LyricMediaSession &m_session;
    StatusBarLyric m_statusBarLyric;
};
