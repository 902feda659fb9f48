/*
 * Sets up the HTTP client shared by the server connectors and pings connected servers on a timer.
 * Attaching a registry makes the connectors first and then starts the timer; each tick walks the
 * registry's servers and starts their pings without waiting. Detaching stops the timer and forgets
 * the registry, which is held by plain pointer and not owned.
 */
#include "musicserverclient.h"

#include "core/appruntime.h"
#include "core/tasks.h"
#include "httpclient.h"
#include "musicserverapi.h"
#include "musicserversettings.h"
#include "serverconnectionstate.h"
#include "serverkinds.h"
#include "servers/serverruntime.h"

using namespace Qt::StringLiterals;

namespace {
int g_boundedRequestMs = 10 * 1000;

// Holds the connector for as long as its ping runs, whatever happens to its record.
QCoro::Task<> pingHeld(std::shared_ptr<MusicServerApi> api)
{
    co_await api->ping();
}
} // namespace

MusicServerClient::MusicServerClient(QObject *parent)
    : QObject(parent), m_httpClient(new HttpClient(this))
{
    m_httpClient->setConnectTimeout(3000);
    m_httpClient->setExchangeTimeLimit(kApiExchangeLimitMs);
    installServerInterceptors(*m_httpClient);
}

MusicServerClient::~MusicServerClient() = default;

void MusicServerClient::attachServerSettings(MusicServerSettings &settings)
{
    m_settings = &settings;
    for (const auto &config : settings.servers())
        serverConnector(config, m_httpClient);
    // A connection state made before the registry was here follows its line switches too.
    if (AppRuntime::hasConnectionState())
        AppRuntime::connectionState().followHostSwitches(settings);
    // Attaching again replaces the timer. The QPointer turns null when its timer is deleted, so a
    // detach before this leaves nothing to delete twice.
    if (m_keepAliveTimer)
        delete m_keepAliveTimer;
    m_keepAliveTimer = new QTimer(this);
    m_keepAliveTimer->setInterval(m_keepAliveIntervalMs);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &MusicServerClient::keepAliveTick);
    m_keepAliveTimer->start();
}

void MusicServerClient::detachServerSettings()
{
    if (m_keepAliveTimer)
        delete m_keepAliveTimer;
    m_settings = nullptr;
}

void MusicServerClient::keepAliveTick()
{
    if (!m_settings || AppRuntime::loginRequired())
        return;
    for (const auto &config : m_settings->servers()) {
        // A server whose connected flag is false is passed over, so the keep-alive does not bring
        // it back by itself.
        if (config->serverType == MusicServerType::subsonic || !config->api ||
            !config->api->connected)
            continue;
        fireAndForget(pingHeld(config->api), u"服务器保活失败："_s);
    }
}

void MusicServerClient::setKeepAliveInterval(int ms)
{
    m_keepAliveIntervalMs = ms;
    // Setting the interval of a running timer also restarts its countdown.
    if (m_keepAliveTimer)
        m_keepAliveTimer->setInterval(ms);
}

int MusicServerClient::boundedRequestMs()
{
    return g_boundedRequestMs;
}

void MusicServerClient::setBoundedRequestMs(int ms)
{
    g_boundedRequestMs = ms;
}
