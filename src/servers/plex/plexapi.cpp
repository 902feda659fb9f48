/*
 * Signs in to the account service, keeps the account's server list in the config, and asks the
 * chosen media server for its details. The login step stores the token and, on a first sign-in,
 * the resources; ping then turns the chosen resource into host lines and probes them. Requests are
 * of two kinds: accountRequest addresses the account service and plexRequest the media server,
 * both with headers made from the current credential. The config and the credential are the shared
 * state, so a change made in one step is what the next step reads.
 */
#include "servers/plex/plexapi.h"

#include "core/logging.h"
#include "servers/hostprobe.h"
#include "servers/httpclient.h"
#include "servers/loginrequestbody.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "servers/plex/plexaccount.h"
#include "servers/plex/plexinterceptor.h"
#include "servers/plex/plexxml.h"
#include "servers/serverauth.h"
#include "servers/serverconfig.h"

using namespace Qt::StringLiterals;

namespace {

// Asks for HTTPS and relay connections too; plexConnectionLines puts the first kind in front and
// the second at the end of each half.
QueryParams resourceListQuery()
{
    return {{u"includeHttps"_s, u"1"_s}, {u"includeRelay"_s, u"1"_s}};
}

// Asks for a page of one entry, because getServerInfo reads just the container's total and has no
// use for the tracks.
QueryParams trackCountQuery()
{
    return {{u"type"_s, u"10"_s},
            {u"X-Plex-Container-Start"_s, u"0"_s},
            {u"X-Plex-Container-Size"_s, u"1"_s}};
}

QString describe(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for another exception type instead of throwing,
    // so such errors go on to errorMessageOf.
    if (const auto *http = dynamic_cast<const HttpError *>(&error))
        return http->toString();
    return errorMessageOf(error);
}

} // namespace

PlexApi::PlexApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient)
    : MusicServerApi(MusicServerType::plex, server, httpClient)
{
}

// Fails without a credential, but a credential that holds no token yet gives an empty string.
QString PlexApi::accountToken() const
{
    const auto credential = currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No Plex account"_s);
    return credential->token.value_or(QString());
}

HttpRequest PlexApi::accountRequest(const QString &path, QString method) const
{
    const auto credential = currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No Plex account"_s);
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(OutsideServices::instance().plexAccountService).resolved(QUrl(path));
    request.headers = authHeaders(*credential, MusicServerType::plex);
    request.extra = requestExtra();
    request.responseType = HttpResponseType::plain;
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    return request;
}

HttpRequest PlexApi::plexRequest(const QString &path, QueryParams query, QString method) const
{
    const auto credential = currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No Plex account"_s);
    HttpRequest request = makeRequest(path, std::move(query), std::move(method));
    // Assigned, not merged: headers that makeRequest may have set are replaced by the account's.
    request.headers = authHeaders(*credential, MusicServerType::plex);
    request.responseType = HttpResponseType::plain;
    return request;
}

QCoro::Task<XmlElement> PlexApi::fetchXml(HttpRequest request)
{
    // Keeps this object alive while the coroutine is suspended, even if the caller drops its own
    // reference. It requires that a shared_ptr already owns the object; the other coroutines here
    // do the same.
    auto self = shared_from_this();
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    co_return parsePlexXml(response.text());
}

// For requests whose answer is not needed. A failed send still reaches the awaiting caller.
QCoro::Task<> PlexApi::sendOnly(HttpRequest request)
{
    auto self = shared_from_this();
    co_await httpClient()->send(std::move(request));
}

