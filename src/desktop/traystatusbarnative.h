#pragma once

#include "statusbarcontroller.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The entries of the tray menu for the button ids, in their order: the id and
// its shown text. Ids the tray does not know are left out.
QList<QPair<QString, QString>> trayMenuEntries(const QStringList &buttons);

// The tooltip for a lyric or title: tray hosts render tooltips as rich text,
// so the server's text is escaped into a paragraph of its own, and cut, since
// a tooltip holds a line or two.
QString trayToolTipText(const QString &text);
inline constexpr qsizetype kMaxTrayToolTipChars = 200;

// The Linux native side of the status-bar item: a tray icon whose tooltip is
// the lyric and whose menu holds the buttons. The width is the menu bar's
// matter on other systems; a tray has none.
class TrayStatusBarNative : public QObject, public StatusBarNative {
    Q_OBJECT
public:
    explicit TrayStatusBarNative(QObject *parent = nullptr);
    ~TrayStatusBarNative() override;

    // A desktop without a tray, or an app without widgets, fails the call
    // with a StatusBarPlatformError.
    void invokeMethod(const QString &method, const QVariant &arguments) override;

    // A left click on the icon: shows or hides the main window.
    void setActivationHandler(std::function<void()> handler) { m_activate = std::move(handler); }

private:
    void ensureIcon();
    void rebuildMenu();

    QSystemTrayIcon *m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QStringList m_buttons;
    QString m_lyric;
    std::function<void()> m_activate;
};
