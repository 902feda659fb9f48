#pragma once

#include "servers/httptypes.h"

// The Plex interceptor of the server client: prints the failures of Plex
// requests to the console and turns the account service's "verification code
// needed" answer into a twoFactorRequired failure. Requests and answers pass
// unchanged.
class PlexInterceptor : public ServerKindInterceptor {
public:
    PlexInterceptor() : ServerKindInterceptor(MusicServerType::plex) {}

protected:
    void handleError(const HttpError &error) override;
};
