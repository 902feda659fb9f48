/*
 * Turns window and app events into theme rebuilds, saved sizes and layout measurements. Each
 * rebuild or size change sets one pending flag and asks for a frame; the frameSwapped handler
 * clears the flag and reports the window's size, so several changes before a frame cost one
 * measurement. The window may be set before or after the component completes, because the flag
 * stays set while there is no window to draw.
 */
#include "mainwindow.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/playerstatesource.h"
#include "ui/appstate/screenlayoutnotifier.h"
#include "ui/appstate/shellevents.h"
#include "ui/theme/appearancenotifier.h"
#include "ui/theme/themecontroller.h"
#include "windowmanager.h"

using namespace std::chrono_literals;

namespace {
// One saver is shared by the whole process and looked up when a size is due, so it can be
// installed before or after the window object is made.
std::function<void(QSizeF)> &sizeSaver()
{
    static std::function<void(QSizeF)> saver;
    return saver;
}
} // namespace

MainWindow::MainWindow(QObject *parent) : QObject(parent), m_resizeSave(500ms, nullptr, this)
{
    m_resizeSave.setAction([this] {
        // Checked when the quiet time ends, not when the resize arrives: the window may be gone by
        // then. The size saved is the one it has at that moment.
        if (m_window && sizeSaver())
            sizeSaver()(QSizeF(m_window->width(), m_window->height()));
    });
    connect(&WindowManager::instance(), &WindowManager::windowEvent, this,
            &MainWindow::onWindowEvent);
    EventBus &bus = AppRuntime::eventBus();
    m_themeApplied = bus.listen<ThemeAppliedEvent>(this, [this](const auto &) { rebuild(); });
    m_settingsChanged = bus.listen<SettingsChangedEvent>(this, [this](const auto &) { rebuild(); });
    if (PlayerStateSource *source = playerStateSource())
        connect(source, &PlayerStateSource::audioInfo, this, [this] { rebuild(); });
}

void MainWindow::setWindowSizeSaver(std::function<void(QSizeF)> saver)
{
    sizeSaver() = std::move(saver);
}

void MainWindow::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    // Without this the old window's frames and size changes would go on driving the measurements.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (m_window) {
        connect(m_window, &QWindow::widthChanged, this, &MainWindow::scheduleLayoutUpdate);
        connect(m_window, &QWindow::heightChanged, this, &MainWindow::scheduleLayoutUpdate);
        connect(m_window, &QQuickWindow::frameSwapped, this, &MainWindow::onFrameSwapped);
        scheduleLayoutUpdate();
    }
    Q_EMIT windowChanged();
}

void MainWindow::componentComplete()
{
    // The builder follows the appearance (and, with its issue, the modal overlay).
    if (auto *appearance = appNotifier<AppearanceNotifier>(this))
        connect(appearance, &AppearanceNotifier::changed, this, &MainWindow::rebuild);
    rebuild();
}

void MainWindow::onWindowEvent(const QString &eventName)
{
    if (eventName == u"close") {
        // Only hidden: the views, the notifiers and the playback keep running.
        WindowManager::instance().hide();
    } else if (eventName == u"resize") {
        m_resizeSave.call();
    }
}

void MainWindow::rebuild()
{
    ThemeController::instance().rebuild();
    ++m_buildCount;
    scheduleLayoutUpdate();
    Q_EMIT rebuilt();
}

void MainWindow::scheduleLayoutUpdate()
{
    // The layout is measured after the frame it was laid out for, never
    // during it: views that read the layout rebuild in the next frame.
    m_layoutPending = true;
    if (m_window)
        m_window->update();
}

void MainWindow::onFrameSwapped()
{
    if (!m_firstFrameSeen) {
        m_firstFrameSeen = true;
        // Localizations that were already chosen stay.
        if (!currentLocalizations())
            setCurrentLocalizations(&appLocalizations());
    }
    if (!m_layoutPending || !m_window)
        return;
    // Cleared before the notifier runs, so a layout change its listeners cause sets the flag again
    // for the next frame instead of being lost.
    m_layoutPending = false;
    if (auto *layout = appNotifier<ScreenLayoutNotifier>(this))
        layout->updateScreenLayout(m_window->width(), m_window->height());
}
