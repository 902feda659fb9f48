#pragma once

#include "eventbus.h"

#include <QString>

#include <optional>

enum class ConnectivityType { bluetooth, wifi, ethernet, mobile, none, vpn, other };

// The text logged for a connection type.
QString connectivityText(ConnectivityType type);

struct PackageInfo {
    QString version;
    QString buildNumber;
};

// Process-wide runtime objects. Created on first use or by start-up, never
// replaced. A namespace, so that the floors above add the holders of their own
// objects to it (servers/serverruntime.h) without this one knowing them.
namespace AppRuntime {
EventBus &eventBus();

const PackageInfo &packageInfo();
void setPackageInfo(PackageInfo info);

std::optional<ConnectivityType> connectivity();
void setConnectivity(std::optional<ConnectivityType> type);

// True while the last lifecycle state was paused or inactive.
bool appInBackground();
void setAppInBackground(bool value);
} // namespace AppRuntime
