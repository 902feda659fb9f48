#pragma once

#include "servers/accountrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct XmlElement;
class ServerConfig;

// Readers of the account service's replies.
PlexUser plexUserFromXml(const XmlElement &root);
PlexConnection plexConnectionFromXml(const XmlElement &connection);
PlexResource plexResourceFromXml(const XmlElement &resource);
// The resources of the list that offer a server, in document order.
QList<PlexResource> plexServerResourcesFromXml(const XmlElement &root);

// The resource named by the config's selectedPlexResourceName, or none.
std::optional<PlexResource> selectedPlexResource(const ServerConfig &config);

// The connection lines of a resource, each ending in "/", best first: HTTPS
// lines before plain ones, and within each, local before remote before relay.
// A shared server's local connections are not ours to reach, and a server
// that requires HTTPS gets no plain line at all.
QStringList plexConnectionLines(const PlexResource &resource);
