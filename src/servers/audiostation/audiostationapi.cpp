/*
 * Signs in to an Audio Station server, keeps the session alive and builds the requests of its web
 * API. Each API call first resolves its path through the server's API list, which is fetched on
 * demand and kept in m_apiInfo. login() wraps authLogin() with a QuickConnect lookup when no
 * address is known or the known one times out. A sign-in writes its session, cookies and device id
 * into the shared ServerCredential, from which later requests take their headers. ping() relies on
 * the deadline set by the last sign-in to choose between a light request and a new login().
 */
#include "audiostationapi.h"
#include "servers/mserror.h"

#include "core/clock.h"
#include "core/logging.h"
#include "servers/httpclient.h"
#include "servers/loginrequestbody.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverauth.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

const QString kPingPath = u"webman/pingpong.cgi?quickconnect=true"_s;

// Throws instead of returning null, so callers may dereference the result unchecked.
std::shared_ptr<ServerCredential> requireCredential(const AudioStationApi &api)
{
    std::shared_ptr<ServerCredential> credential = api.currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter),
                      u"The Audio Station server has no account to sign in with"_s);
    return credential;
}

HttpError parseFailure(const HttpRequest &request, const std::optional<HttpResponse> &response)
{
    return HttpError(HttpErrorKind::badResponse, request, response,
                     MSErrorInfo(MSExceptionType::responseParseError),
                     msExceptionText(MSExceptionType::responseParseError));
}

// "id=A; path=/; HttpOnly" and "did=B; path=/" give "id=A;did=B;".
QString cookieText(const QStringList &setCookies)
{
    QString text;
    for (const QString &value : setCookies)
        text += value.section(u';', 0, 0) + u';';
    return text;
}

} // namespace

AudioStationApi::AudioStationApi(const std::shared_ptr<ServerConfig> &server,
                                 HttpClient *httpClient)
    : MusicServerApi(MusicServerType::audioStation, server, httpClient)
{
}

QString AudioStationApi::baseUrl() const
{
    return currentHostUrl(*this);
}

// The path comes from the server; each of its segments is encoded so that it
// can only ever name a path.
QString AudioStationApi::encodedApiPath(const QString &path)
{
    // Splitting first keeps the slashes between segments out of the encoding:
    // "AudioStation/song.cgi" is encoded as two pieces and joined again.
    QStringList segments = path.split(u'/');
    for (QString &segment : segments)
        segment = encodePathSegment(segment);
    return segments.join(u'/');
}

QCoro::Task<std::optional<QString>> AudioStationApi::apiPath(QString apiName)
{
    // m_apiInfo is set only after the answer proved to hold a "data" object, so a failed fetch
    // leaves it empty and the next call asks again.
    if (!m_apiInfo) {
        HttpRequest request = makeRequest(u"webapi/query.cgi"_s, {{u"api"_s, u"SYNO.API.Info"_s},
                                                                  {u"version"_s, u"1"_s},
                                                                  {u"method"_s, u"query"_s},
                                                                  {u"query"_s, u"all"_s}});
        const HttpResponse response = co_await httpClient()->send(request);
        const QJsonValue data = response.json().toObject().value(u"data"_s);
        if (!data.isObject())
            throw parseFailure(request, response);
        m_apiInfo = data.toObject();
    }
    const QJsonValue path = m_apiInfo->value(apiName).toObject().value(u"path"_s);
    if (!path.isString())
        co_return std::nullopt;
    co_return path.toString();
}

// Lookup for callers that cannot wait: it sends nothing, and gives an empty string both when the
// list has not been fetched and when the API is not in it.
QString AudioStationApi::knownApiPath(const QString &apiName) const
{
    if (!m_apiInfo)
        return {};
    return m_apiInfo->value(apiName).toObject().value(u"path"_s).toString();
}

QCoro::Task<std::optional<HttpRequest>> AudioStationApi::apiRequest(QString apiName,
                                                                    QueryParams params, bool write)
{
    const std::optional<QString> path = co_await apiPath(apiName);
    if (!path)
        co_return std::nullopt;
    HttpRequest request =
        makeRequest(u"webapi/"_s + encodedApiPath(*path), {}, write ? u"POST"_s : u"GET"_s);
    if (const std::shared_ptr<ServerCredential> credential = currentCredential())
        request.headers = authHeaders(*credential, MusicServerType::audioStation);
    // The request was made without a query, so the parameters travel in exactly one place: the
    // form body of a POST or the query of a GET.
    if (write)
        request.setFormBody(params);
    else
        request.query = std::move(params);
    co_return request;
}

QCoro::Task<std::optional<QJsonObject>> AudioStationApi::callApi(QString apiName,
                                                                 QueryParams params, bool write)
{
    // An identity reader lets the plain call share readApi() with the typed ones.
    std::function<QJsonObject(const QJsonObject &)> whole = [](const QJsonObject &data) {
        return data;
    };
    co_return co_await readApi(std::move(apiName), std::move(params), write, std::move(whole));
}

