#include "httpclient.h"

#include "contentdecoding.h"

#include "core/masking.h"
#include "core/offloop.h"

#include <QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kReadAheadBytes = 1024 * 1024;

enum class Abort { none, connectTimeout, overallTimeout, idleTimeout, tooLarge, cancelled };

// What bounds one network round trip.
struct AttemptLimits {
    int connectTimeoutMs = 0;
    std::optional<qint64> remainingMs; // of the whole exchange
    int idleTimeoutMs = 0;
    qint64 maxBodyBytes = 0;
    // The body is kept as the server encoded it, to be decoded where it is
    // read (off the loop) instead of by the network stack on the loop.
    bool ownDecoding = false;
};

// What one network round trip gave, before any decoding or judging.
struct Attempt {
    Abort abort = Abort::none;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    std::optional<int> status;
    QString statusMessage;
    HttpHeaders headers;
    QByteArray body;
    QUrl url;
};

struct AttemptState {
    Abort abort = Abort::none;
    QByteArray body;
    qint64 received = 0; // body bytes as they came off the wire, sink or memory
};

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

HttpHeaders responseHeaders(QNetworkReply *reply)
{
    HttpHeaders out;
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name);
        // The network stack joins repeated "set-cookie" headers with line feeds;
        // give each cookie back as the header it arrived as.
        if (key.compare(u"set-cookie"_s, Qt::CaseInsensitive) == 0) {
            for (const QByteArray &part : value.split('\n'))
                out.append({key, QString::fromUtf8(part)});
        } else {
            out.append({key, QString::fromUtf8(value)});
        }
    }
    return out;
}

QNetworkRequest networkRequest(const HttpRequest &request)
{
    QNetworkRequest out(request.fullUrl());
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    // Cookies and authentication only ever come from the request itself.
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name.toLatin1(), value.toUtf8());
    return out;
}

QNetworkReply *startReply(QNetworkAccessManager *nam, const HttpRequest &request, bool ownDecoding)
{
    QNetworkRequest nr = networkRequest(request);
    // Offered by us, the encodings are left to us: the network stack
    // decompresses only what it asked for itself.
    if (ownDecoding && !nr.hasRawHeader("Accept-Encoding"))
        nr.setRawHeader("Accept-Encoding", offeredContentEncodings().toByteArray());
    const QByteArray verb = request.method.toUpper().toLatin1();
    if (verb == "HEAD")
        return nam->head(nr);
    if (verb == "GET" && request.body.isEmpty())
        return nam->get(nr);
    return nam->sendCustomRequest(nr, verb, request.body);
}

