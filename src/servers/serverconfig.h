#pragma once

#include "core/enums.h"
#include "data/serverrecords.h"
#include "servers/accountrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class MusicServerApi;
class MusicServerSettings;
class ServerConfig;

// The secret items of one account. They live in the secure credential store,
// one entry per server id and user name, never in the preferences.
struct CredentialSecrets {
    QString password;
    std::optional<QString> otpCode;
    std::optional<QString> token;
    std::optional<QString> cookies;
    std::optional<NavidromeToken> navidromeToken;
    std::optional<AudioStationToken> audioStationToken;
    bool operator==(const CredentialSecrets &) const = default;
};

// One account on a server. A copy is never owned: it belongs to no server
// until a ServerConfig is built with it.
class ServerCredential {
public:
    ServerCredential() = default;
    explicit ServerCredential(QString username, QString password = {});
    ServerCredential(const ServerCredential &other);
    ServerCredential &operator=(const ServerCredential &other);

    QString username;
    QString password; // secret
    std::optional<QString> qcId;
    std::optional<QString> userId;
    std::optional<QString> otpCode;                     // secret
    std::optional<QString> token;                       // secret
    std::optional<QString> cookies;                     // secret
    std::optional<NavidromeToken> navidromeToken;       // secret
    std::optional<AudioStationToken> audioStationToken; // secret
    std::optional<PlexUser> plexUser;                   // memory only

    ServerConfig *owner() const { return m_owner; }
    // Throws std::logic_error when an owner is set already.
    void setOwner(ServerConfig *owner);

    CredentialSecrets secrets() const;
    void setSecrets(const CredentialSecrets &secrets);

    // A fresh, unowned account that signs in anew: user name, QuickConnect id
    // and two-factor code are kept, tokens and cookies are not.
    ServerCredential copyWithPassword(std::optional<QString> newPassword) const;

private:
    ServerConfig *m_owner = nullptr;
};

// One configured server with its accounts.
class ServerConfig {
public:
    // Throws std::invalid_argument when there is no credential to take the
    // default id or user name from.
    ServerConfig(const QList<ServerCredential> &credentials, QStringList hosts,
                 MusicServerType serverType, std::optional<QString> username = std::nullopt,
                 std::optional<MusicServerInfo> info = std::nullopt,
                 std::optional<QList<PlexResource>> plexResources = std::nullopt,
                 std::optional<QString> selectedPlexResourceName = std::nullopt,
                 std::optional<QString> id = std::nullopt);
    ~ServerConfig();
    ServerConfig(const ServerConfig &) = delete;
    ServerConfig &operator=(const ServerConfig &) = delete;

    template <typename... Args> static std::shared_ptr<ServerConfig> create(Args &&...args)
    {
        return std::make_shared<ServerConfig>(std::forward<Args>(args)...);
    }

    const QString &id() const { return m_id; }

    MusicServerType serverType;
    // Base URLs ending in "/": the main line first, then the backup lines.
    QStringList hosts;
    QString username;
    std::optional<MusicServerInfo> info;
    std::optional<QList<PlexResource>> plexResources;
    std::optional<QString> selectedPlexResourceName;

    // Created on first use by the connector factory and kept with the record.
    std::shared_ptr<MusicServerApi> api;

    // In the order of addition; at most one per user name.
    const QList<std::shared_ptr<ServerCredential>> &credentials() const { return m_credentials; }
    std::shared_ptr<ServerCredential> credential(const QString &username) const;
    // The account under `username`, or none.
    std::shared_ptr<ServerCredential> currentCredential() const;

    // Every account copied, the current one with the new password: the
    // change-password check signs in with a new config built from these.
    QList<ServerCredential> credentialsWithPassword(const QString &newPassword) const;

    MusicServerSettings *owner() const { return m_owner; }
    // Throws std::logic_error when an owner is set already.
    void setOwner(MusicServerSettings *owner);

private:
    QString m_id;
    QList<std::shared_ptr<ServerCredential>> m_credentials;
    MusicServerSettings *m_owner = nullptr;
};
