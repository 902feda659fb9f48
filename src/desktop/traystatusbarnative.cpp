/*
 * Shows the status item as a tray icon, with the lyric as tooltip and the button ids as menu.
 * invokeMethod stores buttons and lyric even while there is no icon; the first successful
 * showStatusItems creates icon and menu, which hiding keeps for the next show. A chosen menu entry
 * goes back through callHandler as a playControl call with its id, and a left click runs the
 * activation handler.
 */
#include "traystatusbarnative.h"

#include "core/localization.h"
#include "core/logging.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QString trayToolTipText(const QString &text)
{
    QString cut = text.left(kMaxTrayToolTipChars);
    // left() counts UTF-16 units, so an emoji in units 200 and 201 would keep only its first half;
    // that half is dropped, leaving 199 units.
    if (cut.size() < text.size() && cut.back().isHighSurrogate())
        cut.chop(1);
    // Escaping comes after the cut, so no escape sequence is split, though the result may exceed
    // the limit. Empty text gives no tooltip instead of an empty paragraph.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(cut, Qt::WhiteSpaceNormal);
}

QList<QPair<QString, QString>> trayMenuEntries(const QStringList &buttons)
{
    QList<QPair<QString, QString>> entries;
    for (const QString &id : buttons) {
        QString text;
        if (id == u"previous"_s)
            text = pickText(u"上一首"_s, u"Previous"_s);
        else if (id == u"play"_s)
            text = pickText(u"播放"_s, u"Play"_s);
        else if (id == u"pause"_s)
            text = pickText(u"暂停"_s, u"Pause"_s);
        else if (id == u"next"_s)
            text = pickText(u"下一首"_s, u"Next"_s);
        else if (id == u"love"_s)
            text = pickText(u"收藏"_s, u"Love"_s);
        else if (id == u"unlove"_s)
            text = pickText(u"取消收藏"_s, u"Unlove"_s);
        else
            continue;
        entries.append({id, text});
    }
    return entries;
}

TrayStatusBarNative::TrayStatusBarNative(QObject *parent)
    : QObject(parent), m_buttons{u"previous"_s, u"play"_s, u"next"_s, u"love"_s}
{
}

// Defined here because the unique_ptr needs the complete QMenu type, which the header only
// declares.
TrayStatusBarNative::~TrayStatusBarNative() = default;

void TrayStatusBarNative::ensureIcon()
{
    if (m_icon)
        return;
    // QMenu and QSystemTrayIcon need a QApplication. Both checks come before m_icon is set, so
    // after a failure the next showStatusItems tries again.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw StatusBarPlatformError(u"unavailable"_s,
                                     u"the status item needs the widgets application"_s);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw StatusBarPlatformError(u"unavailable"_s, u"no system tray on this desktop"_s);
    m_icon = new QSystemTrayIcon(QGuiApplication::windowIcon(), this);
    m_menu = std::make_unique<QMenu>();
    // The icon does not take ownership of the menu; m_menu keeps it alive.
    m_icon->setContextMenu(m_menu.get());
    m_icon->setToolTip(trayToolTipText(m_lyric));
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    logDebug(u"onTrayIconMouseDown"_s);
                    if (m_activate)
                        m_activate();
                    break;
                case QSystemTrayIcon::Context:
                    logDebug(u"onTrayIconRightMouseDown"_s);
                    break;
                case QSystemTrayIcon::DoubleClick:
                    logDebug(u"onTrayIconDoubleClick"_s);
                    break;
                case QSystemTrayIcon::MiddleClick:
                    logDebug(u"onTrayIconMiddleClick"_s);
                    break;
                case QSystemTrayIcon::Unknown:
                    break;
                }
            });
    rebuildMenu();
}

void TrayStatusBarNative::rebuildMenu()
{
    if (!m_menu)
        return;
    // Also deletes the old actions, which the menu owns, and their connections with them.
    m_menu->clear();
    for (const auto &[id, text] : trayMenuEntries(m_buttons)) {
        QAction *action = m_menu->addAction(text);
        // The id is copied because the entry list is gone once the loop ends.
        connect(action, &QAction::triggered, this, [this, type = id] {
            callHandler(u"playControl"_s, QVariantMap{{u"type"_s, type}});
        });
    }
}

void TrayStatusBarNative::invokeMethod(const QString &method, const QVariant &arguments)
{
    if (method == u"showStatusItems"_s) {
        const QVariant buttons = arguments.toMap().value(u"buttons"_s);
        // A missing or null list means the buttons stay. When "play" turns into "pause" the lists
        // differ and the menu is rebuilt; a call with the same ids leaves it alone.
        const bool changed =
            buttons.isValid() && !buttons.isNull() && buttons.toStringList() != m_buttons;
        if (changed)
            m_buttons = buttons.toStringList();
        // Read before ensureIcon, which builds a new icon's menu from the buttons just stored, so
        // a second rebuild is not needed.
        const bool fresh = !m_icon;
        ensureIcon();
        // An open menu is left alone unless its buttons changed.
        if (changed && !fresh)
            rebuildMenu();
        m_icon->show();
    } else if (method == u"updateLyrics"_s) {
        // Kept for the tooltip of an icon shown later.
        m_lyric = arguments.toMap().value(u"lyric"_s).toString();
        if (m_icon)
            m_icon->setToolTip(trayToolTipText(m_lyric));
    } else if (method == u"hideStatusItems"_s) {
        if (m_icon)
            m_icon->hide();
    }
}
