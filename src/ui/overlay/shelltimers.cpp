/*
 * Gives the shell one place to schedule delayed actions, on Qt's timers or on a clock moved by
 * hand. Callers reach it through shellTimers(), which picks the installed timers at each call.
 */
#include "shelltimers.h"

#include <QTimer>

#include <algorithm>

namespace {
class RealShellTimers : public ShellTimers {
public:
    void runAfter(std::chrono::milliseconds delay, QObject *context,
                  std::function<void()> action) override
    {
        if (context)
            QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(action));
        else
            QTimer::singleShot(delay, Qt::PreciseTimer, std::move(action));
    }
};

// Not owned: whoever installs timers keeps them alive until they are replaced.
ShellTimers *g_timers = nullptr;
} // namespace

ShellTimers &shellTimers()
{
    static RealShellTimers real;
    return g_timers ? *g_timers : real;
}

void setShellTimers(ShellTimers *timers)
{
    g_timers = timers;
}

void ManualShellTimers::runAfter(std::chrono::milliseconds delay, QObject *context,
                                 std::function<void()> action)
{
    // Whether there was a context is stored apart, because a QPointer to a destroyed object reads
    // the same as none.
    m_entries.push_back({m_now + qint64(delay.count()), m_nextOrder++, context != nullptr, context,
                         std::move(action)});
}

void ManualShellTimers::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_now + qint64(by.count());
    for (;;) {
        const auto next = std::min_element(
            m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == m_entries.end() || next->due > target)
            break;
        // Taken out before it runs: the action may call runAfter, and a growing vector would
        // invalidate the iterator.
        Entry entry = std::move(*next);
        m_entries.erase(next);
        // The clock stands at the due time while the action runs. In advance(300), an action due
        // at 200 that schedules 100 more gets 300 and still runs.
        m_now = std::max(m_now, entry.due);
        if (!entry.hasContext || entry.context)
            entry.action();
    }
    m_now = target;
}
