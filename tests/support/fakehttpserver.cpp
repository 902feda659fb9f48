/*
 * Serves scripted answers on loopback through httplib, whose catch-all handlers lead to
 * Private::handle. There a request becomes a FakeRequest, is recorded, and is offered to the
 * misbehaviour script, then the routes, then the fallback. The resulting FakeResponse goes out
 * whole, or piecewise through stream() or generate(). Tests change routes and read the record
 * while server threads work, so one mutex guards that state and is released before a handler runs.
 * Delays and hangs sleep on one condition variable, which stop() wakes before it joins the
 * listening thread. UnconnectablePort stands apart and fills a listen queue with raw sockets.
 */
#include "fakehttpserver.h"

#include <httplib.h>

#include <QUrlQuery>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

// The first match wins when a name repeats. A name sent without a value gives an empty string,
// while none means it was not sent at all.
std::optional<QString> FakeRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query)
        if (key == name)
            return value;
    return std::nullopt;
}

// Repeated names stay repeated and in the order sent, so a test can compare the whole list.
QStringList FakeRequest::queryKeys() const
{
    QStringList out;
    for (const auto &[key, value] : query)
        out << key;
    return out;
}

// Leaves the content type at the struct's default; the other body factories start from this one
// and replace it.
FakeResponse FakeResponse::text(QByteArray body, int status)
{
    FakeResponse r;
    r.body = std::move(body);
    r.status = status;
    return r;
}

