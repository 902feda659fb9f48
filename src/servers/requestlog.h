#pragma once

#include "httptypes.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class HttpClient;

// The last exchange with the custom lyric service, for the request-information
// page. URL and request headers are masked; so are credential headers of the answer.
struct HttpExchangeRecord {
    QString url;
    QString method;
    HttpHeaders requestHeaders;
    std::optional<int> statusCode;
    std::optional<HttpHeaders> responseHeaders;
    std::optional<QString> body;
};

// None until the first exchange with the lyric service.
std::optional<HttpExchangeRecord> lastHttpExchange();
// What a page keeps of an exchange: a copy of all six fields, which later
// exchanges leave as it is.
HttpExchangeRecord copyHttpExchangeRecord(const HttpExchangeRecord &record);
void clearLastHttpExchange();

// Logs each request of the general client at trace level and keeps the last
// exchange with the custom lyric service. Never fails a request.
class RequestLogInterceptor : public HttpInterceptor {
public:
    // Gives the lyric service's address as configured now (none or blank: keep nothing).
    using LyricUrlSource = std::function<std::optional<QString>()>;
    explicit RequestLogInterceptor(LyricUrlSource lyricUrl);

    void onRequest(HttpRequest &request) override;
    void onResponse(HttpResponse &response) override;
    void onError(const HttpError &error) override;

private:
    bool isLyricRequest(const HttpRequest &request) const;
    LyricUrlSource m_lyricUrl;
};

// The client for everything that is not a server-API call: covers, downloads,
// custom services, translation, quotes, the version check.
HttpClient &generalHttpClient();
// Start-up's configuration of it: the 3 s connect timeout and the request log.
// Runs once; later calls change nothing.
void configureGeneralHttpClient(RequestLogInterceptor::LyricUrlSource lyricUrl);

// The URL a link finally leads to: the last redirect's location, or the URL
// itself. Never fails.
QCoro::Task<QString> resolveRedirectUrl(QString url, HttpHeaders headers);
