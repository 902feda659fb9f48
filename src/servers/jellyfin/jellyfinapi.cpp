/*
 * Signs in to a Jellyfin or Emby server, checks whether the session still holds, and reads the
 * scan state, server version and song count. Requests are built by signedRequest, which adds the
 * account's headers, and go out through send; small decoding helpers then check the shape of the
 * reply and throw when it is wrong. ping falls back on login once the session has run out, and
 * both probe the server's hosts after a connection timeout. The token and user id from a sign-in
 * are kept in the account's credential, so paths under the user need a sign-in first.
 */
#include "servers/jellyfin/jellyfinapi.h"

#include "servers/jsonview.h"

#include "core/clock.h"
#include "core/logging.h"
#include "servers/hostprobe.h"
#include "servers/httpclient.h"
#include "servers/jellyfin/jellyfinmapping.h"
#include "servers/mserror.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverauth.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The probe path of both kinds: it answers without a session.
const QString kPingPath = QStringLiteral("System/Ping");

// The values are matched to the fields of MediaBrowserDialect by position. Most are strings, so
// two swapped entries would still compile; a field added or moved there has to be changed in both
// lists here. A kind other than emby gets the Jellyfin values.
MediaBrowserDialect dialectOf(MusicServerType kind)
{
    if (kind == MusicServerType::emby) {
        return {u"Emby"_s,
                u"failed to fetch scheduled tasks: "_s,
                HttpResponseType::plain,
                u"AudioInfo,SortName,MediaSources,DateCreated,ProductionYear"_s,
                u"SortName,BasicSyncInfo,ChildCount,DateCreated,ProductionYear"_s,
                u"Primary,Backdrop,Thumb"_s,
                u"PrimaryImageAspectRatio,SortName,BasicSyncInfo,MediaSources,ProductionYear"_s,
                u"SortName,CanDelete,MediaSources,DateCreated,ProductionYear"_s,
                u"maxHeight=600&maxWidth=600"_s};
    }
    return {u"Jellyfin"_s,
            u"failed to fetch scan status: "_s,
            HttpResponseType::json,
            u"AudioInfo,SortName,MediaSources,DateCreated"_s,
            u"SortName,BasicSyncInfo,ChildCount,DateCreated"_s,
            u"Primary,Backdrop,Banner,Thumb"_s,
            u"PrimaryImageAspectRatio,SortName,BasicSyncInfo,MediaSources"_s,
            u"SortName,CanDelete,MediaSources,DateCreated"_s,
            u"fillHeight=600&fillWidth=600"_s};
}

// Only builds the error; the caller throws it. `what` ends the sentence, as in "The server's reply
// is not a JSON object". Its kind is unknown, so login does not take a malformed reply for a
// timeout and probe the hosts.
HttpError decodingError(const HttpResponse &response, const QString &what)
{
    return HttpError(HttpErrorKind::unknown, response.request, response, std::nullopt,
                     u"The server's reply is not "_s + what);
}

} // namespace

JellyfinApi::JellyfinApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient)
    : JellyfinApi(MusicServerType::jellyfin, server, httpClient)
{
}

// The dialect is chosen once from the kind, before any request can be built; EmbyApi reaches this
// constructor with its own kind.
JellyfinApi::JellyfinApi(MusicServerType kind, const std::shared_ptr<ServerConfig> &server,
                         HttpClient *httpClient)
    : MusicServerApi(kind, server, httpClient), m_dialect(dialectOf(kind))
{
}

EmbyApi::EmbyApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient)
    : JellyfinApi(MusicServerType::emby, server, httpClient)
{
}

HttpRequest JellyfinApi::signedRequest(const QString &path, QueryParams query, QString method) const
{
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    if (!credential)
        throw std::logic_error("the server has no account to sign in with");
    HttpRequest request = makeRequest(path, std::move(query), std::move(method));
    // Assigns the headers as a whole, so any further header has to be set on the returned request.
    request.headers = authHeaders(*credential, serverType());
    return request;
}

// Takes the request by value, so the coroutine owns it and a caller may start the task now and
// await it later.
QCoro::Task<HttpResponse> JellyfinApi::send(HttpRequest request)
{
    co_return co_await httpClient()->send(std::move(request));
}

// An unknown user id is taken as empty text, not as an error, so the path is of use only after a
// sign-in has stored the id.
QString JellyfinApi::userPath() const
{
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    return u"Users/"_s +
           encodePathSegment(credential ? credential->userId.value_or(QString()) : QString());
}

