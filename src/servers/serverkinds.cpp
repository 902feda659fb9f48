#include "serverkinds.h"

#include "httpclient.h"
#include "servers/audiostation/audiostationapi.h"
#include "servers/audiostation/audiostationinterceptor.h"

ServerApiFactory builtInServerApiFactory(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
    case MusicServerType::plex:
        break;
    case MusicServerType::audioStation:
        return [](const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient) {
            return std::make_shared<AudioStationApi>(server, httpClient);
        };
    }
    return nullptr;
}

void installServerInterceptors(HttpClient &client)
{
    client.addInterceptor(std::make_shared<AudioStationInterceptor>());
}
