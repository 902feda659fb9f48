/*
 * Edits the long-audio player settings: two switches and a minimum length typed as text. The
 * switches write to the loaded settings, save and signal, while typed text passes through
 * typedMinutes and is stored only from 3 minutes up. The constructor fills the text from the
 * stored length, or from the default when the settings are not loaded.
 */
#include "longaudiosettingsstate.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "core/utils.h"
#include "ui/overlay/modaloverlaynotifier.h"

using namespace Qt::StringLiterals;

// Gives nothing for blank text, non-integers and numbers too large for an int: " 15 " gives 15,
// "3.5" gives nothing. Negative numbers pass and are left to the caller.
std::optional<int> typedMinutes(const QString &text)
{
    if (isBlank(text))
        return std::nullopt;
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return minutes;
}

LongAudioSettingsState::LongAudioSettingsState(QObject *parent)
    : QObject(parent),
      m_minutesText(QString::number(AppSettings::isLoaded()
                                        ? AppSettings::player().longAudioMinDuration
                                        : PlayerSettings().longAudioMinDuration))
{
}

bool LongAudioSettingsState::excludeLongAudio() const
{
    return AppSettings::isLoaded() && AppSettings::player().excludeLongAudio;
}

void LongAudioSettingsState::setExcludeLongAudio(bool value)
{
    if (!AppSettings::isLoaded())
        return;
    AppSettings::player().excludeLongAudio = value;
    savePlayerSettings();
    Q_EMIT changed();
}

bool LongAudioSettingsState::saveLongAudioProgress() const
{
    return AppSettings::isLoaded() && AppSettings::player().saveLongAudioProgress;
}

void LongAudioSettingsState::setSaveLongAudioProgress(bool value)
{
    if (!AppSettings::isLoaded())
        return;
    AppSettings::player().saveLongAudioProgress = value;
    savePlayerSettings();
    Q_EMIT changed();
}

void LongAudioSettingsState::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

void LongAudioSettingsState::editMinutes(const QString &text)
{
    const std::optional<int> minutes = typedMinutes(text);
    // Blank or unreadable input is ignored without a toast, so clearing the field to retype brings
    // no warning.
    if (!minutes || !AppSettings::isLoaded())
        return;
    // 3 is the smallest length stored; 2, 0 or -5 lead to the toast and leave the stored value as
    // it was.
    if (*minutes > 2) {
        AppSettings::player().longAudioMinDuration = *minutes;
        savePlayerSettings();
        return;
    }
    if (m_overlay)
        m_overlay->closeOverlayWithInfoToast(
            pickText(u"时长不能低于3分钟"_s, u"Duration cannot be less than 3 minutes"_s));
}