QCoro::Task<HttpResponse> JellyfinApi::userItems(QueryParams query)
{
    HttpRequest request = signedRequest(userPath() + u"/Items"_s, std::move(query));
    co_return co_await send(std::move(request));
}

// Checks only the outermost value: an empty object passes, and missing keys are left to the
// caller.
QJsonObject JellyfinApi::objectOf(const HttpResponse &response)
{
    const QJsonValue value = response.json();
    if (!value.isObject())
        throw decodingError(response, u"a JSON object"_s);
    return value.toObject();
}

// An absent list is not an error, so a reply of {} gives no rows, while {"Items": 5} throws.
JsonView JellyfinApi::itemsOf(const HttpResponse &response, const JsonView &reply)
{
    if (!reply.isObject())
        throw decodingError(response, u"a JSON object"_s);
    const JsonView items = reply.value("Items"_L1);
    if (!items.isAbsent() && !items.isArray())
        throw decodingError(response, u"a list of items"_s);
    return items;
}

// Tries the host in use first. Only a connection timeout with more than one host configured leads
// to a probe and a second attempt; a refused sign-in returns false at once, and other errors go
// straight to the caller.
QCoro::Task<bool> JellyfinApi::login()
{
    // Keeps this object alive while the coroutine is suspended, even if its other owners let go.
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    if (!currentCredential())
        throw std::logic_error("the server has no account to sign in with");
    // C++ does not allow co_await inside a catch handler, so the timeout is kept here and the
    // probe runs after the handler has ended.
    std::exception_ptr timeout;
    try {
        co_return co_await authenticateByName();
    } catch (const HttpError &error) {
        if (error.kind() != HttpErrorKind::connectionTimeout || server()->hosts.size() <= 1)
            throw;
        timeout = std::current_exception();
    }
    // When the probe finds no host, the caller gets the first timeout, not an error of the probe's
    // own.
    if (!co_await probeHosts(self, kPingPath))
        std::rethrow_exception(timeout);
    // Set before the second attempt, as a host has answered even if it then refuses the account.
    connected = true;
    co_return co_await authenticateByName();
}

// A status other than 200 returns false and leaves the earlier token, user id and expiry as they
// were. A 200 reply that is not an object throws before any of them is changed.
QCoro::Task<bool> JellyfinApi::authenticateByName()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerConfig> config = server();
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    if (!credential)
        throw std::logic_error("the server has no account to sign in with");

    HttpRequest request = signedRequest(u"Users/AuthenticateByName"_s, {}, u"POST"_s);
    request.setJsonBody(
        QJsonObject{{u"Username"_s, credential->username}, {u"Pw"_s, credential->password}});
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return false;

    const QJsonObject reply = objectOf(response);
    const QJsonValue token = reply.value(u"AccessToken"_s);
    const QJsonValue userId = reply.value(u"User"_s).toObject().value(u"Id"_s);
    // The credential was taken before the request, so the result goes to the account that signed
    // in even if another became current meanwhile. A value that is not text clears the old one,
    // and without a token the next ping signs in again.
    credential->token = token.isString() ? std::optional(token.toString()) : std::nullopt;
    credential->userId = userId.isString() ? std::optional(userId.toString()) : std::nullopt;
    connected = true;
    saveRegistry();
    // With 1800 seconds, a sign-in at 12:00:00 holds until just before 12:30:00. Only a sign-in
    // moves this time; a successful ping does not extend it.
    sessionValidUntil = appClock().now().addSecs(kSessionSeconds);
    co_return true;
}

QCoro::Task<bool> JellyfinApi::ping()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    if (!credential)
        throw std::logic_error("the server has no account to sign in with");
    // All three are needed: a token, a known expiry and a time strictly before it. A token with no
    // expiry set therefore still leads to a new login.
    const bool sessionOpen =
        credential->token && sessionValidUntil && appClock().now() < *sessionValidUntil;
    if (!sessionOpen)
        co_return co_await login();

    HttpRequest request = signedRequest(kPingPath);
    request.responseType = m_dialect.pingReply;
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    std::exception_ptr timeout;
    try {
        // The reply and its status are not looked at; a send that does not throw counts as
        // connected.
        co_await send(std::move(request));
        connected = true;
        co_return true;
    } catch (const HttpError &error) {
        if (error.kind() != HttpErrorKind::connectionTimeout || server()->hosts.size() <= 1)
            throw;
        timeout = std::current_exception();
    }
    // Nothing is sent again after a successful probe, unlike in login, because the probe was given
    // the same path.
    if (!co_await probeHosts(self, kPingPath))
        std::rethrow_exception(timeout);
    connected = true;
    co_return true;
}

