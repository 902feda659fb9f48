#include "serverkinds.h"

#include "httpclient.h"
#include "subsonic/subsonicapi.h"
#include "subsonic/subsonicinterceptor.h"

ServerApiFactory builtInServerApiFactory(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic:
        return [](const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient) {
            return std::make_shared<SubsonicApi>(server, httpClient);
        };
    case MusicServerType::navidrome:
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
    case MusicServerType::audioStation:
    case MusicServerType::plex:
        break;
    }
    return nullptr;
}

void installServerInterceptors(HttpClient &client)
{
    client.addInterceptor(std::make_shared<SubsonicInterceptor>());
}
