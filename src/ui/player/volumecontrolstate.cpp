/*
 * Keeps the state of a volume bar: how far it is filled, the position previewed under the pointer,
 * and whether it is open. Hovering sets the preview, pressing and moving set the fill, and
 * releasing reports the result through `chosen` as a fraction from 0 to 1. When the pointer leaves
 * the open bar a one-shot timer starts, and the bar closes when it runs out unless the pointer
 * returns or presses first.
 */
#include "volumecontrolstate.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

VolumeControlState::VolumeControlState(QObject *parent) : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(3000);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        setOpen(false);
        Q_EMIT hideTimerActiveChanged();
    });
}

// A value that is not finite counts as 0. The fill follows only until componentComplete(); after
// that, the pointer alone moves it.
void VolumeControlState::setValue(double value)
{
    if (!std::isfinite(value))
        value = 0;
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
    // Later changes of the stored volume show when the control is made again.
    if (!m_complete)
        setFill(m_value * barLength);
}

void VolumeControlState::componentComplete()
{
    m_complete = true;
    setFill(m_value * barLength);
}

QString VolumeControlState::percentText() const
{
    // A preview of 0 stands for "none", so the text falls back to the fill.
    const double shown = m_preview != 0 ? m_preview : m_fill;
    // A hair of floating error must not round 50 % up to 51 %.
    const double percent = std::round(shown / barLength * 100.0 * 1e6) / 1e6;
    // Fractions round up, so 50.2 shows as 51%.
    return QString::number(int(std::ceil(percent))) + u"%"_s;
}

// Follows the fill, not the preview, so hovering leaves the icon alone. Exactly half already
// counts as loud.
QString VolumeControlState::icon() const
{
    const double f = m_fill / barLength;
    if (f == 0)
        return u"muted"_s;
    return f >= 0.5 ? u"loud"_s : u"low"_s;
}

void VolumeControlState::setHideDelay(int ms)
{
    if (ms == m_hideTimer.interval())
        return;
    m_hideTimer.setInterval(std::max(0, ms));
    Q_EMIT hideDelayChanged();
}

double VolumeControlState::clampX(double x)
{
    if (!std::isfinite(x))
        return 0;
    return std::clamp(x, 0.0, barLength);
}

void VolumeControlState::setFill(double fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    Q_EMIT fillChanged();
    Q_EMIT textChanged();
}

void VolumeControlState::setPreview(double preview)
{
    if (preview == m_preview)
        return;
    m_preview = preview;
    Q_EMIT previewChanged();
    Q_EMIT textChanged();
}

void VolumeControlState::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}

// Signals only when a running timer was really stopped.
void VolumeControlState::stopHideTimer()
{
    if (!m_hideTimer.isActive())
        return;
    m_hideTimer.stop();
    Q_EMIT hideTimerActiveChanged();
}

void VolumeControlState::openVolumeBar()
{
    setOpen(true);
}

void VolumeControlState::pointerEntered()
{
    stopHideTimer();
}

// Leaving again restarts the full delay. The preview is cleared so the text returns to the fill.
void VolumeControlState::pointerExited()
{
    if (!m_open)
        return;
    m_hideTimer.start();
    Q_EMIT hideTimerActiveChanged();
    setPreview(0);
}

void VolumeControlState::hover(double x)
{
    if (m_pressed)
        return;
    setPreview(clampX(x));
}

// The preview has to go, since percentText() would prefer it to the fill being dragged.
void VolumeControlState::press(double x)
{
    m_pressed = true;
    stopHideTimer();
    setPreview(0);
    setFill(clampX(x));
}

void VolumeControlState::move(double x)
{
    if (!m_pressed)
        return;
    Q_EMIT active(true);
    setFill(clampX(x));
}

// The pressed flag is cleared before the signals, so a handler already finds the drag over. A
// press without any move still reports its position. m_value is not changed here.
void VolumeControlState::release()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    Q_EMIT active(false);
    Q_EMIT chosen(m_fill / barLength);
}