QCoro::Task<Attempt> runAttempt(QNetworkAccessManager *nam, HttpRequest request,
                                AttemptLimits limits)
{
    Attempt attempt;
    attempt.url = request.fullUrl();
    QPointer<QNetworkReply> reply = startReply(nam, request, limits.ownDecoding);
    // The network thread reads no further ahead than this: what the loop has
    // not taken yet is all that waits in memory, however fast a server sends.
    reply->setReadBufferSize(kReadAheadBytes);
    auto state = std::make_shared<AttemptState>();
    QPointer<QIODevice> sink = request.sink;
    auto progress = request.onProgress;
    const qint64 maxBody = limits.maxBodyBytes;
    const bool isHead = request.method.compare(u"HEAD"_s, Qt::CaseInsensitive) == 0;

    auto abortWith = [state, reply](Abort why) {
        if (state->abort == Abort::none)
            state->abort = why;
        if (reply)
            reply->abort();
    };
    // Only a successful answer goes to the sink: an error page is no download.
    auto goesToSink = [sink](const QNetworkReply *r) {
        return sink && isSuccess(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    };
    // A body past the limit is dropped at once and never decoded. The abort
    // itself waits for the loop: this runs inside the reply's own signals.
    auto refuseBody = [state, reply] {
        if (state->abort == Abort::none)
            state->abort = Abort::tooLarge;
        state->body = QByteArray();
        if (reply)
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    auto keep = [state, maxBody, refuseBody](const QByteArray &chunk) {
        if (state->abort != Abort::none)
            return; // the exchange is ending; nothing more is kept
        if (maxBody > 0 && state->body.size() + chunk.size() > maxBody) {
            refuseBody();
            return;
        }
        state->body += chunk;
    };

    if (limits.connectTimeoutMs > 0) {
        // Counted from the moment a socket starts connecting until the request
        // is on the wire: a slow answer is not a failed connection, and a
        // request queued behind others for a free connection has not started.
        auto *connectTimer = new QTimer(reply);
        connectTimer->setSingleShot(true);
        connectTimer->setInterval(limits.connectTimeoutMs);
        QObject::connect(connectTimer, &QTimer::timeout, reply,
                         [abortWith] { abortWith(Abort::connectTimeout); });
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, connectTimer,
                         qOverload<>(&QTimer::start));
        QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::readyRead, connectTimer, &QTimer::stop);
    }
    if (limits.remainingMs) {
        auto *overallTimer = new QTimer(reply);
        overallTimer->setSingleShot(true);
        QObject::connect(overallTimer, &QTimer::timeout, reply,
                         [abortWith] { abortWith(Abort::overallTimeout); });
        overallTimer->start(int(qMax<qint64>(*limits.remainingMs, 0)));
    }
    if (limits.idleTimeoutMs > 0) {
        // Started with the attempt and again at every sign of traffic, so it
        // runs out only when nothing at all moves for the whole interval.
        auto *idleTimer = new QTimer(reply);
        idleTimer->setSingleShot(true);
        idleTimer->setInterval(limits.idleTimeoutMs);
        QObject::connect(idleTimer, &QTimer::timeout, reply,
                         [abortWith] { abortWith(Abort::idleTimeout); });
        const auto traffic = [idleTimer] { idleTimer->start(); };
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, idleTimer, traffic);
        QObject::connect(reply, &QNetworkReply::requestSent, idleTimer, traffic);
        QObject::connect(reply, &QNetworkReply::uploadProgress, idleTimer, traffic);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, idleTimer, traffic);
        QObject::connect(reply, &QNetworkReply::readyRead, idleTimer, traffic);
        idleTimer->start();
    }
    if (request.cancelToken) {
        if (request.cancelToken->isCancelled())
            abortWith(Abort::cancelled);
        QObject::connect(request.cancelToken.get(), &HttpCancelToken::cancelled, reply,
                         [abortWith] { abortWith(Abort::cancelled); });
    }
    if (maxBody > 0 && !isHead) {
        // A declared length past the limit is refused before any of the body is read.
        QObject::connect(
            reply, &QNetworkReply::metaDataChanged, reply,
            [reply, goesToSink, refuseBody, maxBody, state] {
                if (!reply || goesToSink(reply))
                    return;
                bool known = false;
                const qint64 length =
                    reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                if (known && length > maxBody) {
                    refuseBody();
                } else if (known && length > 0 && state->body.isEmpty()) {
                    // Room for the whole body at once: a list page grown chunk by
                    // chunk would be copied and freed over and over on the loop.
                    // Bounded, as what a server declares is not yet what it sends.
                    // The room past its end lets a JSON page be parsed in place
                    // (the parser reads up to 64 bytes beyond the text).
                    constexpr qint64 kMaxReserve = 16LL * 1024 * 1024;
                    constexpr qint64 kParserPadding = 64;
                    state->body.reserve(qsizetype(std::min(length, kMaxReserve) + kParserPadding));
                }
            });
    }
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, sink, goesToSink, keep, state] {
                         const QByteArray chunk = reply->readAll();
                         state->received += chunk.size();
                         if (goesToSink(reply)) {
                             if (sink)
                                 sink->write(chunk);
                         } else {
                             keep(chunk);
                         }
                     });
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress](qint64 received, qint64 total) { progress(received, total); });

    if (reply && !reply->isFinished())
        co_await reply.data();
    if (!reply) {
        attempt.abort = Abort::cancelled;
        co_return attempt;
    }
    // Whatever arrived with the last signal; an aborted reply is closed already.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    state->received += rest.size();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (goesToSink(reply)) {
        if (sink)
            sink->write(rest);
    } else {
        keep(rest);
    }

    attempt.abort = state->abort;
    attempt.error = reply->error();
    attempt.errorString = reply->errorString();
    if (attempt.abort == Abort::none && attempt.error == QNetworkReply::NoError && !isHead &&
        statusAttr.isValid() && statusAttr.toInt() != 204 && statusAttr.toInt() != 304 &&
        (limits.ownDecoding || reply->rawHeader("content-encoding").isEmpty())) {
        // The network stack now and then finishes a reply whose connection
        // closed before the declared length without an error: the length
        // decides, so a part of a body is never taken for the whole.
        bool known = false;
        const qint64 declared =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && state->received < declared) {
            attempt.error = QNetworkReply::RemoteHostClosedError;
            attempt.errorString = u"the connection closed after "_s +
                                  QString::number(state->received) + u" of "_s +
                                  QString::number(declared) + u" bytes"_s;
        }
    }
    if (statusAttr.isValid() && state->abort == Abort::none) {
        attempt.status = statusAttr.toInt();
        attempt.statusMessage = QString::fromUtf8(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        attempt.headers = responseHeaders(reply);
    }
    attempt.body = std::move(state->body);
    reply->deleteLater();
    co_return attempt;
}

