#pragma once

#include "playback/playertypes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class PlayerManager;

// The song the system's media session shows.
struct MediaItem {
    QString id;
    QString title;
    QString album;
    QString artist; // the artists joined with "/"
    PlayerDuration duration{0};
    std::optional<QUrl> artUri;
    bool playable = true;
    // "starred": 1 or 0; "current_lyrics": the lyric line, when the feed sets one.
    QVariantMap extras;
    bool operator==(const MediaItem &) const = default;
};

MediaItem mediaItemFromQueueItem(const QueueItem &item);

// What a control of the media session does.
enum class MediaAction { skipToPrevious, pause, play, skipToNext, seek };
enum class MediaRepeatMode { none, one, all };
enum class MediaShuffleMode { none, all };

// The player's state as the media session shows it.
struct MediaPlaybackState {
    // The buttons, in display order.
    QList<MediaAction> controls;
    // What the system may ask for besides the buttons.
    QList<MediaAction> systemActions;
    PlayerProcessingState processingState = PlayerProcessingState::idle;
    bool playing = false;
    PlayerDuration updatePosition{0};
    PlayerDuration bufferedPosition{0};
    double speed = 1.0;
    std::optional<int> queueIndex;
    MediaRepeatMode repeatMode = MediaRepeatMode::none;
    MediaShuffleMode shuffleMode = MediaShuffleMode::none;
    bool operator==(const MediaPlaybackState &) const = default;
};

// Where the now-playing state shows besides the media session: the main
// window's title and the status-bar item. Start-up gives the shell's.
class NowPlayingSurfaces {
public:
    virtual ~NowPlayingSurfaces() = default;
    virtual void setWindowTitle(const QString &title) = 0;
    // False until the status-bar controller exists; nothing is sent then.
    virtual bool hasStatusBar() const = 0;
    virtual void showStatusButtons(const QStringList &buttons) = 0;
    virtual void updateStatusLyric(const QString &lyric) = 0;
};

// Ties the play queue to the system's media session: publishes the current
// song and the player's state, and turns the system's commands into calls on
// the current output and the queue. Every publication of the state also sets
// the window title and the status-bar buttons.
class AppAudioHandler : public QObject {
    Q_OBJECT
public:
    AppAudioHandler(PlayerManager &manager, NowPlayingSurfaces *surfaces,
                    QObject *parent = nullptr);

    PlayerManager &playerManager() const { return m_manager; }
    const MediaPlaybackState &playbackState() const { return m_state; }
    // None until the first song.
    const std::optional<MediaItem> &mediaItem() const { return m_item; }
    void publishMediaItem(MediaItem item);

    // Reads the current output and the queue and publishes them.
    QCoro::Task<> publishPlaybackState();
    void updateNowPlayingTitle();

    // The system's commands.
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    QCoro::Task<> seek(PlayerDuration position);
    QCoro::Task<> setSpeed(double speed);
    QCoro::Task<> skipToNext();
    QCoro::Task<> skipToPrevious();
    // The media session's rewind button toggles the favourite.
    QCoro::Task<> rewind();
    // The play/pause media key.
    QCoro::Task<> click();

Q_SIGNALS:
    void playbackStateChanged();
    void mediaItemChanged();
    // After a seek command has moved the position.
    void seeked(PlayerDuration position);

private:
    void publishState(MediaPlaybackState state);

    PlayerManager &m_manager;
    NowPlayingSurfaces *m_surfaces;
    MediaPlaybackState m_state;
    std::optional<MediaItem> m_item;
    // The song whose title was last sent to the status bar.
    std::optional<QString> m_lastStatusSongId;
};
