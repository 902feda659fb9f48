#pragma once

#include "servers/serverconfig.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <functional>
#include <memory>

struct HostSwitchedEvent;

// The registry of configured servers and the identity this client presents to
// every server. One per process, held by AppSettings.
class MusicServerSettings {
public:
    MusicServerSettings(QString deviceId, QString clientName, QString clientVersion, QString device,
                        QString deviceName, QString osVersion,
                        QList<std::shared_ptr<ServerConfig>> servers = {},
                        std::optional<QString> currentServerId = std::nullopt);
    MusicServerSettings(const MusicServerSettings &) = delete;
    MusicServerSettings &operator=(const MusicServerSettings &) = delete;

    QString deviceId;
    QString clientName;
    QString clientVersion;
    QString device;
    QString deviceName;
    QString osVersion;

    const std::optional<QString> &currentServerId() const { return m_currentServerId; }
    // In the order of addition.
    const QList<std::shared_ptr<ServerConfig>> &servers() const { return m_servers; }
    std::shared_ptr<ServerConfig> server(const QString &id) const;

    // The server under currentServerId, or none.
    std::shared_ptr<ServerConfig> currentServerConfig() const;

    // Replaces a server of the same id in its place, else appends. Becomes
    // current when asked to or when no server is current.
    void addServerConfig(std::shared_ptr<ServerConfig> config, bool makeCurrent = false);
    // Unknown ids change nothing. Also deletes the server's stored secrets.
    void removeServerConfig(const QString &id);

    // The save hook: called after every change of membership and by the
    // connectors after a change of a record.
    std::function<void()> onChanged;
    std::function<void(const HostSwitchedEvent &)> onHostSwitched;

    // The "music_server" JSON text, without secrets. `keptSecrets` maps a
    // credential's secure-store key to secret items that still live in the
    // preferences because the secure store never confirmed them.
    QByteArray toJson(const QHash<QString, QByteArray> &keptSecrets = {}) const;

private:
    QList<std::shared_ptr<ServerConfig>> m_servers;
    std::optional<QString> m_currentServerId;
};

// The registry beside the groups of core/appsettings.h.
namespace AppSettings {
// The registry of the settings load; a failure (std::logic_error) before it.
MusicServerSettings &musicServer();
void setMusicServer(std::shared_ptr<MusicServerSettings> registry);
// Tests: fresh defaults in every group and an empty registry.
void useFreshDefaultsForTests();
} // namespace AppSettings

// What reading a stored registry found besides the registry itself.
struct MusicServerSettingsRead {
    std::unique_ptr<MusicServerSettings> settings;
    // Accounts whose object still held secret items (texts written before the
    // secure store was used), by secure-store key, with those raw items; their
    // secrets are already set from the text.
    QHash<QString, QByteArray> legacySecretItems;
    // A Plex resource carried its access token in the text.
    bool heldPlexAccessTokens = false;
};

// Throws std::runtime_error on a text that does not hold a readable registry.
MusicServerSettingsRead readMusicServerSettings(QByteArrayView text);
std::unique_ptr<MusicServerSettings> musicServerSettingsFromJson(QByteArrayView text);

// The secure-store key of an account: server id and user name.
QString credentialSecretsKey(const QString &serverId, const QString &username);
QByteArray credentialSecretsToJson(const CredentialSecrets &secrets);
// Throws std::runtime_error on an unreadable entry.
CredentialSecrets credentialSecretsFromJson(QByteArrayView text);

// The stored JSON forms of two records, also what the servers answer in them:
// a Navidrome sign-in and a Subsonic-style scan status. Throw
// std::runtime_error on a text that does not hold one.
NavidromeToken navidromeTokenFromJson(QByteArrayView text);
MusicServerInfo musicServerInfoFromJson(QByteArrayView text);

// The kind of the current server; subsonic when none is configured.
MusicServerType currentServerType();
