/*
 * Runs the proxy server in a worker thread and gives other threads a way to reach it. The
 * constructor blocks until the server exists and has tried to listen, so the server pointer and
 * the port are settled before it returns. Sources go straight into the shared registry, while
 * fetches are queued to the server's thread and answered through a promise.
 */
#include "cachingproxy.h"

#include "proxyserver.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
CachingProxy *g_instance = nullptr;
} // namespace

ProxyRegistration::ProxyRegistration(std::weak_ptr<ProxyRegistry> registry, QString token, QUrl url)
    : m_registry(std::move(registry)), m_token(std::move(token)), m_url(std::move(url))
{
}

ProxyRegistration::~ProxyRegistration()
{
    // The reference is weak because a registration may outlive the proxy; the registry is then
    // gone and there is no token to remove.
    if (const std::shared_ptr<ProxyRegistry> registry = m_registry.lock())
        registry->remove(m_token);
}

CachingProxy::CachingProxy() : CachingProxy(Options())
{
}

CachingProxy::CachingProxy(Options options)
    : m_registry(std::make_shared<ProxyRegistry>()), m_thread(new QThread)
{
    m_thread->setObjectName(u"caching-proxy"_s);
    // A queued call needs an object living in the target thread, and the server does not exist
    // yet. This empty one stands in and is deleted there by the same call.
    auto *anchor = new QObject;
    anchor->moveToThread(m_thread);
    m_thread->start();
    // Made in its thread, so that the socket and the network access live there.
    QMetaObject::invokeMethod(
        anchor,
        [this, options, anchor] {
            m_server = new ProxyServer(m_registry, options);
            // If listening fails the port stays 0, which is what isListening() tests.
            if (m_server->listen())
                m_port = m_server->port();
            delete anchor;
        },
        Qt::BlockingQueuedConnection);
}

CachingProxy::~CachingProxy()
{
    ProxyServer *server = m_server;
    // The server is deleted in its own thread, and before quit(): once the event loop has ended, a
    // blocking call would wait forever. The thread must also have finished before its object is
    // deleted.
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

CachingProxy &CachingProxy::instance()
{
    if (!g_instance) {
        g_instance = new CachingProxy;
        // Stopped while the application object still exists, not among the
        // static destructors after it.
        qAddPostRoutine([] { delete std::exchange(g_instance, nullptr); });
    }
    return *g_instance;
}

bool CachingProxy::isListening() const
{
    return m_port != 0;
}

quint16 CachingProxy::port() const
{
    return m_port;
}

std::shared_ptr<ProxyRegistration> CachingProxy::registerSource(const QUrl &upstream,
                                                                const QString &cacheFile,
                                                                const HttpHeaders &headers,
                                                                std::optional<qint64> maxBytes)
{
    const QString token = m_registry->add(ProxySource{upstream, cacheFile, headers, maxBytes});
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(u"127.0.0.1"_s);
    url.setPort(m_port);
    // The token is the whole path; ClientConnection cuts off the slash and looks it up.
    url.setPath(u'/' + token);
    return std::make_shared<ProxyRegistration>(m_registry, token, url);
}

QFuture<bool> CachingProxy::fetchToCache(const std::shared_ptr<ProxyRegistration> &registration)
{
    // Shared, since QPromise can only be moved and the queued call needs a copyable functor. The
    // call carries the token alone, so the caller has to keep the registration alive for the token
    // to stay registered.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    const QString token = registration ? registration->token() : QString();
    ProxyServer *server = m_server;
    QMetaObject::invokeMethod(
        server, [server, token, promise] { server->fetchToCache(token, promise); },
        Qt::QueuedConnection);
    return future;
}
