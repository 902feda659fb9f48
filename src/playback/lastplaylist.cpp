/*
 * Holds the last play queue in one process-wide optional, filled when the settings load; a read
 * that throws is logged and leaves it empty.
 */
#include "lastplaylist.h"

#include "core/settingsstore.h"

using namespace Qt::StringLiterals;

namespace {

const QString kLastPlaylistKey = u"last_playlist"_s;

void readLastPlaylist()
{
    try {
        lastPlaylist() = readSetting(kLastPlaylistKey, queueStateFromJson);
        return;
    } catch (const std::exception &e) {
        logUnreadableSetting(kLastPlaylistKey, e);
    }
    lastPlaylist() = std::nullopt;
}

} // namespace

std::optional<QueueState> &lastPlaylist()
{
    // Created on first use, then shared by reference with callers.
    static std::optional<QueueState> state;
    return state;
}

void installLastPlaylistLoad()
{
    settingsLoadParts().readLastPlaylist = readLastPlaylist;
}

void clearLastPlaylist()
{
    removeSetting(kLastPlaylistKey);
}
