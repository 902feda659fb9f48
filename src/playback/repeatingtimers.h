#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

class ManualClock;

// The repeating timers of an output (a renderer's position poll). The app
// runs them on real timers; a test installs ManualRepeatingTimers and moves
// time by hand, so nothing sleeps.
class RepeatingTimers {
public:
    virtual ~RepeatingTimers() = default;
    // Runs `action` every `interval` until `context` has gone.
    virtual void every(std::chrono::milliseconds interval, QObject *context,
                       std::function<void()> action) = 0;
};

// Real timers, each a child of its context.
RepeatingTimers &systemRepeatingTimers();

// Time that moves only when told to, together with the clock the throttles
// read when one is given. Actions due at the same moment run in the order
// they were registered.
class ManualRepeatingTimers : public RepeatingTimers {
public:
    explicit ManualRepeatingTimers(ManualClock *clock = nullptr) : m_clock(clock) {}
    void every(std::chrono::milliseconds interval, QObject *context,
               std::function<void()> action) override;
    // Moves time forward, running every action that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // The intervals registered and still alive, in registration order.
    std::vector<std::chrono::milliseconds> intervals() const;

private:
    struct Entry {
        qint64 interval;
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    ManualClock *m_clock;
    std::vector<Entry> m_entries;
    qint64 m_now = 0;
};
