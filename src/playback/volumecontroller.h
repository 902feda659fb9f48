#pragma once

#include "core/eventbus.h"
#include "core/settingsgroups.h"
#include "playback/queueitem.h"

#include <QCoroTask>
#include <QObject>

class PlayerManager;

// The linear output volume of an item: the volume setting, lowered by the
// item's replay gain when that is on. The gain never raises the volume above
// the setting. `gainApplied` tells whether a gain was used.
struct ReplayGainVolume {
    double volume = 1.0;
    bool gainApplied = false;
};
ReplayGainVolume replayGainVolume(double volume, const ReplayGainSettings &settings,
                                  const QueueItem &item);

// Stores the volume setting (clamped to 0..1), saves it and posts
// VolumeChangedEvent, after which the output follows.
void setPlayerVolume(double volume);

// Sets the output volume of the current song from the volume setting and its
// replay gain, whenever the song changes and whenever VolumeChangedEvent says
// the volume or the replay-gain settings did. The views only change the
// settings and post the event.
class VolumeController : public QObject {
    Q_OBJECT
public:
    explicit VolumeController(PlayerManager &manager, QObject *parent = nullptr);
    ~VolumeController() override;

    QCoro::Task<> applyVolume();

private:
    PlayerManager &m_manager;
    Subscription m_volumeSubscription;
};