// Works on its own copy of the status. The catch also covers the std::logic_error of a missing
// account, so getServerInfo gets past this step with the values it passed in.
QCoro::Task<ScanStatus> JellyfinApi::fetchScanTaskStatus(ScanStatus status)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    try {
        HttpRequest request = signedRequest(u"ScheduledTasks"_s);
        const HttpResponse response = co_await send(std::move(request));
        // Another status is passed over without a console line, and the status keeps its values.
        if (response.statusCode == 200) {
            const QJsonValue tasks = response.json();
            if (!tasks.isArray())
                throw decodingError(response, u"a list of tasks"_s);
            for (const QJsonValue &entry : tasks.toArray()) {
                const QJsonObject task = entry.toObject();
                if (task.value(u"Key"_s).toString() != u"RefreshLibrary"_s)
                    continue;
                // Any state but "Idle" counts as scanning, a missing one included, since it reads
                // as empty text.
                status.scanning = task.value(u"State"_s).toString() != u"Idle"_s;
                const QJsonValue start =
                    task.value(u"LastExecutionResult"_s).toObject().value(u"StartTimeUtc"_s);
                // A task without a usable start time clears lastScan instead of keeping the value
                // passed in.
                const std::optional<QDateTime> lastScan = parseServerDate(
                    start.isString() ? std::optional(start.toString()) : std::nullopt);
                status.lastScan = lastScan ? std::optional(lastScan->toUTC()) : std::nullopt;
            }
        }
    } catch (const std::exception &error) {
        // Printed, not logged: a user without the right to read the scheduled
        // tasks would otherwise fill the log every 15 s while a scan runs.
        printToConsole(m_dialect.scanFailurePrefix + errorMessageOf(error));
    }
    co_return status;
}

QCoro::Task<MusicServerInfo> JellyfinApi::getServerInfo()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerConfig> config = server();
    MusicServerInfo info;
    info.type = m_dialect.productName;
    ScanStatus scan;
    scan = co_await fetchScanTaskStatus(scan);

    // Both at once; the count probe asks for one random song only for the total.
    QCoro::Task<HttpResponse> systemInfo = send(signedRequest(u"System/Info"_s));
    // QCoro tasks start running when called, so this request is under way before the first one is
    // awaited.
    QCoro::Task<HttpResponse> countProbe = userItems({{u"SortBy"_s, u"Random"_s},
                                                      {u"SortOrder"_s, u"Ascending"_s},
                                                      {u"IncludeItemTypes"_s, u"Audio"_s},
                                                      {u"Recursive"_s, u"true"_s},
                                                      {u"Fields"_s, m_dialect.songFields},
                                                      {u"StartIndex"_s, u"0"_s},
                                                      {u"Limit"_s, u"1"_s},
                                                      {u"ImageTypeLimit"_s, u"1"_s},
                                                      {u"EnableImageTypes"_s, u"Primary"_s}});
    // Both tasks are awaited even when the first fails, so neither is abandoned midway; if both
    // fail, the first error is the one rethrown.
    std::exception_ptr failure;
    HttpResponse infoReply;
    HttpResponse countReply;
    try {
        infoReply = co_await std::move(systemInfo);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        countReply = co_await std::move(countProbe);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);

    // A status other than 200 leaves the version empty, and likewise the count below untouched,
    // without failing the call.
    if (infoReply.statusCode == 200)
        info.serverVersion = objectOf(infoReply).value(u"Version"_s).toString();
    if (countReply.statusCode == 200)
        scan.count = objectOf(countReply).value(u"TotalRecordCount"_s).toInt();
    // Copied only now, since the count above belongs to it. An error thrown earlier leaves the
    // stored info as it was.
    info.scanStatus = scan;
    config->info = info;
    saveRegistry();
    co_return info;
}

// Keeps a refused request (nullopt) apart from a user who has no music views (an empty list).
QCoro::Task<std::optional<QStringList>> EmbyApi::musicViews()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    HttpRequest request = signedRequest(userPath() + u"/Views"_s);
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return std::nullopt;
    QStringList ids;
    const JsonReply reply(response);
    itemsOf(response, reply.root()).forEach([&](const JsonView &view) {
        if (view.value("CollectionType"_L1).equals("music"_L1))
            ids.append(view.value("Id"_L1).toString());
    });
    co_return ids;
}

// Merges both cases into an empty list; errors thrown by the request or the decoding still reach
// the caller.
QCoro::Task<QStringList> EmbyApi::getMusicViewIds()
{
    co_return (co_await musicViews()).value_or(QStringList());
}
