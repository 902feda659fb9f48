/*
 * Turns the relay's JSON answer into server addresses and lists those in a fixed order. An answer
 * from a connected server must be sound: a missing block, a bad port or an invalid address throws,
 * so the caller never gets half-filled info. Any other answer yields at most the name of another
 * site to ask. The ports are read first, because each URL is then built from an address and one of
 * them.
 */
#include "quickconnectserverinfo.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

QJsonObject requireObject(const QJsonObject &parent, const QString &key)
{
    const QJsonValue value = parent.value(key);
    if (!value.isObject())
        fail(u"the QuickConnect answer has no \"%1\" object"_s.arg(key));
    return value.toObject();
}

// A fallback of 0 makes the port required.
int portOf(const QJsonValue &value, int fallback)
{
    // Only an absent or null port takes the fallback. A value of the wrong kind, such as the text
    // "5000", is refused below and not replaced.
    if ((value.isUndefined() || value.isNull()) && fallback > 0)
        return fallback;
    // toInteger gives -1 for a number with a fraction, so 5000.5 fails the range check like 0 or
    // 65536.
    const qint64 port = value.toInteger(-1);
    if (!value.isDouble() || port <= 0 || port > 65535)
        fail(u"the QuickConnect answer has an invalid port"_s);
    return int(port);
}

// The address comes from the network, so it goes through QUrl's host check
// instead of being pasted into the URL text.
QString baseUrl(const QString &scheme, const QString &address, int port)
{
    // QUrl puts the brackets around an IPv6 host itself, so both spellings of an address lead to
    // the same URL.
    const QString bare = address.startsWith(u'[') && address.endsWith(u']')
                             ? address.mid(1, address.size() - 2)
                             : address;
    QUrl url;
    url.setScheme(scheme);
    url.setHost(bare, QUrl::StrictMode);
    if (bare.isEmpty() || !url.isValid() || url.host().isEmpty())
        fail(u"the QuickConnect answer has an invalid address"_s);
    url.setPort(port);
    url.setPath(u"/"_s);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QuickConnectServerInfo quickConnectServerInfoFromJson(const QJsonObject &answer)
{
    QuickConnectServerInfo info;
    // All three blocks must be objects and the state must be exactly "CONNECTED"; only then are
    // the strict reads below applied.
    const bool connected =
        answer.value(u"server"_s).isObject() && answer.value(u"service"_s).isObject() &&
        answer.value(u"env"_s).isObject() &&
        answer.value(u"server"_s).toObject().value(u"ds_state"_s).toString() == u"CONNECTED"_s;
    if (!connected) {
        // Only the first site is passed on. An entry that is not a string gives an empty name,
        // which the lookup then refuses as a host.
        const QJsonArray sites = answer.value(u"sites"_s).toArray();
        if (!sites.isEmpty())
            info.site = sites.first().toString();
        return info;
    }

    const QJsonObject server = answer.value(u"server"_s).toObject();
    const QJsonObject service = answer.value(u"service"_s).toObject();
    const QJsonObject env = answer.value(u"env"_s).toObject();
    const int port = portOf(service.value(u"port"_s), 5000);
    std::optional<int> httpsPort;
    // An absent HTTPS port is fine and just means no HTTPS addresses, but one that is present has
    // to be valid: the fallback 0 makes even a null fail.
    if (service.contains(u"https_port"_s))
        httpsPort = portOf(service.value(u"https_port"_s), 0);

    // Without "relay_ip" the relay URL stays unset, which is what makes the lookup ask for a
    // tunnel. With it, a valid "relay_port" is required.
    if (service.contains(u"relay_ip"_s))
        info.relayUrl = baseUrl(u"http"_s, service.value(u"relay_ip"_s).toString(),
                                portOf(service.value(u"relay_port"_s), 0));

    const QString wanIp = requireObject(server, u"external"_s).value(u"ip"_s).toString();
    info.wanUrl = baseUrl(u"http"_s, wanIp, port);

    const QJsonValue interfaces = server.value(u"interface"_s);
    if (!interfaces.isArray() || interfaces.toArray().isEmpty() ||
        !interfaces.toArray().first().isObject())
        fail(u"the QuickConnect answer has no \"interface\" list"_s);
    // Only the first network interface counts, for the LAN address as well as for IPv6.
    const QJsonObject firstInterface = interfaces.toArray().first().toObject();
    const QString lanIp = firstInterface.value(u"ip"_s).toString();
    info.lanUrl = baseUrl(u"http"_s, lanIp, port);

    std::optional<QString> ipv6;
    // Takes the first entry whose "addr_type" is the number 0 and ignores the rest. The default -1
    // keeps an unusable value from passing as 0.
    for (const QJsonValue &entry : firstInterface.value(u"ipv6"_s).toArray()) {
        const QJsonObject address = entry.toObject();
        if (address.value(u"addr_type"_s).isDouble() &&
            address.value(u"addr_type"_s).toInteger(-1) == 0) {
            ipv6 = address.value(u"address"_s).toString();
            break;
        }
    }
    if (ipv6) {
        // QUrl's host check would also accept a host name or an IPv4 address, so the text is first
        // checked to be an IPv6 address.
        if (QHostAddress(*ipv6).protocol() != QAbstractSocket::IPv6Protocol)
            fail(u"the QuickConnect answer has an invalid IPv6 address"_s);
        info.ipv6Url = baseUrl(u"http"_s, *ipv6, port);
    }

    if (httpsPort) {
        info.lanHttpsUrl = baseUrl(u"https"_s, lanIp, *httpsPort);
        info.wanHttpsUrl = baseUrl(u"https"_s, wanIp, *httpsPort);
        if (ipv6)
            info.ipv6HttpsUrl = baseUrl(u"https"_s, *ipv6, *httpsPort);
    }

    info.controlHost = env.value(u"control_host"_s).toString();
    return info;
}

// HTTPS addresses come first, then plain HTTP, and the relay last; within each group LAN precedes
// WAN and IPv6. Unset ones are left out: without an HTTPS port, IPv6 and relay the list is just
// LAN and WAN.
QStringList quickConnectHostUrls(const QuickConnectServerInfo &info)
{
    QStringList urls;
    const auto add = [&urls](const std::optional<QString> &url) {
        if (url && !url->isEmpty())
            urls.append(*url);
    };
    add(info.lanHttpsUrl);
    add(info.wanHttpsUrl);
    add(info.ipv6HttpsUrl);
    add(info.lanUrl);
    add(info.wanUrl);
    add(info.ipv6Url);
    add(info.relayUrl);
    return urls;
}
