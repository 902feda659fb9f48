#pragma once

#include "core/enums.h"
#include "playback/playertypes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// A renderer found on the network.
struct CastDevice {
    QString id;
    QString name;
    bool operator==(const CastDevice &) const = default;
};

// What is sent along with a stream URL; nothing fills it yet.
struct CastMediaMetadata {
    QString title;
    QString artist;
    QString album;
    // "{}" when empty, else the filled fields, as the failure lines show it.
    QString toString() const;
};

// The renderer in use: where the cast layer's commands go once their
// preconditions hold. The app has no discovery and no transport, so nothing
// provides one and every command ends in its printed failure; tests hand the
// layer a renderer of their own. A failure is an exception.
class CastRenderer {
public:
    virtual ~CastRenderer() = default;
    virtual QCoro::Task<> castAudioFromUrl(QString url, CastMediaMetadata metadata) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> setPosition(PlayerDuration position) = 0;
    virtual QCoro::Task<std::optional<PlayerDuration>> getPosition() = 0;
    virtual QCoro::Task<std::optional<int>> getVolume() = 0;
    virtual QCoro::Task<> setVolume(int volume) = 0;
};

// The DLNA side of playback: a connection state, the renderer's playback
// state with its changes, the renderers found, and the transport commands.
// Each command catches its own failure, prints it to standard output as
// "[audio_cast] Error while executing <command>: <reason>" (never the log
// file) and completes normally, with none for a value it could not get.
class CastLayer : public QObject {
    Q_OBJECT
public:
    explicit CastLayer(QObject *parent = nullptr);
    ~CastLayer() override;

    // The process-wide layer; made on first use, never destroyed.
    static CastLayer &instance();

    CastState connectionState() const
    {
        return m_renderer ? CastState::connected : CastState::disconnected;
    }
    PlaybackState playbackState() const { return m_playbackState; }
    const QList<CastDevice> &devices() const { return m_devices; }

    // The URL is printed without its query, where servers carry their tokens.
    QCoro::Task<> castAudioFromUrl(QString url, CastMediaMetadata metadata = {});
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> setPosition(PlayerDuration position);
    QCoro::Task<std::optional<PlayerDuration>> getPosition();
    QCoro::Task<std::optional<int>> getVolume();
    QCoro::Task<> increaseVolume(int step);
    QCoro::Task<> lowerVolume(int step);

    // The device side. A renderer is connected while it is set; the caller
    // keeps it alive until it is unset.
    void setRenderer(CastRenderer *renderer) { m_renderer = renderer; }
    void setPlaybackState(PlaybackState state);
    void setDevices(QList<CastDevice> devices);

    // One failure line, printed as the commands print theirs.
    static QString failureLine(const QString &command, const QString &reason);

Q_SIGNALS:
    void playbackStateChanged(PlaybackState state);
    void devicesChanged(const QList<CastDevice> &devices);

private:
    CastRenderer &connectedRenderer() const;
    QCoro::Task<> changeVolume(int step, bool up);
    static void printFailure(const QString &command, const QString &reason);

    CastRenderer *m_renderer = nullptr;
    PlaybackState m_playbackState = PlaybackState::noAudio;
    QList<CastDevice> m_devices;
};
