#pragma once

#include "eventbus.h"

#include <QString>

#include <optional>

class LibrarySyncer;
class MusicServerClient;
class ServerConnectionState;

enum class ConnectivityType { bluetooth, wifi, ethernet, mobile, none, vpn, other };

// The text logged for a connection type.
QString connectivityText(ConnectivityType type);

struct PackageInfo {
    QString version;
    QString buildNumber;
};

// Process-wide runtime objects. Created on first use or by start-up, never replaced.
class AppRuntime {
public:
    static EventBus &eventBus();

    // The server client (HTTP client, attached registry, keep-alive).
    static MusicServerClient &musicServerClient();
    // The connection state; made on first use.
    static ServerConnectionState &connectionState();
    static bool hasConnectionState();
    // The library syncer; made on first use.
    static LibrarySyncer &librarySyncer();

    static const PackageInfo &packageInfo();
    static void setPackageInfo(PackageInfo info);

    static std::optional<ConnectivityType> connectivity();
    static void setConnectivity(std::optional<ConnectivityType> type);

    // True while the last lifecycle state was paused or inactive.
    static bool appInBackground();
    static void setAppInBackground(bool value);
};
