#include "replaygainsettingspagestate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/settingsstore.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The group as held; its defaults while the settings are not loaded (a page
// made before start-up read them), when changes stay in this page alone.
ReplayGainSettings &held()
{
    static ReplayGainSettings unloaded;
    return AppSettings::isLoaded() ? AppSettings::replayGain() : unloaded;
}

double clampedPreamp(double decibels)
{
    if (std::isnan(decibels))
        return 0.0;
    return std::clamp(decibels, kPreampMin, kPreampMax);
}

// The slider's values are floating steps of 0.1; keep what is stored on the
// tenth the user saw.
double tenths(double decibels)
{
    return std::round(clampedPreamp(decibels) * 10.0) / 10.0;
}

} // namespace

QString preampValueText(double decibels)
{
    double shown = tenths(decibels);
    if (shown == 0.0)
        shown = 0.0; // drops the sign of -0.0
    return QString::number(shown, 'f', 1) + u" dB"_s;
}

ReplayGainSettingsPageState::ReplayGainSettingsPageState(QObject *parent) : QObject(parent)
{
}

bool ReplayGainSettingsPageState::enable() const
{
    return held().enable;
}

bool ReplayGainSettingsPageState::preferAlbumGain() const
{
    return held().preferAlbumGain;
}

double ReplayGainSettingsPageState::preAmplification() const
{
    return clampedPreamp(held().preAmplification);
}

QString ReplayGainSettingsPageState::preAmplificationText() const
{
    return preampValueText(held().preAmplification);
}

void ReplayGainSettingsPageState::setEnable(bool value)
{
    held().enable = value;
    saveAndAnnounce();
}

void ReplayGainSettingsPageState::setPreferAlbumGain(bool value)
{
    held().preferAlbumGain = value;
    saveAndAnnounce();
}

void ReplayGainSettingsPageState::setPreferTrackGain(bool value)
{
    setPreferAlbumGain(!value);
}

void ReplayGainSettingsPageState::resetPreAmplification()
{
    held().preAmplification = 0.0;
    saveAndAnnounce();
}

void ReplayGainSettingsPageState::movePreAmplification(double value)
{
    held().preAmplification = tenths(value);
    Q_EMIT changed();
}

void ReplayGainSettingsPageState::commitPreAmplification(double value)
{
    held().preAmplification = tenths(value);
    saveAndAnnounce();
}

void ReplayGainSettingsPageState::saveAndAnnounce()
{
    if (AppSettings::isLoaded())
        saveReplayGainSettings();
    Q_EMIT changed();
    AppRuntime::eventBus().post(VolumeChangedEvent{});
}
