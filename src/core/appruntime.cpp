/*
 * Keeps a few process-wide values behind plain getters and setters, and builds the shared event
 * bus on first request. Setting a value only stores it: no event is sent, so whoever needs to know
 * must be told separately.
 */
#include "appruntime.h"

using namespace Qt::StringLiterals;

namespace {
PackageInfo g_packageInfo;
// Empty until a type is set, which is distinct from a stored ConnectivityType::none.
std::optional<ConnectivityType> g_connectivity;
bool g_appInBackground = false;
} // namespace

QString connectivityText(ConnectivityType type)
{
    switch (type) {
    case ConnectivityType::bluetooth:
        return u"蓝牙"_s;
    case ConnectivityType::wifi:
        return u"WiFi"_s;
    case ConnectivityType::ethernet:
        return u"以太网"_s;
    case ConnectivityType::mobile:
        return u"移动网络"_s;
    case ConnectivityType::vpn:
        return u"VPN"_s;
    case ConnectivityType::none:
    case ConnectivityType::other:
        return u"无"_s;
    }
    // Reached only by a value outside the enum, since the switch names every type.
    return u"无"_s;
}

EventBus &AppRuntime::eventBus()
{
    // Lives for the process; never deleted, so late listeners at exit stay safe.
    static EventBus *bus = new EventBus();
    return *bus;
}

const PackageInfo &AppRuntime::packageInfo()
{
    return g_packageInfo;
}
void AppRuntime::setPackageInfo(PackageInfo info)
{
    g_packageInfo = std::move(info);
}

std::optional<ConnectivityType> AppRuntime::connectivity()
{
    return g_connectivity;
}
void AppRuntime::setConnectivity(std::optional<ConnectivityType> type)
{
    g_connectivity = type;
}

bool AppRuntime::appInBackground()
{
    return g_appInBackground;
}
void AppRuntime::setAppInBackground(bool value)
{
    g_appInBackground = value;
}
