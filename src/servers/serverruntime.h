#pragma once

#include "core/appruntime.h"

class LibrarySyncer;
class MusicServerClient;
class ServerConnectionState;

// The process-wide objects of this floor, beside those of core/appruntime.h.
namespace AppRuntime {
// The server client (HTTP client, attached registry, keep-alive).
MusicServerClient &musicServerClient();
// The connection state; made on first use.
ServerConnectionState &connectionState();
bool hasConnectionState();
// The library syncer; made on first use.
LibrarySyncer &librarySyncer();
// True while the login page covers the window (no server yet, or after a
// logout until the next login is entered): background work for the old
// account (keep-alive, downloads, the queue save) starts nothing meanwhile.
bool loginRequired();
void setLoginRequired(bool required);
} // namespace AppRuntime
