#include "serverkinds.h"

#include "httpclient.h"
#include "jellyfin/jellyfinapi.h"

ServerApiFactory builtInServerApiFactory(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::jellyfin:
        return [](const std::shared_ptr<ServerConfig> &server, HttpClient *client) {
            return std::make_shared<JellyfinApi>(server, client);
        };
    case MusicServerType::emby:
        return [](const std::shared_ptr<ServerConfig> &server, HttpClient *client) {
            return std::make_shared<EmbyApi>(server, client);
        };
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::audioStation:
    case MusicServerType::plex:
        break;
    }
    return nullptr;
}

void installServerInterceptors(HttpClient &client)
{
    Q_UNUSED(client);
}
