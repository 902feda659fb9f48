#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <chrono>
#include <optional>

// The auto-play offer's countdown: 3, 2, 1, then `finished`, one second a
// step on the shell's timers from the moment it starts. Once stopped (the
// dialog closed, however) no later tick changes anything.
class AutoPlayDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog routes")
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
public:
    static constexpr int startSeconds = 3;
    static constexpr std::chrono::milliseconds tickInterval{1000};

    explicit AutoPlayDialogState(QObject *parent = nullptr);

    int secondsLeft() const { return m_secondsLeft; }
    bool running() const { return m_running; }
    void start();
    void stop();
    // "Cancel": the route ends with no result.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void secondsLeftChanged();
    // The countdown ran out: playback may start.
    void finished();
    void cancelled();

private:
    void scheduleTick();
    void tick(quint64 generation);

    int m_secondsLeft = startSeconds;
    bool m_running = false;
    quint64 m_generation = 0;
};

class DialogRoutes;
class PlayerManager;

// The offer at start-up: with "autoPlayOnStart" on and a current queue item,
// shows the countdown as a dialog route of `view`'s window and plays the
// current output only when it ran out.
QCoro::Task<> autoPlayOnStart(QPointer<QObject> view, PlayerManager &manager);

// The auto-play offer as a dialog route: true once its countdown ran out;
// none when it was cancelled or dismissed.
QCoro::Task<std::optional<bool>> showAutoPlayDialog(DialogRoutes &routes);
