#pragma once

#include "httptypes.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <vector>

class QNetworkAccessManager;

// An HTTP client on QNetworkAccessManager with an interceptor pipeline, a real
// connect timeout and manually followed redirects.
//
// The defaults the server connectors rely on: JSON answers arrive decoded, a
// status outside 200 to 299 fails with a badResponse error that keeps the
// answer, a connection not made within the connect timeout fails with a
// connectionTimeout error, and redirects are followed and recorded in the answer.
// No cookie jar and no stored authentication: every credential a request
// carries is one its caller put there.
//
// Whatever a server does, an exchange ends: one that stops sending fails after
// the idle limit, and a body kept in memory never grows past the size limit.
// A request whose body travels with it (a sign-in form, a JSON login) is never
// sent on to another origin by a redirect.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Milliseconds from the start of connecting until the request is on the
    // wire; 0 waits as long as the system does. Answers may take any time.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    int connectTimeout() const { return m_connectTimeoutMs; }

    // No byte received or sent for this long fails the exchange with a
    // receiveTimeout error; 0 waits for ever. A transfer that keeps flowing
    // never runs out, however long it takes.
    static constexpr int kDefaultIdleTimeoutMs = 30 * 1000;
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
    int idleTimeout() const { return m_idleTimeoutMs; }

    // A body kept in memory (a request without a sink, or any answer outside
    // 200 to 299) that would grow past this fails the request with a tooLarge
    // error; what arrived is dropped, never decoded. 0: no limit.
    static constexpr qint64 kDefaultMaxBodyBytes = 64LL * 1024 * 1024;
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    // The bound of a whole exchange for requests that set none of their own
    // (HttpRequest::timeoutMs); 0: none.
    void setExchangeTimeLimit(int ms) { m_exchangeTimeLimitMs = ms; }
    int exchangeTimeLimit() const { return m_exchangeTimeLimitMs; }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>> &interceptors() const
    {
        return m_interceptors;
    }

    // Sends the request through the pipeline. Fails with HttpError.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QUrl url, QueryParams query = {}, HttpHeaders headers = {},
                                  QVariantMap extra = {});

    QNetworkAccessManager *networkAccessManager() const { return m_nam; }

private:
    QCoro::Task<HttpResponse> exchange(HttpRequest request);

    QNetworkAccessManager *m_nam;
    int m_connectTimeoutMs = 0;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    qint64 m_maxBodyBytes = kDefaultMaxBodyBytes;
    int m_exchangeTimeLimitMs = 0;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};

// The request that follows a redirect answer with `statusCode` to `target`
// (resolved already) for a request first sent to `originalUrl`: the method
// and body as browsers change them, and off the original origin without the
// account's credential headers and our own secret query values.
HttpRequest redirectedRequest(const HttpRequest &current, const QUrl &originalUrl, int statusCode,
                              QUrl target);
