/*
 * Maps a kind's name to the function that installs its fake; jellyfin and emby share one factory.
 * A name without a branch yields a null installer, so callers must test it before calling.
 */
#include "fakeserverkinds.h"

#include "fakejellyfin.h"
#include "fakesubsonic.h"

using namespace Qt::StringLiterals;

QStringList fakeKindNames()
{
    return {u"subsonic"_s, u"navidrome"_s, u"jellyfin"_s, u"emby"_s, u"plex"_s, u"audiostation"_s};
}

FakeKindInstaller fakeKindInstaller(const QString &kind)
{
    // Each kind's fake adds its installer here.
    if (kind == u"subsonic")
        return installFakeSubsonic;
    if (kind == u"jellyfin"_s)
        return fakeJellyfinInstaller(MusicServerType::jellyfin);
    if (kind == u"emby"_s)
        return fakeJellyfinInstaller(MusicServerType::emby);
    return nullptr;
}
