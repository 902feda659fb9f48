#pragma once

#include "core/debounce.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSizeF>

#include <functional>

// The main window's listener: a close request hides the window, a resize saves
// the size after 500 ms of quiet, and the first frame fixes the localizations
// that code without a view uses.
class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(QQuickWindow *window, QObject *parent = nullptr);

    // How a new size is stored; installed with the settings store.
    static void setWindowSizeSaver(std::function<void(QSizeF)> saver);

private:
    void onFirstFrame();

    QPointer<QWindow> m_window;
    Debouncer m_resizeSave;
    QMetaObject::Connection m_firstFrame;
};
