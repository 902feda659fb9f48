#pragma once

#include "fakesubsonic.h"
#include "servers/httpclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverkinds.h"
#include "servers/subsonic/subsonicapi.h"
#include "taskrunner.h"

// A registry holding one Subsonic server whose lines default to the fake, and
// the connector the kind's factory makes for it, on a client with the kinds'
// interceptors.
struct SubsonicSession {
    explicit SubsonicSession(const FakeSubsonic &fake, QStringList hosts = {},
                             QString password = QString())
        : registry(QStringLiteral("device-1"), QStringLiteral("Velloria"), QStringLiteral("1.0"),
                   QStringLiteral("PC"), QStringLiteral("desk"), QStringLiteral("os"))
    {
        client.setConnectTimeout(3000);
        installServerInterceptors(client);
        if (hosts.isEmpty())
            hosts = {fake.baseUrl()};
        config = ServerConfig::create(
            QList<ServerCredential>{
                ServerCredential(fake.username(), password.isNull() ? fake.password() : password)},
            hosts, MusicServerType::subsonic);
        registry.addServerConfig(config, true);
        registry.onChanged = [this] { ++savedCount; };
        savedCount = 0;
        api = std::dynamic_pointer_cast<SubsonicApi>(serverConnector(config, &client));
    }

    HttpClient client;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<SubsonicApi> api;
    int savedCount = 0;
};

// The server error an operation failed with, or none.
template <typename T> std::optional<MSErrorInfo> failureInfo(const TaskOutcome<T> &outcome)
{
    if (!outcome.failure)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const std::exception &e) {
        return msErrorInfoOf(e);
    }
    return std::nullopt;
}
