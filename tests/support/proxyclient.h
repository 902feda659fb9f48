/*
 * Sends one HTTP request and gathers its status, error, headers and body into a ProxyAnswer. A
 * ProxyCall starts the request in its constructor, and the reply's signals fill the answer while
 * the event loop runs, so nothing arrives until wait() or the caller spins that loop. Code that
 * looks at a half-received body or aborts midway holds a ProxyCall; proxyGet is for those who need
 * just the final answer.
 */
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

// What the player would get from the proxy: a plain HTTP client on loopback.
struct ProxyAnswer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

// One request in flight; its answer is complete once done() is true.
class ProxyCall {
public:
    ProxyCall(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &range = {},
              const QByteArray &method = "GET",
              const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {})
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Setting this header by hand also turns off Qt's own decompression, so the body holds the
        // bytes as they were sent.
        request.setRawHeader("Accept-Encoding", "identity");
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        for (const auto &[name, value] : extraHeaders)
            request.setRawHeader(name, value);
        m_reply = method == "HEAD" ? nam.head(request)
                                   : nam.sendCustomRequest(request, method, QByteArray());
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply,
                         [this] { m_answer.body += m_reply->readAll(); });
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] {
            m_answer.body += m_reply->readAll();
            // Stays 0 when no HTTP response came, as after a refused connection; the error then
            // tells why.
            m_answer.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            m_answer.error = m_reply->error();
            for (const auto &[name, value] : m_reply->rawHeaderPairs())
                m_answer.headers.insert(name.toLower(), value);
            m_done = true;
        });
    }
    ~ProxyCall()
    {
        if (m_reply) {
            // Disconnect comes first: abort() emits finished at once, and the handler would write
            // into an object being destroyed.
            m_reply->disconnect();
            m_reply->abort();
            delete m_reply;
        }
    }
    ProxyCall(const ProxyCall &) = delete;
    ProxyCall &operator=(const ProxyCall &) = delete;

    bool done() const { return m_done; }
    qint64 received() const { return m_answer.body.size(); }
    void abort() { m_reply->abort(); }
    // Waits for the end (events, not sleeps), for at most `ms`.
    const ProxyAnswer &wait(int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_done && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // After a timeout this is a partial answer: done() is false, the body holds what has come
        // so far, and status and headers are still unset because the finished handler fills them.
        return m_answer;
    }
    const ProxyAnswer &answer() const { return m_answer; }

private:
    QPointer<QNetworkReply> m_reply;
    ProxyAnswer m_answer;
    bool m_done = false;
};

inline ProxyAnswer proxyGet(QNetworkAccessManager &nam, const QUrl &url,
                            const QByteArray &range = {}, const QByteArray &method = "GET")
{
    ProxyCall call(nam, url, range, method);
    // The answer is copied out before the call is destroyed. A timeout reads as status 0 with
    // NoError.
    return call.wait();
}
