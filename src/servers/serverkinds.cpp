/*
 * Maps a server kind to a function that builds its connector and equips the HTTP client with a
 * request interceptor. The factories capture nothing; the server record and the client arrive with
 * each call.
 */
#include "serverkinds.h"

#include "httpclient.h"
#include "jellyfin/jellyfinapi.h"
#include "subsonic/subsonicapi.h"
#include "subsonic/subsonicinterceptor.h"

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
        return [](const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient) {
            return std::make_shared<SubsonicApi>(server, httpClient);
        };
    // These kinds get a null factory, so a caller must test the result before calling it.
    case MusicServerType::navidrome:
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
