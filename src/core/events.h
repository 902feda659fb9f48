#pragma once

#include "eventbus.h"

#include <QObject>
#include <QString>

#include <optional>

namespace BackgroundTaskTypes {
Q_NAMESPACE
// Declaration order is the stored index: never reorder.
enum class BackgroundTaskType {
    connectServer,
    loadHomeData,
    downloadAudio,
    getServerStatus,
    loadingData,
    loadingSongList,
    loadingFavorite, // declared for its text; nothing posts it
    loadingAlbum,
    loadingArtist,
    loadingSong,
};
Q_ENUM_NS(BackgroundTaskType)
} // namespace BackgroundTaskTypes
using BackgroundTaskTypes::BackgroundTaskType;

// The type's own text, shown when an event carries none.
QString backgroundTaskStandardText(BackgroundTaskType type, bool chinese);

// The app's lifecycle state, posted at each change: Qt::ApplicationHidden
// while the main window is hidden or minimised (the app is paused, out of
// sight), Qt::ApplicationInactive while it shows without focus, and
// Qt::ApplicationActive while it has focus (resumed). The desktop app never
// reports Qt::ApplicationSuspended.
struct AppLifecycleEvent : AppEvent {
    explicit AppLifecycleEvent(Qt::ApplicationState s) : state(s) {}
    Qt::ApplicationState state;
};

// The state as the log names it: "AppLifecycleState.paused" (hidden),
// "AppLifecycleState.inactive", "AppLifecycleState.resumed" (active) and
// "AppLifecycleState.suspended".
QString lifecycleStateText(Qt::ApplicationState state);

struct BackgroundTaskEvent : AppEvent {
    BackgroundTaskType type = BackgroundTaskType::loadingData;
    bool running = false;
    // Worth listing in the background-task panel: downloads and the library
    // sync's progress. The panel opens only when a listed task has it.
    bool showInPanel = false;
    bool started = true;
    int count = 0;
    std::optional<QString> text;
    std::optional<QString> route;

    bool operator==(const BackgroundTaskEvent &other) const
    {
        return type == other.type && running == other.running && showInPanel == other.showInPanel &&
               started == other.started && count == other.count && text == other.text &&
               route == other.route;
    }
};

// Playlists, favourites or cached files changed: list views reload.
struct LibraryChangedEvent : AppEvent {};

// True after the user enters the home page from a successful login, false at logout.
struct LoginChangedEvent : AppEvent {
    explicit LoginChangedEvent(bool in) : loggedIn(in) {}
    bool loggedIn;
};

// A display-related setting changed.
struct SettingsChangedEvent : AppEvent {};

// Volume or replay-gain settings changed.
struct VolumeChangedEvent : AppEvent {};

// Playback waits for the server to finish transcoding the current song
// (true), or the stream is ready (false).
struct TranscodeWaitEvent : AppEvent {
    explicit TranscodeWaitEvent(bool w) : waiting(w) {}
    bool waiting;
};

// The sleep timer started, ticked, was cancelled or stopped playback.
struct SleepTimerEvent : AppEvent {};
