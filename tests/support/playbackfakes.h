/*
 * Stands in for the slow and outward parts of playback, so tests can control timing and check
 * calls. Gate suspends a coroutine until the test opens it. RecordingPlayer replaces a real
 * output: its commands complete without waiting, note themselves in a list and update public
 * fields, which its getters read back and a test may also set directly. RecordingViewContext does
 * the same noting for the interface, in a list of its own, so the order between player and view
 * calls is not recorded.
 */
#pragma once

#include "playback/player.h"
#include "playback/playviewcontext.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <stdexcept>

// A door a fake step waits behind until the test opens it, so a test decides
// exactly when a cover, lyric or palette arrives.
class Gate : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> wait()
    {
        // A step that arrives after open() must not wait for a signal that has already been sent.
        if (m_open)
            co_return;
        ++m_waiting;
        co_await qCoro(this, &Gate::opened);
    }
    void open()
    {
        // Set before the signal, so that a step resumed by it passes straight through if it waits
        // here again. The gate never closes again, and one open() frees every waiter.
        m_open = true;
        Q_EMIT opened();
    }
    // Counts the steps that had to wait, and does not fall when they are freed: two waiters still
    // read as 2 after open().
    int waiting() const { return m_waiting; }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
    int m_waiting = 0;
};

// An output that records every call as a short text ("play", "seek 0").
class RecordingPlayer : public Player {
    Q_OBJECT
public:
    RecordingPlayer(PlayQueueManager &queue, PlayerType type, QList<PlayableDevice> devices = {})
        : Player(queue), m_type(type), m_devices(std::move(devices))
    {
    }

    // Holds transport, speed and volume-step commands. setVolume() goes to volumes instead, and
    // syncNextSource() and reloadSources() leave no trace.
    QStringList calls;
    QList<double> volumes;
    bool failPlay = false;
    bool isPlaying = false;
    PlayerDuration currentPosition{0};
    double currentSpeed = 1.0;
    PlayerProcessingState currentState = PlayerProcessingState::ready;

    QCoro::Task<> play() override
    {
        calls.append(QStringLiteral("play"));
        // The call is noted before the throw, so a failed attempt still shows as "play" while
        // isPlaying keeps its old value. The exception reaches whoever awaits the task.
        if (failPlay)
            throw std::runtime_error("the output failed");
        isPlaying = true;
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls.append(QStringLiteral("pause"));
        isPlaying = false;
        co_return;
    }
    QCoro::Task<> togglePlayPause() override
    {
        calls.append(QStringLiteral("toggle"));
        // Flips the flag directly without going through play() or pause(), so only "toggle" is
        // noted and failPlay has no effect.
        isPlaying = !isPlaying;
        co_return;
    }
    QCoro::Task<> seek(PlayerDuration position) override
    {
        // The number is the raw count of PlayerDuration, so PlayerDuration(1500) is noted as "seek
        // 1500".
        calls.append(QStringLiteral("seek ") + QString::number(position.count()));
        currentPosition = position;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls.append(QStringLiteral("stop"));
        isPlaying = false;
        // The state stays idle until a test sets it, since play() does not bring back ready. The
        // position is kept as well.
        currentState = PlayerProcessingState::idle;
        co_return;
    }
    QCoro::Task<> setSpeed(double speed) override
    {
        // Whole speeds lose their decimals in the text: 1.0 is noted as "speed 1" and 1.5 as
        // "speed 1.5".
        calls.append(QStringLiteral("speed ") + QString::number(speed));
        currentSpeed = speed;
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        volumes.append(volume);
        co_return;
    }
    QCoro::Task<> volumeUp() override
    {
        // Only the request is noted; no new level is worked out or added to volumes.
        calls.append(QStringLiteral("volumeUp"));
        co_return;
    }
    QCoro::Task<> volumeDown() override
    {
        calls.append(QStringLiteral("volumeDown"));
        co_return;
    }
    bool isCurrentItemLoaded() const override { return true; }
    QCoro::Task<> syncNextSource() override { co_return; }
    QCoro::Task<> reloadSources() override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return m_devices; }
    bool playing() const override { return isPlaying; }
    PlayerProcessingState processingState() const override { return currentState; }
    std::optional<PlayerDuration> position() const override { return currentPosition; }
    PlayerDuration bufferedPosition() const override { return PlayerDuration(0); }
    double speed() const override { return currentSpeed; }
    // Fixed at the first item, whatever the queue holds or moves to.
    std::optional<int> currentIndex() const override { return 0; }

    PlayerType type() const { return m_type; }

private:
    PlayerType m_type;
    QList<PlayableDevice> m_devices;
};

// The view side of starting a queue, recorded in call order.
class RecordingViewContext : public PlayViewContext {
public:
    QStringList calls;
    void showLoadingOverlay() override { calls.append(QStringLiteral("showLoading")); }
    void showLoadingProgress(double progress, const QString &text) override
    {
        // A progress of 0.5 with the text "Songs" is noted as "loading 0.5 Songs".
        calls.append(QStringLiteral("loading ") + QString::number(progress) + u' ' + text);
    }
    void closeModalOverlay() override { calls.append(QStringLiteral("close")); }
    void closeOverlayWithInfoToast(const QString &text) override
    {
        calls.append(QStringLiteral("info ") + text);
    }
    void setNowPlayingOpen(bool open) override
    {
        calls.append(QStringLiteral("nowPlaying ") +
                     (open ? QStringLiteral("true") : QStringLiteral("false")));
    }
};
