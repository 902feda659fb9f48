#include "serverruntime.h"

#include "servers/librarysyncer.h"
#include "servers/musicserverclient.h"
#include "servers/serverconnectionstate.h"

MusicServerClient &AppRuntime::musicServerClient()
{
    // Like the bus, never deleted: connectors and timers may still reach it at exit.
    static MusicServerClient *client = new MusicServerClient();
    return *client;
}

namespace {
ServerConnectionState *g_connectionState = nullptr;
bool g_loginRequired = false;
} // namespace

bool AppRuntime::loginRequired()
{
    return g_loginRequired;
}

void AppRuntime::setLoginRequired(bool required)
{
    g_loginRequired = required;
}

ServerConnectionState &AppRuntime::connectionState()
{
    if (!g_connectionState)
        g_connectionState = new ServerConnectionState();
    return *g_connectionState;
}

bool AppRuntime::hasConnectionState()
{
    return g_connectionState != nullptr;
}

LibrarySyncer &AppRuntime::librarySyncer()
{
    // Never deleted, like the bus: a run may still be finishing at exit.
    static LibrarySyncer *syncer = new LibrarySyncer();
    return *syncer;
}