QCoro::Task<bool> PlexApi::login()
{
    auto self = shared_from_this();
    const auto credential = currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No Plex account"_s);

    HttpRequest signIn = accountRequest(u"api/v2/users/signin"_s, u"POST"_s);
    signIn.setJsonBody(loginRequestBody(*credential, MusicServerType::plex).toJson());
    // The body carries the password: it must not be re-sent to wherever a
    // redirect points.
    signIn.followRedirects = false;
    const HttpResponse signedIn = co_await httpClient()->send(signIn);
    const PlexUser user = plexUserFromXml(parsePlexXml(signedIn.text()));
    // The credential is updated before the resource list is requested, since accountRequest reads
    // it anew to build the headers.
    credential->plexUser = user;
    credential->token = user.authToken;

    const auto config = server();
    // Saved before the list is fetched, so a failure there does not undo the sign-in.
    saveRegistry();
    // Both must be present to stop here; the stored resources are then kept without a refresh. If
    // either is missing, the list is fetched.
    if (!config->hosts.isEmpty() && config->plexResources)
        co_return true;

    HttpRequest listing = accountRequest(u"api/v2/resources"_s, u"GET"_s);
    listing.query = resourceListQuery();
    const HttpResponse listed = co_await httpClient()->send(listing);
    const QList<PlexResource> servers = plexServerResourcesFromXml(parsePlexXml(listed.text()));
    if (servers.isEmpty())
        co_return false;

    config->plexResources = servers;
    // An earlier choice is kept; otherwise the first server becomes the default. The name is what
    // selectedPlexResource later looks up.
    if (!config->selectedPlexResourceName)
        config->selectedPlexResourceName = servers.first().name;
    // The list and the default are already in the config when this is thrown, so a later ping can
    // go on from them.
    throw HttpError(HttpErrorKind::unknown, listing, std::nullopt,
                    MSErrorInfo(MSExceptionType::pleaseSelectPlexServer),
                    msExceptionText(MSExceptionType::pleaseSelectPlexServer));
}

QCoro::Task<bool> PlexApi::ping()
{
    auto self = shared_from_this();
    const auto config = server();
    if (!selectedPlexResource(*config)) {
        try {
            co_await login();
        } catch (const std::exception &error) {
            printToConsole(u"loginError: "_s + describe(error));
        }
    }
    // Checks the config again and not login's outcome: a first sign-in ends in a failure yet
    // leaves a default choice behind, and ping then goes on with that server.
    if (!selectedPlexResource(*config))
        co_return false;

    connected = true;
    config->hosts = plexResourceHosts(*this);
    // The new list may be shorter than the old one; a line index beyond it
    // would fail every later request.
    if (hostIndex >= config->hosts.size())
        hostIndex = 0;
    const std::optional<QString> line = co_await probeHosts(self, QString());
    co_return line.has_value();
}

QCoro::Task<std::optional<PlexSection>> PlexApi::getMusicSection()
{
    auto self = shared_from_this();
    // Handed out as copies: this compiler moves from a member named in co_return.
    if (m_musicSection) {
        std::optional<PlexSection> cached = m_musicSection;
        co_return cached;
    }
    const XmlElement root = co_await fetchXml(plexRequest(u"library/sections"_s));
    // The first match in document order is remembered. When there is none, nothing is stored and
    // the next call asks the server again.
    for (const XmlElement *directory : plexChildrenNamed(root, u"Directory")) {
        if (directory->attribute(u"type") == u"artist"_s) {
            PlexSection found = plexSectionFromXml(*directory);
            m_musicSection = found;
            co_return found;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<MusicServerInfo> PlexApi::getServerInfo()
{
    auto self = shared_from_this();
    const XmlElement root = co_await fetchXml(plexRequest(QString()));
    auto plexInfo = std::make_shared<PlexServerInfo>(plexServerInfoFromXml(root));
    const std::optional<PlexSection> section = co_await getMusicSection();

    MusicServerInfo info;
    info.status = u"ok"_s;
    info.type = u"Plex Media Server"_s;
    info.serverVersion = plexInfo->version;
    ScanStatus scan;
    scan.scanning = section && section->refreshing;
    // Without a music section no count is requested, and lastScan and count keep their defaults.
    if (section) {
        scan.lastScan = section->scannedAt;
        HttpRequest countRequest =
            plexRequest(u"library/sections/"_s + encodePathSegment(section->key) + u"/all"_s,
                        trackCountQuery());
        const XmlElement counted = co_await fetchXml(std::move(countRequest));
        // The total covers the whole section and not the page: with 5000 tracks, the one-entry
        // answer still reports 5000.
        scan.count = int(plexInteger(counted, u"totalSize", 0));
    }
    info.scanStatus = scan;
    info.plexServerInfo = std::move(plexInfo);
    // The config gets a copy and the caller another, but both point to the same PlexServerInfo
    // object.
    server()->info = info;
    co_return info;
}

// ping checks for a chosen resource before it calls this, so the second failure is for other
// callers. A chosen resource may still give an empty list.
QStringList plexResourceHosts(const PlexApi &api)
{
    if (!api.currentCredential())
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No Plex account"_s);
    const std::optional<PlexResource> resource = selectedPlexResource(*api.server());
    if (!resource)
        throw MSError(MSErrorInfo(MSExceptionType::pleaseSelectPlexServer));
    return plexConnectionLines(*resource);
}
