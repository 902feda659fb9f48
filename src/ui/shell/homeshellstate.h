#pragma once

#include "core/eventbus.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

// The home shell's own state: the background picture of the default theme
// (the custom file when it exists, else the built-in one, with its blur), and
// the player's start, once, when the first connection attempt to the server
// has ended, successfully or not.
class HomeShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showBackground READ showBackground NOTIFY backgroundChanged)
    Q_PROPERTY(QUrl backgroundSource READ backgroundSource NOTIFY backgroundChanged)
    // The Gaussian sigma of the background; 0 for none.
    Q_PROPERTY(double backgroundBlur READ backgroundBlur NOTIFY backgroundChanged)
    Q_PROPERTY(bool playerStarted READ playerStarted NOTIFY playerStartedChanged)
public:
    explicit HomeShellState(QObject *parent = nullptr);
    // `startPlayer` runs in place of the player's start sequence (tests).
    HomeShellState(EventBus &bus, std::function<void()> startPlayer, QObject *parent = nullptr);

    bool showBackground() const;
    QUrl backgroundSource() const;
    double backgroundBlur() const;
    bool playerStarted() const { return m_playerStarted; }

    // The built-in background picture.
    static QUrl defaultBackground();
    // The custom background file when it is set and exists, else the built-in one.
    static QUrl backgroundImageProvider();

    // The theme settings changed: the background is read again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void backgroundChanged();
    void playerStartedChanged();

private:
    std::function<void()> m_startPlayer;
    bool m_playerStarted = false;
    Subscription m_taskSubscription;
    Subscription m_settingsSubscription;
};
