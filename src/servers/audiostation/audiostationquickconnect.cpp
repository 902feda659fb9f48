// Finding an Audio Station server by its QuickConnect id.
#include "audiostationapi.h"
#include "audiostationmapping.h"
#include "servers/mserror.h"

#include "core/logging.h"
#include "servers/hostprobe.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"
#include "servers/outsideservices.h"
#include "servers/serverconfig.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Lookups start at the configured relay; the sites and control hosts it names
// are asked with the relay's own scheme.
QUrl relayUrl()
{
    // Read from the settings on every call, so a changed relay is used from the next request on.
    return QUrl(OutsideServices::instance().quickConnectRelay);
}

// A host the relay names (a site or a control host) becomes the address of
// the next request; anything but a bare host and port is refused.
QUrl relayEndpoint(const QString &host)
{
    // The host is pasted into the URL text first and the parsed result is then checked.
    // "relay1:444" passes; "relay1/x" is refused because the path becomes "/x/Serv.php",
    // "me@relay1" because of its user part, and "relay1?x" because the rest turns into a query.
    const QUrl relay = relayUrl();
    QUrl url(relay.scheme() + u"://"_s + host + u"/Serv.php"_s, QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.path() != u"/Serv.php"_s || url.hasQuery() || url.hasFragment())
        throw std::runtime_error("the relay named an invalid host: " + host.toStdString());
    return url;
}

// Gives the host in the form relayEndpoint takes. QUrl returns an IPv6 host without brackets, so
// they are put back; otherwise the port could not be told from the address. A port is added only
// if the URL names one.
QString hostOf(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    const QString bracketed = host.contains(u':') ? u'[' + host + u']' : host;
    return url.port() < 0 ? bracketed : bracketed + u':' + QString::number(url.port());
}

} // namespace

// With a QuickConnect id the server's address list is first replaced by what the relay reports;
// without one the stored list is used. A list of two or more addresses is probed, and true means
// that one of them answered.
QCoro::Task<bool> AudioStationApi::connectViaQuickConnect()
{
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    const std::optional<QString> qcId = credential ? credential->qcId : std::nullopt;
    if (qcId) {
        const std::optional<QuickConnectServerInfo> info = co_await lookupQuickConnectServer(*qcId);
        const QStringList urls = info ? quickConnectHostUrls(*info) : QStringList();
        // An answer without a single address would leave the server with no line at all.
        if (urls.isEmpty())
            co_return false;
        const std::shared_ptr<ServerConfig> config = server();
        config->hosts = urls;
        // The new list may be shorter than the old one, so an index past its end goes back to the
        // first address.
        if (hostIndex >= urls.size())
            hostIndex = 0;
    }
    if (server()->hosts.size() > 1) {
        // shared_from_this keeps this connector alive while the probes are awaited.
        const std::optional<QString> line =
            co_await probeHosts(shared_from_this(), u"webman/pingpong.cgi?quickconnect=true"_s);
        if (line) {
            connected = true;
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<std::optional<QuickConnectServerInfo>>
AudioStationApi::lookupQuickConnectServer(QString quickConnectId, std::optional<QString> site)
{
    co_return co_await lookupQuickConnectServerAt(std::move(quickConnectId), std::move(site), 0);
}

// Asks one site about the id and follows the answer: a named site is asked next, an answer without
// a relay address leads to a tunnel request, anything else is the result. Failures are printed and
// end as nullopt.
QCoro::Task<std::optional<QuickConnectServerInfo>>
AudioStationApi::lookupQuickConnectServerAt(QString quickConnectId, std::optional<QString> site,
                                            int hops)
{
    std::optional<QuickConnectServerInfo> info;
    try {
        const QString host = site ? *site : hostOf(relayUrl());
        QJsonObject body{{u"version"_s, u"1"_s},
                         {u"id"_s, u"dsm"_s},
                         {u"serverID"_s, quickConnectId},
                         {u"get_ca_fingerprints"_s, true},
                         {u"command"_s, u"get_server_info"_s}};
        const QJsonObject answer = co_await postToRelay(host, std::move(body));
        info = quickConnectServerInfoFromJson(answer);
        // The first lookup counts as hop 0, so kMaxQuickConnectSiteHops further sites may be asked
        // before this throws. It stops sites that name each other in a circle, and being inside
        // the try it is printed like any other failure.
        if (info->site && hops >= kMaxQuickConnectSiteHops)
            throw std::runtime_error("the QuickConnect relay sent the lookup on to another site "
                                     "more than " +
                                     std::to_string(kMaxQuickConnectSiteHops) + " times");
    } catch (const std::exception &error) {
        printAudioStationConsoleLine(u"failed to get audio station info: "_s, error);
        co_return std::nullopt;
    }
    if (info->site)
        co_return co_await lookupQuickConnectServerAt(quickConnectId, info->site, hops + 1);
    // The tunnel's answer replaces this one entirely. An answer that is neither connected nor
    // names a site also comes here, with an empty control host; relayEndpoint refuses that and the
    // lookup ends as nullopt.
    if (!info->relayUrl)
        co_return co_await requestQuickConnectTunnel(quickConnectId, info->controlHost);
    co_return info;
}

QCoro::Task<std::optional<QuickConnectServerInfo>>
AudioStationApi::requestQuickConnectTunnel(QString quickConnectId, QString controlHost)
{
    printToConsole(u"request audio station proxy: "_s + quickConnectId);
    try {
        QJsonObject body{{u"command"_s, u"request_tunnel"_s},
                         {u"id"_s, u"dsm"_s},
                         {u"version"_s, u"1"_s},
                         {u"serverID"_s, quickConnectId},
                         {u"platform"_s, u"MacOSX"_s}};
        const QJsonObject answer = co_await postToRelay(controlHost, std::move(body));
        // Read like a lookup answer, but not followed any further: there is no second tunnel
        // request if the relay address is still missing.
        co_return quickConnectServerInfoFromJson(answer);
    } catch (const std::exception &error) {
        printAudioStationConsoleLine(u"failed to request audio station proxy: "_s, error);
    }
    co_return std::nullopt;
}

// Reports every problem by throwing: a refused host, a failed request or an answer that is not an
// object. Both callers await it inside a try block.
QCoro::Task<QJsonObject> AudioStationApi::postToRelay(QString host, QJsonObject body)
{
    HttpRequest request;
    request.method = u"POST"_s;
    request.url = relayEndpoint(host);
    request.extra = requestExtra();
    request.setJsonBody(body);
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    const QJsonValue answer = response.json();
    if (!answer.isObject())
        throw std::runtime_error("the QuickConnect relay's answer is not a JSON object");
    co_return answer.toObject();
}
