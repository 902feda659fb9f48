#pragma once

#include "servers/httptypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// One request as the fake server received it.
struct FakeRequest {
    QString method;
    QString path;      // decoded
    QString target;    // path and query as sent
    QueryParams query; // decoded, in the order sent
    HttpHeaders headers;
    QByteArray body;

    std::optional<QString> queryValue(const QString &name) const;
    QStringList queryKeys() const;
    std::optional<QString> header(const QString &name) const { return headerValue(headers, name); }
};

// What the fake server answers.
struct FakeResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // names may repeat
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    int delayMs = 0;      // wait before answering
    bool hang = false;    // accept, read the request and never answer (until the server stops)
    bool chunked = false; // send the body with chunked transfer encoding
    int chunkSize = 1024;
    // A body made as it is sent: `generatedLength` bytes of patternBytes, with
    // its length (ranges answered with 206) or, with `chunked`, in chunks.
    qint64 generatedLength = -1;
    // Ends the connection after this many body bytes: a cut body.
    qint64 cutAfter = -1;
    // A pause before each chunk of a generated body.
    int chunkDelayMs = 0;
    // Runs on the server's thread just before the first body byte goes out.
    std::function<void()> onFirstByte;

    static FakeResponse text(QByteArray body, int status = 200);
    static FakeResponse json(QByteArray body, int status = 200);
    static FakeResponse xml(QByteArray body, int status = 200);
    // Range requests on such a body get 206 answers with the asked-for bytes.
    static FakeResponse bytes(QByteArray body, QByteArray contentType);
    static FakeResponse redirect(QByteArray location, int status = 302);
    static FakeResponse hanging();
    static FakeResponse generated(qint64 length, QByteArray contentType);
    // The bytes of a generated body from `offset` on.
    static QByteArray patternBytes(qint64 offset, qint64 length);

    FakeResponse &withHeader(QByteArray name, QByteArray value);
    FakeResponse &withDelay(int ms);
    FakeResponse &asChunked(int size = 1024);
    FakeResponse &cutAfterBytes(qint64 bytes);
};

// Handlers run on the server's own threads: keep them free of Qt objects
// that live on the test's thread, and of unguarded shared state.
using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;

// A scripted HTTP server on 127.0.0.1 with a port the system picks. Runs on
// threads of its own, so a test's event loop stays free for the client.
class FakeHttpServer {
public:
    // Port 0 lets the system pick one (what tests use); a taken port leaves
    // the server not listening.
    explicit FakeHttpServer(quint16 port = 0);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;
    QUrl url(const QString &pathAndQuery = QString()) const;

    // A path ending in "*" matches every path with that prefix; an empty
    // method matches every method. Later routes win over earlier ones.
    void route(const QString &method, const QString &path, FakeHandler handler);
    void route(const QString &method, const QString &path, FakeResponse response);
    void get(const QString &path, FakeResponse response)
    {
        route(QStringLiteral("GET"), path, response);
    }
    // Answers what no route matches; 404 by default.
    void setFallback(FakeHandler handler);

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requestsTo(const QString &path) const;
    int requestCount() const;
    std::optional<FakeRequest> lastRequest() const;
    void clearRequests();

    // Lets hanging and delayed answers go (they answer 503); stop() does it too.
    void releaseHangs();
    void stop();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A loopback port whose listen queue is full: connections to it are never
// made, so a client waits until its connect timeout gives up.
class UnconnectablePort {
public:
    UnconnectablePort();
    ~UnconnectablePort();
    UnconnectablePort(const UnconnectablePort &) = delete;
    UnconnectablePort &operator=(const UnconnectablePort &) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const;

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};
