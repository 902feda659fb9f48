#pragma once

#include <QString>

// What starting a queue needs of the view that asked for it: the window's one
// modal overlay and the now-playing flag. The window's overlay controller and
// flags stand behind it; tests record the calls.
class PlayViewContext {
public:
    virtual ~PlayViewContext() = default;

    // The loading box without text; closed with closeModalOverlay.
    virtual void showLoadingOverlay() = 0;
    // The loading box with a progress from 0 to 1 and a text; a view without
    // a progress display shows the plain box.
    virtual void showLoadingProgress(double progress, const QString &text)
    {
        Q_UNUSED(progress);
        Q_UNUSED(text);
        showLoadingOverlay();
    }
    virtual void closeModalOverlay() = 0;
    // An info toast, then the overlay closes (not awaited).
    virtual void closeOverlayWithInfoToast(const QString &text) = 0;
    // Opens or closes the slide-in now-playing panel.
    virtual void setNowPlayingOpen(bool open) = 0;
};
