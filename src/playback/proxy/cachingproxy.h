#pragma once

#include "servers/httptypes.h"

#include <QFuture>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QThread;
class ProxyServer;
class ProxyRegistry;

// A source the proxy answers: its URL works while this object lives.
class ProxyRegistration {
public:
    ProxyRegistration(std::weak_ptr<ProxyRegistry> registry, QString token, QUrl url);
    ~ProxyRegistration();
    ProxyRegistration(const ProxyRegistration &) = delete;
    ProxyRegistration &operator=(const ProxyRegistration &) = delete;

    QString token() const { return m_token; }
    // What the player opens: http://127.0.0.1:<port>/<token>
    QUrl url() const { return m_url; }

private:
    std::weak_ptr<ProxyRegistry> m_registry;
    QString m_token;
    QUrl m_url;
};

// The loopback HTTP server the audio player reads from. It listens on
// 127.0.0.1 only, on a port the system picks, in a thread of its own so that
// a busy UI loop never starves playback, and answers only the random tokens
// it issued (404 for anything else). Of a request it reads the method, the
// path and the range, never a URL or another header.
//
// A source maps a token to an upstream URL with its headers and a cache file
// F. F is served from disk when it exists; otherwise one download per F
// (however many sources, readers and waiters want it) writes F.part and
// F.mime, every reader is served from those bytes as they arrive, a range
// beyond them is fetched from the server on its own, and F.part becomes F
// only after a clean end. A download that nobody wants any more (no source
// registered for F, no reader, no waiter) is given up and leaves no file.
//
// The public functions may be called from any thread.
class CachingProxy {
public:
    struct Options {
        // A transfer from the server that moves no byte for this long fails.
        int upstreamIdleMs = 30000;
        // A player that sends no complete request in this time is dropped.
        int requestHeadMs = 2000;
        // Open connections at most; a new one past them closes the oldest
        // that has not sent its request.
        int maxConnections = 32;
        // A download stops before the disk keeps less free space than this.
        qint64 minFreeBytes = 256LL * 1024 * 1024;
    };

    CachingProxy();
    explicit CachingProxy(Options options);
    ~CachingProxy();
    CachingProxy(const CachingProxy &) = delete;
    CachingProxy &operator=(const CachingProxy &) = delete;

    // The process-wide proxy, started on first use.
    static CachingProxy &instance();

    bool isListening() const;
    quint16 port() const;

    // `headers` are the server's headers plus the control headers
    // ("x-request-url", "x-accept", "x-content-length"), which steer the
    // answer and never reach the server. A download that brings more than
    // `maxBytes` fails and keeps nothing.
    std::shared_ptr<ProxyRegistration>
    registerSource(const QUrl &upstream, const QString &cacheFile, const HttpHeaders &headers,
                   std::optional<qint64> maxBytes = std::nullopt);

    // Makes sure the source's cache file becomes complete without a player
    // reading it, sharing the download a player started (or starting the one
    // a player will share). True once F is complete; false when the download
    // failed or the source is not registered.
    QFuture<bool> fetchToCache(const std::shared_ptr<ProxyRegistration> &registration);

private:
    std::shared_ptr<ProxyRegistry> m_registry;
    QThread *m_thread;
    ProxyServer *m_server = nullptr;
    quint16 m_port = 0;
};
