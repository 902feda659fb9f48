#pragma once

#include "servers/httptypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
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
    // Misbehaviour. The body is sent as `body`, then `fillBytes` copies of
    // `fillByte`, then `fillTail`, made as they are sent: a reply of any size
    // costs the server no memory. Unless chunked, its length is declared, or
    // with `untilClose` not given at all (the body ends with the connection).
    // Only a chunked body may go out compressed, as the library decides.
    qint64 fillBytes = 0;
    char fillByte = ' ';
    QByteArray fillTail;
    bool untilClose = false;
    int chunkIntervalMs = 0;     // wait this long before every chunk after the first
    bool stallAfterBody = false; // send it all, then neither end nor send (until released)
    bool cutOff = false;         // declare one byte more than is sent, then hang up
    // Counts the body bytes the server managed to hand to the connection.
    std::shared_ptr<std::atomic<qint64>> sentBytes;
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
    // `body` + `bytes` times `byte` + `tail`.
    FakeResponse &paddedWith(qint64 bytes, char byte, QByteArray tail = {});
    // Without a declared length: the body ends when the connection closes.
    FakeResponse &withoutLength();
    // Pieces of `size` bytes, `intervalMs` apart.
    FakeResponse &trickled(int intervalMs, int size = 1);
    // The body is sent and then the answer stalls: it claims a byte more.
    FakeResponse &stalledAfterBody();
    // The body is sent, a byte short of the length it claims, and the
    // connection closed.
    FakeResponse &cutOffAfterBody();
    FakeResponse &countingSentBytes(std::shared_ptr<std::atomic<qint64>> counter);
    FakeResponse &cutAfterBytes(qint64 bytes);
};

// Handlers run on the server's own threads: keep them free of Qt objects
// that live on the test's thread, and of unguarded shared state.
using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;
// Asked before the routes: an answer replaces what the routes would give;
// none lets the request be served as usual. Runs on the server's threads.
using FakeMisbehaviour = std::function<std::optional<FakeResponse>(const FakeRequest &)>;

// A scripted HTTP server on 127.0.0.1 with a port the system picks. Runs on
// threads of its own, so a test's event loop stays free for the client.
class FakeHttpServer {
public:
    // Tests take one request per connection: a worker waiting on an idle kept
    // connection would hold up stop() for the whole keep-alive timeout. The
    // standalone server behaves as real servers do, so that a client measured
    // against it pays what it would pay there: connections are kept, and
    // bodies are compressed with gzip, which real servers use, rather than the
    // library's slowest brotli, whose work (half a second a page) would crowd
    // the client off the cores it is measured on.
    enum class Manner { test, standalone };

    explicit FakeHttpServer(quint16 port = 0, Manner manner = Manner::test);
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
    // Scripts the server to misbehave on the requests the script picks, over
    // whatever kind it answers as; an empty script ends it.
    void misbehave(FakeMisbehaviour script);
    // Every answer waits this long first, as over a slow link.
    void setLatency(int ms);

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
