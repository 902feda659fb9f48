#pragma once

#include "core/enums.h"
#include "fakeserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverruntime.h"

#include <QString>

#include <memory>

// A server registry with one configured server of `kind` at `baseUrl`, made
// the current one; the caller keeps it alive and detaches it at its end.
inline std::unique_ptr<MusicServerSettings> attachLoopbackServer(const QString &baseUrl,
                                                                 MusicServerType kind)
{
    FakeServerApi::installForAllKinds();
    AppRuntime::musicServerClient().detachServerSettings();
    auto registry = std::make_unique<MusicServerSettings>(
        QStringLiteral("dev"), QStringLiteral("Velloria"), QStringLiteral("1.0"),
        QStringLiteral("PC"), QStringLiteral("desk"), QStringLiteral("os"));
    registry->addServerConfig(ServerConfig::create(QList<ServerCredential>{ServerCredential(
                                                       QStringLiteral("me"), QStringLiteral("pw"))},
                                                   QStringList{baseUrl}, kind),
                              true);
    AppRuntime::musicServerClient().attachServerSettings(*registry);
    return registry;
}
