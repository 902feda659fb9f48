#pragma once

#include "cachingproxy.h"
#include "proxyfetch.h"

#include <QHash>
#include <QMutex>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <optional>

class ClientConnection;
class QNetworkAccessManager;
class QTcpServer;

// The sources by token; shared by the proxy, its server and the registrations.
class ProxyRegistry {
public:
    QString add(ProxySource source);
    // Forgets the token, then tells the server that F may be wanted no more.
    void remove(const QString &token);
    std::optional<ProxySource> find(const QString &token) const;
    bool hasCacheFile(const QString &cacheFile) const;

    // Runs, under the registry's lock, when a source goes; it must only post.
    void setReleaseHandler(std::function<void(const QString &cacheFile)> handler);

private:
    mutable QMutex m_mutex;
    QHash<QString, ProxySource> m_sources;
    std::function<void(const QString &)> m_onRelease;
};

// The proxy's side in its own thread: the listening socket, the network
// access to the servers and the running downloads, one per cache file.
class ProxyServer : public QObject {
    Q_OBJECT
public:
    ProxyServer(std::shared_ptr<ProxyRegistry> registry, CachingProxy::Options options);
    ~ProxyServer() override;

    bool listen();
    quint16 port() const;

    const ProxyRegistry &registry() const { return *m_registry; }
    const CachingProxy::Options &options() const { return m_options; }
    QNetworkAccessManager *networkAccess() const { return m_nam; }

    // The running download of the source's cache file, started when there is
    // none; the caller becomes one of its users and must hand it back.
    UpstreamFetch *acquireFetch(const ProxySource &source);
    // The running download of F, if any; takes no user.
    UpstreamFetch *runningFetch(const QString &cacheFile) const;
    void releaseFetch(UpstreamFetch *fetch);

    void fetchToCache(const QString &token, std::shared_ptr<QPromise<bool>> promise);
    // Gives up F's download when nothing wants it any more.
    void review(const QString &cacheFile);

private:
    void onNewConnection();
    // Room for one more connection, made by closing the oldest that has not
    // sent its request; false when every open one is being served.
    bool makeRoom();
    void onFetchFinished(UpstreamFetch *fetch);

    std::shared_ptr<ProxyRegistry> m_registry;
    CachingProxy::Options m_options;
    QTcpServer *m_tcp;
    QNetworkAccessManager *m_nam;
    QHash<QString, UpstreamFetch *> m_fetches;
    QList<QPointer<ClientConnection>> m_connections; // oldest first
};
