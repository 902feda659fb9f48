#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QTime>

#include <sys/resource.h>

#include <cstdio>

// The process's own CPU time (user and system, every thread) in milliseconds:
// parsing, mapping and database work, but not the time spent waiting on the server.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The largest resident set the process has had, in megabytes.
inline double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Measures how long the event loop stays away: a fine-grained timer notes
// the longest gap between two of its ticks beyond its own interval.
class LoopBlockProbe : public QObject {
public:
    explicit LoopBlockProbe(int intervalMs = 2) : m_intervalMs(intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double gap = m_clock.nsecsElapsed() / 1e6;
            m_clock.restart();
            if (gap - m_intervalMs > m_longestMs)
                m_longestMs = gap - m_intervalMs;
            // BENCH_TRACE_BLOCKS=1 tells when the loop stood still, to match
            // the gaps with the log's timestamps.
            if (gap > 15 && qEnvironmentVariableIsSet("BENCH_TRACE_BLOCKS"))
                std::fprintf(stderr, "block %.1f ms at %s\n", gap,
                             qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
        });
    }

    void start()
    {
        m_longestMs = 0;
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestBlockMs() const { return m_longestMs; }

private:
    int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longestMs = 0;
};

// One figure line: "figure: <name> value=<number> unit=<unit> n=<size>".
inline void printFigure(const char *name, double value, const char *unit, long long n = -1)
{
    if (n >= 0)
        std::printf("figure: %s value=%.3f unit=%s n=%lld\n", name, value, unit, n);
    else
        std::printf("figure: %s value=%.3f unit=%s\n", name, value, unit);
    std::fflush(stdout);
}