FakeResponse FakeResponse::json(QByteArray body, int status)
{
    FakeResponse r = text(std::move(body), status);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

FakeResponse FakeResponse::xml(QByteArray body, int status)
{
    FakeResponse r = text(std::move(body), status);
    r.contentType = "text/xml; charset=utf-8";
    return r;
}

FakeResponse FakeResponse::bytes(QByteArray body, QByteArray contentType)
{
    FakeResponse r = text(std::move(body));
    r.contentType = std::move(contentType);
    // Only announces range support. The slicing is done by httplib, which needs the status of 200
    // kept here.
    r.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    return r;
}

FakeResponse FakeResponse::redirect(QByteArray location, int status)
{
    FakeResponse r = text(QByteArray(), status);
    r.headers.append(qMakePair(QByteArray("Location"), std::move(location)));
    return r;
}

// The status and body set here are never sent: handle() answers 503 once the wait is released.
FakeResponse FakeResponse::hanging()
{
    FakeResponse r;
    r.hang = true;
    return r;
}

FakeResponse FakeResponse::generated(qint64 length, QByteArray contentType)
{
    FakeResponse r;
    // Any length from 0 up sends the answer through generate(), which ignores the body and fill
    // fields; the default of -1 means not generated.
    r.generatedLength = length;
    r.contentType = std::move(contentType);
    r.chunkSize = 64 * 1024;
    return r;
}

// Each byte depends on its absolute offset alone, so a range can be checked without building what
// comes before it. Offset 1 gives 0x9E3779B1 >> 16 = 0x9E37, of which the low byte 0x37 is kept.
// The product's part repeats every 2^24 offsets; the XOR with at >> 20 makes the next such stretch
// differ.
QByteArray FakeResponse::patternBytes(qint64 offset, qint64 length)
{
    QByteArray out(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i) {
        const quint64 at = quint64(offset + i);
        out[i] = char(((at * 0x9E3779B1u) >> 16) ^ (at >> 20));
    }
    return out;
}

// Read by generate() only, so it acts on generated bodies.
FakeResponse &FakeResponse::cutAfterBytes(qint64 bytes)
{
    cutAfter = bytes;
    return *this;
}

// Appends and never replaces, so giving a name twice sends two headers. Like the other modifiers
// it changes this object and returns it for chaining.
FakeResponse &FakeResponse::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

FakeResponse &FakeResponse::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

FakeResponse &FakeResponse::asChunked(int size)
{
    chunked = true;
    // Shared with trickled(), so the later call decides: asChunked(100).trickled(10) sends single
    // bytes, the default size there.
    chunkSize = size;
    return *this;
}

// A body of "{" padded with 1000 spaces and the tail "}" is sent as 1002 bytes, of which only the
// pieces in flight are ever built.
FakeResponse &FakeResponse::paddedWith(qint64 bytes, char byte, QByteArray tail)
{
    fillBytes = bytes;
    fillByte = byte;
    fillTail = std::move(tail);
    return *this;
}

FakeResponse &FakeResponse::withoutLength()
{
    untilClose = true;
    return *this;
}

FakeResponse &FakeResponse::trickled(int intervalMs, int size)
{
    chunkSize = size;
    chunkIntervalMs = intervalMs;
    return *this;
}

FakeResponse &FakeResponse::stalledAfterBody()
{
    stallAfterBody = true;
    return *this;
}

FakeResponse &FakeResponse::cutOffAfterBody()
{
    cutOff = true;
    return *this;
}

// The caller keeps its own pointer to the counter and may read it while a server thread adds to
// it; copies of the response share the same count.
FakeResponse &FakeResponse::countingSentBytes(std::shared_ptr<std::atomic<qint64>> counter)
{
    sentBytes = std::move(counter);
    return *this;
}

namespace {

// The bytes of an answer's body, made as they are asked for.
struct BodySource {
    QByteArray head;
    qint64 fill = 0;
    char fillByte = ' ';
    QByteArray tail;

    qint64 size() const { return head.size() + fill + tail.size(); }
    // Needs `out` to hold `length` bytes and the range to lie within size(). With head "ab", a
    // fill of 3 and tail "c", copy(1, out, 4) takes one byte of head to out[0] and three fill
    // bytes to out[1..3]; the tail starts at 5, where the range ends, and is skipped.
    void copy(qint64 offset, char *out, qint64 length) const
    {
        const qint64 end = offset + length;
        const qint64 fillStart = head.size();
        const qint64 tailStart = fillStart + fill;
        // Each part's overlap with [offset, end), in turn.
        const auto part = [&](qint64 from, qint64 to, auto write) {
            const qint64 a = qMax(offset, from);
            const qint64 b = qMin(end, to);
            // False for a part outside the range and for an empty part, so no write gets a zero or
            // negative length.
            if (a < b)
                write(out + (a - offset), a - from, b - a);
        };
        part(0, fillStart, [&](char *to, qint64 at, qint64 n) {
            std::memcpy(to, head.constData() + at, size_t(n));
        });
        part(fillStart, tailStart,
             [&](char *to, qint64, qint64 n) { std::memset(to, fillByte, size_t(n)); });
        part(tailStart, size(), [&](char *to, qint64 at, qint64 n) {
            std::memcpy(to, tail.constData() + at, size_t(n));
        });
    }
};

} // namespace

struct FakeHttpServer::Private {
    struct Route {
        QString method;
        QString path;
        FakeHandler handler;
    };

    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards everything declared below it here. The port needs no lock, as only the constructor
    // writes it. Mutable because handlerFor() is const and still locks.
    mutable std::mutex mutex;
    std::condition_variable released;
    // Never set back to false: after a release, later hangs and delays also end at once with 503.
    bool releasing = false;
    QList<Route> routes;
    FakeHandler fallback;
    FakeMisbehaviour misbehaviour;
    int latencyMs = 0;
    QList<FakeRequest> requests;

    FakeRequest toFake(const httplib::Request &req) const
    {
        FakeRequest out;
        out.method = QString::fromStdString(req.method);
        out.path = QString::fromStdString(req.path);
        out.target = QString::fromStdString(req.target);
        const qsizetype q = out.target.indexOf(u'?');
        if (q >= 0) {
            // Split by hand: the order of the parameters is part of what is checked.
            const QString raw = out.target.mid(q + 1);
            // Empty items are dropped, so "a=1&&b" gives two parameters.
            for (const QString &item : raw.split(u'&', Qt::SkipEmptyParts)) {
                // Only the first '=' separates: "a=b=c" is the name "a" with the value "b=c".
                const qsizetype eq = item.indexOf(u'=');
                const QString key = eq < 0 ? item : item.left(eq);
                const QString value = eq < 0 ? QString() : item.mid(eq + 1);
                auto decode = [](QString s) {
                    // Must come before percent decoding, or an encoded plus would turn into a
                    // space: "a+b%2Bc" becomes "a b+c".
                    s.replace(u'+', u' ');
                    return QUrl::fromPercentEncoding(s.toUtf8());
                };
                out.query.append({decode(key), decode(value)});
            }
        }
        for (const auto &[name, value] : req.headers)
            out.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
        out.body = QByteArray::fromStdString(req.body);
        return out;
    }

    // Searches from the newest route back, which lets a test override an earlier one. The handler
    // is returned as a copy and called without the lock, so it may itself call the server's
    // methods.
    FakeHandler handlerFor(const FakeRequest &request) const
    {
        std::lock_guard lock(mutex);
        for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
            // A GET route answers HEAD too, as servers do.
            const bool methodMatches =
                it->method.isEmpty() || !it->method.compare(request.method, Qt::CaseInsensitive) ||
                (request.method == u"HEAD"_s && !it->method.compare(u"GET"_s, Qt::CaseInsensitive));
            if (!methodMatches)
                continue;
            const bool prefix = it->path.endsWith(u'*');
            const bool matches =
                prefix ? request.path.startsWith(it->path.chopped(1)) : request.path == it->path;
            if (matches)
                return it->handler;
        }
        // May be empty; handle() then answers 404.
        return fallback;
    }

    // Waits the delay, or until the server is released; false when released.
    bool waitFor(std::optional<int> ms)
    {
        std::unique_lock lock(mutex);
        if (!ms) {
            // There is no timeout, so only a release ends this wait, and the result is false.
            released.wait(lock, [this] { return releasing; });
            return false;
        }
        // wait_for returns the predicate's last value, true when released, hence the negation. The
        // predicate also catches a release that came before the wait and ignores spurious wakeups.
        return !released.wait_for(lock, std::chrono::milliseconds(*ms),
                                  [this] { return releasing; });
    }

    // Sends the answer's body piece by piece, as its misbehaviour says.
    void stream(const FakeResponse &answer, httplib::Response &res);

    // Sends a generated body chunk by chunk, so that no copy of it is ever held.
    void generate(const FakeResponse &answer, httplib::Response &res)
    {
        // httplib calls the provider after handle() has returned, and copies it, so this state is
        // shared by pointer. `sent` counts this answer's bytes and differs from the offset when a
        // range starts past 0.
        struct Progress {
            qint64 sent = 0;
            bool started = false;
        };
        auto progress = std::make_shared<Progress>();
        const qint64 total = answer.generatedLength;
        const qint64 cut = answer.cutAfter;
        // At least 1, since a chunk of no bytes would never move the offset forward.
        const qint64 size = qMax(answer.chunkSize, 1);
        const int delay = answer.chunkDelayMs;
        const std::function<void()> first = answer.onFirstByte;
        // Writes the next chunk from `offset` up to `end`: the bytes written, or
        // -1 to end the connection.
        auto step = [this, progress, cut, size, delay, first](qint64 offset, qint64 end,
                                                              httplib::DataSink &sink) -> qint64 {
            // With chunks of 1024 and a cut at 1500, the calls send 1024 bytes, then 476, then end
            // the connection here.
            if (cut >= 0 && progress->sent >= cut)
                return -1;
            // Applies to the first chunk as well, unlike the interval in stream().
            if (delay > 0 && !waitFor(delay))
                return -1;
            qint64 n = qMin(size, end - offset);
            if (cut >= 0)
                n = qMin(n, cut - progress->sent);
            const QByteArray bytes = FakeResponse::patternBytes(offset, n);
            // Runs the callback before the write, so it has finished before the client can see a
            // byte, and only once per answer.
            if (!progress->started) {
                progress->started = true;
                if (first)
                    first();
            }
            if (!sink.write(bytes.constData(), size_t(bytes.size())))
                return -1;
            progress->sent += n;
            return n;
        };
        if (answer.chunked) {
            res.set_chunked_content_provider(answer.contentType.toStdString(),
                                             [step, total](size_t offset, httplib::DataSink &sink) {
                                                 // Stays 0 for an empty body, which then ends at once
                                                 // below.
                                                 qint64 written = 0;
                                                 if (qint64(offset) < total) {
                                                     written = step(qint64(offset), total, sink);
                                                     if (written < 0)
                                                         return false;
                                                 }
                                                 // Ends the body in the same call as its last chunk,
                                                 // so a cut at or beyond the total changes nothing.
                                                 if (qint64(offset) + written >= total)
                                                     sink.done();
                                                 return true;
                                             });
            return;
        }
        res.set_content_provider(size_t(total), answer.contentType.toStdString(),
                                 [step](size_t offset, size_t length, httplib::DataSink &sink) {
                                     // The offset may be the start of a requested range; httplib
                                     // calls again until the range is covered.
                                     return step(qint64(offset), qint64(offset + length), sink) >=
                                            0;
                                 });
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        const FakeRequest request = toFake(req);
        {
            std::lock_guard lock(mutex);
            // Recorded before any answer is chosen or delayed, so requests that hang are counted
            // too.
            requests.append(request);
        }
        FakeMisbehaviour script;
        {
            std::lock_guard lock(mutex);
            // Copied out so that the script runs without the lock and may call the server's
            // methods.
            script = misbehaviour;
        }
        std::optional<FakeResponse> scripted = script ? script(request) : std::nullopt;
        // A scripted answer skips the lookup, so the route's handler is not run and has no side
        // effects.
        const FakeHandler handler = scripted ? FakeHandler() : handlerFor(request);
        FakeResponse answer = scripted  ? std::move(*scripted)
                              : handler ? handler(request)
                                        : FakeResponse::text("not found", 404);
        int latency = 0;
        {
            std::lock_guard lock(mutex);
            latency = latencyMs;
        }
        // The server's latency adds to the answer's own delay: 50 ms and 20 ms make one wait of 70
        // ms.
        answer.delayMs += latency;
        if (answer.hang || answer.delayMs > 0) {
            if (!waitFor(answer.hang ? std::nullopt : std::optional<int>(answer.delayMs))) {
                // A released answer drops its own status, headers and body.
                res.status = 503;
                res.set_content("released", "text/plain");
                return;
            }
        }
        // Left unset for 200, the library answers range requests with 206 and the bytes asked for.
        res.status = answer.status == 200 ? -1 : answer.status;
        // The library's header map allows repeated names, so each pair is kept.
        for (const auto &[name, value] : answer.headers)
            res.headers.emplace(name.toStdString(), value.toStdString());
        // Tested before the streaming options, so a generated body takes precedence over them.
        if (answer.generatedLength >= 0) {
            generate(answer, res);
            return;
        }
        // Lists the options that a plain set_content() cannot carry out; a new one read by
        // stream() has to be added here to take effect.
        const bool streamed = answer.chunked || answer.fillBytes > 0 || answer.untilClose ||
                              answer.stallAfterBody || answer.cutOff ||
                              answer.chunkIntervalMs > 0 || answer.sentBytes;
        if (streamed) {
            stream(answer, res);
            return;
        }
        res.set_content(answer.body.toStdString(), answer.contentType.toStdString());
    }
};

