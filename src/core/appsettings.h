#pragma once

#include "core/settingsgroups.h"

#include <functional>

class Debouncer;

// Holder of every persisted settings group for the life of the process. The
// settings load fills it once at start; every change is made to the record
// held here and then saved whole by the group's saver (settingsstore.h).
// Reading a group before the load is a failure (std::logic_error). A
// namespace, so that the floors above add the groups they hold (the server
// registry, servers/musicserversettings.h) without this one knowing them.
namespace AppSettings {
bool isLoaded();

TransformSettings &transform();
PlayModeSettings &playMode();
SortTypeSettings &sortType();
LibrarySettings &library();
PlayerSettings &player();
GestureSettings &gesture();
CustomApiSettings &customApi();
CustomContentSettings &customContent();
ThemeSettings &theme();
DataFetchSettings &dataFetch();
ReplayGainSettings &replayGain();
DisplaySettings &display();
WindowFrameSettings &windowFrame();

int configVersion();
void setConfigVersion(int version);

// The play-queue save behind a trailing debounce of 1 s.
Debouncer &saveQueueDebounced();
// The queue save itself is installed by the playback engine.
void setQueueSaver(std::function<void()> saver);

// Used by the settings load: sets every group at once.
struct Groups {
    TransformSettings transform;
    PlayModeSettings playMode;
    SortTypeSettings sortType;
    LibrarySettings library;
    PlayerSettings player;
    GestureSettings gesture;
    CustomApiSettings customApi;
    CustomContentSettings customContent;
    ThemeSettings theme;
    DataFetchSettings dataFetch;
    ReplayGainSettings replayGain;
    DisplaySettings display;
    WindowFrameSettings windowFrame;
};
void setGroups(Groups groups);
// Tests: back to unloaded.
void resetForTests();
} // namespace AppSettings
