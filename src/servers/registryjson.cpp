// The "music_server" JSON text and the secure-store entry of an account.

#include "core/jsontext.h"
#include "musicserversettings.h"

using namespace Qt::StringLiterals;
using namespace JsonText;

namespace {

// These keys must match the ones secretsJson writes and secretsFrom reads. A secret missing from
// this list would not mark a credential as holding secrets, and legacyItems would leave it out of
// the items it keeps.
const char *const secretItemKeys[] = {"password", "otpCode",        "token",
                                      "cookies",  "navidromeToken", "audioStationToken"};

// Lenient on purpose of its result type: empty or malformed text gives none instead of failing the
// whole reading. A valid time is converted to the local zone, so "2024-05-01T10:00:00Z" becomes
// 12:00 on a machine two hours ahead of UTC.
std::optional<QDateTime> parseIsoDate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

// ---- per-kind account records

Json toJson(const AudioStationToken &token)
{
    Json json{{"sid", utf8(token.sid)}};
    // An absent did leaves its key out altogether, whereas the optional items in secretsJson are
    // written as null; the reader takes this one through optionalText.
    if (token.did)
        json["did"] = utf8(*token.did);
    return json;
}

AudioStationToken audioStationTokenFrom(const Json &object)
{
    requireObject(object, "audioStationToken");
    return {requiredText(object, "sid"), optionalText(object, "did")};
}

Json toJson(const NavidromeToken &token)
{
    return Json{{"id", utf8(token.id)},
                {"isAdmin", token.isAdmin},
                {"name", utf8(token.name)},
                {"subsonicSalt", utf8(token.subsonicSalt)},
                {"subsonicToken", utf8(token.subsonicToken)},
                {"token", utf8(token.token)},
                {"username", utf8(token.username)}};
}

// Each field goes through a required reader, so a partly filled token is refused as a whole
// instead of yielding a login that lacks its salt or signature.
NavidromeToken navidromeTokenFrom(const Json &object)
{
    requireObject(object, "navidromeToken");
    NavidromeToken token;
    token.id = requiredText(object, "id");
    token.isAdmin = requiredBool(object, "isAdmin");
    token.name = requiredText(object, "name");
    token.subsonicSalt = requiredText(object, "subsonicSalt");
    token.subsonicToken = requiredText(object, "subsonicToken");
    token.token = requiredText(object, "token");
    token.username = requiredText(object, "username");
    return token;
}

Json toJson(const PlexConnection &c)
{
    return Json{{"protocol", utf8(c.protocol)},
                {"address", utf8(c.address)},
                {"port", c.port},
                {"uri", utf8(c.uri)},
                {"local", c.local},
                {"relay", c.relay},
                {"ipv6", c.ipv6}};
}

PlexConnection plexConnectionFrom(const Json &object)
{
    requireObject(object, "connections");
    PlexConnection c;
    c.protocol = requiredText(object, "protocol");
    c.address = requiredText(object, "address");
    // The port is read as a number, matching the number toJson writes; the neighbouring fields are
    // texts and flags.
    c.port = intValue(required(object, "port"), "port");
    c.uri = requiredText(object, "uri");
    c.local = requiredBool(object, "local");
    c.relay = requiredBool(object, "relay");
    c.ipv6 = requiredBool(object, "ipv6");
    return c;
}

Json toJson(const PlexResource &r)
{
    // Starts as an explicit array so that a resource without connections is written as [] and not
    // as null.
    Json connections = Json::array();
    for (const PlexConnection &c : r.connections)
        connections.push_back(toJson(c));
    // The access token stays out: nothing reads it back and it is a secret.
    return Json{{"relay", r.relay},
                {"owned", r.owned},
                {"clientIdentifier", utf8(r.clientIdentifier)},
                {"name", utf8(r.name)},
                {"sourceTitle", utf8(r.sourceTitle)},
                {"provides", utf8(r.provides)},
                {"createdAt", epochMillis(r.createdAt)},
                {"device", utf8(r.device)},
                {"product", utf8(r.product)},
                {"productVersion", utf8(r.productVersion)},
                {"platform", utf8(r.platform)},
                {"platformVersion", utf8(r.platformVersion)},
                {"httpsRequired", r.httpsRequired},
                {"lastSeenAt", epochMillis(r.lastSeenAt)},
                {"ownerId", utf8(r.ownerId)},
                {"home", r.home},
                {"presence", r.presence},
                {"dnsRebindingProtection", r.dnsRebindingProtection},
                {"natLoopbackSupported", r.natLoopbackSupported},
                {"publicAddressMatches", r.publicAddressMatches},
                {"connections", connections}};
}

// heldAccessToken is set but never cleared here, so one flag can be passed along for many
// resources and ends up true if at least one of them carried a token. As toJson leaves the token
// out, writing the settings again removes it from the text.
PlexResource plexResourceFrom(const Json &object, bool &heldAccessToken)
{
    requireObject(object, "plexResources");
    PlexResource r;
    if (const Json *token = find(object, "accessToken")) {
        r.accessToken = textValue(*token, "accessToken");
        heldAccessToken = true;
    }
    r.relay = requiredBool(object, "relay");
    r.owned = requiredBool(object, "owned");
    r.clientIdentifier = requiredText(object, "clientIdentifier");
    r.name = requiredText(object, "name");
    r.sourceTitle = requiredText(object, "sourceTitle");
    r.provides = requiredText(object, "provides");
    // Both dates travel as integer epoch milliseconds, the form toJson writes; unlike a scan's
    // date, ISO text is not accepted for them.
    r.createdAt = fromEpochMillis(requiredInteger(object, "createdAt"), "createdAt");
    r.device = requiredText(object, "device");
    r.product = requiredText(object, "product");
    r.productVersion = requiredText(object, "productVersion");
    r.platform = requiredText(object, "platform");
    r.platformVersion = requiredText(object, "platformVersion");
    r.httpsRequired = requiredBool(object, "httpsRequired");
    r.lastSeenAt = fromEpochMillis(requiredInteger(object, "lastSeenAt"), "lastSeenAt");
    r.ownerId = requiredText(object, "ownerId");
    r.home = requiredBool(object, "home");
    r.presence = requiredBool(object, "presence");
    r.dnsRebindingProtection = requiredBool(object, "dnsRebindingProtection");
    r.natLoopbackSupported = requiredBool(object, "natLoopbackSupported");
    r.publicAddressMatches = requiredBool(object, "publicAddressMatches");
    // A missing list leaves the resource without connections, while a value of another kind fails
    // the reading. Entries keep their order.
    if (const Json *connections = find(object, "connections")) {
        if (!connections->is_array())
            fail("connections", "a list");
        for (const Json &c : *connections)
            r.connections.append(plexConnectionFrom(c));
    }
    return r;
}

// ---- shared server records

Json toJson(const ScanStatus &s)
{
    return Json{{"scanning", s.scanning},
                {"count", s.count},
                {"folderCount", s.folderCount},
                {"lastScan", s.lastScan ? Json(epochMillis(*s.lastScan)) : Json(nullptr)}};
}

ScanStatus scanStatusFrom(const Json &object)
{
    requireObject(object, "scanStatus");
    ScanStatus s;
    s.scanning = requiredBool(object, "scanning");
    s.count = intValue(required(object, "count"), "count");
    s.folderCount = intValue(required(object, "folderCount"), "folderCount");
    // Two forms are accepted: ISO text, and the integer milliseconds that toJson writes.
    // Unreadable text or a value of another kind leaves the date unset and does not fail the
    // reading.
    if (const Json *last = find(object, "lastScan")) {
        if (last->is_string())
            s.lastScan = parseIsoDate(qtext(last->get<std::string>()));
        else if (isInteger(*last))
            s.lastScan = fromEpochMillis(last->get<qint64>(), "lastScan");
    }
    return s;
}

Json toJson(const MusicServerInfo &info)
{
    return Json{{"status", utf8(info.status)},
                {"version", utf8(info.version)},
                {"type", utf8(info.type)},
                {"serverVersion", utf8(info.serverVersion)},
                {"scanStatus", info.scanStatus ? toJson(*info.scanStatus) : Json(nullptr)}};
}

// The four texts fall back to empty when absent, so an empty object is a valid record. A scan
// status that is present is held to stricter rules: scanStatusFrom requires its flag and both
// counts.
MusicServerInfo serverInfoFrom(const Json &object)
{
    requireObject(object, "info");
    MusicServerInfo info;
    info.status = optionalText(object, "status").value_or(QString());
    info.version = optionalText(object, "version").value_or(QString());
    info.type = optionalText(object, "type").value_or(QString());
    info.serverVersion = optionalText(object, "serverVersion").value_or(QString());
    if (const Json *scan = find(object, "scanStatus"))
        info.scanStatus = scanStatusFrom(*scan);
    return info;
}

// ---- accounts

Json secretsJson(const CredentialSecrets &s)
{
    // All six keys are written even when nothing is set, with null for an absent optional. The
    // password is a plain text, so an unset one is written as "" and not as null.
    return Json{
        {"password", utf8(s.password)},
        {"otpCode", textOrNull(s.otpCode)},
        {"token", textOrNull(s.token)},
        {"cookies", textOrNull(s.cookies)},
        {"navidromeToken", s.navidromeToken ? toJson(*s.navidromeToken) : Json(nullptr)},
        {"audioStationToken", s.audioStationToken ? toJson(*s.audioStationToken) : Json(nullptr)}};
}

// Serves both a secure-store entry and a credential object that still carries its secrets inline.
// It therefore ignores keys it does not know, such as "username", and requires none of its own. A
// nested token that is present must still satisfy its own reader.
CredentialSecrets secretsFrom(const Json &object)
{
    CredentialSecrets s;
    s.password = optionalText(object, "password").value_or(QString());
    s.otpCode = optionalText(object, "otpCode");
    s.token = optionalText(object, "token");
    s.cookies = optionalText(object, "cookies");
    if (const Json *token = find(object, "navidromeToken"))
        s.navidromeToken = navidromeTokenFrom(*token);
    if (const Json *token = find(object, "audioStationToken"))
        s.audioStationToken = audioStationTokenFrom(*token);
    return s;
}

// The presence of a key counts, not its value: {"username": "a", "token": null} is reported as
// holding secrets.
bool holdsSecretItems(const Json &object)
{
    for (const char *key : secretItemKeys) {
        if (object.contains(key))
            return true;
    }
    return false;
}

// Copies the raw JSON values without going through CredentialSecrets, so the items can later be
// written back just as they were found, nulls and unknown nested keys included.
Json legacyItems(const Json &object)
{
    Json items = Json::object();
    for (const char *key : secretItemKeys) {
        if (object.contains(key))
            items[key] = object.at(key);
    }
    return items;
}

// Writes the account without its secrets unless keptSecretItems is given. A null pointer means
// that nothing is kept for this credential; otherwise the bytes must parse as a JSON object of the
// kind legacyItems builds.
Json toJson(const ServerCredential &c, const QByteArray *keptSecretItems)
{
    Json out{{"username", utf8(c.username)},
             {"qcId", textOrNull(c.qcId)},
             {"userId", textOrNull(c.userId)}};
    if (keptSecretItems) {
        const Json items = parse(*keptSecretItems);
        // The kept items are merged into the same object, beside the user name. Kept text
        // {"password": "p"} thus gives a record with username, qcId, userId and password, which
        // secretsFrom can read back.
        for (const auto &[key, value] : items.items())
            out[key] = value;
    }
    return out;
}

Json toJson(const ServerConfig &config, const QHash<QString, QByteArray> &keptSecrets)
{
    Json credentials = Json::array();
    for (const auto &c : config.credentials()) {
        // Secrets are looked up by server id and user name together, so the same user name on two
        // servers has separate entries. A credential without an entry is written with its public
        // fields alone.
        const auto kept = keptSecrets.constFind(credentialSecretsKey(config.id(), c->username));
        credentials.push_back(toJson(*c, kept != keptSecrets.constEnd() ? &*kept : nullptr));
    }
    // Null stands for a resource list that is not set and [] for one that is set but empty; the
    // reader keeps the two apart. This relies on find treating null as absent, since the reader
    // refuses a value that is not an array.
    Json resources = nullptr;
    if (config.plexResources) {
        resources = Json::array();
        for (const PlexResource &r : *config.plexResources)
            resources.push_back(toJson(r));
    }
    // The server kind is stored as the enumerator's number and read back by enumFromIndex.
    // Reordering MusicServerType, or inserting a value in the middle, would change the kind of
    // accounts already saved.
    return Json{{"id", utf8(config.id())},
                {"serverType", int(config.serverType)},
                {"hosts", textList(config.hosts)},
                {"credentials", credentials},
                {"selectedPlexResourceName", textOrNull(config.selectedPlexResourceName)},
                {"plexResources", resources},
                {"username", utf8(config.username)},
                {"info", config.info ? toJson(*config.info) : Json(nullptr)}};
}

// Besides returning the server, this adds to read: the Plex token flag and the inline secrets
// found. The same read object is passed for each server in turn, so nothing in it may be reset
// here.
std::shared_ptr<ServerConfig> serverConfigFrom(const Json &object, MusicServerSettingsRead &read)
{
    requireObject(object, "servers");
    const std::optional<QString> id = optionalText(object, "id");
    // Text without a server type is taken as subsonic. An index that matches no kind fails
    // instead, so an unknown account is not silently treated as a Subsonic one.
    MusicServerType type = MusicServerType::subsonic;
    if (const Json *value = find(object, "serverType")) {
        const auto parsed = enumFromIndex<MusicServerType>(integerValue(*value, "serverType"));
        if (!parsed)
            fail("serverType", "a server kind index");
        type = *parsed;
    }
    QStringList hosts;
    if (const Json *value = find(object, "hosts"))
        hosts = textListValue(*value, "hosts");

    QList<ServerCredential> credentials;
    // The raw objects are kept beside the parsed credentials because their secrets can be filed
    // only after the config exists: the key needs its id, and the id may be absent from the text.
    QList<Json> credentialObjects;
    if (const Json *value = find(object, "credentials")) {
        if (!value->is_array())
            fail("credentials", "a list");
        for (const Json &item : *value) {
            requireObject(item, "credentials");
            ServerCredential c(optionalText(item, "username").value_or(QString()));
            c.qcId = optionalText(item, "qcId");
            c.userId = optionalText(item, "userId");
            credentials.append(c);
            credentialObjects.append(item);
        }
    }

    std::optional<QList<PlexResource>> resources;
    if (const Json *value = find(object, "plexResources")) {
        if (!value->is_array())
            fail("plexResources", "a list");
        // Creates the list before the loop, so that [] in the text gives a set but empty list and
        // not an unset one.
        resources.emplace();
        for (const Json &item : *value)
            resources->append(plexResourceFrom(item, read.heldPlexAccessTokens));
    }
    std::optional<MusicServerInfo> info;
    if (const Json *value = find(object, "info"))
        info = serverInfoFrom(*value);

    // The credentials passed in carry names and ids but no secrets yet; the loop below sets the
    // secrets on the credentials the config holds.
    auto config =
        ServerConfig::create(credentials, hosts, type, optionalText(object, "username"), info,
                             resources, optionalText(object, "selectedPlexResourceName"), id);
    // Secrets still in the text win over the secure store; a later credential of
    // the same user name replaced an earlier one, so the last object counts.
    for (const Json &item : credentialObjects) {
        // Without this skip, secretsFrom would return an empty password and no tokens for a clean
        // record, and setSecrets would apply that to the credential.
        if (!holdsSecretItems(item))
            continue;
        const QString name = optionalText(item, "username").value_or(QString());
        // Counts on create keeping a credential for each user name it was given, because the
        // result is used directly.
        const auto credential = config->credential(name);
        const QString key = credentialSecretsKey(config->id(), name);
        credential->setSecrets(secretsFrom(item));
        // Inserting under an existing key replaces the value, so of two objects with the same user
        // name that both hold secrets, the later one's items remain, in step with the setSecrets
        // call above.
        read.legacySecretItems.insert(key, dump(legacyItems(item)));
    }
    return config;
}

} // namespace

