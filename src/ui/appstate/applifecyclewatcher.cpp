/*
 * Folds the window's visibility and the application's focus state into one value and hands it to a
 * callback when that value changes. Signals from both sources lead to update(), which reads the
 * two afresh instead of using the signal's argument. The last value is kept, so repeated signals
 * that fold to the same state are dropped.
 */
#include "applifecyclewatcher.h"

#include <QGuiApplication>

Qt::ApplicationState lifecycleStateFor(QWindow::Visibility window, Qt::ApplicationState application)
{
    // Tested before focus, so a minimised window counts as hidden even while the application still
    // reports itself active.
    if (window == QWindow::Hidden || window == QWindow::Minimized ||
        application == Qt::ApplicationHidden || application == Qt::ApplicationSuspended)
        return Qt::ApplicationHidden;
    if (application == Qt::ApplicationActive)
        return Qt::ApplicationActive;
    return Qt::ApplicationInactive;
}

AppLifecycleWatcher::AppLifecycleWatcher(std::function<void(Qt::ApplicationState)> onState,
                                         QObject *parent)
    : QObject(parent), m_onState(std::move(onState))
{
    // The starting state is stored without a callback; the owner reads it through state().
    m_state = lifecycleStateFor(QWindow::Windowed, QGuiApplication::applicationState());
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycleWatcher::update);
}

void AppLifecycleWatcher::attach(QWindow *window)
{
    // Without this the previous window's visibility changes would still reach update().
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &AppLifecycleWatcher::update);
    update();
}

void AppLifecycleWatcher::update()
{
    // With no window attached, or one destroyed since, the application state alone decides.
    const QWindow::Visibility visibility = m_window ? m_window->visibility() : QWindow::Windowed;
    const Qt::ApplicationState state =
        lifecycleStateFor(visibility, QGuiApplication::applicationState());
    if (state == m_state)
        return;
    // Stored before the callback runs, so state() read inside it already gives the new value.
    m_state = state;
    if (m_onState)
        m_onState(state);
}
