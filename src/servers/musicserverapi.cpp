/*
 * Implements what the connectors of the server kinds share, and the factory table they are made
 * from. serverConnector makes a connector on first use and stores it in the config's api, where
 * later calls find it. The connector points back to its record only weakly, so requests,
 * credentials and saving all go through server(), which throws once the record is gone.
 */
#include "musicserverapi.h"

#include "core/appruntime.h"
#include "core/logging.h"
#include "mserror.h"
#include "musicserverclient.h"
#include "musicserversettings.h"
#include "serverkinds.h"
#include "servers/serverruntime.h"

#include <QHash>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// The table is filled on the first call, so it does not depend on the order in which static
// objects are initialised. setServerApiFactory changes this same table through the returned
// reference.
QHash<MusicServerType, ServerApiFactory> &factories()
{
    static QHash<MusicServerType, ServerApiFactory> table = [] {
        QHash<MusicServerType, ServerApiFactory> out;
        for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
            // Relies on the enumerators being numbered from 0 without gaps.
            const auto kind = MusicServerType(i);
            if (ServerApiFactory factory = builtInServerApiFactory(kind))
                out.insert(kind, std::move(factory));
        }
        return out;
    }();
    return table;
}
} // namespace

MusicServerApi::MusicServerApi(MusicServerType kind, const std::shared_ptr<ServerConfig> &server,
                               HttpClient *httpClient)
    : m_kind(kind), m_server(server),
      m_httpClient(httpClient), m_requestExtra{{u"type"_s, enumName(kind)}}
{
}

MusicServerApi::~MusicServerApi() = default;

std::shared_ptr<ServerConfig> MusicServerApi::server() const
{
    // The config owns the connector through its api field; a strong pointer back would form a
    // cycle that keeps both alive.
    std::shared_ptr<ServerConfig> config = m_server.lock();
    if (!config)
        throw std::logic_error("the server record of this connector is gone");
    return config;
}

void MusicServerApi::saveRegistry() const
{
    // A record without an owner, or a registry without a handler, is accepted silently and nothing
    // is called.
    if (MusicServerSettings *registry = server()->owner(); registry && registry->onChanged)
        registry->onChanged();
}

std::shared_ptr<ServerCredential> MusicServerApi::currentCredential() const
{
    return server()->currentCredential();
}

HttpRequest MusicServerApi::makeRequest(const QString &path, QueryParams query,
                                        QString method) const
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(currentHostUrl(*this) + path);
    request.query = std::move(query);
    request.extra = m_requestExtra;
    return request;
}

void MusicServerApi::skipRow(ListedRecord record, const QString &field) const
{
    // The nouns must stay in the order of ListedRecord, whose value also indexes m_skippedRows; a
    // new record type needs an entry here and a larger counter array.
    static const QString nouns[] = {u"歌曲"_s, u"专辑"_s, u"歌手"_s, u"歌单"_s};
    ++m_skippedRows[int(record)];
    logWarning(u"服务器（"_s + enumName(m_kind) + u"）返回的"_s + nouns[int(record)] +
               u"缺少 \""_s + field + u"\"，已跳过"_s);
}

qint64 MusicServerApi::skippedRows(ListedRecord record) const
{
    return m_skippedRows[int(record)];
}

void logSimilarArtistsFailure(const std::exception &error)
{
    logWarning(u"获取相似歌手失败："_s + errorMessageOf(error));
}

QCoro::Task<bool> MusicServerApi::deleteItems(QStringList songIds)
{
    Q_UNUSED(songIds);
    // The co_return below is not reached, but it makes this function a coroutine: the exception is
    // kept in the task and surfaces when the task is awaited, not at the call.
    throw UnsupportedOperationError(u"deleteItems"_s, m_kind);
    co_return false;
}

QCoro::Task<bool> MusicServerApi::setRating(int rating, ItemIds ids)
{
    Q_UNUSED(rating);
    Q_UNUSED(ids);
    throw UnsupportedOperationError(u"setRating"_s, m_kind);
    co_return false;
}

// An empty factory removes the kind. Connectors already stored in a config stay in use either way.
void setServerApiFactory(MusicServerType kind, ServerApiFactory factory)
{
    if (factory)
        factories().insert(kind, std::move(factory));
    else
        factories().remove(kind);
}

std::shared_ptr<MusicServerApi> serverConnector(const std::shared_ptr<ServerConfig> &config,
                                                HttpClient *httpClient)
{
    // A stored connector is returned as it is, so httpClient matters only on the first call.
    if (config->api)
        return config->api;
    // value() gives an empty function for a kind that is not in the table.
    const ServerApiFactory factory = factories().value(config->serverType);
    if (!factory)
        throw std::logic_error("no connector for servers of the kind " +
                               enumName(config->serverType).toStdString());
    config->api = factory(config, httpClient);
    return config->api;
}

std::shared_ptr<MusicServerApi> serverConnectorFor(MusicServerClient &client,
                                                   const std::shared_ptr<ServerConfig> &config)
{
    // The owner is set before the connector is made, so saveRegistry can reach the registry from
    // the start.
    if (client.settings())
        config->setOwner(client.settings());
    return serverConnector(config, client.httpClient());
}

std::shared_ptr<MusicServerApi> currentServerApi()
{
    MusicServerSettings *settings = AppRuntime::musicServerClient().settings();
    if (!settings)
        return nullptr;
    const std::shared_ptr<ServerConfig> config = settings->currentServerConfig();
    // Makes no connector: the result is also null when the current server has none yet.
    return config ? config->api : nullptr;
}

QString currentHostUrl(const MusicServerApi &api)
{
    const QStringList &hosts = api.server()->hosts;
    // Tested before the range check, because with no lines even index 0 would throw.
    if (hosts.isEmpty())
        return QString();
    if (api.hostIndex < 0 || api.hostIndex >= hosts.size())
        throw std::out_of_range("hostIndex lies outside the connection lines");
    return hosts.at(api.hostIndex);
}
