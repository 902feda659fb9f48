/*
 * Builds the headers and query parameters that sign requests for each server kind, and derives
 * cache keys from which such values are removed. Signing combines the credential's own secrets
 * with the client identity held by the settings registry that owns its server. The key functions
 * undo the variable part of that signing, so a per-request parameter added to the signing code
 * must also be added to the names the keys ignore.
 */
#include "serverauth.h"

#include "core/utils.h"
#include "musicserverapi.h"
#include "musicserversettings.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Null when the credential belongs to no server or its server to no registry; the callers then
// send empty identity texts.
const MusicServerSettings *registryOf(const ServerCredential &credential)
{
    return credential.owner() ? credential.owner()->owner() : nullptr;
}

QString quoted(const QString &value)
{
    return u'"' + value + u'"';
}

// Per-request credentials and session markers: salt, token, user, protocol
// version, client name, the Plex token and the Plex transcode session.
bool isPerRequestParameter(const QString &name)
{
    // Names match exactly, case included. The constant "f=json" is not listed and so remains in
    // the key, which does no harm because its value does not vary.
    static const QStringList names = {
        u"u"_s, u"s"_s, u"t"_s, u"v"_s, u"c"_s, u"_sid"_s, u"X-Plex-Token"_s, u"session"_s};
    return names.contains(name);
}

// Declared ahead because stableQuery and stableValue call each other, one nesting level per round.
QString stableQuery(const QString &encodedQuery);

QString stableValue(const QString &encodedValue)
{
    // A URL carried inside a parameter (a Plex cover's "url") loses its own credentials too.
    const QString decoded = QUrl::fromPercentEncoding(encodedValue.toUtf8());
    const qsizetype mark = decoded.indexOf(u'?');
    // A value without an inner query keeps its original escaping.
    if (mark < 0)
        return encodedValue;
    // Decoding removes one level of escaping, so the inner query can be filtered like an outer
    // one: "%2Fart%3Fsession%3Dab%26w%3D3" decodes to "/art?session=ab&w=3" and comes back as
    // "%2Fart%3Fw%3D3".
    const QString query = stableQuery(decoded.mid(mark + 1));
    const QString inner = query.isEmpty() ? decoded.left(mark) : decoded.left(mark) + u'?' + query;
    return inner == decoded ? encodedValue : QString::fromLatin1(QUrl::toPercentEncoding(inner));
}

// Drops per-request items and keeps the rest in order: "id=5&u=me&s=x1&size=300" becomes
// "id=5&size=300". The order is not normalised, so the same parameters in another order give
// another key.
QString stableQuery(const QString &encodedQuery)
{
    QStringList kept;
    for (const QString &item : encodedQuery.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        // The name is decoded before the comparison, so an escaped spelling is recognised too.
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (isPerRequestParameter(name))
            continue;
        kept << (eq < 0 ? item : item.left(eq + 1) + stableValue(item.mid(eq + 1)));
    }
    return kept.join(u'&');
}

} // namespace

