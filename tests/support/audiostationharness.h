/*
 * Assembles a client, a server registry and an Audio Station connector for a test, and adds two
 * small helpers for bad addresses and recorded requests. The constructor turns the credential and
 * hosts into a config, registers it and asks for the connector that belongs to it; login() then
 * runs the connector's login to its end. The members are public, so a test can change the
 * credential between calls and read how often the registry reported a change.
 */
#pragma once

#include "fakeaudiostation.h"
#include "servers/audiostation/audiostationapi.h"
#include "servers/audiostation/audiostationinterceptor.h"
#include "servers/httpclient.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"

#include <QTcpServer>

using namespace Qt::StringLiterals;

// One Audio Station connector in a registry of its own, on a client with a
// short connect timeout, against whatever lines the test gives it.
class AudioStationHarness {
public:
    explicit AudioStationHarness(const QStringList &hosts, const QString &username = u"alice"_s,
                                 const QString &password = u"s3cret & more"_s,
                                 std::optional<QString> qcId = std::nullopt)
        : registry(u"device-1"_s, u"Velloria"_s, u"1.0.0"_s, u"pc"_s, u"desk"_s, u"linux"_s)
    {
        client.setConnectTimeout(300);
        client.addInterceptor(std::make_shared<AudioStationInterceptor>());
        ServerCredential credential(username, password);
        credential.qcId = std::move(qcId);
        config = ServerConfig::create(QList<ServerCredential>{credential}, hosts,
                                      MusicServerType::audioStation);
        registry.addServerConfig(config, true);
        // Set after the config was added, so the count starts at 0 for the test and adding the
        // config is not part of it.
        registry.onChanged = [this] { ++saves; };
        api = std::dynamic_pointer_cast<AudioStationApi>(serverConnector(config, &client));
        Q_ASSERT(api);
    }

    ServerCredential &credential() { return *config->currentCredential(); }

    // False means either that the login threw or that it answered no; only the first prints a
    // warning, with the exception's text.
    bool login()
    {
        const auto outcome = runTask(api->login());
        if (outcome.failed())
            qWarning("login failed: %s", qPrintable(failureText(outcome.failure)));
        return !outcome.failed() && *outcome.value;
    }

    static QString failureText(const std::exception_ptr &failure)
    {
        if (!failure)
            return {};
        try {
            // An exception_ptr gives no direct access to its exception, so it is thrown again to
            // read the message.
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // Declared before api, so it is destroyed after it: the connector was given a pointer to this
    // client.
    HttpClient client;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<AudioStationApi> api;
    int saves = 0;
};

// A loopback port nobody listens on: connections are refused at once.
inline quint16 closedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Port 0 made the system pick a free port. It has to be read before close(), after which
    // serverPort() returns 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The names of a request's parameters in the order they were sent.
inline QStringList paramNames(const FakeRequest &request)
{
    QStringList names;
    for (const auto &[key, value] : FakeAudioStation::paramsOf(request))
        names.append(key);
    return names;
}
