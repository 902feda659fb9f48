#pragma once

#include "servers/httptypes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One GET to the server for a caching source. The request carries the given
// headers without the control headers; redirects are followed as the HTTP
// client follows them (credentials stay on the server's origin), to http and
// https only. A transfer that stalls for the idle limit fails.
class UpstreamRequest : public QObject {
    Q_OBJECT
public:
    UpstreamRequest(QNetworkAccessManager *nam, QUrl url, HttpHeaders headers,
                    std::optional<QByteArray> range, int idleMs, QObject *parent = nullptr);
    ~UpstreamRequest() override;

    void start();
    // Ends the transfer; finished() follows with a failure.
    void abort();
    // Bounds what the network stack keeps unread (0: no bound).
    void setReadBufferSize(qint64 size);

    // Of the final answer, valid from headersReceived() on.
    int status() const { return m_status; }
    std::optional<qint64> contentLength() const;
    std::optional<QString> contentType() const;
    std::optional<QString> header(const QByteArray &name) const;
    bool isChunked() const;

    qint64 bytesAvailable() const;
    QByteArray read(qint64 max);
    QByteArray readAll();

    // After finished(): whether the transfer ended without a network error,
    // and a text for the log (secrets masked) when it did not.
    bool succeeded() const { return m_succeeded; }
    QString errorText() const { return m_errorText; }

Q_SIGNALS:
    void headersReceived();
    void readyRead();
    void finished();

private:
    void send();
    void onMetaData();
    void onFinished();
    bool readable() const;
    bool endsByItself() const;

    QNetworkAccessManager *m_nam;
    HttpRequest m_request;
    QUrl m_originalUrl;
    std::optional<QByteArray> m_range;
    int m_idleMs;
    qint64 m_readBufferSize = 0;
    QPointer<QNetworkReply> m_reply;
    int m_redirects = 0;
    bool m_redirecting = false;
    bool m_aborted = false;
    int m_status = 0;
    bool m_succeeded = false;
    QString m_errorText;
};
