#pragma once

#include "core/clock.h"
#include "fakenavidrome.h"
#include "servers/httpclient.h"
#include "servers/musicserversettings.h"
#include "servers/navidrome/navidromeapi.h"
#include "servers/serverkinds.h"
#include "taskrunner.h"

#include <QJsonDocument>
#include <QJsonObject>

// A registry holding one Navidrome server whose lines default to the fake,
// the connector the kind's factory makes for it on a client with the kinds'
// interceptors, and a clock that moves only when told to.
struct NavidromeSession {
    explicit NavidromeSession(const FakeNavidrome &fake, QStringList hosts = {},
                              QString password = QString())
        : registry(QStringLiteral("device-1"), QStringLiteral("Velloria"), QStringLiteral("1.0"),
                   QStringLiteral("PC"), QStringLiteral("desk"), QStringLiteral("os")),
          clock(QDateTime(QDate(2024, 6, 1), QTime(9, 0)))
    {
        setAppClock(&clock);
        client.setConnectTimeout(3000);
        installServerInterceptors(client);
        if (hosts.isEmpty())
            hosts = {fake.baseUrl()};
        config = ServerConfig::create(
            QList<ServerCredential>{
                ServerCredential(fake.username(), password.isNull() ? fake.password() : password)},
            hosts, MusicServerType::navidrome);
        registry.addServerConfig(config, true);
        registry.onChanged = [this] { ++savedCount; };
        api = std::dynamic_pointer_cast<NavidromeApi>(serverConnector(config, &client));
    }
    ~NavidromeSession() { setAppClock(nullptr); }

    std::shared_ptr<ServerCredential> account() const { return config->currentCredential(); }
    bool logIn() { return runTask(api->login()).value.value_or(false); }

    HttpClient client;
    MusicServerSettings registry;
    ManualClock clock;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<NavidromeApi> api;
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

inline QJsonObject jsonBody(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}