HttpHeaders authHeaders(const ServerCredential &credential, MusicServerType kind)
{
    const MusicServerSettings *registry = registryOf(credential);
    const QString clientName = registry ? registry->clientName : QString();
    const QString clientVersion = registry ? registry->clientVersion : QString();
    const QString deviceId = registry ? registry->deviceId : QString();
    const QString device = registry ? registry->device : QString();
    const QString deviceName = registry ? registry->deviceName : QString();

    switch (kind) {
    case MusicServerType::subsonic:
        return {};
    case MusicServerType::navidrome:
        // An empty list here means that no login answer is held yet.
        if (!credential.navidromeToken)
            return {};
        return {{u"x-nd-authorization"_s, u"Bearer "_s + credential.navidromeToken->token},
                {u"x-nd-client-unique-id"_s, credential.navidromeToken->id}};
    case MusicServerType::jellyfin:
    case MusicServerType::emby: {
        QString text = u"MediaBrowser Client="_s + quoted(clientName) + u", Device="_s +
                       quoted(deviceName) + u", DeviceId="_s + quoted(deviceId) + u", Version="_s +
                       quoted(clientVersion);
        // Before sign-in the header still identifies the client and device, just without a Token
        // part.
        if (credential.token)
            text += u", Token="_s + quoted(*credential.token);
        return {{u"authorization"_s, text}};
    }
    case MusicServerType::audioStation:
        return {{u"cookie"_s, credential.cookies.value_or(QString())},
                {u"content-type"_s, u"application/x-www-form-urlencoded"_s}};
    case MusicServerType::plex: {
        HttpHeaders headers = {
            {u"X-Plex-Client-Identifier"_s, deviceId}, {u"X-Plex-Platform"_s, u"MacOSX"_s},
            {u"X-Plex-Provides"_s, u"player"_s},       {u"X-Plex-Product"_s, clientName},
            {u"X-Plex-Version"_s, clientVersion},      {u"X-Plex-Device"_s, device},
            {u"X-Plex-Device-Name"_s, deviceName}};
        if (credential.token)
            headers.append({u"X-Plex-Token"_s, *credential.token});
        return headers;
    }
    }
    return {};
}

QueryParams authQueryParams(const ServerCredential &credential, MusicServerType kind)
{
    const MusicServerSettings *registry = registryOf(credential);
    const QString clientName = registry ? registry->clientName : QString();
    const QString version = QString::fromUtf16(kSubsonicApiVersion);
    switch (kind) {
    case MusicServerType::subsonic: {
        // The salt is new on each call and is sent beside the hash so that the server can repeat
        // it: password "pw" with salt "abc123" hashes "pwabc123". Two calls for the same item
        // therefore give different URLs.
        const QString salt = randomString(6);
        return {{u"u"_s, credential.username},
                {u"s"_s, salt},
                {u"t"_s, md5Hex(credential.password + salt)},
                {u"v"_s, version},
                {u"c"_s, clientName}};
    }
    case MusicServerType::navidrome: {
        QueryParams params;
        // Without a login answer there is nothing to sign with; the server then refuses.
        if (const auto &token = credential.navidromeToken)
            params = {{u"u"_s, token->username},
                      {u"t"_s, token->subsonicToken},
                      {u"s"_s, token->subsonicSalt}};
        params.append({u"f"_s, u"json"_s});
        params.append({u"v"_s, version});
        params.append({u"c"_s, clientName});
        return params;
    }
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
    case MusicServerType::audioStation:
    case MusicServerType::plex:
        break;
    }
    return {};
}

QString md5Hex(const QString &text)
{
    return md5HexOfBytes(text.toUtf8());
}

// None means there are no headers to offer, for Plex or without a credential. A Subsonic account
// instead gives a list that is present but empty.
std::optional<HttpHeaders> authHeadersForApi(const MusicServerApi &api)
{
    if (api.serverType() == MusicServerType::plex)
        return std::nullopt;
    const auto credential = api.currentCredential();
    if (!credential)
        return std::nullopt;
    return authHeaders(*credential, api.serverType());
}

// Scheme, host and port are left out, so an item keeps its key when the server is reached through
// another address.
QString cacheKeyForUrl(const QString &url)
{
    QString text = url;
    const auto api = currentServerApi();
    if (api && api->serverType() == MusicServerType::audioStation) {
        // The session id and whatever follows it change with every sign-in.
        const qsizetype cut = text.indexOf(u"&_sid="_s);
        if (cut >= 0)
            text.truncate(cut);
    }
    const QUrl parsed(text);
    // The question mark is added even without a query, so "/a" gives "/a?"; an empty URL ends up
    // as "/?" after the step below.
    QString key =
        parsed.path(QUrl::FullyEncoded) + u'?' + stableQuery(parsed.query(QUrl::FullyEncoded));
    if (!key.startsWith(u'/'))
        key.prepend(u'/');
    return key;
}
