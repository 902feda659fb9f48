/*
 * Runs the server client, host probing, keep-alive pings and the connection state against fake
 * connectors and HTTP servers on loopback. A test makes a registry with freshRegistry(), adds
 * servers to it and calls attach(), which gives them their connectors; until then a server's api
 * is null. The client, the event bus and one connection state are shared by the whole process, so
 * cleanup() detaches the registry and puts the intervals back. runTask() drives a single coroutine
 * to its end, while pings and posted events come from the event loop and are waited for with QTRY
 * checks.
 */
#include "core/appruntime.h"
#include "core/events.h"
#include "core/logging.h"
#include "fakehttpserver.h"
#include "fakeserverapi.h"
#include "logcapture.h"
#include "servers/hostprobe.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace {

QString refusingLine()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Port 0 lets the system pick a free port. The address is read before close(), since a closed
    // server reports port 0; afterwards nothing listens there and a connection is refused.
    const QString url = u"http://127.0.0.1:"_s + QString::number(server.serverPort()) + u'/';
    server.close();
    return url;
}

std::shared_ptr<ServerConfig> addServer(MusicServerSettings &registry, MusicServerType kind,
                                        QStringList hosts, bool makeCurrent = false)
{
    auto config = ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                       std::move(hosts), kind);
    registry.addServerConfig(config, makeCurrent);
    return config;
}

