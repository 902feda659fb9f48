#pragma once

#include "servers/httptypes.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class UpstreamRequest;

// What a caching source was registered with.
struct ProxySource {
    QUrl upstream;
    QString cacheFile;   // F: the complete file, or where it is to be
    HttpHeaders headers; // the server's headers and the control headers
    // The most bytes the stream may bring; none: only the free space bounds it.
    std::optional<qint64> maxBytes;
};

// The one whole-file download of a cache file F: writes the body to F.part
// and the content type to F.mime as the bytes arrive, and renames F.part to F
// once the body ended cleanly (its byte count equals the known length, or the
// final chunk of a chunked body of no known length came). Any other end
// deletes F.part and F.mime, and so does a reply that is not audio (text,
// XML, JSON, HTML: an error document) or a body that outgrows its length,
// the source's byte bound or the free space the disk must keep.
class UpstreamFetch : public QObject {
    Q_OBJECT
public:
    enum class State { waiting, streaming, complete, failed };

    struct Limits {
        int idleMs = 30000;
        qint64 minFreeBytes = 0;
    };

    UpstreamFetch(QNetworkAccessManager *nam, ProxySource source, Limits limits,
                  QObject *parent = nullptr);
    ~UpstreamFetch() override;

    void start();
    // Gives up: the transfer ends and F.part goes.
    void abort();

    State state() const { return m_state; }
    bool isDone() const { return m_state == State::complete || m_state == State::failed; }
    const ProxySource &source() const { return m_source; }
    QString partPath() const { return m_source.cacheFile + QStringLiteral(".part"); }

    // Valid from headersReady() on.
    std::optional<qint64> length() const { return m_length; }
    QString contentType() const { return m_contentType; }
    // Bytes written to the file so far.
    qint64 received() const { return m_received; }
    // The file that holds the bytes now (F.part, or F once complete), opened for
    // reading; closed when there is none.
    void openReader(QFile &file) const;
    QString failure() const { return m_failure; }

    // Readers and waiters; a fetch nobody uses is given up by its owner.
    int users() const { return m_users; }
    void addUser() { ++m_users; }
    void removeUser() { --m_users; }

Q_SIGNALS:
    void headersReady();
    void progressed();
    void finished();

private:
    void onHeaders();
    void onData();
    void onFinished();
    void fail(const QString &why);
    void removeFiles();
    QString refusal() const;
    bool diskIsFull() const;

    ProxySource m_source;
    UpstreamRequest *m_request;
    State m_state = State::waiting;
    std::optional<qint64> m_length;
    bool m_chunked = false;
    qint64 m_minFreeBytes = 0;
    qint64 m_nextSpaceCheck = 0;
    QString m_contentType;
    qint64 m_received = 0;
    QFile m_part;
    QString m_failure;
    int m_users = 0;
};
