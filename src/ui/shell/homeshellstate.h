#pragma once

#include "core/eventbus.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

// The home shell's own state: the background picture of the default theme
// (the custom file when it exists, else the built-in one, with its blur). The
// home page's state starts the player.
class HomeShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showBackground READ showBackground NOTIFY backgroundChanged)
    Q_PROPERTY(QUrl backgroundSource READ backgroundSource NOTIFY backgroundChanged)
    // The Gaussian sigma of the background; 0 for none.
    Q_PROPERTY(double backgroundBlur READ backgroundBlur NOTIFY backgroundChanged)
public:
    explicit HomeShellState(QObject *parent = nullptr);
    explicit HomeShellState(EventBus &bus, QObject *parent = nullptr);

    bool showBackground() const;
    QUrl backgroundSource() const;
    double backgroundBlur() const;

    // The built-in background picture.
    static QUrl defaultBackground();
    // The custom background file when it is set and exists, else the built-in one.
    static QUrl backgroundImageProvider();

    // The theme settings changed: the background is read again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void backgroundChanged();

private:
    Subscription m_settingsSubscription;
};
