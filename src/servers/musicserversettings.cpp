/*
 * Keeps the list of configured servers, which one is current, and the removal of stored secrets
 * along with a server. Servers are matched by id, and adding one whose id is already listed
 * replaces that entry in its place. The current server is stored as an id and looked up on demand,
 * so it can name a server that is not in the list. Adding and removing end by calling onChanged,
 * when it is set.
 */
#include "musicserversettings.h"

#include "core/appsettings.h"
#include "core/secretvault.h"
#include "core/tasks.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// Takes the key by value so that the coroutine owns it while suspended; forgetSecret returns
// without waiting, and its reference may be gone by then.
QCoro::Task<> removeSecret(QString key)
{
    // The vault logs a store that does not answer; nothing else to do here.
    co_await secretVault().remove(key);
}
void forgetSecret(const QString &key)
{
    fireAndForget(removeSecret(key), u"删除账号凭据失败："_s);
}
} // namespace

MusicServerSettings::MusicServerSettings(QString id, QString name, QString version,
                                         QString deviceModel, QString nameOfDevice,
                                         QString systemVersion,
                                         QList<std::shared_ptr<ServerConfig>> servers,
                                         std::optional<QString> currentId)
    : deviceId(std::move(id)), clientName(std::move(name)), clientVersion(std::move(version)),
      device(std::move(deviceModel)), deviceName(std::move(nameOfDevice)),
      osVersion(std::move(systemVersion))
{
    for (auto &config : servers) {
        config->setOwner(this);
        // A later duplicate takes the earlier one's position: ids A, B, A leave two entries, the
        // second A followed by B.
        const auto same = std::find_if(m_servers.begin(), m_servers.end(),
                                       [&](const auto &s) { return s->id() == config->id(); });
        if (same != m_servers.end())
            *same = config;
        else
            m_servers.append(config);
    }
    // A given currentId is not checked against the list, and is ignored when the list is empty.
    if (!m_servers.isEmpty())
        m_currentServerId = currentId ? *currentId : m_servers.constFirst()->id();
}

std::shared_ptr<ServerConfig> MusicServerSettings::server(const QString &id) const
{
    for (const auto &s : m_servers) {
        if (s->id() == id)
            return s;
    }
    return nullptr;
}

std::shared_ptr<ServerConfig> MusicServerSettings::currentServerConfig() const
{
    return m_currentServerId ? server(*m_currentServerId) : nullptr;
}

void MusicServerSettings::addServerConfig(std::shared_ptr<ServerConfig> config, bool makeCurrent)
{
    // An owner that is already set is kept, unlike in the constructor, which sets it regardless.
    if (!config->owner())
        config->setOwner(this);
    const auto same = std::find_if(m_servers.begin(), m_servers.end(),
                                   [&](const auto &s) { return s->id() == config->id(); });
    if (same != m_servers.end())
        *same = config;
    else
        m_servers.append(config);
    // Asked after the insert, so replacing the current server keeps it current. When the stored id
    // matches no server, the new one takes over.
    if (makeCurrent || !currentServerConfig())
        m_currentServerId = config->id();
    if (onChanged)
        onChanged();
}

void MusicServerSettings::removeServerConfig(const QString &id)
{
    const auto it = std::find_if(m_servers.begin(), m_servers.end(),
                                 [&](const auto &s) { return s->id() == id; });
    if (it == m_servers.end())
        return;
    // Keeps the record alive past the erase, which invalidates the iterator, since its credentials
    // are still needed below.
    const std::shared_ptr<ServerConfig> removed = *it;
    m_servers.erase(it);
    if (m_currentServerId == id) {
        if (m_servers.isEmpty())
            m_currentServerId.reset();
        else
            m_currentServerId = m_servers.constFirst()->id();
    }
    // The secrets are deleted in the background; onChanged does not wait for that.
    for (const auto &credential : removed->credentials())
        forgetSecret(credentialSecretsKey(removed->id(), credential->username));
    if (onChanged)
        onChanged();
}

// The slash inside a part is encoded too: server "a/b" with user "c" gives music_server/a%2Fb/c,
// while server "a" with user "b/c" gives music_server/a/b%2Fc.
QString credentialSecretsKey(const QString &serverId, const QString &username)
{
    // Encoded, so no id or user name can make two accounts share one entry.
    return u"music_server/"_s + QString::fromLatin1(QUrl::toPercentEncoding(serverId)) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(username));
}

MusicServerType currentServerType()
{
    // Before the settings are loaded, the answer is the same as for no current server.
    if (!AppSettings::isLoaded())
        return MusicServerType::subsonic;
    const auto config = AppSettings::musicServer().currentServerConfig();
    return config ? config->serverType : MusicServerType::subsonic;
}
