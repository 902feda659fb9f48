/*
 * Turns a wish to keep the screen on into Inhibit and UnInhibit calls on the session bus, with at
 * most one awaited call in flight. setKeepScreenOn records the wish and starts a call only when
 * none is pending; when the answer comes, its handler starts the opposite call if the wish has
 * changed meanwhile. The cookie from a successful Inhibit marks a held inhibition and is what
 * UnInhibit hands back.
 */
#include "screenwake.h"

#include "core/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
const QString kInterface = u"org.freedesktop.ScreenSaver"_s;
}

ScreenWake::ScreenWake(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(bus)
{
}

ScreenWake::~ScreenWake()
{
    // NoBlock sends the call without waiting, since the watchers are children of this object and
    // none would be left to take an answer.
    if (m_cookie && m_bus.isConnected())
        m_bus.call(QDBusMessage::createMethodCall(service(), path(), kInterface, u"UnInhibit"_s)
                       << *m_cookie,
                   QDBus::NoBlock);
}

ScreenWake &ScreenWake::instance()
{
    // Never deleted, so its destructor makes no bus call during static destruction.
    static ScreenWake *wake = new ScreenWake(QDBusConnection::sessionBus());
    return *wake;
}

QString ScreenWake::service()
{
    return u"org.freedesktop.ScreenSaver"_s;
}

QString ScreenWake::path()
{
    return u"/org/freedesktop/ScreenSaver"_s;
}

void ScreenWake::setKeepScreenOn(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    // While a call is on its way its answer decides what comes next.
    if (m_pending)
        return;
    if (on)
        inhibit();
    else
        release();
}

void ScreenWake::inhibit()
{
    if (!m_bus.isConnected()) {
        reportFailure(u"no session bus"_s);
        return;
    }
    m_pending = true;
    QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), kInterface, u"Inhibit"_s);
    call << u"Velloria"_s << u"Showing lyrics"_s;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_pending = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            reportFailure(reply.error().message());
            return;
        }
        m_cookie = reply.value();
        Q_EMIT inhibitedChanged();
        // With the wish going on, off while Inhibit is under way, the new cookie is released here;
        // with on, off, on it is kept and no further call is made.
        if (!m_wanted)
            release();
    });
}

void ScreenWake::release()
{
    if (!m_cookie)
        return;
    const uint cookie = *m_cookie;
    // Given up before the answer, so a cookie is sent once and inhibited() is false from here on,
    // even if the call fails.
    m_cookie.reset();
    Q_EMIT inhibitedChanged();
    if (!m_bus.isConnected())
        return;
    m_pending = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service(), path(), kInterface, u"UnInhibit"_s);
    call << cookie;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_pending = false;
        // Wished awake again while the release was on its way.
        if (m_wanted)
            inhibit();
    });
}

void ScreenWake::reportFailure(const QString &error)
{
    if (m_failureLogged)
        return;
    m_failureLogged = true;
    logWarning(u"无法保持屏幕常亮："_s + error);
}

void setKeepScreenOn(bool on)
{
    ScreenWake::instance().setKeepScreenOn(on);
}

void keepScreenOn()
{
    setKeepScreenOn(true);
}

void allowScreenSleep()
{
    setKeepScreenOn(false);
}
