/*
 * Routes time reads through one replaceable process-wide clock, with a real clock, built on the
 * first call, as the fallback. The installed pointer is neither owned nor locked, so a replacement
 * must outlive its use.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
class SystemClock : public Clock {
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 steadyMicros() const override { return m_timer.nsecsElapsed() / 1000; }

private:
    QElapsedTimer m_timer;
};

Clock *g_clock = nullptr;
} // namespace

Clock &appClock()
{
    static SystemClock systemClock;
    return g_clock ? *g_clock : systemClock;
}

void setAppClock(Clock *clock)
{
    g_clock = clock;
}

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start))
{
}

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(m_micros / 1000);
}

qint64 ManualClock::steadyMicros() const
{
    return m_micros;
}

void ManualClock::setNow(const QDateTime &now)
{
    // Only the offset moves, so wall and steady time shift together: at 5 s past the start,
    // setting 8 s past it adds 3,000,000 µs. An earlier time moves the steady count backwards.
    m_micros += m_start.addMSecs(m_micros / 1000).msecsTo(now) * 1000;
}

void ManualClock::advanceMicros(qint64 micros)
{
    m_micros += micros;
}

void pinLocalTimeZone()
{
    // ":" + file: the same zone the system uses, read once. A zone change of
    // the system shows after the next start.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(u"/etc/localtime"_s))
        qputenv("TZ", ":/etc/localtime");
}
