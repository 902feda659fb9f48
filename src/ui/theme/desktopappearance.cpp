/*
 * Reads the accent colour and the dark preference from the desktop portal over D-Bus and follows
 * later changes. start() subscribes to the change signal and then sends two asynchronous reads;
 * replies and signals both end in apply(), which converts the value, stores it and emits changed()
 * only if it differs from the stored one. A value that cannot be understood becomes nullopt, the
 * same state as before anything was read.
 */
#include "desktopappearance.h"

#include "core/logging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.Settings"_s;
const QString kGroup = u"org.freedesktop.appearance"_s;
const QString kAccentKey = u"accent-color"_s;
const QString kSchemeKey = u"color-scheme"_s;
// A portal that is not running gets started by the bus; do not wait long for it.
constexpr int kReadTimeoutMs = 3000;

// Older portals wrap the value in one variant more than they announce.
QVariant unwrap(QVariant value)
{
    // Looping instead of unwrapping once handles any depth, including a value that is not wrapped
    // at all.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

DesktopAppearance &DesktopAppearance::instance()
{
    // Allocated once and not deleted, so no destructor runs at exit, when other statics may
    // already be gone.
    static DesktopAppearance *appearance = new DesktopAppearance();
    return *appearance;
}

void DesktopAppearance::start(const QDBusConnection &bus)
{
    if (m_started)
        return;
    // Set before the connection is checked, so a start without a bus is not retried by later
    // calls.
    m_started = true;
    if (!bus.isConnected()) {
        readFailed(bus.lastError().isValid() ? bus.lastError().message() : u"no session bus"_s);
        return;
    }
    // connect() is not const, hence the copy; it refers to the same underlying connection.
    QDBusConnection connection = bus;
    // Subscribing before the reads means a change made while they are under way still arrives.
    connection.connect(kService, kPath, kInterface, u"SettingChanged"_s, this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(bus, kAccentKey);
    read(bus, kSchemeKey);
}

void DesktopAppearance::read(const QDBusConnection &bus, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Read"_s);
    call << kGroup << key;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher *w) {
                // The watcher is still emitting finished() here, so it may only be deleted once
                // control is back in the event loop.
                w->deleteLater();
                const QDBusPendingReply<QVariant> reply = *w;
                if (reply.isError()) {
                    // A portal without this key has nothing to say about it.
                    if (reply.error().name() != u"org.freedesktop.portal.Error.NotFound"_s)
                        readFailed(reply.error().message());
                    return;
                }
                apply(key, reply.value());
            });
}

void DesktopAppearance::onSettingChanged(const QString &group, const QString &key,
                                         const QDBusVariant &value)
{
    // The subscription is not narrowed to one group, so settings of other groups are dropped here.
    if (group == kGroup)
        apply(key, value.variant());
}

void DesktopAppearance::apply(const QString &key, const QVariant &value)
{
    if (key == kAccentKey) {
        const std::optional<QRgb> accent = accentFromPortal(value);
        // Two empty optionals compare equal, so an unusable value arriving while nothing is known
        // emits nothing.
        if (accent == m_accent)
            return;
        m_accent = accent;
    } else if (key == kSchemeKey) {
        const std::optional<bool> dark = darkFromPortal(value);
        if (dark == m_prefersDark)
            return;
        m_prefersDark = dark;
    } else {
        return;
    }
    Q_EMIT changed();
}

void DesktopAppearance::readFailed(const QString &reason)
{
    if (m_failureLogged)
        return;
    // Both reads usually fail for the same reason; the flag keeps that to one log line.
    m_failureLogged = true;
    logWarning(u"读取系统外观失败，使用默认主题："_s + reason);
}

void DesktopAppearance::setForTests(std::optional<QRgb> accent, std::optional<bool> prefersDark)
{
    m_accent = accent;
    m_prefersDark = prefersDark;
    // Emits even when nothing differs, unlike apply().
    Q_EMIT changed();
}

void DesktopAppearance::resetForTests()
{
    m_started = false;
    m_failureLogged = false;
    setForTests(std::nullopt, std::nullopt);
}

std::optional<QRgb> DesktopAppearance::accentFromPortal(const QVariant &value)
{
    const QVariant v = unwrap(value);
    // A component that is never filled in keeps -1 and is rejected by the range check below.
    double rgb[3] = {-1, -1, -1};
    // A structure from the bus arrives still marshalled and must be read field by field; plain
    // lists take the other branch.
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = v.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::StructureType)
            return std::nullopt;
        argument.beginStructure();
        argument >> rgb[0] >> rgb[1] >> rgb[2];
        argument.endStructure();
    } else if (v.canConvert<QVariantList>()) {
        const QVariantList list = v.toList();
        if (list.size() != 3)
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = list[i].toDouble(&ok);
            if (!ok)
                return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // One bad component discards the whole colour instead of being clamped.
    for (const double c : rgb)
        if (!std::isfinite(c) || c < 0.0 || c > 1.0)
            return std::nullopt;
    // Rounds to the nearest step: 0.2 gives 51 and 0.5 (127.5) gives 128. qRgb() makes the colour
    // opaque.
    return qRgb(int(std::lround(rgb[0] * 255)), int(std::lround(rgb[1] * 255)),
                int(std::lround(rgb[2] * 255)));
}

std::optional<bool> DesktopAppearance::darkFromPortal(const QVariant &value)
{
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}