QCoro::Task<bool> AudioStationApi::login()
{
    const std::shared_ptr<ServerCredential> credential = requireCredential(*this);
    // With a QuickConnect id but no hosts there is no address to send a sign-in to, so the lookup
    // has to come first.
    if (credential->qcId && server()->hosts.isEmpty()) {
        if (!co_await connectViaQuickConnect())
            co_return false;
    }
    // A coroutine may not co_await inside a catch handler. The timeout is therefore kept here, the
    // handler is left, and the QuickConnect attempt runs after it; if that finds no line, the
    // caller still gets the original timeout.
    std::exception_ptr timeout;
    try {
        // The co_await has to stand inside the try block, or a failure of the sign-in would not
        // reach the handler below.
        co_return co_await authLogin();
    } catch (const HttpError &error) {
        if (error.kind() != HttpErrorKind::connectionTimeout)
            throw;
        timeout = std::current_exception();
    }
    if (co_await connectViaQuickConnect())
        co_return co_await authLogin();
    std::rethrow_exception(timeout);
}

// Returns false only when the server lists no sign-in API; a refused or unreadable answer throws.
// The credential is changed in both outcomes: success stores the session, while a demand for a
// two-factor code stores the token that came with it.
QCoro::Task<bool> AudioStationApi::authLogin()
{
    const std::shared_ptr<ServerCredential> credential = requireCredential(*this);
    const std::optional<QString> path = co_await apiPath(u"SYNO.API.Auth"_s);
    if (!path)
        co_return false;

    HttpRequest request = makeRequest(u"webapi/"_s + encodedApiPath(*path), {}, u"POST"_s);
    request.headers = authHeaders(*credential, MusicServerType::audioStation);
    request.setFormBody(loginRequestBody(*credential, MusicServerType::audioStation).toForm());
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    // A redirect that keeps the method would carry the password and the code
    // in the body to wherever it points; the sign-in goes to this line only.
    request.followRedirects = false;
    // Noted before the send, because the credential is shared and may change while the answer is
    // awaited.
    const bool sentCode = credential->otpCode.has_value();

    std::optional<HttpResponse> answer;
    try {
        answer = co_await httpClient()->send(request);
    } catch (const HttpError &error) {
        // AudioStationInterceptor raises twoFactorRequired with the server's token as the error's
        // data; it is kept on the credential for the next attempt.
        const std::optional<MSErrorInfo> &info = error.error();
        if (info && info->type == MSExceptionType::twoFactorRequired)
            credential->token = info->data.toString();
        // A two-factor code is good for one sign-in: once the server has
        // judged it, sending it again could only be refused.
        if (sentCode && error.response())
            credential->otpCode.reset();
        // A failure without a response leaves the code in place, so the second attempt in login()
        // can still send it.
        throw;
    }

    const QJsonObject data = answer->json().toObject().value(u"data"_s).toObject();
    const QJsonValue sid = data.value(u"sid"_s);
    const QJsonValue did = data.value(u"did"_s);
    // The session id is required as a string. The device id may be absent or null, but a value of
    // another type makes the whole answer unreadable, and the stored session stays untouched.
    if (!sid.isString() || !(did.isString() || did.isUndefined() || did.isNull()))
        throw parseFailure(request, answer);
    // The server hands out a trusted-device id only to a sign-in that asked
    // for one (with a two-factor code); later answers carry the session alone,
    // and the device stays trusted by the id it was given then.
    std::optional<QString> deviceId;
    if (did.isString())
        deviceId = did.toString();
    else if (credential->audioStationToken)
        deviceId = credential->audioStationToken->did;
    credential->audioStationToken = AudioStationToken{sid.toString(), deviceId};

    // New cookies or a used code make the registry worth saving; a new session id alone does not.
    bool changed = false;
    const QStringList setCookies = answer->headerValuesOf(u"set-cookie"_s);
    if (!setCookies.isEmpty()) {
        // The new cookies replace the old text as a whole, and the token from a two-factor demand
        // is dropped with them.
        credential->cookies = cookieText(setCookies);
        credential->token.reset();
        changed = true;
    }
    if (sentCode) {
        // From now on the trusted-device id vouches for this client.
        credential->otpCode.reset();
        changed = true;
    }
    if (changed)
        saveRegistry();
    sessionValidUntil = appClock().now().addSecs(kSessionSeconds);
    connected = true;
    co_return true;
}

// Keep-alive: signs in again when there is no address, no session or no unexpired deadline. A
// successful ping does not extend the deadline: after a sign-in at 12:00:00, a ping at 12:10:00
// still counts the session as valid, and one a second later signs in.
QCoro::Task<bool> AudioStationApi::ping()
{
    const std::shared_ptr<ServerCredential> credential = requireCredential(*this);
    const bool sessionValid = !server()->hosts.isEmpty() && credential->audioStationToken &&
                              sessionValidUntil && !(*sessionValidUntil < appClock().now());
    if (!sessionValid)
        co_return co_await login();

    HttpRequest request = makeRequest(kPingPath);
    request.headers = authHeaders(*credential, MusicServerType::audioStation);
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    try {
        // The answer's content is not looked at; a send that does not throw is enough to count as
        // connected.
        co_await httpClient()->send(std::move(request));
        connected = true;
        co_return true;
    } catch (const HttpError &error) {
        if (error.kind() != HttpErrorKind::connectionTimeout)
            throw;
    }
    // Reached only after a connection timeout, and outside the handler because of the co_await. It
    // looks for a working line but does not sign in again.
    co_return co_await connectViaQuickConnect();
}
