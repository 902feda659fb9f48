/*
 * Keeps a masked record of the latest lyric-service exchange and owns the general HTTP client. An
 * interceptor on that client sees each request, answer and error, and stores matching exchanges in
 * one process-wide slot, which the free functions read and clear. The application object must
 * exist before the client is first requested.
 */
#include "requestlog.h"

#include "core/logging.h"
#include "core/masking.h"
#include "core/utils.h"
#include "httpclient.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {
std::optional<HttpExchangeRecord> g_lastExchange;
bool g_generalConfigured = false;

// With a null response, the status, headers and body stay unset, which tells a failed connection
// from an empty answer.
HttpExchangeRecord recordOf(const HttpRequest &request, const HttpResponse *response)
{
    HttpExchangeRecord record;
    record.url = maskSecrets(request.fullUrl());
    record.method = request.method;
    record.requestHeaders = maskSecrets(request.headers);
    if (response) {
        record.statusCode = response->statusCode;
        record.responseHeaders = maskSecrets(response->headers);
        record.body = QString::fromUtf8(response->body);
    }
    return record;
}
} // namespace

std::optional<HttpExchangeRecord> lastHttpExchange()
{
    return g_lastExchange;
}

HttpExchangeRecord copyHttpExchangeRecord(const HttpExchangeRecord &record)
{
    return HttpExchangeRecord{record.url,        record.method,          record.requestHeaders,
                              record.statusCode, record.responseHeaders, record.body};
}

void clearLastHttpExchange()
{
    g_lastExchange.reset();
}

RequestLogInterceptor::RequestLogInterceptor(LyricUrlSource lyricUrl)
    : m_lyricUrl(std::move(lyricUrl))
{
}

bool RequestLogInterceptor::isLyricRequest(const HttpRequest &request) const
{
    if (!m_lyricUrl)
        return false;
    // Asked anew for each exchange, so a changed address takes effect without replacing the
    // interceptor.
    const std::optional<QString> lyricUrl = m_lyricUrl();
    // A blank address must stop here: every URL starts with the empty string, so the prefix test
    // below would match all requests.
    if (isBlank(lyricUrl))
        return false;
    return request.fullUrl().toString().startsWith(*lyricUrl);
}

void RequestLogInterceptor::onRequest(HttpRequest &request)
{
    // HEAD requests, such as the probes of resolveRedirectUrl, are left out of the log.
    if (request.method.compare(u"HEAD"_s, Qt::CaseInsensitive) == 0)
        return;
    logTrace(request.method + u':' + maskSecrets(request.fullUrl()));
}

void RequestLogInterceptor::onResponse(HttpResponse &response)
{
    if (isLyricRequest(response.request))
        g_lastExchange = recordOf(response.request, &response);
}

void RequestLogInterceptor::onError(const HttpError &error)
{
    if (isLyricRequest(error.request()))
        g_lastExchange = recordOf(error.request(), error.response() ? &*error.response() : nullptr);
}

HttpClient &generalHttpClient()
{
    // Lives for the process, like the application object it hangs on.
    static HttpClient *client = new HttpClient(QCoreApplication::instance());
    return *client;
}

void configureGeneralHttpClient(RequestLogInterceptor::LyricUrlSource lyricUrl)
{
    // A second pass would add another interceptor and log each request twice.
    if (g_generalConfigured)
        return;
    g_generalConfigured = true;
    HttpClient &client = generalHttpClient();
    client.setConnectTimeout(3000);
    client.addInterceptor(std::make_shared<RequestLogInterceptor>(std::move(lyricUrl)));
}

// Both parameters are taken by value because the coroutine still needs url after it suspends, when
// a caller's temporary could be gone.
QCoro::Task<QString> resolveRedirectUrl(QString url, HttpHeaders headers)
{
    HttpRequest request;
    request.method = u"HEAD"_s;
    request.url = QUrl(url);
    request.headers = std::move(headers);
    request.responseType = HttpResponseType::bytes;
    std::optional<QString> location;
    try {
        const HttpResponse response = co_await generalHttpClient().send(std::move(request));
        if (response.isRedirect())
            location = response.redirects.last().location.toString();
    } catch (const HttpError &e) {
        // A target may refuse HEAD after the redirects were followed; the error's response still
        // holds the chain. For A to B to C, the last entry gives C.
        if (e.response() && e.response()->isRedirect())
            location = e.response()->redirects.last().location.toString();
    } catch (const std::exception &) {
    }
    co_return location.value_or(url);
}
