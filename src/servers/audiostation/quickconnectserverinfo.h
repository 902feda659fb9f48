#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Where the relay service says a server can be reached. Only kept while one
// lookup runs.
struct QuickConnectServerInfo {
    QString lanUrl;
    QString wanUrl;
    std::optional<QString> ipv6Url;
    std::optional<QString> relayUrl;
    QString controlHost;
    // Set when the answer does not describe the server but sends us to another site.
    std::optional<QString> site;
    // The same addresses over TLS, when the server announces an HTTPS port.
    std::optional<QString> lanHttpsUrl;
    std::optional<QString> wanHttpsUrl;
    std::optional<QString> ipv6HttpsUrl;
};

// Throws std::runtime_error when a connected answer lacks its addresses or
// carries an address that is no host.
QuickConnectServerInfo quickConnectServerInfoFromJson(const QJsonObject &answer);

// Candidate base URLs in the order they are preferred: the TLS lines first,
// then LAN, WAN, IPv6 and the relay. Blank addresses are left out.
QStringList quickConnectHostUrls(const QuickConnectServerInfo &info);
