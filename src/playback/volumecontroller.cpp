/*
 * Combines the stored volume setting with a song's replay gain into one linear level and hands it
 * to a player. A new setting is stored first and then announced by VolumeChangedEvent; the
 * controller answers that event, and the manager's audioInfo signal, by running applyVolume().
 * That call reads the settings and the current song afresh, so neither trigger has to carry a
 * value.
 */
#include "volumecontroller.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "playback/player.h"
#include "playback/playermanager.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

ReplayGainVolume replayGainVolume(double volume, const ReplayGainSettings &settings,
                                  const QueueItem &item)
{
    if (!settings.enable)
        return {volume, false};
    const double album = item->details().albumGain;
    const double track = item->details().trackGain;
    // A gain of exactly 0.0 counts as missing, so the other one steps in: with preferAlbumGain,
    // album 0.0 and track -6.0 give -6.0.
    const double gain =
        settings.preferAlbumGain ? (album != 0.0 ? album : track) : (track != 0.0 ? track : album);
    if (gain == 0.0)
        return {volume, false};
    // Decibels to a linear factor: -6 dB with no pre-amplification gives about 0.5, so a volume of
    // 0.8 becomes about 0.4. A sum of +3 dB would give 1.41 and is cut to 1.0.
    const double factor =
        std::clamp(std::pow(10.0, (gain + settings.preAmplification) / 20.0), 0.0, 1.0);
    return {volume * factor, true};
}

void setPlayerVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    // Must be stored before the event is posted, since applyVolume() reads the setting back.
    AppSettings::player().volume = volume;
    logInfo(u"音量调整为："_s + QString::number(volume));
    savePlayerSettings();
    AppRuntime::eventBus().post(VolumeChangedEvent{});
}

VolumeController::VolumeController(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    m_volumeSubscription =
        AppRuntime::eventBus().listen<VolumeChangedEvent>(this, [this](const VolumeChangedEvent &) {
            fireAndForget(applyVolume(), u"设置音量失败："_s);
        });
    connect(&manager.events(), &PlayerEvents::audioInfo, this,
            [this] { fireAndForget(applyVolume(), u"设置音量失败："_s); });
}

VolumeController::~VolumeController()
{
    m_volumeSubscription.cancel();
}

QCoro::Task<> VolumeController::applyVolume()
{
    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    if (!item || !AppSettings::isLoaded())
        co_return;
    const ReplayGainSettings &replayGain = AppSettings::replayGain();
    const ReplayGainVolume result =
        replayGainVolume(AppSettings::player().volume, replayGain, *item);
    if (result.gainApplied)
        logDebug(u"设置音量为："_s + QString::number(result.volume));
    // With replay gain the song's own level goes to whatever plays it; the
    // plain setting stays with this computer's output.
    Player *target =
        replayGain.enable ? m_manager.playerFor() : m_manager.playerFor(PlayerType::local);
    if (target)
        co_await target->setVolume(result.volume);
}