void FakeHttpServer::Private::stream(const FakeResponse &answer, httplib::Response &res)
{
    // The providers run after handle() and its answer are gone, so everything they need is copied
    // here, and the source is shared between their copies.
    auto source = std::make_shared<BodySource>(
        BodySource{answer.body, answer.fillBytes, answer.fillByte, answer.fillTail});
    const qint64 chunk = qMax(answer.chunkSize, 1);
    const int interval = answer.chunkIntervalMs;
    const bool stall = answer.stallAfterBody;
    const auto counter = answer.sentBytes;
    // Hands out the piece at `offset`; false ends the answer early (the
    // client went away, or the server is stopping).
    auto piece = [this, source, chunk, interval, stall, counter](size_t offset,
                                                                 httplib::DataSink &sink) {
        const qint64 at = qint64(offset);
        // Reached when the body is used up but httplib still wants bytes, as for a stalled or
        // cut-off answer. Returning false makes it close the connection.
        if (at >= source->size()) {
            if (stall)
                waitFor(std::nullopt);
            return false;
        }
        // The first piece goes out at once: five single bytes 10 ms apart take four waits, 40 ms.
        if (interval > 0 && at > 0 && !waitFor(interval))
            return false;
        const qint64 length = qMin(chunk, source->size() - at);
        std::string bytes(size_t(length), '\0');
        source->copy(at, bytes.data(), length);
        if (!sink.write(bytes.data(), bytes.size()))
            return false;
        // Counted only after the write succeeded, so a piece the client did not take is left out.
        if (counter)
            *counter += length;
        return true;
    };
    const std::string type = answer.contentType.toStdString();
    if (answer.chunked) {
        res.set_chunked_content_provider(
            type, [piece, source, stall](size_t offset, httplib::DataSink &sink) {
                // done() writes the closing chunk. A stalled body must not get there, so it goes
                // on to piece(), which waits for the release.
                if (!stall && qint64(offset) >= source->size()) {
                    sink.done();
                    return true;
                }
                return piece(offset, sink);
            });
        return;
    }
    if (answer.untilClose) {
        // Given no length, httplib marks the end of the body by closing the connection.
        res.set_content_provider(type,
                                 [piece, source, stall](size_t offset, httplib::DataSink &sink) {
                                     if (!stall && qint64(offset) >= source->size()) {
                                         sink.done();
                                         return true;
                                     }
                                     return piece(offset, sink);
                                 });
        return;
    }
    // A stalled or cut-off body claims a byte it never sends.
    const qint64 declared = source->size() + (stall || answer.cutOff ? 1 : 0);
    // A cut-off body of 10 bytes declares 11. After the tenth, httplib asks again at offset 10,
    // and piece() ends the connection with one byte owed.
    res.set_content_provider(
        size_t(declared), type,
        [piece](size_t offset, size_t, httplib::DataSink &sink) { return piece(offset, sink); });
}

