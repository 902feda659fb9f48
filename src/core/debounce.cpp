/*
 * Limits how often work runs, either by restarting a single-shot timer that fires after the last
 * call, or by comparing steady-clock readings.
 */
#include "debounce.h"

#include "clock.h"
#include "logging.h"

using namespace Qt::StringLiterals;

Debouncer::Debouncer(std::chrono::milliseconds delay, std::function<void()> action, QObject *parent)
    : QObject(parent), m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_action)
            return;
        try {
            m_action();
        } catch (const std::exception &e) {
            logError(u"延迟任务失败："_s + QString::fromUtf8(e.what()));
        }
    });
}

void Debouncer::call()
{
    m_timer.start();
}

void Debouncer::cancel()
{
    m_timer.stop();
}

bool Throttle::tryAcquire()
{
    const qint64 now = appClock().steadyMicros();
    // Refused calls leave the mark alone and so never prolong the wait: with 100 ms, calls at 0,
    // 60 and 110 ms give true, false, true.
    if (m_lastMicros >= 0 && now - m_lastMicros < qint64(m_interval.count()) * 1000)
        return false;
    m_lastMicros = now;
    return true;
}
