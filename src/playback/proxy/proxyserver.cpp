/*
 * Hands out tokens for caching sources and runs the local server that answers for them, sharing
 * one download among all who want the same cache file. The registry guards its map with a mutex
 * and reports each removal to the server, which handles it later from its event loop. A download
 * is kept while it has users or a registered source names its file; review() ends it when both are
 * gone. Whoever calls acquireFetch() has to give the download back once through releaseFetch().
 */
#include "proxyserver.h"

#include "proxyconnection.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// Unguessable: a token is all that stands between a local program and the
// server's stream with our credentials.
QString newToken()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    token.reserve(32);
    // bounded(62) covers the 62 characters and leaves out the terminating zero. The generator is
    // the system's own, not a seeded one, and 32 characters give about 190 bits.
    for (int i = 0; i < 32; ++i)
        token += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(62)]);
    return token;
}

} // namespace

QString ProxyRegistry::add(ProxySource source)
{
    QMutexLocker lock(&m_mutex);
    QString token = newToken();
    // The lookup and the insert happen under one lock, so two callers cannot end up with the same
    // token.
    while (m_sources.contains(token))
        token = newToken();
    m_sources.insert(token, std::move(source));
    return token;
}

void ProxyRegistry::remove(const QString &token)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sources.constFind(token);
    if (it == m_sources.cend())
        return;
    // Copied because erasing the entry destroys the string. The handler then runs with the mutex
    // still held, so it must not wait for another call into the registry.
    const QString cacheFile = it->cacheFile;
    m_sources.erase(it);
    if (m_onRelease)
        m_onRelease(cacheFile);
}

std::optional<ProxySource> ProxyRegistry::find(const QString &token) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sources.constFind(token);
    if (it == m_sources.cend())
        return std::nullopt;
    // A copy, because the entry may be removed as soon as the lock is released.
    return *it;
}

bool ProxyRegistry::hasCacheFile(const QString &cacheFile) const
{
    QMutexLocker lock(&m_mutex);
    for (const ProxySource &source : m_sources)
        if (source.cacheFile == cacheFile)
            return true;
    return false;
}

// Taking the mutex means that, once this returns, no call of the previous handler is still
// running.
void ProxyRegistry::setReleaseHandler(std::function<void(const QString &)> handler)
{
    QMutexLocker lock(&m_mutex);
    m_onRelease = std::move(handler);
}

ProxyServer::ProxyServer(std::shared_ptr<ProxyRegistry> registry, CachingProxy::Options options)
    : m_registry(std::move(registry)), m_options(options), m_tcp(new QTcpServer(this)),
      m_nam(new QNetworkAccessManager(this))
{
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_tcp, &QTcpServer::newConnection, this, &ProxyServer::onNewConnection);
    // Queued because remove() calls this with the registry locked and review() locks the registry
    // again. It also moves the work to the server's thread, whichever thread removed the source.
    m_registry->setReleaseHandler([this](const QString &cacheFile) {
        QMetaObject::invokeMethod(
            this, [this, cacheFile] { review(cacheFile); }, Qt::QueuedConnection);
    });
}

ProxyServer::~ProxyServer()
{
    // Cleared first, so that no removal can reach a server being torn down. Deleting a download
    // emits no finished(), so m_fetches does not change while qDeleteAll() walks through it.
    m_registry->setReleaseHandler(nullptr);
    // Connections go first: they hand their downloads back as they end.
    for (ClientConnection *connection :
         findChildren<ClientConnection *>(Qt::FindDirectChildrenOnly))
        delete connection;
    qDeleteAll(m_fetches);
}

bool ProxyServer::listen()
{
    // Port 0 lets the system choose a free one; port() tells which after this succeeded.
    return m_tcp->listen(QHostAddress::LocalHost, 0);
}

quint16 ProxyServer::port() const
{
    return m_tcp->serverPort();
}

void ProxyServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        // Bound to 127.0.0.1, yet a peer that is not loopback is never served.
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!makeRoom()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new ClientConnection(socket, this));
    }
}

