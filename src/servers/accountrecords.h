#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Account records of the single server kinds that the registry keeps inside a
// ServerCredential or a ServerConfig. Field order is the order of their JSON forms.

// An Audio Station session: the session id and, once a sign-in with a
// two-factor code made this client a trusted device, that device's id.
struct AudioStationToken {
    QString sid;
    std::optional<QString> did;
    bool operator==(const AudioStationToken &) const = default;
};

// The answer of a Navidrome sign-in; it carries both the native bearer token and
// the salt and token of the server's Subsonic interface.
struct NavidromeToken {
    QString id;
    bool isAdmin = false;
    QString name;
    QString subsonicSalt;
    QString subsonicToken;
    QString token;
    QString username;
    bool operator==(const NavidromeToken &) const = default;
};

// One address of a Plex resource.
struct PlexConnection {
    QString protocol;
    QString address;
    int port = 0;
    QString uri;
    bool local = false;
    bool relay = false;
    bool ipv6 = false;

    QString httpAddress() const
    {
        return QStringLiteral("http://") + address + u':' + QString::number(port);
    }
    bool operator==(const PlexConnection &) const = default;
};

// A server or other device that the Plex account may use.
struct PlexResource {
    // Never saved with the registry: nothing reads it back.
    QString accessToken;
    bool relay = false;
    bool owned = false;
    QString clientIdentifier;
    QString name;
    QString sourceTitle;
    QString provides;
    QDateTime createdAt;
    QString device;
    QString product;
    QString productVersion;
    QString platform;
    QString platformVersion;
    bool httpsRequired = false;
    QDateTime lastSeenAt;
    QString ownerId;
    bool home = false;
    bool presence = false;
    bool dnsRebindingProtection = false;
    bool natLoopbackSupported = false;
    bool publicAddressMatches = false;
    QList<PlexConnection> connections;
    bool operator==(const PlexResource &) const = default;
};

struct PlexUserProfile {
    bool autoSelectAudio = false;
    bool autoSelectSubtitle = false;
    QString defaultAudioLanguage;
    QString defaultSubtitleLanguage;
    bool defaultSubtitleAccessibility = false;
    bool defaultSubtitleForced = false;
    bool watchedIndicator = false;
    bool operator==(const PlexUserProfile &) const = default;
};

// The Plex account of the last sign-in; kept in memory only.
struct PlexUser {
    qint64 id = 1;
    QString authToken;
    QDateTime rememberExpiresAt;
    bool anonymous = false;
    bool guest = false;
    QDateTime joinedAt;
    QString locale;
    QString country;
    bool isProtected = false; // "protected"
    bool restricted = false;
    std::optional<QString> email;
    bool emailOnlyAuth = false;
    bool mailingListActive = false;
    QString mailingListStatus;
    bool experimentalFeatures = false;
    std::optional<QString> friendlyName;
    QString thumb;
    QString title;
    QString username;
    QString uuid;
    bool hasPassword = false;
    bool twoFactorEnabled = false;
    bool home = false;
    bool homeAdmin = false;
    int homeSize = 1;
    int maxHomeSize = 15;
    std::optional<PlexUserProfile> profile;
    bool operator==(const PlexUser &) const = default;
};
