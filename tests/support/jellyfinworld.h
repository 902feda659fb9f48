/*
 * Builds a fake server, a registry holding one account for it, and a connector on its own HTTP
 * client. A test that needs a session calls signIn() first, then drives api and reads what reached
 * the server through requests() or paths(). The constructor installs the world's clock
 * process-wide and the destructor takes it out again, so two worlds must not overlap. valueOf()
 * and bodyOf() unpack task results and request bodies for the checks.
 */
#pragma once

// A signed-out Jellyfin or Emby account in a registry of its own, pointed at
// a fake server on loopback, with the clock under the test's control.

#include "core/clock.h"
#include "fakejellyfin.h"
#include "servers/httpclient.h"
#include "servers/jellyfin/jellyfinapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

struct JellyfinWorld {
    // Hosts given here replace the fake's own address, so the list must include fake->baseUrl() if
    // the connector is to reach it.
    explicit JellyfinWorld(MusicServerType kind, QStringList hosts = {})
        : fake(kind == MusicServerType::emby ? std::unique_ptr<FakeJellyfin>(new FakeEmby)
                                             : std::make_unique<FakeJellyfin>(kind)),
          registry(QStringLiteral("dev-123"), QStringLiteral("Velloria"), QStringLiteral("1.0.0"),
                   QStringLiteral("Linux"), QStringLiteral("studio desk & co"), QString())
    {
        client.setConnectTimeout(300);
        if (hosts.isEmpty())
            hosts = {fake->baseUrl()};
        config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(fake->username(), fake->password())}, hosts,
            kind);
        registry.addServerConfig(config, true);
        // Hooked up only after addServerConfig(), so that saves starts at 0 and leaves out the
        // set-up.
        registry.onChanged = [this] { ++saves; };
        // The cast leaves api null if the connector made for this kind is not a JellyfinApi.
        api = std::dynamic_pointer_cast<JellyfinApi>(serverConnector(config, &client));
        setAppClock(&clock);
    }
    ~JellyfinWorld() { setAppClock(nullptr); }

    std::shared_ptr<ServerCredential> credential() const { return config->currentCredential(); }
    MusicServerType kind() const { return fake->kind(); }

    void signIn()
    {
        const TaskOutcome<bool> outcome = runTask(api->login());
        // The failure check comes first because a failed outcome has no value to read. A failing
        // QVERIFY leaves only signIn(), so the calling test function runs on.
        QVERIFY(!outcome.failed());
        QVERIFY(*outcome.value);
        fake->http().clearRequests();
    }

    // Requests the fake received, without the sign-in.
    QList<FakeRequest> requests() const { return fake->http().requests(); }
    QStringList paths() const
    {
        QStringList out;
        for (const FakeRequest &request : fake->http().requests())
            out << request.method + u' ' + request.path;
        return out;
    }

    std::unique_ptr<FakeJellyfin> fake;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> config;
    HttpClient client;
    std::shared_ptr<JellyfinApi> api;
    ManualClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    int saves = 0;
};

// The value a task ended with; fails the test on a failure.
template <typename T> T valueOf(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome = runTask(std::move(task));
    if (outcome.failed()) {
        QByteArray what = "task failed";
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception &error) {
            what += QByteArray(": ") + error.what();
        }
        // The function rather than the QFAIL macro, whose bare return does not fit a function that
        // returns T. It marks the test as failed but does not stop it: the caller goes on with a
        // default T.
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return T();
    }
    return std::move(*outcome.value);
}

inline QJsonObject bodyOf(const FakeRequest &request)
{
    // A body that is empty, malformed or not a JSON object comes out as an empty object.
    return QJsonDocument::fromJson(request.body).object();
}
