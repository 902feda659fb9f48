#pragma once

#include "core/eventbus.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class PlayerManager;

// Gives the player bar the timer's remaining text while a timer runs.
void installSleepTimerBarText(PlayerManager &manager);

// The sleep timer as the views show it: whether it runs, the time left as
// the remaining text and the clock, and the chooser's choices and actions.
// The texts follow each SleepTimerEvent of the timer.
class SleepTimerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // "Remaining 5 minutes" / "About to stop"; "" while no timer runs.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    // "01:05"; "" while no timer runs.
    Q_PROPERTY(QString clock READ clock NOTIFY changed)
    // The nine choices: {minutes, label}.
    Q_PROPERTY(QVariantList durations READ durations CONSTANT)
    Q_PROPERTY(
        bool stopWhenSongFinished READ stopWhenSongFinished NOTIFY stopWhenSongFinishedChanged)
public:
    SleepTimerState(QQmlEngine *engine, PlayerManager &manager, QObject *parent = nullptr);
    static SleepTimerState *create(QQmlEngine *engine, QJSEngine *);

    bool running() const;
    QString remainingText() const;
    QString clock() const;
    QVariantList durations() const;
    bool stopWhenSongFinished() const;

    Q_INVOKABLE int columns(double width) const;
    // A chooser cell: starts the timer (replacing a running one), then
    // closes the overlay, with the "Will stop playing after" toast when asked.
    Q_INVOKABLE void choose(int minutes, bool toast);
    Q_INVOKABLE void toggleStopWhenSongFinished();
    // "Yes" on the offer to cancel; the toast text, when given, in place of
    // the player's own.
    Q_INVOKABLE void cancelTimer(const QString &toast = QString());
    Q_INVOKABLE void closeOverlay();

Q_SIGNALS:
    void changed();
    void stopWhenSongFinishedChanged();

private:
    QPointer<QQmlEngine> m_engine;
    PlayerManager &m_manager;
    Subscription m_events;
};
