#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

// Keeps the desktop from blanking the screen while the lyrics are shown,
// through the session's org.freedesktop.ScreenSaver Inhibit. The wish is
// what counts: an answer that arrives after the wish changed is undone at
// once. Without the service the wish is kept and the failure is logged once.
class ScreenWake : public QObject {
    Q_OBJECT
public:
    explicit ScreenWake(QDBusConnection bus, QObject *parent = nullptr);
    ~ScreenWake() override;

    // The process-wide one on the session bus.
    static ScreenWake &instance();

    void setKeepScreenOn(bool on);
    // Whether the screen is wished awake.
    bool keepingScreenOn() const { return m_wanted; }
    // Whether the screen saver holds an inhibition of ours.
    bool inhibited() const { return m_cookie.has_value(); }

    static QString service();
    static QString path();

Q_SIGNALS:
    void inhibitedChanged();

private:
    void inhibit();
    void release();
    void reportFailure(const QString &error);

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false;
    std::optional<uint> m_cookie;
    bool m_failureLogged = false;
};

// The now-playing views' switch.
void setKeepScreenOn(bool on);
void keepScreenOn();
void allowScreenSleep();
