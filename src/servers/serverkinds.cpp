#include "serverkinds.h"

#include "httpclient.h"

ServerApiFactory builtInServerApiFactory(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic:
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
    Q_UNUSED(client);
}
