#pragma once

#include "servers/httptypes.h"

// Turns Audio Station's error answers ("success": false, or a status other
// than 200) into failures carrying an MSErrorInfo; answers that arrive as text
// are decoded as JSON first. Requests and transport failures pass unchanged.
class AudioStationInterceptor : public ServerKindInterceptor {
public:
    AudioStationInterceptor() : ServerKindInterceptor(MusicServerType::audioStation) {}

protected:
    void handleResponse(HttpResponse &response) override;
};