// "300 ms", "30 s", "1.5 s": for the texts of the time limits.
QString durationText(qint64 ms)
{
    if (ms < 1000)
        return QString::number(ms) + u" ms"_s;
    return QString::number(double(ms) / 1000.0, 'g', 6) + u" s"_s;
}

// "64 MB" for whole megabytes, else the bytes.
QString sizeText(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    if (bytes % mb == 0)
        return QString::number(bytes / mb) + u" MB"_s;
    return QString::number(bytes) + u" bytes"_s;
}

// "https://host:port" of a URL, without its path and query.
QString originText(const QUrl &url)
{
    return url
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString();
}

HttpErrorKind kindOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpErrorKind::connectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::cancel;
    default:
        return HttpErrorKind::unknown;
    }
}

// Our own secret query values, found again in a redirect target, are dropped
// when that target lies on another origin.
QUrl withoutOwnSecrets(const QUrl &target, const QUrl &original)
{
    const QUrlQuery own(original);
    QUrlQuery query(target);
    bool changed = false;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!isSecretQueryName(key))
            continue;
        if (own.allQueryItemValues(key, QUrl::FullyDecoded).contains(value)) {
            query.removeAllQueryItems(key);
            changed = true;
        }
    }
    if (!changed)
        return target;
    QUrl out = target;
    out.setQuery(query);
    return out;
}

} // namespace

bool isJsonContentType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return false;
    static const QRegularExpression re(u"^\\s*(application|text)/([\\w.+-]*\\+)?json\\s*(;|$)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(*contentType).hasMatch();
}

void decodeResponseData(HttpResponse &response, bool strict)
{
    switch (response.request.responseType) {
    case HttpResponseType::bytes:
        response.data = response.body;
        return;
    case HttpResponseType::plain:
        response.data = QString::fromUtf8(response.body);
        return;
    case HttpResponseType::jsonByCaller:
        if (strict)
            return;
        break;
    case HttpResponseType::json:
        break;
    }
    if (!isJsonContentType(response.header(u"content-type"_s))) {
        response.data = QString::fromUtf8(response.body);
        return;
    }
    if (QByteArrayView(response.body).trimmed().isEmpty()) {
        response.data = QVariant();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        response.data = doc.isArray() ? QVariant::fromValue(QJsonValue(doc.array()))
                                      : QVariant::fromValue(QJsonValue(doc.object()));
        return;
    }
    // A bare number, string or literal is JSON too.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + response.body + ']');
    if (wrapped.isArray() && wrapped.array().size() == 1) {
        response.data = QVariant::fromValue(wrapped.array().first());
        return;
    }
    if (!strict) {
        response.data = QString::fromUtf8(response.body);
        return;
    }
    throw HttpError(HttpErrorKind::unknown, response.request, response, std::nullopt,
                    u"The answer is not valid JSON: "_s + parseError.errorString());
}

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    // Redirects are followed by hand, so that each is recorded and credentials
    // never travel to another origin.
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, QueryParams query, HttpHeaders headers,
                                          QVariantMap extra)
{
    HttpRequest request;
    request.url = std::move(url);
    request.query = std::move(query);
    request.headers = std::move(headers);
    request.extra = std::move(extra);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // Copies keep the pipeline stable should an interceptor be added meanwhile.
    const auto interceptors = m_interceptors;
    for (const auto &interceptor : interceptors)
        interceptor->onRequest(request);

    std::optional<HttpError> failure;
    std::optional<HttpResponse> response;
    try {
        response = co_await exchange(request);
    } catch (const HttpError &e) {
        failure = e;
    }
    if (failure) {
        for (const auto &interceptor : interceptors)
            interceptor->onError(*failure);
        throw *failure;
    }
    for (const auto &interceptor : interceptors)
        interceptor->onResponse(*response);
    co_return std::move(*response);
}

