#pragma once

#include "servers/serverruntime.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "servers/mserror.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"

#include <QMap>
#include <QStringList>

// A connector whose favourite calls are scripted per song id and recorded
// ("star A", "unstar B"); an id without an answer is accepted.
class StarringApi : public FakeServerApi {
public:
    using FakeServerApi::FakeServerApi;

    QStringList calls;
    QMap<QString, bool> answers;
    // The call for this id fails with a server error.
    QString failOn;

    QCoro::Task<bool> star(ItemIds ids) override { return answer(QStringLiteral("star "), ids); }
    QCoro::Task<bool> unstar(ItemIds ids) override
    {
        return answer(QStringLiteral("unstar "), ids);
    }

private:
    QCoro::Task<bool> answer(QString verb, ItemIds ids)
    {
        const QString id = ids.songId.value_or(QString());
        calls.append(verb + id);
        if (id == failOn)
            throw MSError(MSErrorInfo(MSExceptionType::unknown), QStringLiteral("server broke"));
        co_return answers.value(id, true);
    }
};

// A fresh library and fresh settings, with a StarringApi as the current
// server and the network up, for as long as the object lives.
class CurrentStarringServer {
public:
    CurrentStarringServer()
    {
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        AppRuntime::connectionState().setOffline(false);
        setServerApiFactory(MusicServerType::subsonic,
                            [this](const std::shared_ptr<ServerConfig> &server,
                                   HttpClient *client) -> std::shared_ptr<MusicServerApi> {
                                api = std::make_shared<StarringApi>(MusicServerType::subsonic,
                                                                    server, client);
                                return api;
                            });
        config = ServerConfig::create(QList<ServerCredential>{ServerCredential(
                                          QStringLiteral("alice"), QStringLiteral("sesame"))},
                                      QStringList{QStringLiteral("http://127.0.0.1:9/")},
                                      MusicServerType::subsonic);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    }
    ~CurrentStarringServer()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        setServerApiFactory(MusicServerType::subsonic, nullptr);
        AppRuntime::connectionState().setOffline(false);
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    LibraryTestDatabase db;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<StarringApi> api;
};
