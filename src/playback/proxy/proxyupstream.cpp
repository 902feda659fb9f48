#include "proxyupstream.h"

#include "core/masking.h"
#include "proxyhttp.h"
#include "servers/httpclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxRedirects = 5;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s);
}

QNetworkRequest networkRequest(const HttpRequest &request, const std::optional<QByteArray> &range,
                               int idleMs)
{
    QNetworkRequest out(request.url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // HTTP/1.1 only, so that a chunked body's final chunk tells a complete
    // transcoded stream from a cut one.
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (idleMs > 0)
        out.setTransferTimeout(idleMs);
    out.setRawHeader("Content-Length", "0");
    for (const auto &[name, value] : request.headers) {
        if (isControlHeader(name))
            continue; // never sent: they steer the proxy only
        out.setRawHeader(name.toLatin1(), value.toUtf8());
    }
    // The bytes as the server stores them: a decoded body would not match
    // its length, and the cache file would never count as complete.
    out.setRawHeader("Accept-Encoding", "identity");
    if (range)
        out.setRawHeader("Range", *range);
    return out;
}

} // namespace

UpstreamRequest::UpstreamRequest(QNetworkAccessManager *nam, QUrl url, HttpHeaders headers,
                                 std::optional<QByteArray> range, int idleMs, QObject *parent)
    : QObject(parent), m_nam(nam), m_originalUrl(url), m_range(std::move(range)), m_idleMs(idleMs)
{
    m_request.url = std::move(url);
    m_request.headers = std::move(headers);
}

UpstreamRequest::~UpstreamRequest()
{
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished() && !endsByItself()) {
            m_reply->abort();
            m_reply->deleteLater();
        } else if (!m_reply->isFinished()) {
            connect(m_reply, &QNetworkReply::finished, m_reply, &QObject::deleteLater);
        } else {
            m_reply->deleteLater();
        }
    }
}

void UpstreamRequest::start()
{
    send();
}

void UpstreamRequest::send()
{
    if (!isWebUrl(m_request.url)) {
        m_succeeded = false;
        m_errorText = u"Not an http or https address: "_s + maskSecrets(m_request.url);
        QMetaObject::invokeMethod(this, &UpstreamRequest::finished, Qt::QueuedConnection);
        return;
    }
    m_redirecting = false;
    m_status = 0;
    m_reply = m_nam->get(networkRequest(m_request, m_range, m_idleMs));
    m_reply->setReadBufferSize(m_readBufferSize);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpstreamRequest::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_redirecting && m_reply->isOpen())
            m_reply->readAll(); // a redirect page is nobody's audio
        else
            Q_EMIT readyRead();
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpstreamRequest::onFinished);
}

void UpstreamRequest::onMetaData()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || m_status != 0)
        return;
    m_status = status.toInt();
    if (isRedirectStatus(m_status) && m_reply->hasRawHeader("Location") &&
        m_redirects < kMaxRedirects) {
        m_redirecting = true;
        return;
    }
    Q_EMIT headersReceived();
}

void UpstreamRequest::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (m_redirecting && !m_aborted) {
        const QUrl target = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        const HttpRequest next = redirectedRequest(m_request, m_originalUrl, m_status, target);
        reply->disconnect(this);
        reply->deleteLater();
        m_request.url = next.url;
        m_request.headers = next.headers;
        ++m_redirects;
        send();
        return;
    }
    if (m_status == 0 && !m_aborted && reply->error() == QNetworkReply::NoError) {
        // An answer without a status line.
        m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Q_EMIT headersReceived();
    }
    m_succeeded = !m_aborted && reply->error() == QNetworkReply::NoError;
    if (!m_succeeded)
        m_errorText = m_aborted ? u"aborted"_s : maskSecrets(reply->errorString());
    Q_EMIT finished();
}

bool UpstreamRequest::endsByItself() const
{
    // An error answer is short, and the network stack is reporting it from its
    // own thread already: aborting it then would report a second error.
    return m_status != 0 && m_status != 200 && m_status != 206 && !m_redirecting;
}

void UpstreamRequest::abort()
{
    m_aborted = true;
    if (endsByItself())
        return;
    // Not from inside the reply's own signal: the network stack reports the
    // end itself then, and an abort there would report it twice.
    if (m_reply && !m_reply->isFinished())
        QMetaObject::invokeMethod(
            this,
            [reply = m_reply] {
                // One with an error of its own (a 404, say) is ending already.
                if (reply && !reply->isFinished() && reply->error() == QNetworkReply::NoError)
                    reply->abort();
            },
            Qt::QueuedConnection);
}

void UpstreamRequest::setReadBufferSize(qint64 size)
{
    m_readBufferSize = size;
    if (m_reply)
        m_reply->setReadBufferSize(size);
}

std::optional<qint64> UpstreamRequest::contentLength() const
{
    if (!m_reply || !m_reply->hasRawHeader("Content-Length"))
        return std::nullopt;
    bool ok = false;
    const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

std::optional<QString> UpstreamRequest::contentType() const
{
    return header("Content-Type");
}

std::optional<QString> UpstreamRequest::header(const QByteArray &name) const
{
    if (!m_reply || !m_reply->hasRawHeader(name))
        return std::nullopt;
    return QString::fromLatin1(m_reply->rawHeader(name));
}

bool UpstreamRequest::isChunked() const
{
    return header("Transfer-Encoding")
        .value_or(QString())
        .contains(u"chunked"_s, Qt::CaseInsensitive);
}

bool UpstreamRequest::readable() const
{
    // A reply that timed out or was aborted is closed already.
    return m_reply && !m_redirecting && m_reply->isOpen();
}

qint64 UpstreamRequest::bytesAvailable() const
{
    return readable() ? m_reply->bytesAvailable() : 0;
}

QByteArray UpstreamRequest::read(qint64 max)
{
    return readable() ? m_reply->read(max) : QByteArray();
}

QByteArray UpstreamRequest::readAll()
{
    return readable() ? m_reply->readAll() : QByteArray();
}