FakeServerApi &fakeApi(const std::shared_ptr<ServerConfig> &config)
{
    // Unchecked cast: it needs a connector made by attach(), and it holds because initTestCase()
    // installs the fake for every kind.
    return static_cast<FakeServerApi &>(*config->api);
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<MusicServerSettings> m_registry;

    MusicServerSettings &freshRegistry()
    {
        // The client is detached first because the assignment below destroys the old registry,
        // which the client may still use. The returned reference ends with the next call or with
        // cleanup().
        AppRuntime::musicServerClient().detachServerSettings();
        m_registry = std::make_unique<MusicServerSettings>(u"dev"_s, u"Velloria"_s, u"1.0"_s,
                                                           u"PC"_s, u"desk"_s, u"os"_s);
        return *m_registry;
    }

    void attach() { AppRuntime::musicServerClient().attachServerSettings(*m_registry); }

private Q_SLOTS:
    void initTestCase() { FakeServerApi::installForAllKinds(); }

    void cleanup()
    {
        // The registry must outlive its attachment, so detaching comes before the reset below. The
        // two times go back to their usual values because some tests shorten them.
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::musicServerClient().setKeepAliveInterval(60 * 1000);
        MusicServerClient::setBoundedRequestMs(10 * 1000);
        m_registry.reset();
        AppLog::resetForTests();
    }

    void attachMakesEveryConnectorOnce()
    {
        QVERIFY(!currentServerApi());
        MusicServerSettings &registry = freshRegistry();
        auto navidrome = addServer(registry, MusicServerType::navidrome, {u"http://a/"_s});
        auto plex = addServer(registry, MusicServerType::plex, {u"http://b/"_s}, true);
        QVERIFY(!navidrome->api);
        attach();

        MusicServerClient &client = AppRuntime::musicServerClient();
        QVERIFY(navidrome->api && plex->api);
        QCOMPARE(navidrome->api->requestExtra(), (QVariantMap{{u"type"_s, u"navidrome"_s}}));
        QCOMPARE(plex->api->requestExtra(), (QVariantMap{{u"type"_s, u"plex"_s}}));
        QCOMPARE(navidrome->api->hostIndex, 0);
        QVERIFY(!navidrome->api->connected);
        QCOMPARE(serverConnector(plex, client.httpClient()), plex->api);
        QCOMPARE(currentServerApi(), plex->api);
        QCOMPARE(plex->api->httpClient(), client.httpClient());
        QCOMPARE(client.httpClient()->connectTimeout(), 3000);

        // QPointer turns null when its timer is deleted. That shows that the second attach()
        // removes the old timer, so the two don't ping side by side.
        QPointer<QTimer> firstTimer = client.keepAliveTimer();
        QVERIFY(firstTimer && firstTimer->isActive());
        QCOMPARE(firstTimer->interval(), 60 * 1000);
        attach();
        QVERIFY(!firstTimer);
        QVERIFY(client.keepAliveTimer()->isActive());

        // A new server of the login flow joins the registry as its owner.
        auto fresh = ServerConfig::create(QList<ServerCredential>{ServerCredential(u"u"_s)},
                                          QStringList{u"http://c/"_s}, MusicServerType::emby);
        const auto api = serverConnectorFor(client, fresh);
        QCOMPARE(fresh->owner(), &registry);
        QCOMPARE(api->serverType(), MusicServerType::emby);
        // The call above already gave this server an owner; a second one is refused with an
        // exception.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, serverConnectorFor(client, fresh));

        client.detachServerSettings();
        QVERIFY(!currentServerApi());
        QVERIFY(!client.keepAliveTimer());
    }

    void currentHostUrlFollowsTheLineInUse()
    {
        MusicServerSettings &registry = freshRegistry();
        auto config =
            addServer(registry, MusicServerType::jellyfin, {u"http://a/"_s, u"http://b/"_s});
        attach();
        MusicServerApi &api = *config->api;
        QCOMPARE(currentHostUrl(api), u"http://a/"_s);
        api.hostIndex = 1;
        QCOMPARE(currentHostUrl(api), u"http://b/"_s);
        // The slash inside the segment becomes %2F and so can't split the path, and the line's own
        // closing slash joins the two parts.
        QCOMPARE(api.makeRequest(u"Items/"_s + encodePathSegment(u"a/b"_s)).url.toString(),
                 u"http://b/Items/a%2Fb"_s);
        // With two lines the valid indexes are 0 and 1. An empty list is no error, though: below,
        // the index is still 2 and the result is an empty text.
        api.hostIndex = 2;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, currentHostUrl(api));
        config->hosts.clear();
        QCOMPARE(currentHostUrl(api), QString());
    }

    void probingTakesTheFirstAnsweringLine()
    {
        // Made before the registry is attached, as when a network report comes
        // early at start: it must still follow the line switches.
        ServerConnectionState &state = AppRuntime::connectionState();
        state.setOnBackupHost(false);
        FakeHttpServer main, second, third;
        // An answer with status 500 doesn't count, so the choice moves from index 0 to 1 and the
        // state reports a backup host.
        main.get(u"/ping"_s, FakeResponse::text("down", 500));
        second.get(u"/ping"_s, FakeResponse::text("ok"));
        third.get(u"/ping"_s, FakeResponse::text("ok"));
        MusicServerSettings &registry = freshRegistry();
        auto config = addServer(registry, MusicServerType::jellyfin,
                                {main.baseUrl(), second.baseUrl(), third.baseUrl()}, true);
        attach();
        const QueryParams query = {{u"check"_s, u"1"_s}};

        auto chosen = runTask(probeHosts(config->api, u"ping"_s, query)).value;
        QCOMPARE(*chosen, std::optional(second.baseUrl()));
        QCOMPARE(config->api->hostIndex, 1);
        QVERIFY(state.onBackupHost());
        // Every line was asked, signed as the kind signs, with the kind's extra data.
        for (FakeHttpServer *line : {&main, &second, &third}) {
            const FakeRequest asked = *line->lastRequest();
            QCOMPARE(asked.query, query);
            QVERIFY(asked.header(u"authorization"_s)->startsWith(u"MediaBrowser Client="_s));
        }

        // Once the main line answers again, the next probe goes back to index 0 and clears the
        // backup state.
        main.get(u"/ping"_s, FakeResponse::text("back"));
        chosen = runTask(probeHosts(config->api, u"ping"_s)).value;
        QCOMPARE(*chosen, std::optional(main.baseUrl()));
        QCOMPARE(config->api->hostIndex, 0);
        QVERIFY(!state.onBackupHost());
    }

    void probingGivesUpOnSilentLines()
    {
        // The hanging line is given up after 300 ms; with the usual 10 seconds the test would take
        // far longer.
        MusicServerClient::setBoundedRequestMs(300);
        FakeHttpServer silent, answering;
        silent.get(u"/ping"_s, FakeResponse::hanging());
        answering.get(u"/ping"_s, FakeResponse::text("ok"));
        MusicServerSettings &registry = freshRegistry();
        auto config = addServer(registry, MusicServerType::navidrome,
                                {silent.baseUrl(), answering.baseUrl()});
        attach();
        const auto chosen = runTask(probeHosts(config->api, u"ping"_s)).value;
        QCOMPARE(*chosen, std::optional(answering.baseUrl()));
        QCOMPARE(config->api->hostIndex, 1);
        QCOMPARE(silent.requestCount(), 1);
    }

    void probingEdgeCases()
    {
        FakeHttpServer noContent;
        noContent.get(u"/ping"_s, FakeResponse::text("", 204));
        MusicServerSettings &registry = freshRegistry();
        bool switched = false;
        registry.onHostSwitched = [&](const HostSwitchedEvent &) { switched = true; };
        const QString down = refusingLine();
        auto single = addServer(registry, MusicServerType::jellyfin, {down});
        auto quiet = addServer(registry, MusicServerType::jellyfin, {down, noContent.baseUrl()});
        auto empty = addServer(registry, MusicServerType::jellyfin, {});
        attach();
        // Starts on the second line, so that a line in use that stays can be told from a reset to
        // index 0.
        quiet->api->hostIndex = 1;

        // One line is the answer without asking, even when it is down.
        QCOMPARE(*runTask(probeHosts(single->api, u"ping"_s)).value, std::optional(down));
        // 204 is not an answer; nobody answered, so the line in use stays.
        QCOMPARE(*runTask(probeHosts(quiet->api, u"ping"_s)).value, std::nullopt);
        QCOMPARE(quiet->api->hostIndex, 1);
        QCOMPARE(noContent.requestCount(), 1);
        QCOMPARE(*runTask(probeHosts(empty->api, u"ping"_s)).value, std::nullopt);
        // No credential of this server has that username, so there is no account to ask with and
        // the probe sends nothing: the request count stays at 1.
        quiet->username = u"nobody"_s;
        QCOMPARE(*runTask(probeHosts(quiet->api, u"ping"_s)).value, std::nullopt);
        QCOMPARE(noContent.requestCount(), 1);
        QVERIFY(!switched);
    }

    void keepAlivePingsConnectedServersExceptSubsonic()
    {
        QCOMPARE(MusicServerClient().keepAliveInterval(), 60 * 1000);
        FakeHttpServer server;
        server.get(u"/ping"_s, FakeResponse::text("ok"));
        MusicServerSettings &registry = freshRegistry();
        QList<std::shared_ptr<ServerConfig>> configs;
        // Counts through the enum values, which must run from 0 without gaps.
        for (int i = 0; i < enumCount<MusicServerType>(); ++i)
            configs << addServer(registry, MusicServerType(i), {server.baseUrl()});
        // Not marked as connected, unlike the others, so it must get no ping.
        auto idle = addServer(registry, MusicServerType::jellyfin, {server.baseUrl()});
        auto unreachable = addServer(registry, MusicServerType::emby, {refusingLine()});
        attach();
        for (const auto &config : configs)
            config->api->connected = true;
        unreachable->api->connected = true;

        LogCapture log;
        AppRuntime::musicServerClient().setKeepAliveInterval(40);
        // The wait ends at the third ping of the last kind. The others are held to two, which
        // leaves room for a ping still to come in the same round.
        QTRY_VERIFY(fakeApi(configs.last()).pingCount >= 3);
        // The long interval holds off further pings while the counts are compared.
        AppRuntime::musicServerClient().setKeepAliveInterval(60 * 1000);
        for (const auto &config : configs) {
            const int pings = fakeApi(config).pingCount;
            if (config->serverType == MusicServerType::subsonic)
                QCOMPARE(pings, 0);
            else
                QVERIFY2(pings >= 2, qPrintable(enumName(config->serverType)));
        }
        QCOMPARE(fakeApi(idle).pingCount, 0);
        // A failing ping changes nothing: the server stays connected and is pinged again.
        QVERIFY(fakeApi(unreachable).pingCount >= 2);
        QVERIFY(unreachable->api->connected);
        QTRY_VERIFY(log.contains(u"服务器保活失败："_s));
    }

    void reachabilityCheckPostsItsTaskEvents()
    {
        LogCapture log;
        ServerConnectionState state;
        QObject context;
        QList<BackgroundTaskEvent> events;
        AppRuntime::eventBus().listen<BackgroundTaskEvent>(
            &context, [&](const BackgroundTaskEvent &e) { events << e; });

        // Without a server the check logs a line and posts no event.
        freshRegistry();
        attach();
        runTask(state.pingCurrentServer());
        QVERIFY(log.contains(u"未检测到已配置的媒体服务器"_s));

        FakeHttpServer server;
        // The delay keeps the first check busy while the second one is made.
        server.get(u"/ping"_s, FakeResponse::text("ok").withDelay(100));
        auto config = addServer(*m_registry, MusicServerType::navidrome, {server.baseUrl()}, true);
        attach();
        // The coroutine starts at the call and runs up to its first wait, so connecting() is true
        // before the event loop runs. The second call meets that state, logs and returns, leaving
        // one ping.
        auto first = state.pingCurrentServer();
        QVERIFY(state.connecting());
        runTask(state.pingCurrentServer());
        runTask(std::move(first));
        QVERIFY(!state.connecting());
        QVERIFY(log.contains(u"正在连接服务器，跳过检测"_s));
        QVERIFY(log.contains(u"ping server result: true"_s));
        QCOMPARE(fakeApi(config).pingCount, 1);

        server.get(u"/ping"_s, FakeResponse::text("broken", 500));
        runTask(state.pingCurrentServer());
        QVERIFY(log.contains(u"ping server error: "_s));

        BackgroundTaskEvent running;
        running.type = BackgroundTaskType::connectServer;
        running.running = true;
        BackgroundTaskEvent done = running;
        done.running = false;
        // Four checks ran but two posted events: the one without a server and the skipped one add
        // none. A failed ping still ends with its event for running = false.
        QTRY_COMPARE(events, (QList<BackgroundTaskEvent>{running, done, running, done}));
    }

    void onlineNeedsANetworkAndNoOfflineMode()
    {
        ServerConnectionState &state = AppRuntime::connectionState();
        // No known connectivity (nullopt) counts as not online, the same as
        // ConnectivityType::none.
        AppRuntime::setConnectivity(std::nullopt);
        QVERIFY(!isOnline());
        AppRuntime::setConnectivity(ConnectivityType::wifi);
        QVERIFY(isOnline());
        state.setOffline(true);
        QVERIFY(!isOnline());
        state.setOffline(false);
        AppRuntime::setConnectivity(ConnectivityType::none);
        QVERIFY(!isOnline());
        AppRuntime::setConnectivity(std::nullopt);
    }

    void resumingWhileOfflinePingsTheCurrentServer()
    {
        FakeHttpServer server;
        server.get(u"/ping"_s, FakeResponse::text("ok"));
        MusicServerSettings &registry = freshRegistry();
        auto config = addServer(registry, MusicServerType::plex, {server.baseUrl()}, true);
        attach();
        ServerConnectionState state;
        QObject context;
        int delivered = 0;
        AppRuntime::eventBus().listen<AppLifecycleEvent>(
            &context, [&](const AppLifecycleEvent &) { ++delivered; });
        AppRuntime::eventBus().post(AppLifecycleEvent(Qt::ApplicationActive));
        // The count must reach 1 before setOffline(true): the event loop delivers events later,
        // and this one could otherwise arrive while offline and cause a ping of its own.
        QTRY_COMPARE(delivered, 1); // online: nothing to do
        state.setOffline(true);
        AppRuntime::eventBus().post(AppLifecycleEvent(Qt::ApplicationHidden));
        AppRuntime::eventBus().post(AppLifecycleEvent(Qt::ApplicationActive));
        QTRY_COMPARE(delivered, 3);
        QTRY_VERIFY(config->api->connected);
        // One ping for three events: neither the return while online nor the hiding caused one.
        QCOMPARE(fakeApi(config).pingCount, 1);
    }
};

VELLORIA_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