bool ProxyServer::makeRoom()
{
    // Dropping deleted and closed connections first also makes the pointers in the loop below
    // valid.
    m_connections.removeIf([](const QPointer<ClientConnection> &connection) {
        return !connection || !connection->isOpen();
    });
    if (m_connections.size() < m_options.maxConnections)
        return true;
    // Anyone on this machine may connect: idle connections must never crowd
    // out the player or use up the process's descriptors.
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        // New connections are appended, so the oldest one still waiting for its request goes
        // first. One that is already being answered is not displaced; if all are, the newcomer is
        // turned away.
        if (m_connections[i]->isAwaitingRequest()) {
            m_connections.takeAt(i)->close();
            return true;
        }
    }
    return false;
}

// A later caller joins the running download, which keeps the source it was started with.
UpstreamFetch *ProxyServer::acquireFetch(const ProxySource &source)
{
    UpstreamFetch *fetch = m_fetches.value(source.cacheFile);
    if (!fetch) {
        fetch = new UpstreamFetch(
            m_nam, source, UpstreamFetch::Limits{m_options.upstreamIdleMs, m_options.minFreeBytes},
            this);
        m_fetches.insert(source.cacheFile, fetch);
        // Connected before any caller can connect, and Qt runs slots in that order, so the
        // download has left m_fetches by the time the callers' own slots hear that it finished.
        connect(fetch, &UpstreamFetch::finished, this, [this, fetch] { onFetchFinished(fetch); });
        fetch->start();
    }
    fetch->addUser();
    return fetch;
}

UpstreamFetch *ProxyServer::runningFetch(const QString &cacheFile) const
{
    return m_fetches.value(cacheFile);
}

void ProxyServer::releaseFetch(UpstreamFetch *fetch)
{
    fetch->removeUser();
    // A finished download is already out of m_fetches, so its last user disposes of it here. An
    // unfinished one may still be wanted by a registered source, which review() decides.
    if (fetch->isDone()) {
        if (fetch->users() == 0)
            fetch->deleteLater();
        return;
    }
    review(fetch->source().cacheFile);
}

void ProxyServer::onFetchFinished(UpstreamFetch *fetch)
{
    const QString cacheFile = fetch->source().cacheFile;
    if (m_fetches.value(cacheFile) == fetch)
        m_fetches.remove(cacheFile);
    // Deletion is deferred because this runs inside the download's own signal. With users left,
    // the last releaseFetch() does it.
    if (fetch->users() == 0)
        fetch->deleteLater();
}

void ProxyServer::review(const QString &cacheFile)
{
    UpstreamFetch *fetch = m_fetches.value(cacheFile);
    if (!fetch || fetch->isDone() || fetch->users() > 0 || m_registry->hasCacheFile(cacheFile))
        return;
    // Every byte is in, only the end of the answer is still to come: the last
    // reader may well have finished just before it.
    if (fetch->length() && fetch->received() >= *fetch->length())
        return;
    // This emits finished(), and onFetchFinished() then takes the download out of the map and
    // deletes it later.
    fetch->abort();
}

void ProxyServer::fetchToCache(const QString &token, std::shared_ptr<QPromise<bool>> promise)
{
    const std::optional<ProxySource> source = m_registry->find(token);
    // An unknown token resolves to false, and a file that is already complete to true, without a
    // download.
    if (!source || QFileInfo(source->cacheFile).isFile()) {
        promise->addResult(source.has_value());
        promise->finish();
        return;
    }
    UpstreamFetch *fetch = acquireFetch(*source);
    // The user taken above keeps review() from aborting the download, even if its source is
    // removed meanwhile. The state is read before the release, which may schedule the deletion.
    connect(fetch, &UpstreamFetch::finished, this, [this, fetch, promise] {
        promise->addResult(fetch->state() == UpstreamFetch::State::complete);
        promise->finish();
        releaseFetch(fetch);
    });
}
