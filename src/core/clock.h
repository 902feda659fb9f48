#pragma once

#include <QDateTime>

// The one source of wall-clock and monotonic time, so tests can move time
// (midnight rollovers, session expiry) without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic microseconds; only differences are meaningful.
    virtual qint64 steadyMicros() const = 0;
};

Clock &appClock();

// Makes local-time conversions cheap: with TZ unset, the C library reads the
// zone file again for each of them, which costs more than reading a song row.
// Pins TZ to the system zone file when it is unset; call before any thread starts.
void pinLocalTimeZone();
// Installs a clock for the process (tests); nullptr restores the system clock.
void setAppClock(Clock *clock);

// A clock that only moves when told to.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTime());
    QDateTime now() const override;
    qint64 steadyMicros() const override;
    void setNow(const QDateTime &now);
    void advanceMicros(qint64 micros);
    void advanceMs(qint64 ms) { advanceMicros(ms * 1000); }

private:
    QDateTime m_start;
    qint64 m_micros = 0;
};
