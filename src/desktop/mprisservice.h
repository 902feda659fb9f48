#pragma once

#include "appaudiohandler.h"
#include "core/eventbus.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

// The media session on the desktop bus: the handler's state and song as the
// player interface of the media-player protocol, and the protocol's commands
// turned into the handler's. Changed properties are collected and sent as one
// change signal per loop turn; the adaptors do not send it themselves.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *serviceName = "org.mpris.MediaPlayer2.velloria";
    static constexpr const char *playerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr double minimumRate = 0.1;
    static constexpr double maximumRate = 2.0;

    explicit MprisService(AppAudioHandler &handler, QObject *parent = nullptr);
    ~MprisService() override;

    // Claims the name (or a per-process one when another instance holds it)
    // and exports the object; false, logged, when the bus refuses either.
    bool registerOn(QDBusConnection connection);
    QString registeredName() const { return m_name; }

    // Brings the main window forward; without one the session cannot raise.
    void setRaiseWindow(std::function<void()> raise) { m_raise = std::move(raise); }
    bool canRaise() const { return bool(m_raise); }
    void raise();

    // The object path that names a song: song ids are server texts, so every
    // byte outside [A-Za-z0-9] is written as "_" and two hex digits.
    static QString trackIdFor(const QString &songId);

    QString playbackStatus() const;
    QString loopStatus() const;
    // "Track" plays one song over, "Playlist" the queue; "None" has no play
    // mode of its own and is ignored.
    void setLoopStatus(const QString &status);
    bool shuffle() const;
    // Off returns to playing the queue in order.
    void setShuffle(bool shuffle);
    // The volume setting, 0 to 1; a value outside is clamped, a non-finite one refused.
    double volume() const;
    void setVolume(double volume);
    double rate() const;
    // Out-of-range and non-finite rates are refused; 0 pauses.
    void setRate(double rate);
    QVariantMap metadata() const;
    // Microseconds into the song; read live, never signalled.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

    void next();
    void previous();
    void pause();
    void playPause();
    void stop();
    void play();
    // Relative, in microseconds; before the start seeks to 0, past the end
    // goes to the next song.
    void seek(qlonglong offset);
    // Ignored unless the track is the current one and the position lies in it.
    void setPosition(const QDBusObjectPath &trackId, qlonglong position);

Q_SIGNALS:
    void seeked(qlonglong position);

private:
    struct Snapshot {
        QString playbackStatus;
        QString loopStatus;
        bool shuffle = false;
        double rate = 1.0;
        double volume = 1.0;
        std::optional<MediaItem> item;
        bool canGoNext = false;
        bool canGoPrevious = false;
        bool canPlay = false;
        bool canPause = false;
        bool canSeek = false;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const;
    void scheduleChanges();
    void sendChanges();
    void onPosition(const PositionInfo &position);
    void noteSeek(PlayerDuration position);
    PlayerDuration trackLength() const;

    AppAudioHandler &m_handler;
    QDBusConnection m_connection;
    QString m_name;
    std::function<void()> m_raise;
    QTimer m_changes;
    Snapshot m_sent;
    // The last position seen, to tell a jump from playback moving on.
    std::optional<QString> m_positionSong;
    PlayerDuration m_lastPosition{0};
    qint64 m_lastPositionAt = 0;
    bool m_lastPlaying = false;
    Subscription m_volumeSubscription;
};
