/*
 * Turns the account service's XML replies into user and resource records, and a chosen resource
 * into the ordered list of base addresses to try. A resource list enters through
 * plexServerResourcesFromXml, which reads each entry with plexResourceFromXml and that entry's
 * connections with plexConnectionFromXml. Once the records are stored in the config,
 * selectedPlexResource finds the chosen one by name and plexConnectionLines sorts its connections.
 * The functions send no request and leave the config unchanged; apart from their arguments they
 * use just the app clock, which fills in missing dates.
 */
#include "servers/plex/plexaccount.h"

#include "core/clock.h"
#include "servers/plex/plextime.h"
#include "servers/plex/plexxml.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// When plexSeconds gives no time, the current time takes its place, so the field is filled but
// cannot be told apart from a time the service sent.
QDateTime secondsOrNow(const XmlElement &element, QStringView attribute)
{
    return plexSeconds(element, attribute).value_or(appClock().now());
}

// Resource dates arrive as date text, where the user's arrive as seconds, hence a second reader
// with the same fallback.
QDateTime isoDateOrNow(const XmlElement &element, QStringView attribute)
{
    return parseServerDate(element.attribute(attribute)).value_or(appClock().now());
}

PlexUserProfile plexUserProfileFromXml(const XmlElement &profile)
{
    PlexUserProfile result;
    result.autoSelectAudio = plexFlag(profile, u"autoSelectAudio");
    result.autoSelectSubtitle = plexFlag(profile, u"autoSelectSubtitle");
    result.defaultAudioLanguage = plexText(profile, u"defaultAudioLanguage");
    result.defaultSubtitleLanguage = plexText(profile, u"defaultSubtitleLanguage");
    result.defaultSubtitleAccessibility = plexFlag(profile, u"defaultSubtitleAccessibility");
    result.defaultSubtitleForced = plexFlag(profile, u"defaultSubtitleForced");
    result.watchedIndicator = plexFlag(profile, u"watchedIndicator");
    return result;
}

