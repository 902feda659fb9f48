#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QRgb>
#include <QVariant>

#include <optional>

// What the desktop says about its look: the accent colour and whether it
// prefers dark, read from the desktop portal's settings and followed while the
// app runs. Without a portal (or with a portal that knows neither) both stay
// unknown and the app keeps its own defaults.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    static DesktopAppearance &instance();

    // Asks the portal once, without waiting for it; later calls do nothing.
    void start(const QDBusConnection &bus = QDBusConnection::sessionBus());

    std::optional<QRgb> accentColor() const { return m_accent; }
    std::optional<bool> prefersDark() const { return m_prefersDark; }

    void setForTests(std::optional<QRgb> accent, std::optional<bool> prefersDark);
    void resetForTests();

    // The portal's values: "accent-color" as three reals from 0 to 1 (out of
    // range: none chosen), "color-scheme" as 0 (no preference), 1 (dark), 2 (light).
    static std::optional<QRgb> accentFromPortal(const QVariant &value);
    static std::optional<bool> darkFromPortal(const QVariant &value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    DesktopAppearance() = default;
    void read(const QDBusConnection &bus, const QString &key);
    void apply(const QString &key, const QVariant &value);
    void readFailed(const QString &reason);

    bool m_started = false;
    bool m_failureLogged = false;
    std::optional<QRgb> m_accent;
    std::optional<bool> m_prefersDark;
};
