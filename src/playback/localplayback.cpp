#include "localplayback.h"

#include "core/appsettings.h"
#include "core/tasks.h"
#include "playback/localplayer.h"
#include "playback/playermanager.h"
#include "playback/queuepersistence.h"
#include "playback/volumecontroller.h"
#include "servers/serverruntime.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void installLocalPlayback(PlayerManager &manager, MpvPlayer::Options platformOptions)
{
    PlayerManagerHooks &hooks = manager.hooks();
    hooks.restoreLastQueue = [](PlayQueueManager &queue) { return restoreLastQueue(queue); };
    // The cast output comes with its own part.
    hooks.createPlayer = [platformOptions](PlayerType type,
                                           PlayQueueManager &queue) -> std::unique_ptr<Player> {
        if (type != PlayerType::local)
            return nullptr;
        return std::make_unique<LocalPlayer>(queue, platformOptions);
    };
    hooks.createVolumeController = [&manager] { new VolumeController(manager, &manager); };
    const QPointer<PlayerManager> target(&manager);
    AppSettings::setQueueSaver([target] {
        // A logout forgot the saved queue; a late play-state change of the
        // pause it made must not write it back.
        if (target && !AppRuntime::loginRequired())
            fireAndForget(saveQueueState(*target), u"保存播放队列失败："_s);
    });
}
