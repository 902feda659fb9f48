#include "mainwindow.h"

#include "core/localization.h"
#include "windowmanager.h"

using namespace std::chrono_literals;

namespace {
std::function<void(QSizeF)> &sizeSaver()
{
    static std::function<void(QSizeF)> saver;
    return saver;
}
} // namespace

MainWindow::MainWindow(QQuickWindow *window, QObject *parent)
    : QObject(parent), m_window(window), m_resizeSave(500ms, nullptr, this)
{
    m_resizeSave.setAction([this] {
        if (m_window && sizeSaver())
            sizeSaver()(QSizeF(m_window->width(), m_window->height()));
    });
    connect(&WindowManager::instance(), &WindowManager::closeRequested, this, [this] {
        if (m_window)
            m_window->hide();
    });
    connect(window, &QWindow::widthChanged, this, [this] { m_resizeSave.call(); });
    connect(window, &QWindow::heightChanged, this, [this] { m_resizeSave.call(); });
    m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this, &MainWindow::onFirstFrame);
}

void MainWindow::setWindowSizeSaver(std::function<void(QSizeF)> saver)
{
    sizeSaver() = std::move(saver);
}

void MainWindow::onFirstFrame()
{
    disconnect(m_firstFrame);
    if (!currentLocalizations())
        setCurrentLocalizations(&appLocalizations());
}
