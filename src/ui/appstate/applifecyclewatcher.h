#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>

// The lifecycle state of a desktop app: a hidden or minimised main window
// counts as paused, Qt::ApplicationHidden (the app is out of sight), a shown
// window of an app without focus as Qt::ApplicationInactive, and a focused
// app as Qt::ApplicationActive (resumed). A suspended application is paused.
Qt::ApplicationState lifecycleStateFor(QWindow::Visibility window,
                                       Qt::ApplicationState application);

// Follows the application's focus and, once attached, the main window, and
// reports each change of the lifecycle state.
class AppLifecycleWatcher : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycleWatcher(std::function<void(Qt::ApplicationState)> onState,
                                 QObject *parent = nullptr);

    void attach(QWindow *window);
    Qt::ApplicationState state() const { return m_state; }

private:
    void update();

    std::function<void(Qt::ApplicationState)> m_onState;
    QPointer<QWindow> m_window;
    Qt::ApplicationState m_state = Qt::ApplicationInactive;
};