bool isHttps(const QString &line)
{
    return QUrl(line).scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

// The email and friendlyName fields are taken straight from attribute(), so an absent value stays
// unset instead of turning into a text fallback. The other fields use the fallbacks given here,
// for example a home size of 1 when the attribute is absent.
PlexUser plexUserFromXml(const XmlElement &root)
{
    PlexUser user;
    user.id = plexInteger(root, u"id", 1);
    user.authToken = plexText(root, u"authToken");
    user.rememberExpiresAt = secondsOrNow(root, u"rememberExpiresAt");
    user.anonymous = plexFlag(root, u"anonymous");
    user.guest = plexFlag(root, u"guest");
    user.joinedAt = secondsOrNow(root, u"joinedAt");
    user.locale = plexText(root, u"locale", u"zh"_s);
    user.country = plexText(root, u"country", u"CN"_s);
    user.isProtected = plexFlag(root, u"protected");
    user.restricted = plexFlag(root, u"restricted");
    user.email = root.attribute(u"email");
    user.emailOnlyAuth = plexFlag(root, u"emailOnlyAuth");
    user.mailingListActive = plexFlag(root, u"mailingListActive");
    user.mailingListStatus = plexText(root, u"mailingListStatus");
    user.experimentalFeatures = plexFlag(root, u"experimentalFeatures");
    user.friendlyName = root.attribute(u"friendlyName");
    user.thumb = plexText(root, u"thumb");
    user.title = plexText(root, u"title");
    user.username = plexText(root, u"username");
    user.uuid = plexText(root, u"uuid");
    user.hasPassword = plexFlag(root, u"hasPassword");
    user.twoFactorEnabled = plexFlag(root, u"twoFactorEnabled");
    user.home = plexFlag(root, u"home");
    user.homeAdmin = plexFlag(root, u"homeAdmin");
    user.homeSize = int(plexInteger(root, u"homeSize", 1));
    user.maxHomeSize = int(plexInteger(root, u"maxHomeSize", 15));
    // The profile is an optional child; without it user.profile keeps its default value.
    if (const XmlElement *profile = root.firstChild(u"profile"))
        user.profile = plexUserProfileFromXml(*profile);
    return user;
}

// A connection can be reached by its uri or by its plain address. Both are kept, because
// plexConnectionLines makes one line from each.
PlexConnection plexConnectionFromXml(const XmlElement &connection)
{
    PlexConnection result;
    result.protocol = plexText(connection, u"protocol");
    result.address = plexText(connection, u"address");
    result.port = int(plexInteger(connection, u"port", 0));
    result.uri = plexText(connection, u"uri");
    result.local = plexFlag(connection, u"local");
    result.relay = plexFlag(connection, u"relay");
    result.ipv6 = plexFlag(connection, u"IPv6");
    return result;
}

PlexResource plexResourceFromXml(const XmlElement &resource)
{
    PlexResource result;
    result.accessToken = plexText(resource, u"accessToken");
    result.relay = plexFlag(resource, u"relay");
    result.owned = plexFlag(resource, u"owned");
    result.clientIdentifier = plexText(resource, u"clientIdentifier");
    result.name = plexText(resource, u"name");
    result.sourceTitle = plexText(resource, u"sourceTitle");
    result.provides = plexText(resource, u"provides");
    result.createdAt = isoDateOrNow(resource, u"createdAt");
    result.device = plexText(resource, u"device");
    result.product = plexText(resource, u"product");
    result.productVersion = plexText(resource, u"productVersion");
    result.platform = plexText(resource, u"platform");
    result.platformVersion = plexText(resource, u"platformVersion");
    result.httpsRequired = plexFlag(resource, u"httpsRequired");
    result.lastSeenAt = isoDateOrNow(resource, u"lastSeenAt");
    result.ownerId = plexText(resource, u"ownerId");
    result.home = plexFlag(resource, u"home");
    result.presence = plexFlag(resource, u"presence");
    result.dnsRebindingProtection = plexFlag(resource, u"dnsRebindingProtection");
    result.natLoopbackSupported = plexFlag(resource, u"natLoopbackSupported");
    result.publicAddressMatches = plexFlag(resource, u"publicAddressMatches");
    // The connections are the children of the resource's first child element, whatever that
    // element is called. The check is needed because first() must not be called on an empty list;
    // a resource without children simply has no connections.
    if (!resource.children.isEmpty()) {
        for (const XmlElement &connection : resource.children.first().children)
            result.connections.append(plexConnectionFromXml(connection));
    }
    return result;
}

QList<PlexResource> plexServerResourcesFromXml(const XmlElement &root)
{
    QList<PlexResource> servers;
    for (const XmlElement *element : plexChildrenNamed(root, u"resource")) {
        PlexResource resource = plexResourceFromXml(*element);
        // A case-sensitive substring test, so a value with several roles such as "client,server"
        // passes and "player" does not.
        if (resource.provides.contains(u"server"_s))
            servers.append(std::move(resource));
    }
    return servers;
}

// Returns a copy, so the result stays valid when the config's list is replaced. When two resources
// share the chosen name, the first in the list wins.
std::optional<PlexResource> selectedPlexResource(const ServerConfig &config)
{
    if (!config.plexResources || !config.selectedPlexResourceName)
        return std::nullopt;
    for (const PlexResource &resource : *config.plexResources) {
        if (resource.name == *config.selectedPlexResourceName)
            return resource;
    }
    return std::nullopt;
}

QStringList plexConnectionLines(const PlexResource &resource)
{
    // Six groups: per class (local, remote, relay) the connection's own URI,
    // then its plain address.
    enum { local, remote, relay, classCount };
    QStringList groups[classCount][2];
    for (const PlexConnection &connection : resource.connections) {
        if (connection.local && !resource.owned)
            continue;
        // The relay flag is tested first: a connection marked both relay and local is grouped as
        // relay and so comes last in its half. On a shared server such a connection has already
        // been dropped above.
        const int cls = connection.relay ? relay : connection.local ? local : remote;
        groups[cls][0].append(connection.uri + u'/');
        groups[cls][1].append(connection.httpAddress() + u'/');
    }
    QStringList ordered;
    // Walks the groups in enum order, so the order of the enum's values is the order of
    // preference.
    for (const auto &cls : groups) {
        for (const QStringList &group : cls)
            ordered += group;
    }
    // The token travels with every request: a reachable encrypted line must
    // always win over a plain one.
    QStringList secure;
    QStringList plain;
    // The split keeps the order within each half. With https URIs L (local) and R (remote) and
    // http plain addresses l and r, the list L, l, R, r becomes L, R in secure and l, r in plain,
    // and the result is L, R, l, r.
    for (const QString &line : std::as_const(ordered))
        (isHttps(line) ? secure : plain).append(line);
    // Plain lines are dropped even when there is no secure one, so a resource with connections can
    // still give an empty list.
    if (resource.httpsRequired)
        return secure;
    return secure + plain;
}
