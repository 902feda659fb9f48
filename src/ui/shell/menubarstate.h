#pragma once

#include "core/enums.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <functional>

class ModalOverlayNotifier;
class PlayQueueManager;
class PlayerManager;

// The mark before a menu choice: "✓ " for the chosen one, else an
// ideographic space and a space, so the names stay aligned.
QString choiceMark(bool chosen);
// The queue's play mode; all without a queue.
PlayMode currentPlayModeOrAll(const PlayQueueManager &queue);
// The "Play Mode" item of a mode, marked when it is the current one.
QString playModeMenuLabel(PlayMode mode, PlayMode current);
// "Keep Screen On": sets the display group, saves it at once and, when
// turned off, lets the screen sleep again at once.
void setAutoWakeScreen(bool on, const std::function<void()> &allowSleep);

// The "Like Song" command: flips the current song's favourite and says so in
// a success toast; nothing without a current song. `overlay` may be none
// (no toast then).
QCoro::Task<> toggleCurrentSongFavorite(PlayerManager &manager, ModalOverlayNotifier *overlay);

// The four help addresses of the Help menu (the implementer's pages).
QString faqAddress();
QString operationGuideAddress();
QString projectRepositoryAddress();
void openFaqPage();
void openProjectRepository();

// The menu bar's state: the labels that carry check marks (rebuilt on every
// queue event while the bar is shown, so the play-mode marks follow the
// queue) and the commands of the items. The bar lives with the window.
class MenuBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The "Play Mode" submenu: all, shuffle, one.
    Q_PROPERTY(QStringList playModeLabels READ playModeLabels NOTIFY menuChanged)
    // The "Keep Screen On" submenu: Auto, Off.
    Q_PROPERTY(QStringList keepScreenOnLabels READ keepScreenOnLabels NOTIFY menuChanged)
public:
    explicit MenuBarState(QObject *parent = nullptr);
    // Tests give their own engine and screen switch.
    MenuBarState(PlayerManager &manager, std::function<void()> allowSleep,
                 QObject *parent = nullptr);

    QStringList playModeLabels() const { return m_playModeLabels; }
    QStringList keepScreenOnLabels() const { return m_keepScreenOnLabels; }

    // Play Control.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void volumeUp();
    Q_INVOKABLE void volumeDown();
    Q_INVOKABLE void likeSong();
    // PlayMode as its index.
    Q_INVOKABLE void choosePlayMode(int mode);
    Q_INVOKABLE void chooseKeepScreenOn(bool on);
    // Help.
    Q_INVOKABLE void openFaq();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openFeedback();
    // The application menu's "About", the about page.
    Q_INVOKABLE void openAbout();

Q_SIGNALS:
    void menuChanged();

private:
    void rebuild();

    PlayerManager &m_manager;
    std::function<void()> m_allowSleep;
    QStringList m_playModeLabels;
    QStringList m_keepScreenOnLabels;
};
