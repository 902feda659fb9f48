/*
 * Builds the records of a server and its accounts and keeps their ownership rules. A ServerConfig
 * copies the accounts it is given, marks itself as the owner of the copies and then finds them by
 * user name. Secrets pass between an account and its store as one CredentialSecrets value. The
 * owner of an account or a server can be set once, so neither record ends up under two parents.
 */
#include "serverconfig.h"

#include "core/utils.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

ServerCredential::ServerCredential(QString name, QString secret)
    : username(std::move(name)), password(std::move(secret))
{
}

// The owner is left out, so the copy starts with none. A field added to the class must be added
// here and in operator=, or copies silently lose it.
ServerCredential::ServerCredential(const ServerCredential &other)
    : username(other.username), password(other.password), qcId(other.qcId), userId(other.userId),
      otpCode(other.otpCode), token(other.token), cookies(other.cookies),
      navidromeToken(other.navidromeToken), audioStationToken(other.audioStationToken),
      plexUser(other.plexUser)
{
}

ServerCredential &ServerCredential::operator=(const ServerCredential &other)
{
    // The owner is the identity of this object, not part of its value: kept.
    username = other.username;
    password = other.password;
    qcId = other.qcId;
    userId = other.userId;
    otpCode = other.otpCode;
    token = other.token;
    cookies = other.cookies;
    navidromeToken = other.navidromeToken;
    audioStationToken = other.audioStationToken;
    plexUser = other.plexUser;
    return *this;
}

void ServerCredential::setOwner(ServerConfig *owner)
{
    // Once an owner is set, even a null argument throws: an account cannot be released for reuse,
    // only copied.
    if (m_owner)
        throw std::logic_error("the account belongs to a server already");
    m_owner = owner;
}

CredentialSecrets ServerCredential::secrets() const
{
    // The values are matched by position. otpCode, token and cookies share one type, so a changed
    // order here or in the struct would compile and mix up the secrets.
    return {password, otpCode, token, cookies, navidromeToken, audioStationToken};
}

void ServerCredential::setSecrets(const CredentialSecrets &secrets)
{
    // Every secret is overwritten, so an item that is empty in the argument clears the account's
    // own. User name, ids and plexUser stay.
    password = secrets.password;
    otpCode = secrets.otpCode;
    token = secrets.token;
    cookies = secrets.cookies;
    navidromeToken = secrets.navidromeToken;
    audioStationToken = secrets.audioStationToken;
}

ServerCredential ServerCredential::copyWithPassword(std::optional<QString> newPassword) const
{
    // None keeps the present password, while an empty text counts as a new one. userId and
    // plexUser start empty too.
    ServerCredential copy(username, newPassword.value_or(password));
    copy.qcId = qcId;
    copy.otpCode = otpCode;
    return copy;
}

ServerConfig::ServerConfig(const QList<ServerCredential> &credentials, QStringList hostList,
                           MusicServerType type, std::optional<QString> user,
                           std::optional<MusicServerInfo> serverInfo,
                           std::optional<QList<PlexResource>> resources,
                           std::optional<QString> selectedResourceName, std::optional<QString> id)
    : serverType(type), hosts(std::move(hostList)), info(std::move(serverInfo)),
      plexResources(std::move(resources)), selectedPlexResourceName(std::move(selectedResourceName))
{
    // Without accounts there is no first one for the defaults below to read, so both values must
    // be given.
    if (credentials.isEmpty() && (!id || !user))
        throw std::invalid_argument("a server without accounts needs an id and a user name");
    for (const ServerCredential &given : credentials) {
        auto credential = std::make_shared<ServerCredential>(given);
        credential->setOwner(this);
        // A repeated user name replaces the earlier account in its place: a, b and a second a give
        // the second a, then b.
        const auto same =
            std::find_if(m_credentials.begin(), m_credentials.end(),
                         [&](const auto &c) { return c->username == given.username; });
        if (same != m_credentials.end())
            *same = credential;
        else
            m_credentials.append(credential);
    }
    // The user name is not checked against the accounts; if none matches, currentCredential
    // returns null.
    username = user ? *user : credentials.constFirst().username;
    // The default id uses the first given account even when another is current: accounts a and b
    // with user b give an id ending in "_a".
    m_id = id ? *id : randomString(12) + u'_' + credentials.constFirst().username;
}

ServerConfig::~ServerConfig() = default;

std::shared_ptr<ServerCredential> ServerConfig::credential(const QString &name) const
{
    for (const auto &c : m_credentials) {
        if (c->username == name)
            return c;
    }
    return nullptr;
}

std::shared_ptr<ServerCredential> ServerConfig::currentCredential() const
{
    // Looked up on every call, so assigning `username` is enough to switch accounts.
    return credential(username);
}

QList<ServerCredential> ServerConfig::credentialsWithPassword(const QString &newPassword) const
{
    // The list does not say which account is current: a config built from it takes the first one's
    // name unless it is given a user name.
    QList<ServerCredential> result;
    for (const auto &c : m_credentials)
        result.append(c->copyWithPassword(c->username == username ? std::optional(newPassword)
                                                                  : std::nullopt));
    return result;
}

void ServerConfig::setOwner(MusicServerSettings *owner)
{
    if (m_owner)
        throw std::logic_error("the server belongs to a registry already");
    m_owner = owner;
}
