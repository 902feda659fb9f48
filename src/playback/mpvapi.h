#pragma once

#include <mpv/client.h>

// The few functions of libmpv the player calls. The library is not linked:
// it and the codec libraries it pulls in hold tens of megabytes the app needs
// only once something plays, so it is opened when a player first needs it.
struct MpvApi {
    decltype(&mpv_create) create;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_request_log_messages) requestLogMessages;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_observe_property) observeProperty;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_command_async) commandAsync;
    decltype(&mpv_command_node_async) commandNodeAsync;
    decltype(&mpv_set_property_async) setPropertyAsync;
    decltype(&mpv_error_string) errorString;
};

// Opens libmpv on the first call and keeps it open for the life of the
// process. Null when it could not be opened or lacks a function (logged on
// that first call); every later call answers the same.
const MpvApi *mpvApi();
