/*
 * Runs actions repeatedly, either on Qt timers driven by the event loop or on a time counter moved
 * by hand. In the manual form every() appends an entry with its first due time, and advance()
 * jumps from one due moment to the next, running the actions inside the call.
 */
#include "repeatingtimers.h"

#include "core/clock.h"

#include <QTimer>

#include <limits>

namespace {

class SystemRepeatingTimers : public RepeatingTimers {
public:
    void every(std::chrono::milliseconds interval, QObject *context,
               std::function<void()> action) override
    {
        auto *timer = new QTimer(context);
        timer->setInterval(interval);
        QObject::connect(timer, &QTimer::timeout, context, std::move(action));
        timer->start();
    }
};

} // namespace

RepeatingTimers &systemRepeatingTimers()
{
    static SystemRepeatingTimers timers;
    return timers;
}

void ManualRepeatingTimers::every(std::chrono::milliseconds interval, QObject *context,
                                  std::function<void()> action)
{
    // At least 1 ms: with an interval of 0 an entry would stay due at the same moment and
    // advance() would never end.
    const qint64 ms = std::max<qint64>(1, interval.count());
    m_entries.push_back({ms, m_now + ms, QPointer<QObject>(context), std::move(action)});
}

void ManualRepeatingTimers::advance(std::chrono::milliseconds by)
{
    const qint64 end = m_now + by.count();
    // Each round finds the earliest due moment up to the end. From 0, intervals of 300 and 500
    // advanced by 1000 stop at 300, 500, 600, 900 and 1000.
    for (;;) {
        qint64 next = std::numeric_limits<qint64>::max();
        for (const Entry &entry : m_entries) {
            if (entry.context && entry.due <= end)
                next = std::min(next, entry.due);
        }
        if (next == std::numeric_limits<qint64>::max())
            break;
        // The clock moves before the actions run, so they read the moment they were due.
        if (m_clock)
            m_clock->advanceMs(next - m_now);
        m_now = next;
        // An action may register another timer: walk by index.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].context || m_entries[i].due != next)
                continue;
            m_entries[i].due += m_entries[i].interval;
            // Copied because an action that registers a timer may reallocate m_entries and destroy
            // the function while it runs.
            const std::function<void()> action = m_entries[i].action;
            action();
        }
    }
    if (m_clock)
        m_clock->advanceMs(end - m_now);
    m_now = end;
}

std::vector<std::chrono::milliseconds> ManualRepeatingTimers::intervals() const
{
    std::vector<std::chrono::milliseconds> alive;
    for (const Entry &entry : m_entries) {
        if (entry.context)
            alive.emplace_back(entry.interval);
    }
    return alive;
}