// A secret enters this text only through keptSecrets; with an empty hash, every credential is
// written with its public fields alone.
QByteArray MusicServerSettings::toJson(const QHash<QString, QByteArray> &keptSecrets) const
{
    Json servers = Json::array();
    // The leading :: is needed: inside the class, the member toJson hides the overloads of the
    // same name declared in this file.
    for (const auto &config : m_servers)
        servers.push_back(::toJson(*config, keptSecrets));
    return dump(Json{{"deviceId", utf8(deviceId)},
                     {"clientName", utf8(clientName)},
                     {"clientVersion", utf8(clientVersion)},
                     {"device", utf8(device)},
                     {"deviceName", utf8(deviceName)},
                     {"osVersion", utf8(osVersion)},
                     {"currentServerId", textOrNull(m_currentServerId)},
                     {"servers", servers}});
}

// The servers are read first because serverConfigFrom fills the other fields of read along the
// way; the settings object is then built from the finished list. A failure in one server fails the
// whole reading, so no partial registry is returned.
MusicServerSettingsRead readMusicServerSettings(QByteArrayView text)
{
    const Json object = parse(text);
    requireObject(object, "music_server");
    MusicServerSettingsRead read;
    QList<std::shared_ptr<ServerConfig>> servers;
    if (const Json *value = find(object, "servers")) {
        if (!value->is_array())
            fail("servers", "a list");
        for (const Json &item : *value)
            servers.append(serverConfigFrom(item, read));
    }
    // Identity fields go through requiredText, except osVersion, which falls back to empty when
    // the text lacks it.
    read.settings = std::make_unique<MusicServerSettings>(
        requiredText(object, "deviceId"), requiredText(object, "clientName"),
        requiredText(object, "clientVersion"), requiredText(object, "device"),
        requiredText(object, "deviceName"), optionalText(object, "osVersion").value_or(QString()),
        servers, optionalText(object, "currentServerId"));
    return read;
}

// Drops what readMusicServerSettings noted beside the settings: the Plex token flag and the legacy
// secret items. Inline secrets are still set on the credentials, but a caller that has to move
// them elsewhere needs the full result.
std::unique_ptr<MusicServerSettings> musicServerSettingsFromJson(QByteArrayView text)
{
    return readMusicServerSettings(text).settings;
}

QByteArray credentialSecretsToJson(const CredentialSecrets &secrets)
{
    return dump(secretsJson(secrets));
}

// The object check is made here because secretsFrom makes none itself. An empty object passes and
// gives an empty password with no other secrets.
CredentialSecrets credentialSecretsFromJson(QByteArrayView text)
{
    const Json object = parse(text);
    requireObject(object, "credential");
    return secretsFrom(object);
}

// A value that is not an object is refused by navidromeTokenFrom, so it needs no check here.
NavidromeToken navidromeTokenFromJson(QByteArrayView text)
{
    return navidromeTokenFrom(parse(text));
}

// {} is accepted and gives four empty texts and no scan status.
MusicServerInfo musicServerInfoFromJson(QByteArrayView text)
{
    return serverInfoFrom(parse(text));
}