QCoro::Task<> HttpClient::sendReadingOffLoop(HttpRequest request,
                                             std::function<void(HttpResponse &)> read)
{
    const auto interceptors = m_interceptors;
    for (const auto &interceptor : interceptors)
        interceptor->onRequest(request);

    std::optional<HttpError> failure;
    std::optional<HttpResponse> response;
    try {
        // Moved in: the answer read on the worker then shares nothing with
        // what this side keeps.
        response = co_await exchange(std::move(request), false);
    } catch (const HttpError &e) {
        failure = e;
    }
    if (!failure) {
        // An answer that does not decode fails like one that did not arrive:
        // the interceptors hear of it through onError, back on the loop.
        const qint64 maxBodyBytes = m_maxBodyBytes;
        auto reading = [answer = std::move(*response), interceptors, read,
                        maxBodyBytes]() mutable -> std::optional<HttpError> {
            try {
                answer.body = decodeContent(
                    answer.body,
                    answer.header(u"content-encoding"_s).value_or(QString()).toLatin1(),
                    maxBodyBytes);
            } catch (const ContentDecodingError &e) {
                if (e.reason() == ContentDecodingError::Reason::tooLarge)
                    return HttpError(HttpErrorKind::tooLarge, answer.request, std::nullopt,
                                     std::nullopt,
                                     u"The answer is larger than "_s + sizeText(maxBodyBytes) +
                                         u" and was not read"_s);
                return HttpError(HttpErrorKind::unknown, answer.request, std::nullopt, std::nullopt,
                                 u"The answer broke off: "_s + QString::fromLatin1(e.what()));
            }
            try {
                decodeResponseData(answer, true);
            } catch (const HttpError &e) {
                return e;
            }
            for (const auto &interceptor : interceptors)
                interceptor->onResponse(answer);
            read(answer);
            return std::nullopt;
        };
        failure = co_await runOffLoop(std::move(reading));
    }
    if (failure) {
        for (const auto &interceptor : interceptors)
            interceptor->onError(*failure);
        throw *failure;
    }
}

