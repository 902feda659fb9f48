#pragma once

#include "httptypes.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

// An HTTP client on QNetworkAccessManager with an interceptor pipeline, a real
// connect timeout and manually followed redirects.
//
// The defaults the server connectors rely on: JSON answers arrive decoded
// (but for a list page whose reader parses it, HttpResponseType::jsonByCaller), a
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

    // Sends the request like send(), then reads the answer off the UI loop, on
    // a thread of offLoopPool(): decoding, every interceptor's onResponse and
    // `read`, which turns it into the caller's result, all run there. Only the
    // exchange itself and onError stay on the loop. Interceptors of a client
    // that reads this way may change nothing but the answer they are given, as
    // several answers can be read at once. What `read` or an interceptor throws
    // comes back as it was thrown.
    template <typename Result>
    QCoro::Task<Result> sendAndRead(HttpRequest request,
                                    std::function<Result(const HttpResponse &)> read);

    QCoro::Task<HttpResponse> get(QUrl url, QueryParams query = {}, HttpHeaders headers = {},
                                  QVariantMap extra = {});

    QNetworkAccessManager *networkAccessManager() const { return m_nam; }

private:
    // Decodes a successful answer on the loop unless told not to.
    QCoro::Task<HttpResponse> exchange(HttpRequest request, bool decodeSuccess = true);
    QCoro::Task<> sendReadingOffLoop(HttpRequest request, std::function<void(HttpResponse &)> read);

    QNetworkAccessManager *m_nam;
    int m_connectTimeoutMs = 0;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    qint64 m_maxBodyBytes = kDefaultMaxBodyBytes;
    int m_exchangeTimeLimitMs = 0;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};

template <typename Result>
QCoro::Task<Result> HttpClient::sendAndRead(HttpRequest request,
                                            std::function<Result(const HttpResponse &)> read)
{
    // Filled on the reading thread; the await orders it before the read here.
    auto result = std::make_shared<std::optional<Result>>();
    std::function<void(HttpResponse &)> keep = [result, read](HttpResponse &response) {
        result->emplace(read(response));
    };
    co_await sendReadingOffLoop(std::move(request), std::move(keep));
    co_return std::move(**result);
}

// Decodes an answer's body into its data by its request's response type: a
// body that claims to be JSON and is not fails a `strict` (successful) answer
// with a decoding HttpError; an error answer keeps its text.
void decodeResponseData(HttpResponse &response, bool strict);
// Whether a content type names JSON ("application/json", "text/json", "+json").
bool isJsonContentType(const std::optional<QString> &contentType);

// The request that follows a redirect answer with `statusCode` to `target`
// (resolved already) for a request first sent to `originalUrl`: the method
// and body as browsers change them, and off the original origin without the
// account's credential headers and our own secret query values.
HttpRequest redirectedRequest(const HttpRequest &current, const QUrl &originalUrl, int statusCode,
                              QUrl target);
