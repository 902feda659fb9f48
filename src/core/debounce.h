#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Trailing debounce: each call cancels the pending run and schedules a new one.
class Debouncer : public QObject {
    Q_OBJECT
public:
    Debouncer(std::chrono::milliseconds delay, std::function<void()> action,
              QObject *parent = nullptr);
    void call();
    void cancel();
    bool isPending() const { return m_timer.isActive(); }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

// Leading-edge throttle: the first call runs at once, further calls within the
// interval are dropped.
class Throttle {
public:
    explicit Throttle(std::chrono::milliseconds interval) : m_interval(interval) {}
    // True when the caller may run now.
    bool tryAcquire();
    void reset() { m_lastMicros = -1; }

private:
    std::chrono::milliseconds m_interval;
    qint64 m_lastMicros = -1;
};