FakeHttpServer::FakeHttpServer(quint16 port, Manner manner) : d(std::make_unique<Private>())
{
    d->server.set_keep_alive_max_count(manner == Manner::standalone ? 100000 : 1);
    if (manner == Manner::standalone) {
        // The library picks brotli whenever it is offered. The request is the
        // library's own, made before this runs, so it may be changed here.
        d->server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
            auto &headers = const_cast<httplib::Request &>(req).headers;
            const auto [from, to] = headers.equal_range("Accept-Encoding");
            for (auto it = from; it != to; ++it) {
                // An offer without gzip is left as it came.
                if (it->second.find("gzip") != std::string::npos)
                    it->second = "gzip";
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    // The servers this stands in for send without Nagle's wait. With it, an
    // answer's body waits for the client's delayed ack of its header: 40 ms
    // on every request that follows an answer on the same connection.
    d->server.set_tcp_nodelay(true);
    // Limits request bodies to 64 MiB; answers are not affected.
    d->server.set_payload_max_length(64 * 1024 * 1024);
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        d->handle(req, res);
    };
    // One catch-all per method: routing is ours, so that routes can change
    // while the server runs and every request is recorded.
    const std::string any = ".*";
    // httplib sends HEAD requests to the GET handlers too, so HEAD needs no registration of its
    // own.
    d->server.Get(any, handler);
    d->server.Post(any, handler);
    d->server.Put(any, handler);
    d->server.Patch(any, handler);
    d->server.Delete(any, handler);
    d->server.Options(any, handler);
    // Address reuse only: with port sharing a taken port would seem free.
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // With a port of 0 the system picks one, and failure is fatal. A fixed port may be taken: then
    // no thread starts, and the caller learns it from isListening().
    if (port == 0) {
        d->port = d->server.bind_to_any_port("127.0.0.1");
        if (d->port <= 0)
            qFatal("FakeHttpServer: cannot bind to 127.0.0.1");
    } else if (d->server.bind_to_port("127.0.0.1", port)) {
        d->port = port;
    } else {
        d->port = 0;
        return;
    }
    // The socket is already bound here, so port() is known before the thread starts.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // A stop() before the accept loop runs would be lost, and the loop would never end.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

// Hangs are released first, because a worker asleep in waitFor() would keep the join below
// waiting. A second call finds no thread to join and does nothing more, so the destructor may
// follow an explicit stop().
void FakeHttpServer::stop()
{
    releaseHangs();
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

void FakeHttpServer::releaseHangs()
{
    // The flag changes under the lock; otherwise a waiter that had just tested it could fall
    // asleep after the notification and miss it.
    std::lock_guard lock(d->mutex);
    d->releasing = true;
    d->released.notify_all();
}

bool FakeHttpServer::isListening() const
{
    // True from a successful start until stop() has joined the thread.
    return d->thread.joinable();
}

quint16 FakeHttpServer::port() const
{
    return quint16(d->port);
}

QString FakeHttpServer::baseUrl() const
{
    return u"http://127.0.0.1:"_s + QString::number(d->port) + u'/';
}

QUrl FakeHttpServer::url(const QString &pathAndQuery) const
{
    QString rest = pathAndQuery;
    // baseUrl() already ends in a slash, so "/a" and "a" give the same URL.
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return QUrl(baseUrl() + rest);
}

void FakeHttpServer::route(const QString &method, const QString &path, FakeHandler handler)
{
    std::lock_guard lock(d->mutex);
    // Older routes for the same path stay in the list but are no longer reached, as the search
    // starts at the end.
    d->routes.append({method, path, std::move(handler)});
}

void FakeHttpServer::route(const QString &method, const QString &path, FakeResponse response)
{
    // Each request gets a copy of the response; a byte counter in it is shared and adds up over
    // all of them.
    route(method, path, [response](const FakeRequest &) { return response; });
}

void FakeHttpServer::setFallback(FakeHandler handler)
{
    std::lock_guard lock(d->mutex);
    // An empty handler brings back the 404 answer.
    d->fallback = std::move(handler);
}

void FakeHttpServer::setLatency(int ms)
{
    std::lock_guard lock(d->mutex);
    // A negative value counts as no latency.
    d->latencyMs = std::max(0, ms);
}

void FakeHttpServer::misbehave(FakeMisbehaviour script)
{
    std::lock_guard lock(d->mutex);
    d->misbehaviour = std::move(script);
}

// Returns a copy, so the caller can walk it while further requests arrive.
QList<FakeRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<FakeRequest> FakeHttpServer::requestsTo(const QString &path) const
{
    QList<FakeRequest> out;
    // Takes the lock through requests(); locking here as well would deadlock, as the mutex is not
    // recursive. The decoded path must match exactly, without a query.
    for (const FakeRequest &r : requests())
        if (r.path == path)
            out << r;
    return out;
}

int FakeHttpServer::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->requests.size());
}

std::optional<FakeRequest> FakeHttpServer::lastRequest() const
{
    std::lock_guard lock(d->mutex);
    if (d->requests.isEmpty())
        return std::nullopt;
    return d->requests.last();
}

void FakeHttpServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    // Empties the record only; routes, script and latency stay.
    d->requests.clear();
}

UnconnectablePort::UnconnectablePort()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Lets the system pick a free port. getsockname() then writes it back into addr, which the
    // fillers connect to.
    addr.sin_port = 0;
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t len = sizeof(addr);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
        ::listen(m_listener, 0) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        qFatal("UnconnectablePort: cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    // Never accepted: these fill the queue, and the kernel then drops every
    // further connection attempt without an answer.
    for (int i = 0; i < 3; ++i) {
        // Made non-blocking before connecting, since a connect to a full queue would otherwise
        // block the constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        // Kept open until the destructor, so their places in the queue stay taken.
        m_fillers << fd;
    }
    // Gives the fillers' handshakes time to complete before the port is used.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

UnconnectablePort::~UnconnectablePort()
{
    for (int fd : m_fillers)
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString UnconnectablePort::baseUrl() const
{
    return u"http://127.0.0.1:"_s + QString::number(m_port) + u'/';
}
