/*
 * Drives the main window and reports its events under plain names. attach installs the manager as
 * the window's event filter and applies a size request made earlier; with a window already there,
 * the request goes through the event loop instead. Only one request is held, so a later one
 * replaces an earlier one not yet applied.
 */
#include "windowmanager.h"

#include <QCloseEvent>
#include <QScreen>
#include <QWindowStateChangeEvent>

using namespace Qt::StringLiterals;

WindowManager &WindowManager::instance()
{
    static WindowManager *manager = new WindowManager();
    return *manager;
}

void WindowManager::attach(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    applyPending();
}

void WindowManager::waitUntilReadyToShow(QSizeF size, bool center, std::function<void()> onReady)
{
    m_hasPending = true;
    m_pendingSize = size;
    m_pendingCenter = center;
    m_pendingReady = std::move(onReady);
    // Queued so that onReady does not run inside the caller's own call.
    if (m_window)
        QMetaObject::invokeMethod(this, &WindowManager::applyPending, Qt::QueuedConnection);
}

void WindowManager::applyPending()
{
    if (!m_window || !m_hasPending)
        return;
    // Cleared before the callback runs, so onReady may make a new request. A second queued call
    // finds the flag down and returns.
    m_hasPending = false;
    const QSize size = m_pendingSize.toSize();
    m_window->resize(size);
    if (m_pendingCenter) {
        if (QScreen *screen = m_window->screen()) {
            const QRect area = screen->availableGeometry();
            // On an available area of 1920x1040 at the origin, center() is (959, 519), so a
            // 1000x700 window goes to (459, 169).
            m_window->setPosition(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    if (auto ready = std::move(m_pendingReady))
        ready();
}

void WindowManager::setMinimumSize(QSizeF size)
{
    if (m_window)
        m_window->setMinimumSize(size.toSize());
}

void WindowManager::show()
{
    if (!m_window)
        return;
    // show() alone would make the window visible but leave it minimized.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    else
        m_window->show();
}

void WindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void WindowManager::resetForTests()
{
    // Detaching first means the pending callback is dropped below, not run.
    attach(nullptr);
    m_preventClose = false;
    m_hasPending = false;
    m_pendingReady = nullptr;
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        if (m_preventClose) {
            // Ignoring the event refuses the close, and returning true keeps the window from
            // handling it.
            event->ignore();
            Q_EMIT windowEvent(u"close"_s);
            return true;
        }
        break;
    case QEvent::Resize:
        Q_EMIT windowEvent(u"resize"_s);
        break;
    case QEvent::Move:
        Q_EMIT windowEvent(u"move"_s);
        break;
    case QEvent::FocusIn:
        Q_EMIT windowEvent(u"focus"_s);
        break;
    case QEvent::FocusOut:
        Q_EMIT windowEvent(u"blur"_s);
        break;
    case QEvent::WindowStateChange: {
        // The event carries only the old state, so the new one is read from the window. The three
        // checks below are independent: going from maximized to full screen can send both
        // enter-full-screen and unmaximize.
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = m_window->windowStates();
        if (now & Qt::WindowMinimized)
            Q_EMIT windowEvent(u"minimize"_s);
        else if (before & Qt::WindowMinimized)
            Q_EMIT windowEvent(u"restore"_s);
        if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen))
            Q_EMIT windowEvent(u"enter-full-screen"_s);
        else if (!(now & Qt::WindowFullScreen) && (before & Qt::WindowFullScreen))
            Q_EMIT windowEvent(u"leave-full-screen"_s);
        if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
            Q_EMIT windowEvent(u"maximize"_s);
        else if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized))
            Q_EMIT windowEvent(u"unmaximize"_s);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
