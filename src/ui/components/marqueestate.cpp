/*
 * Decides when, how far and how fast content too wide for its box scrolls, and leaves the movement
 * to whoever handles scrollRequested(). A new width given to measure() resets the position and
 * calls startMarqueeCycle(), which notes whether the content overflows and starts the pause timer.
 * Its timeout runs scrollStep(), which sets target and duration before it signals.
 */
#include "marqueestate.h"

#include <algorithm>
#include <cmath>

MarqueeState::MarqueeState(QObject *parent) : QObject(parent)
{
    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, &MarqueeState::scrollStep);
}

void MarqueeState::setGap(double gap)
{
    if (m_gap == gap)
        return;
    m_gap = gap;
    Q_EMIT settingsChanged();
    Q_EMIT layoutChanged();
}

void MarqueeState::setSpeed(double speed)
{
    if (m_speed == speed)
        return;
    m_speed = speed;
    Q_EMIT settingsChanged();
}

void MarqueeState::setLoop(bool loop)
{
    if (m_loop == loop)
        return;
    m_loop = loop;
    Q_EMIT settingsChanged();
}

void MarqueeState::setPause(int ms)
{
    if (m_pause == ms)
        return;
    m_pause = ms;
    Q_EMIT settingsChanged();
}

void MarqueeState::setCenterWhenFits(bool center)
{
    if (m_centerWhenFits == center)
        return;
    m_centerWhenFits = center;
    Q_EMIT settingsChanged();
}

void MarqueeState::setBoxWidth(double width)
{
    if (m_boxWidth == width)
        return;
    // Only the blank after the content follows the box; centring and the
    // scroll wait for the next content.
    m_boxWidth = width;
    Q_EMIT layoutChanged();
}

double MarqueeState::trailingGap() const
{
    // A box of 200 with content of 150 and a gap of 20 gives 70; content wider than the box leaves
    // just the gap.
    return std::max(m_boxWidth - m_contentWidth, 0.0) + m_gap;
}

void MarqueeState::setOffset(double offset)
{
    // One full turn is content plus gap, so with 300 and 50 an offset of 350 becomes 0.
    if (offset >= m_contentWidth + m_gap && m_contentWidth > 0)
        offset = 0;
    if (m_offset == offset)
        return;
    m_offset = offset;
    Q_EMIT offsetChanged();
}

void MarqueeState::measure(double contentWidth)
{
    if (contentWidth == m_contentWidth)
        return;
    m_contentWidth = contentWidth;
    m_pauseTimer.stop();
    // Sent before the offset is zeroed, so that a listener can stop its running scroll first.
    Q_EMIT scrollReset();
    m_offset = 0;
    Q_EMIT offsetChanged();
    m_leadingGap =
        m_centerWhenFits && m_contentWidth < m_boxWidth ? (m_boxWidth - m_contentWidth) / 2 : 0;
    Q_EMIT layoutChanged();
    startMarqueeCycle();
}

void MarqueeState::startMarqueeCycle()
{
    const bool overflowing = m_contentWidth > m_boxWidth;
    if (overflowing != m_overflowing) {
        m_overflowing = overflowing;
        Q_EMIT layoutChanged();
    }
    // Started even when the content fits; scrollStep() then does nothing.
    m_pauseTimer.start(std::max(0, m_pause));
}

double MarqueeState::scrollDistance(double content, double box, double gap, bool loop)
{
    return loop ? content + gap : content - box;
}

int MarqueeState::scrollDurationMs(double distance, double speed)
{
    if (speed <= 0)
        return 0;
    // A distance of 350 at speed 50 takes 350 / 86 seconds, floored to 4069 ms.
    return int(std::floor(distance / (speed * 1.72) * 1000));
}

void MarqueeState::scrollStep()
{
    if (!m_overflowing)
        return;
    // Gap, speed and loop are read only now, so changes made during the pause still count.
    m_scrollTarget = scrollDistance(m_contentWidth, m_boxWidth, m_gap, m_loop);
    m_scrollDuration = scrollDurationMs(m_scrollTarget, m_speed);
    Q_EMIT scrollRequested();
}