QCoro::Task<HttpResponse> HttpClient::exchange(HttpRequest request, bool decodeSuccess)
{
    const QUrl originalUrl = request.fullUrl();
    const std::optional<int> timeLimit = request.timeoutMs ? request.timeoutMs
                                         : m_exchangeTimeLimitMs > 0
                                             ? std::optional<int>(m_exchangeTimeLimitMs)
                                             : std::nullopt;
    std::optional<QDeadlineTimer> deadline;
    if (timeLimit)
        deadline = QDeadlineTimer(*timeLimit);
    QList<HttpRedirect> redirects;
    HttpRequest current = request;
    QPointer<QNetworkAccessManager> nam = m_nam;
    const int connectTimeoutMs = m_connectTimeoutMs;
    const int idleTimeoutMs = m_idleTimeoutMs;
    const qint64 maxBodyBytes = m_maxBodyBytes;

    for (;;) {
        if (!nam)
            throw HttpError(HttpErrorKind::cancel, current, std::nullopt, std::nullopt,
                            u"The client is gone"_s);
        AttemptLimits limits;
        limits.connectTimeoutMs = connectTimeoutMs;
        if (deadline)
            limits.remainingMs = deadline->remainingTime();
        limits.idleTimeoutMs = idleTimeoutMs;
        limits.maxBodyBytes = maxBodyBytes;
        limits.ownDecoding = !decodeSuccess;
        const Attempt attempt = co_await runAttempt(nam, current, limits);

        switch (attempt.abort) {
        case Abort::connectTimeout:
            throw HttpError(HttpErrorKind::connectionTimeout, current, std::nullopt, std::nullopt,
                            u"No connection within "_s + QString::number(connectTimeoutMs) +
                                u" ms"_s);
        case Abort::overallTimeout:
            throw HttpError(HttpErrorKind::receiveTimeout, current, std::nullopt, std::nullopt,
                            u"No whole answer within "_s + durationText(*timeLimit));
        case Abort::idleTimeout:
            throw HttpError(HttpErrorKind::receiveTimeout, current, std::nullopt, std::nullopt,
                            u"The server sent nothing for "_s + durationText(idleTimeoutMs));
        case Abort::tooLarge:
            throw HttpError(HttpErrorKind::tooLarge, current, std::nullopt, std::nullopt,
                            u"The answer is larger than "_s + sizeText(maxBodyBytes) +
                                u" and was not read"_s);
        case Abort::cancelled:
            throw HttpError(HttpErrorKind::cancel, current, std::nullopt, std::nullopt,
                            u"The request was cancelled"_s);
        case Abort::none:
            break;
        }
        if (!attempt.status) {
            throw HttpError(kindOfNetworkError(attempt.error), current, std::nullopt, std::nullopt,
                            maskSecrets(attempt.errorString));
        }
        // A status below 400 sets no error by itself: here the answer broke off
        // (the connection closed early, the body could not be decompressed),
        // and a part of a body is no answer, to memory or to a sink.
        if (attempt.error != QNetworkReply::NoError && *attempt.status < 400) {
            throw HttpError(kindOfNetworkError(attempt.error), current, std::nullopt, std::nullopt,
                            u"The answer broke off: "_s + maskSecrets(attempt.errorString));
        }

        HttpResponse response;
        response.request = current;
        response.statusCode = *attempt.status;
        response.statusMessage = attempt.statusMessage;
        response.headers = attempt.headers;
        response.body = attempt.body;
        response.redirects = redirects;
        response.realUrl = attempt.url;
        // Only a successful answer is read off the loop; a redirect or an
        // error page is read here, and a damaged one keeps its bytes.
        if (limits.ownDecoding && !isSuccess(response.statusCode)) {
            try {
                response.body = decodeContent(
                    response.body,
                    response.header(u"content-encoding"_s).value_or(QString()).toLatin1(),
                    maxBodyBytes);
            } catch (const ContentDecodingError &) {
            }
        }

        const std::optional<QString> location = response.header(u"location"_s);
        if (current.followRedirects && isRedirectStatus(response.statusCode) && location &&
            !location->isEmpty()) {
            if (redirects.size() >= current.maxRedirects) {
                decodeResponseData(response, false);
                throw HttpError(HttpErrorKind::unknown, current, response, std::nullopt,
                                u"Too many redirects"_s);
            }
            const QUrl target = attempt.url.resolved(QUrl(*location));
            HttpRequest next = redirectedRequest(current, originalUrl, response.statusCode, target);
            if (!next.body.isEmpty() && !sameOrigin(target, originalUrl)) {
                // A body may be a sign-in form or a JSON login: it is never
                // sent to another origin, whatever the redirect asks.
                decodeResponseData(response, false);
                throw HttpError(HttpErrorKind::badResponse, current, response, std::nullopt,
                                u"The server sent the request on to another address ("_s +
                                    originText(target) +
                                    u"); its body, which may hold the password, is not "
                                    u"sent there. Use that address as the server address"_s);
            }
            redirects.append({response.statusCode, next.method, next.url});
            current = std::move(next);
            continue;
        }

        const bool ok = isSuccess(response.statusCode);
        if (!ok || decodeSuccess)
            decodeResponseData(response, ok);
        if (isRedirectStatus(response.statusCode) && location && !location->isEmpty()) {
            // Said plainly: a sign-in that refuses redirects fails here.
            throw HttpError(HttpErrorKind::badResponse, current, response, std::nullopt,
                            u"The server answered with status "_s +
                                QString::number(response.statusCode) + u", a redirect to "_s +
                                originText(attempt.url.resolved(QUrl(*location))) +
                                u", which this request does not follow"_s);
        }
        if (!ok) {
            throw HttpError(HttpErrorKind::badResponse, current, response, std::nullopt,
                            u"The server answered with status "_s +
                                QString::number(response.statusCode));
        }
        co_return response;
    }
}

HttpRequest redirectedRequest(const HttpRequest &current, const QUrl &originalUrl, int statusCode,
                              QUrl target)
{
    HttpRequest next = current;
    const QString verb = current.method.toUpper();
    if ((statusCode == 303 && verb != u"HEAD"_s) ||
        ((statusCode == 301 || statusCode == 302) && verb == u"POST"_s)) {
        next.method = u"GET"_s;
        next.body.clear();
        removeHeader(next.headers, u"content-type"_s);
        removeHeader(next.headers, u"content-length"_s);
    }
    if (!sameOrigin(target, originalUrl)) {
        // The account's credentials belong to its server's origin only.
        next.headers.removeIf([](const auto &h) { return isCredentialHeaderName(h.first); });
        target = withoutOwnSecrets(target, originalUrl);
    }
    next.url = target;
    next.query.clear();
    return next;
}
