#pragma once

#include "core/debounce.h"
#include "core/eventbus.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QSizeF>

#include <functional>

// The main window's state, made by the root view's QML: it answers the window
// manager's events (a close hides the window, a resize saves the size after
// 500 ms of quiet), measures the window for the screen layout after each
// layout, builds the general theme again whenever the theme was applied, a
// display setting or the appearance changed or the current song changed, and
// fixes the localizations of code without a view after the first frame.
class MainWindow : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // How often the window's theme and layers were built.
    Q_PROPERTY(int buildCount READ buildCount NOTIFY rebuilt)
public:
    explicit MainWindow(QObject *parent = nullptr);

    // How a new size is stored; installed with the settings store.
    static void setWindowSizeSaver(std::function<void(QSizeF)> saver);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    int buildCount() const { return m_buildCount; }

    // A window-manager event by its name ("close", "resize", "focus", ...).
    void onWindowEvent(const QString &eventName);
    // Builds the theme and the layers again.
    void rebuild();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void windowChanged();
    void rebuilt();

private:
    void scheduleLayoutUpdate();
    void onFrameSwapped();

    QPointer<QQuickWindow> m_window;
    Debouncer m_resizeSave;
    Subscription m_themeApplied;
    Subscription m_settingsChanged;
    bool m_firstFrameSeen = false;
    bool m_layoutPending = true;
    int m_buildCount = 0;
};
