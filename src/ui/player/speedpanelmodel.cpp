/*
 * Holds the speed shown on the panel and sends it to the current output. Dragging changes only the
 * shown value; releasing the slider or choosing a preset also starts applySpeedSelection(), which
 * is not awaited. Shown values pass through setSpeed(), which rounds and limits them.
 */
#include "speedpanelmodel.h"

#include "core/logging.h"
#include "core/tasks.h"
#include "playback/player.h"
#include "playback/playermanager.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The slider's steps are tenths: a drag lands on one, whatever the pixels.
double toTenths(double value)
{
    return std::round(value * 10.0) / 10.0;
}

QCoro::Task<> setOutputSpeed(QPointer<Player> output, double speed)
{
    if (!output)
        co_return;
    co_await output->setSpeed(speed);
}
} // namespace

QString playbackSpeedText(double speed)
{
    // Six significant digits print 1.0 as "1", so ".0" is added when there is no point.
    QString text = QString::number(speed, 'g', 6);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text + u"x"_s;
}

SpeedPanelModel::SpeedPanelModel(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    if (Player *output = manager.playerFor())
        m_speed = output->speed();
}

QVariantList SpeedPanelModel::presets() const
{
    QVariantList list;
    for (const double v : {0.8, 1.0, 1.2, 1.5, 2.0})
        list << QVariantMap{{u"value"_s, v}, {u"label"_s, playbackSpeedText(v)}};
    return list;
}

// The lower limit is 0, not minimumSpeed, so the slider can follow a drag to its left end. A value
// that is not finite leaves the speed as it was.
void SpeedPanelModel::setSpeed(double speed)
{
    if (!std::isfinite(speed))
        return;
    speed = std::clamp(toTenths(speed), 0.0, maximumSpeed);
    if (speed == m_speed)
        return;
    m_speed = speed;
    Q_EMIT speedChanged();
}

void SpeedPanelModel::dragTo(double value)
{
    setSpeed(value);
}

// Released at 0.04, the value rounds to 0 and is then raised to 0.1, so the panel shows what is
// applied.
void SpeedPanelModel::release(double value)
{
    setSpeed(value);
    if (m_speed < minimumSpeed) {
        m_speed = minimumSpeed;
        Q_EMIT speedChanged();
    }
    fireAndForget(applySpeedSelection(), u"设置播放速度失败："_s);
}

// Applies even when the shown speed already equals the preset.
void SpeedPanelModel::choosePreset(double value)
{
    setSpeed(value);
    fireAndForget(applySpeedSelection(), u"设置播放速度失败："_s);
}

QCoro::Task<> SpeedPanelModel::applySpeedSelection()
{
    Player *output = m_manager.playerFor();
    if (!output)
        co_return;
    logInfo(u"设置播放速度："_s + QString::number(m_speed));
    // Repeats the minimum because this method is public and could run while a drag shows 0.
    co_await setOutputSpeed(output, std::max(m_speed, minimumSpeed));
}
