/*
 * Wraps the manager's player factory so that a DLNA request gets a DlnaPlayer and other types
 * still reach the factory installed before, or null without one.
 */
#include "castplayback.h"

#include "playback/dlnaplayer.h"
#include "playback/playermanager.h"

void installCastPlayback(PlayerManager &manager, CastLayer &cast, RepeatingTimers &timers)
{
    PlayerManagerHooks &hooks = manager.hooks();
    hooks.createPlayer = [others = hooks.createPlayer, &cast, &timers](
                             PlayerType type, PlayQueueManager &queue) -> std::unique_ptr<Player> {
        if (type == PlayerType::dlna)
            return std::make_unique<DlnaPlayer>(queue, cast, timers);
        return others ? others(type, queue) : nullptr;
    };
}
