#include "windowmanager.h"

#include <QCloseEvent>
#include <QScreen>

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
    if (m_window)
        QMetaObject::invokeMethod(this, &WindowManager::applyPending, Qt::QueuedConnection);
}

void WindowManager::applyPending()
{
    if (!m_window || !m_hasPending)
        return;
    m_hasPending = false;
    const QSize size = m_pendingSize.toSize();
    m_window->resize(size);
    if (m_pendingCenter) {
        if (QScreen *screen = m_window->screen()) {
            const QRect area = screen->availableGeometry();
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
    attach(nullptr);
    m_preventClose = false;
    m_hasPending = false;
    m_pendingReady = nullptr;
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
