#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSizeF>

#include <functional>

// The window-manager layer of the main window: sizing, centring, minimum size,
// prevent-close. Calls can come before the window exists (start-up restores
// the size before the root view is built); they apply when it is attached.
class WindowManager : public QObject {
    Q_OBJECT
public:
    static WindowManager &instance();

    void attach(QQuickWindow *window);
    QWindow *window() const { return m_window; }

    // Runs onReady once the window exists, after giving it the size and
    // centring it on its screen.
    void waitUntilReadyToShow(QSizeF size, bool center, std::function<void()> onReady);

    void setMinimumSize(QSizeF size);
    void show();
    void hide();
    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool preventClose() const { return m_preventClose; }

    // Forgets the window and pending requests (tests only).
    void resetForTests();

Q_SIGNALS:
    // What happened to the window, by name: "close" (only while closing is
    // prevented; the window stays), "resize", "move", "focus", "blur",
    // "maximize", "unmaximize", "minimize", "restore", "enter-full-screen",
    // "leave-full-screen". Every listener receives every event.
    void windowEvent(const QString &eventName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowManager() = default;
    void applyPending();

    // QWindow, not QQuickWindow: the pointer is still compared while the window is
    // being destroyed, when it is no longer a QQuickWindow.
    QPointer<QWindow> m_window;
    bool m_preventClose = false;
    bool m_hasPending = false;
    QSizeF m_pendingSize;
    bool m_pendingCenter = false;
    std::function<void()> m_pendingReady;
};
