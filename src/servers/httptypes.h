#pragma once

#include "mserror.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// Header names keep their order and may repeat; lookups ignore case.
using HttpHeaders = QList<QPair<QString, QString>>;
// Query parameters in the order they are sent; values are plain text, encoded on sending.
using QueryParams = QList<QPair<QString, QString>>;

std::optional<QString> headerValue(const HttpHeaders &headers, const QString &name);
QStringList headerValues(const HttpHeaders &headers, const QString &name);
// Replaces every header of that name by one with the value.
void setHeader(HttpHeaders &headers, const QString &name, const QString &value);
void removeHeader(HttpHeaders &headers, const QString &name);

// Every key and value percent-encoded (only letters, digits and -._~ stay as they are).
QByteArray encodeQuery(const QueryParams &params);
// One path segment for a URL text: "/", "?", "#" and the rest are escaped, so
// an id can never change the path it is put in.
QString encodePathSegment(const QString &segment);

// How an answer's body becomes its data.
enum class HttpResponseType {
    json,  // decoded JSON when the content type says JSON, else the text
    plain, // the text
    bytes, // the raw bytes
    // JSON that the reader parses from the body itself (JsonReply): a
    // successful answer is left undecoded, any other decodes as json.
    jsonByCaller,
};

// Cancels the requests that carry it; safe to keep after they ended.
class HttpCancelToken : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct HttpRequest {
    QString method = QStringLiteral("GET");
    QUrl url;          // may hold a query of its own; `query` is appended to it
    QueryParams query; // percent-encoded on sending
    HttpHeaders headers;
    QByteArray body;
    // Travels with the request untouched; the server kinds' interceptors read "type".
    QVariantMap extra;
    HttpResponseType responseType = HttpResponseType::json;
    // Bound of the whole exchange, redirects included; none takes the client's
    // own (HttpClient::setExchangeTimeLimit). Streams and downloads, which may
    // legitimately take long, have none; probes, pings and logins set one.
    std::optional<int> timeoutMs;
    bool followRedirects = true;
    int maxRedirects = 5;
    // When set, the body is written here as it arrives instead of being kept.
    QIODevice *sink = nullptr;
    std::function<void(qint64 received, qint64 total)> onProgress;
    std::shared_ptr<HttpCancelToken> cancelToken;

    // The URL as sent: `url` with `query` appended.
    QUrl fullUrl() const;

    void setJsonBody(const QJsonValue &value);
    void setFormBody(const QueryParams &fields);
};

struct HttpRedirect {
    int statusCode = 0;
    QString method; // the method of the request that followed it
    QUrl location;
};

struct HttpResponse {
    HttpRequest request; // the request as last sent (after redirects)
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers; // in arrival order; each "set-cookie" is an entry of its own
    QByteArray body;     // empty when the request had a sink
    // JSON as a QJsonValue, text as a QString, bytes as a QByteArray; an
    // interceptor may put a parsed record of its own in place.
    QVariant data;
    QList<HttpRedirect> redirects; // every redirect followed, in order
    QUrl realUrl;                  // the URL that answered

    std::optional<QString> header(const QString &name) const { return headerValue(headers, name); }
    QStringList headerValuesOf(const QString &name) const { return headerValues(headers, name); }
    QJsonValue json() const;
    QString text() const;
    bool isRedirect() const { return !redirects.isEmpty(); }
};

enum class HttpErrorKind {
    connectionTimeout, // no connection within the connect timeout
    receiveTimeout,    // the exchange's time bound or the idle limit ran out
    badCertificate,
    badResponse, // an answer with a status outside 200 to 299
    cancel,
    connectionError, // refused, reset, host not found
    unknown,         // anything else, an undecodable body included
    tooLarge,        // the answer's body passed the client's size limit
};
QString httpErrorKindName(HttpErrorKind kind);

// The HTTP client's failure, raised by the client or by an interceptor.
class HttpError : public std::exception {
public:
    HttpError(HttpErrorKind kind, HttpRequest request,
              std::optional<HttpResponse> response = std::nullopt,
              std::optional<MSErrorInfo> error = std::nullopt,
              std::optional<QString> message = std::nullopt);

    HttpErrorKind kind() const { return m_kind; }
    const HttpRequest &request() const { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    const std::optional<MSErrorInfo> &error() const { return m_error; }
    const std::optional<QString> &message() const { return m_message; }

    // Kind, message, method and URL, with every secret masked: safe to log and show.
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    HttpErrorKind m_kind;
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    std::optional<MSErrorInfo> m_error;
    std::optional<QString> m_message;
    QByteArray m_what;
};

// One stage of a client's pipeline. Handlers run in the order the interceptors
// were added; each may change what it is given, or throw an HttpError to fail
// the request. A failure thrown by a handler ends the pipeline: no later
// handler sees it.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest &request) { Q_UNUSED(request); }
    virtual void onResponse(HttpResponse &response) { Q_UNUSED(response); }
    // Throw a new HttpError to replace the failure; return to pass it on.
    virtual void onError(const HttpError &error) { Q_UNUSED(error); }
};

// The "type" entry of a request's extra data, none when absent.
std::optional<QString> requestKind(const HttpRequest &request);

// An interceptor that acts only on the requests of one server kind, so that
// every kind's rules stay with its own requests.
class ServerKindInterceptor : public HttpInterceptor {
public:
    explicit ServerKindInterceptor(MusicServerType kind) : m_kind(kind) {}
    MusicServerType kind() const { return m_kind; }
    bool appliesTo(const HttpRequest &request) const;

    void onRequest(HttpRequest &request) final;
    void onResponse(HttpResponse &response) final;
    void onError(const HttpError &error) final;

protected:
    virtual void handleRequest(HttpRequest &request) { Q_UNUSED(request); }
    virtual void handleResponse(HttpResponse &response) { Q_UNUSED(response); }
    virtual void handleError(const HttpError &error) { Q_UNUSED(error); }

private:
    MusicServerType m_kind;
};
