#pragma once

#include "core/settingsgroups.h"

#include <functional>
#include <memory>
#include <optional>

class Debouncer;
class MusicServerSettings;
struct QueueState;

// Holder of every persisted settings group for the life of the process. The
// settings load fills it once at start; every change is made to the record
// held here and then saved whole by the group's saver (settingsstore.h).
// Reading a group before the load is a failure (std::logic_error).
class AppSettings {
public:
    static bool isLoaded();

    static MusicServerSettings &musicServer();
    static TransformSettings &transform();
    static PlayModeSettings &playMode();
    static SortTypeSettings &sortType();
    static LibrarySettings &library();
    static PlayerSettings &player();
    static GestureSettings &gesture();
    static CustomApiSettings &customApi();
    static CustomContentSettings &customContent();
    static ThemeSettings &theme();
    static DataFetchSettings &dataFetch();
    static ReplayGainSettings &replayGain();
    static DisplaySettings &display();
    static WindowFrameSettings &windowFrame();

    static int configVersion();
    static void setConfigVersion(int version);

    // The play-queue save behind a trailing debounce of 1 s.
    static Debouncer &saveQueueDebounced();
    // The queue save itself is installed by the playback engine.
    static void setQueueSaver(std::function<void()> saver);

    // Used by the settings load: sets every group at once.
    struct Groups {
        std::shared_ptr<MusicServerSettings> musicServer;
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
    static void setGroups(Groups groups);
    // Tests: fresh defaults everywhere and an empty registry, or back to unloaded.
    static void useFreshDefaultsForTests();
    static void resetForTests();
};

// The play queue read at start or last saved; none without one.
std::optional<QueueState> &lastPlaylist();
