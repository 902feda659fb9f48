#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

// The overlay window as the main instance sees it: the second instance that
// floats the lyric over the desktop.
class OverlayWindowHost {
public:
    virtual ~OverlayWindowHost() = default;
    // Whether an overlay may be shown; a failure of the check counts as refused.
    virtual QCoro::Task<bool> checkPermission() = 0;
    // Shows the overlay window with a title; false when it could not be shown.
    virtual QCoro::Task<bool> showOverlay(QString title) = 0;
    virtual QCoro::Task<> closeOverlay() = 0;
    // Hands one JSON message to the overlay; messages arrive in the order sent.
    virtual void shareData(const QByteArray &json) = 0;

    // Called when the overlay went away without being closed (it crashed).
    void setClosedHandler(std::function<void()> handler) { m_closed = std::move(handler); }

protected:
    void notifyClosed()
    {
        if (m_closed)
            m_closed();
    }

private:
    std::function<void()> m_closed;
};
