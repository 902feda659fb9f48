#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTime>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string_view>
#include <utility>

// Turns the event loop until `done` holds.
inline void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Shows a window and waits for its first frame: a page then opens in a
// window that already draws, as every page of the app does, and its figure
// leaves out the start of the render loop.
template <typename Window> void showAndDrawOnce(Window &window)
{
    bool drawn = false;
    const auto connection =
        QObject::connect(&window, &Window::frameSwapped, &window, [&drawn] { drawn = true; });
    window.show();
    runUntil([&] {
        window.update();
        return drawn;
    });
    QObject::disconnect(connection);
}

// Keeps the GL driver's compiled shaders where the user's own session keeps
// them, whatever the bench does with XDG_CACHE_HOME next. A software renderer
// compiles each shader it meets the first time, 20-40 ms a frame, and keeps
// it on disk, so the app pays that once per machine and driver, not at each
// start; a cache folder made anew for each run would put that first time
// into every figure. "--cold-shaders" among the arguments gives the bench a
// fresh folder instead, under `home`, to measure that first time. Called
// before the application exists: the driver reads the folder when the
// platform loads it.
inline void keepDriverShaderCache(int argc, char **argv, const QString &home)
{
    if (std::any_of(argv + 1, argv + argc,
                    [](const char *arg) { return std::string_view(arg) == "--cold-shaders"; })) {
        qputenv("MESA_SHADER_CACHE_DIR", (home + u"/shader-cache").toUtf8());
        return;
    }
    if (!qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR"))
        return;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = qEnvironmentVariable("HOME") + u"/.cache";
    qputenv("MESA_SHADER_CACHE_DIR", (cache + u"/mesa_shader_cache").toUtf8());
}

// The item named `name` at or below `root`, depth first; a template so that
// the benches without Qt Quick need not include it.
template <typename Item> Item *findItem(Item *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (Item *child : root->childItems())
        if (Item *found = findItem(child, name))
            return found;
    return nullptr;
}

// The process's own CPU time (user and system, every thread) in milliseconds:
// parsing, mapping and database work, but not the time spent waiting on the server.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The CPU time of the calling thread in milliseconds.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// How long the thread that made it has waited, runnable, for a core (Linux's
// schedstat), in milliseconds; 0 where the kernel does not tell. The file is
// opened once and read again in place: opening it at every frame would cost
// the loop more than what it measures.
class RunDelayProbe {
public:
    RunDelayProbe() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunDelayProbe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunDelayProbe(const RunDelayProbe &) = delete;
    RunDelayProbe &operator=(const RunDelayProbe &) = delete;

    double waitedMs() const
    {
        if (m_fd < 0)
            return 0;
        char text[128];
        const ssize_t size = ::pread(m_fd, text, sizeof text - 1, 0);
        if (size <= 0)
            return 0;
        text[size] = 0;
        // "<time on a core> <time waiting for one> <time slices>", in nanoseconds.
        char *end = nullptr;
        std::strtoull(text, &end, 10);
        return double(std::strtoull(end, nullptr, 10)) / 1e6;
    }

private:
    int m_fd;
};

// The largest resident set the process has had, in megabytes.
inline double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The application object of a bench that wants to know how long the event
// loop was held: times every event it dispatches from the loop itself (socket
// and timer activations, posted events and coroutine resumptions all arrive
// that way) and keeps the longest. Unlike a ticking timer it wakes nobody, so
// it adds nothing to the CPU time it sits beside.
// A bench with windows meters a QGuiApplication: MeteredLoop<QGuiApplication>.
template <typename Base> class MeteredLoop : public Base {
public:
    using Base::Base;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Workers deliver their own events through here too; only the loop thread is metered,
        // and its counters are never touched from another thread.
        if (m_depth > 0 || QThread::currentThread() != this->thread())
            return Base::notify(receiver, event);
        ++m_depth;
        ++m_metered;
        QElapsedTimer held;
        held.start();
        const double cpuBefore = threadCpuMs();
        const QEvent::Type type = event->type();
        const char *receiverClass = receiver->metaObject()->className();
        const bool result = Base::notify(receiver, event);
        const double ms = double(held.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuBefore;
        m_longestMs = std::max(m_longestMs, ms);
        m_longestCpuMs = std::max(m_longestCpuMs, cpuMs);
        ++m_sinceMark.events;
        m_sinceMark.wallMs += ms;
        m_sinceMark.cpuMs += cpuMs;
        // BENCH_TRACE_EVENTS=<ms> names every event that held the loop longer.
        if (m_traceMs > 0 && ms > m_traceMs)
            std::fprintf(stderr, "event %d to %s held the loop %.1f ms (%.1f ms CPU), until %s\n",
                         int(type), receiverClass, ms, cpuMs,
                         qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
        --m_depth;
        return result;
    }

    void resetLongestEvent() { m_longestMs = m_longestCpuMs = 0; }

    // The events metered so far, and what metering them cost the loop: two
    // thread clock reads (system calls) and a wall clock read each, which only
    // the bench spends. Timed on a warm cache and without the bookkeeping, it
    // is rather less than what a metered event pays.
    qint64 meteredEvents() const { return m_metered; }
    static double meteringCpuMs(qint64 events)
    {
        static const double each = [] {
            constexpr int kRounds = 20000;
            const double before = threadCpuMs();
            for (int i = 0; i < kRounds; ++i) {
                QElapsedTimer held;
                held.start();
                threadCpuMs();
                held.nsecsElapsed();
                threadCpuMs();
            }
            return (threadCpuMs() - before) / kRounds;
        }();
        return each * double(events);
    }

    // What the loop dispatched since the last mark: between two frames, it
    // tells a loop kept busy by a run of events from one left waiting for a core.
    struct Dispatched {
        int events = 0;
        double wallMs = 0;
        double cpuMs = 0;
    };
    Dispatched takeDispatched() { return std::exchange(m_sinceMark, Dispatched{}); }
    // Wall time: on a busy machine it includes the time the thread waited for a core.
    double longestEventMs() const { return m_longestMs; }
    // The loop thread's own CPU time in one event.
    double longestEventCpuMs() const { return m_longestCpuMs; }

private:
    int m_depth = 0;
    qint64 m_metered = 0;
    double m_longestMs = 0;
    double m_longestCpuMs = 0;
    Dispatched m_sinceMark;
    int m_traceMs = qEnvironmentVariableIntValue("BENCH_TRACE_EVENTS");
};
using MeteredApplication = MeteredLoop<QCoreApplication>;

// One figure line: "figure: <name> value=<number> unit=<unit> n=<size>".
inline void printFigure(const char *name, double value, const char *unit, long long n = -1)
{
    if (n >= 0)
        std::printf("figure: %s value=%.3f unit=%s n=%lld\n", name, value, unit, n);
    else
        std::printf("figure: %s value=%.3f unit=%s\n", name, value, unit);
    std::fflush(stdout);
}
