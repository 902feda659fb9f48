/*
 * Passes the online-quality page's reads and choices through to the held transfer settings, with
 * no copy of its own. Each getter works out its value from those settings or the current server
 * when it is read. Each choice goes through changeTransformSettings first and then emits the one
 * shared signal, so bindings read every property again and see the new value.
 */
#include "audioqualitysettingspagestate.h"

#include "audioquality.h"
#include "servers/musicserversettings.h"

AudioQualitySettingsPageState::AudioQualitySettingsPageState(QObject *parent) : QObject(parent)
{
}

QVariantList AudioQualitySettingsPageState::wifiQualities() const
{
    return audioQualityMenuEntries(heldTransformSettings().wifiOnlineAudioQuality);
}

bool AudioQualitySettingsPageState::waitForTranscodeOffered() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no argument.
    return ::waitForTranscodeOffered(currentServerType());
}

bool AudioQualitySettingsPageState::waitForTranscode() const
{
    return heldTransformSettings().waitForTranscode.value_or(false);
}

bool AudioQualitySettingsPageState::aacOffered() const
{
    return aacTranscodeOffered(currentServerType());
}

bool AudioQualitySettingsPageState::mp3Chosen() const
{
    // This and aacChosen are both false when neither format is held.
    return heldTransformSettings().transcodeFormats == AudioFormat::mp3;
}

bool AudioQualitySettingsPageState::aacChosen() const
{
    return heldTransformSettings().transcodeFormats == AudioFormat::aac;
}

void AudioQualitySettingsPageState::chooseWifiQuality(int quality)
{
    // QML passes a plain int, so the range is checked before the cast; a number outside the enum
    // changes nothing and emits nothing.
    if (quality < 0 || quality >= enumCount<AudioQuality>())
        return;
    changeTransformSettings(
        [quality](TransformSettings &t) { t.wifiOnlineAudioQuality = AudioQuality(quality); });
    Q_EMIT changed();
}

void AudioQualitySettingsPageState::setWaitForTranscode(bool value)
{
    changeTransformSettings([value](TransformSettings &t) { t.waitForTranscode = value; });
    Q_EMIT changed();
}

void AudioQualitySettingsPageState::chooseMp3()
{
    changeTransformSettings([](TransformSettings &t) { t.transcodeFormats = AudioFormat::mp3; });
    Q_EMIT changed();
}

void AudioQualitySettingsPageState::chooseAac()
{
    changeTransformSettings([](TransformSettings &t) { t.transcodeFormats = AudioFormat::aac; });
    Q_EMIT changed();
}
