#include "serverkinds.h"

#include "httpclient.h"
#include "servers/audiostation/audiostationapi.h"
#include "servers/audiostation/audiostationinterceptor.h"
#include "jellyfin/jellyfinapi.h"
#include "navidrome/navidromeapi.h"
#include "navidrome/navidromeinterceptor.h"
#include "plex/plexapi.h"
#include "plex/plexinterceptor.h"
#include "subsonic/subsonicapi.h"
#include "subsonic/subsonicinterceptor.h"

namespace {
template <typename Api> ServerApiFactory factoryOf()
{
    return [](const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient) {
        return std::make_shared<Api>(server, httpClient);
    };
}
} // namespace

ServerApiFactory builtInServerApiFactory(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic:
        return factoryOf<SubsonicApi>();
    case MusicServerType::navidrome:
        return factoryOf<NavidromeApi>();
    case MusicServerType::jellyfin:
        return factoryOf<JellyfinApi>();
    case MusicServerType::emby:
        return factoryOf<EmbyApi>();
    case MusicServerType::audioStation:
        return factoryOf<AudioStationApi>();
    case MusicServerType::plex:
        return factoryOf<PlexApi>();
    }
    return nullptr;
}

void installServerInterceptors(HttpClient &client)
{
    // Order matters: each acts only on its own kind's requests, in this order.
    client.addInterceptor(std::make_shared<NavidromeInterceptor>());
    client.addInterceptor(std::make_shared<SubsonicInterceptor>());
    client.addInterceptor(std::make_shared<AudioStationInterceptor>());
    client.addInterceptor(std::make_shared<PlexInterceptor>());
}
