#pragma once

#include "servers/musicserverapi.h"

class HttpClient;

// Where the server kinds plug in: the implementation factory of each kind and
// the interceptors of the kinds that have one.

// The factory of a kind's implementation; null for a kind not built in.
ServerApiFactory builtInServerApiFactory(MusicServerType kind);

// Installs the kinds' interceptors on the server HTTP client, in their fixed
// order: Navidrome, Subsonic, Audio Station, Plex.
void installServerInterceptors(HttpClient &client);
