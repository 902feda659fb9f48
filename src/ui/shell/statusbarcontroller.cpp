/*
 * Shows playback in the desktop's tray and carries tray menu clicks back into the program.
 * StatusBarController sends method names with arguments through its channel, and
 * TrayStatusBarChannel turns them into calls on a tray icon that the first show creates. A click
 * travels the other way, through the handler that registerStatusBarHandler installs, to dispatch
 * and the playControl signal. Clicks go nowhere until that handler is set.
 */
#include "statusbarcontroller.h"

#include "core/logging.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
StatusBarController *g_instance = nullptr;
}

TrayStatusBarChannel::TrayStatusBarChannel(QObject *parent) : QObject(parent)
{
}

// Defined here because the header only forward-declares QMenu, and destroying the unique_ptr needs
// the full type.
TrayStatusBarChannel::~TrayStatusBarChannel() = default;

void TrayStatusBarChannel::ensureIcon()
{
    if (m_icon)
        return;
    // Menus and tray icons belong to the widgets module, so a plain QGuiApplication is refused
    // before either is built. Both checks run before m_icon is set, so a later show tries again.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("the status item needs the widgets application");
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw std::runtime_error("no system tray on this desktop");
    m_icon = new QSystemTrayIcon(QGuiApplication::windowIcon(), this);
    // The icon does not take ownership of its context menu, so the channel keeps it.
    m_menu = std::make_unique<QMenu>();
    const QList<QPair<QString, QString>> controls = {
        {u"previous"_s, u"⏮"_s}, {u"play"_s, u"▶"_s}, {u"pause"_s, u"⏸"_s},
        {u"next"_s, u"⏭"_s},     {u"love"_s, u"♥"_s}, {u"unlove"_s, u"♡"_s}};
    for (const auto &[name, label] : controls) {
        QAction *action = m_menu->addAction(label);
        connect(action, &QAction::triggered, this,
                [this, name] { callHandler(u"playControl"_s, name); });
    }
    m_icon->setContextMenu(m_menu.get());
}

void TrayStatusBarChannel::invokeMethod(const QString &method, const QVariant &arguments)
{
    if (method == u"showStatusItems"_s) {
        ensureIcon();
        m_icon->show();
    } else if (method == u"updateLyrics"_s) {
        // Lyrics that come before the first show are dropped; only showStatusItems builds the
        // icon.
        if (m_icon)
            m_icon->setToolTip(arguments.toMap().value(u"lyric"_s).toString());
    } else if (method == u"hideStatusItems"_s) {
        if (m_icon)
            m_icon->hide();
    }
}

StatusBarController::StatusBarController(StatusBarChannel *channel, QObject *parent)
    : QObject(parent), m_channel(channel)
{
}

StatusBarController *StatusBarController::instance()
{
    return g_instance;
}

void StatusBarController::setInstance(StatusBarController *controller)
{
    g_instance = controller;
}

QCoro::Task<> StatusBarController::showStatusItems(double width, std::optional<QStringList> buttons)
{
    QVariantMap arguments;
    arguments.insert(u"buttons"_s, buttons ? QVariant(*buttons) : QVariant());
    arguments.insert(u"width"_s, width);
    try {
        m_channel->invokeMethod(u"showStatusItems"_s, arguments);
    } catch (const std::runtime_error &e) {
        logError(u"Failed to show status items: "_s + QString::fromUtf8(e.what()));
    }
    // Nothing is awaited; this statement is what makes the function a coroutine.
    co_return;
}

void StatusBarController::hideStatusItems()
{
    try {
        m_channel->invokeMethod(u"hideStatusItems"_s, QVariant());
    } catch (const std::runtime_error &e) {
        logError(u"Failed to hide status items: "_s + QString::fromUtf8(e.what()));
    }
}

void StatusBarController::updateLyrics(const QString &lyric)
{
    try {
        m_channel->invokeMethod(u"updateLyrics"_s, QVariantMap{{u"lyric"_s, lyric}});
    } catch (const std::runtime_error &) {
        // The lyric follows every line; a missing tray was already reported when shown.
    }
}

void StatusBarController::dispatch(const QString &method, const QVariant &arguments)
{
    if (method == u"playControl"_s)
        Q_EMIT playControl(arguments.toString());
}

void registerStatusBarHandler(StatusBarController &controller)
{
    // The handler keeps a bare pointer, so the controller must outlive the channel's use of it.
    controller.channel()->setMethodCallHandler(
        [c = &controller](const QString &method, const QVariant &arguments) {
            c->dispatch(method, arguments);
        });
}
