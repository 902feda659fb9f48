#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

class PlayerManager;

// A failure the native side reports with a code and a message; the senders
// log it and go on. Any other failure (no native side at all) reaches them.
struct StatusBarPlatformError : std::runtime_error {
    StatusBarPlatformError(QString errorCode, const QString &message)
        : std::runtime_error(message.toStdString()), code(std::move(errorCode))
    {
    }
    QString code;
};

// The native side of the status-bar channel "cn.morvane.velloria/statusbar":
// calls go out as a method name and its arguments; calls from the native
// side come back through the handler.
class StatusBarNative {
public:
    virtual ~StatusBarNative() = default;
    // Throws StatusBarPlatformError when the native side fails.
    virtual void invokeMethod(const QString &method, const QVariant &arguments) = 0;
    void setMethodCallHandler(std::function<void(const QString &, const QVariant &)> handler)
    {
        m_handler = std::move(handler);
    }

protected:
    void callHandler(const QString &method, const QVariant &arguments)
    {
        if (m_handler)
            m_handler(method, arguments);
    }

private:
    std::function<void(const QString &, const QVariant &)> m_handler;
};

// The app's half of the status-bar item: sends its content and carries out
// the buttons pressed on it. One per process, made at start-up.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    StatusBarController(StatusBarNative *native, PlayerManager &manager, QObject *parent = nullptr);
    ~StatusBarController() override;

    // None before start-up made it; every sender checks.
    static StatusBarController *instance();
    static void setInstance(StatusBarController *controller);

    StatusBarNative *native() const { return m_native; }
    PlayerManager &manager() const { return m_manager; }

    // Each call carries the buttons (ids in display order) or the width.
    QCoro::Task<> showStatusItems(std::optional<QStringList> buttons,
                                  std::optional<double> width = std::nullopt);
    QCoro::Task<> updateLyrics(std::optional<QString> lyric);
    QCoro::Task<> hideStatusItems();

    // A call from the native side; answered at once, whatever it starts.
    void dispatch(const QString &method, const QVariant &arguments);

private:
    void playControl(const QVariant &arguments);

    StatusBarNative *m_native;
    PlayerManager &m_manager;
};

// The item's buttons, in display order: "previous"; "pause" while the current
// output plays, else "play"; "next"; "unlove" for a current song that is a
// favourite, else "love".
QStringList statusBarButtons(PlayerManager &manager);

// Installs the controller as the handler of calls from the native side.
void registerStatusBarHandler(StatusBarController &controller);
