/*
 * Carries out the work behind the HTTP value types: looking up and replacing headers,
 * percent-encoding queries, building bodies, reading answers and wording failures. A request keeps
 * its URL and its extra parameters apart until fullUrl() joins them, and both that join and form
 * bodies go through encodeQuery(), so they escape alike. Error text is built from the request,
 * answer and server error held in the HttpError and masked as a whole. The interceptor base
 * compares the "type" entry of a request's extra data with its own kind before it hands anything
 * to its subclass.
 */
#include "httptypes.h"

#include "core/masking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

std::optional<QString> headerValue(const HttpHeaders &headers, const QString &name)
{
    // The first match wins when a name repeats; headerValues() returns them all.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QStringList headerValues(const HttpHeaders &headers, const QString &name)
{
    QStringList out;
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            out << value;
    return out;
}

void setHeader(HttpHeaders &headers, const QString &name, const QString &value)
{
    // Removing first leaves one entry whatever the case or number of the old ones; the new entry
    // goes to the end of the list.
    removeHeader(headers, name);
    headers.append({name, value});
}

void removeHeader(HttpHeaders &headers, const QString &name)
{
    headers.removeIf(
        [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray encodeQuery(const QueryParams &params)
{
    QByteArray out;
    for (const auto &[key, value] : params) {
        if (!out.isEmpty())
            out += '&';
        // Escaping each side alone keeps the separators unambiguous: "a" = "1" and "b c" = "x&y"
        // give a=1&b%20c=x%26y.
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QString encodePathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

void HttpCancelToken::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal, so that a slot sees isCancelled() as true and a nested cancel()
    // returns at once instead of emitting again.
    m_cancelled = true;
    Q_EMIT cancelled();
}

QUrl HttpRequest::fullUrl() const
{
    if (query.isEmpty())
        return url;
    QUrl out = url;
    // The fully encoded query is plain ASCII, so Latin-1 loses nothing. With ?a=1 in the URL and b
    // = "x+y" to add, the text becomes a=1&b=x%2By.
    QByteArray text = url.query(QUrl::FullyEncoded).toLatin1();
    if (!text.isEmpty())
        text += '&';
    text += encodeQuery(query);
    // Strict mode keeps our escapes exactly: a "+" or "&" inside a value stays escaped.
    out.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    return out;
}

void HttpRequest::setJsonBody(const QJsonValue &value)
{
    // Expects an object or an array: any other value turns into an empty object and is sent as {}.
    body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    setHeader(headers, u"content-type"_s, u"application/json"_s);
}

void HttpRequest::setFormBody(const QueryParams &fields)
{
    body = encodeQuery(fields);
    setHeader(headers, u"content-type"_s, u"application/x-www-form-urlencoded"_s);
}

QJsonValue HttpResponse::json() const
{
    if (data.metaType() == QMetaType::fromType<QJsonValue>())
        return data.value<QJsonValue>();
    return QJsonValue::fromVariant(data);
}

QString HttpResponse::text() const
{
    // Data of another type, such as decoded JSON, falls back to the raw body read as UTF-8, which
    // is empty when the request had a sink.
    if (data.userType() == QMetaType::QString)
        return data.toString();
    return QString::fromUtf8(body);
}

QString httpErrorKindName(HttpErrorKind kind)
{
    // Without a default label, compilers can warn when a new kind has no name here.
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        return u"connectionTimeout"_s;
    case HttpErrorKind::receiveTimeout:
        return u"receiveTimeout"_s;
    case HttpErrorKind::badCertificate:
        return u"badCertificate"_s;
    case HttpErrorKind::badResponse:
        return u"badResponse"_s;
    case HttpErrorKind::cancel:
        return u"cancel"_s;
    case HttpErrorKind::connectionError:
        return u"connectionError"_s;
    case HttpErrorKind::tooLarge:
        return u"tooLarge"_s;
    case HttpErrorKind::unknown:
        break;
    }
    return u"unknown"_s;
}

HttpError::HttpError(HttpErrorKind kind, HttpRequest request, std::optional<HttpResponse> response,
                     std::optional<MSErrorInfo> error, std::optional<QString> message)
    : m_kind(kind), m_request(std::move(request)), m_response(std::move(response)),
      m_error(std::move(error)), m_message(std::move(message))
{
    // Built last, since toString() reads the other members, and stored because what() returns a
    // pointer that must outlive the call.
    m_what = toString().toUtf8();
}

QString HttpError::toString() const
{
    QString text = u"HttpError ["_s + httpErrorKindName(m_kind) + u"]: "_s;
    if (m_message)
        text += *m_message;
    if (m_response)
        text += u" (status "_s + QString::number(m_response->statusCode) + u')';
    if (m_error)
        text += u' ' + m_error->toString();
    text += u" ["_s + m_request.method + u' ' + m_request.fullUrl().toString() + u']';
    // Masking comes after joining, so the message, the server error and the URL's query all pass
    // through it.
    return maskSecrets(text);
}

std::optional<QString> requestKind(const HttpRequest &request)
{
    const auto it = request.extra.constFind(u"type"_s);
    if (it == request.extra.constEnd() || it->isNull())
        return std::nullopt;
    return it->toString();
}

bool ServerKindInterceptor::appliesTo(const HttpRequest &request) const
{
    // A request without a type gives an empty optional, which equals no name, so every kind skips
    // it.
    return requestKind(request) == enumName(m_kind);
}

void ServerKindInterceptor::onRequest(HttpRequest &request)
{
    if (appliesTo(request))
        handleRequest(request);
}

void ServerKindInterceptor::onResponse(HttpResponse &response)
{
    if (appliesTo(response.request))
        handleResponse(response);
}

void ServerKindInterceptor::onError(const HttpError &error)
{
    if (appliesTo(error.request()))
        handleError(error);
}
