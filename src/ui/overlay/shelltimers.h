#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

// The waits of the shell's animations and toasts (the overlay's 200 ms, a
// toast's 3 s). The app waits on real timers; a test installs a
// ManualShellTimers and moves time by hand, so nothing sleeps.
class ShellTimers {
public:
    virtual ~ShellTimers() = default;
    // Runs `action` once after `delay`, unless `context` has gone by then.
    virtual void runAfter(std::chrono::milliseconds delay, QObject *context,
                          std::function<void()> action) = 0;
};

ShellTimers &shellTimers();
// Installs the timers of the process (tests); nullptr restores the real ones.
void setShellTimers(ShellTimers *timers);

// Time that moves only when told to. Actions due at the same moment run in
// the order they were scheduled.
class ManualShellTimers : public ShellTimers {
public:
    void runAfter(std::chrono::milliseconds delay, QObject *context,
                  std::function<void()> action) override;
    // Moves time forward, running every action that falls due on the way,
    // including those scheduled by an action that ran.
    void advance(std::chrono::milliseconds by);
    qint64 nowMs() const { return m_now; }
    int pendingCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        qint64 due;
        quint64 order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::vector<Entry> m_entries;
    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
};
