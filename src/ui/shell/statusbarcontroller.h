#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;
class QMenu;

// The native side of the status-bar channel "cn.morvane.velloria/statusbar".
// Calls go out as method name and arguments; calls from the native side come
// back through the handler.
class StatusBarChannel {
public:
    virtual ~StatusBarChannel() = default;
    // Throws std::runtime_error with the platform's message when the native side fails.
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

// The Linux native side: a system-tray icon whose tooltip carries the lyric and
// whose menu sends the play controls.
class TrayStatusBarChannel : public QObject, public StatusBarChannel {
    Q_OBJECT
public:
    explicit TrayStatusBarChannel(QObject *parent = nullptr);
    ~TrayStatusBarChannel() override;
    void invokeMethod(const QString &method, const QVariant &arguments) override;

private:
    void ensureIcon();
    QSystemTrayIcon *m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
};

// The bridge to the status-bar item; one per process.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    explicit StatusBarController(StatusBarChannel *channel, QObject *parent = nullptr);

    static StatusBarController *instance();
    static void setInstance(StatusBarController *controller);

    StatusBarChannel *channel() const { return m_channel; }
    QCoro::Task<> showStatusItems(double width, std::optional<QStringList> buttons);
    void hideStatusItems();
    void updateLyrics(const QString &lyric);

    // Calls from the native side.
    void dispatch(const QString &method, const QVariant &arguments);

Q_SIGNALS:
    // "play", "pause", "next", "previous", "love" or "unlove".
    void playControl(const QString &control);

private:
    StatusBarChannel *m_channel;
};

void registerStatusBarHandler(StatusBarController &controller);
