#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>

// The lifecycle state of a desktop app: a hidden or minimised main window
// counts as paused (the app is out of sight), a shown window of an app
// without focus as inactive, and a focused app as resumed.
QString lifecycleStateFor(QWindow::Visibility window, Qt::ApplicationState application);

// Follows the application's focus and, once attached, the main window, and
// reports each change of the lifecycle state ("AppLifecycleState.paused" and
// its siblings).
class AppLifecycleWatcher : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycleWatcher(std::function<void(const QString &)> onState,
                                 QObject *parent = nullptr);

    void attach(QWindow *window);
    QString state() const { return m_state; }

private:
    void update();

    std::function<void(const QString &)> m_onState;
    QPointer<QWindow> m_window;
    QString m_state;
};
