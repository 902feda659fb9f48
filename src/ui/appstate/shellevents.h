#pragma once

#include "core/enums.h"
#include "core/eventbus.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// What a reader learns of a route of the shell navigator: its settings name
// (the route name of the table, none for unnamed routes) and its arguments (the
// page's merged parameter map), with the location it was opened at.
struct RouteSettings {
    std::optional<QString> name;
    QVariantMap arguments;
    QString location;
    QString key;

    bool operator==(const RouteSettings &) const = default;
};

// A page of the shell navigator was pushed, popped, removed or replaced.
struct RouteChangedEvent : AppEvent {
    RouteChangedEvent(RouteChangedType t, RouteSettings r, std::optional<RouteSettings> previous)
        : type(t), route(std::move(r)), previousRoute(std::move(previous))
    {
    }
    RouteChangedType type;
    // For didReplace the new route.
    RouteSettings route;
    // The route below it; for didReplace the old route.
    std::optional<RouteSettings> previousRoute;
};

// Posted 500 ms after a theme change was applied; views that tint themselves rebuild.
struct ThemeAppliedEvent : AppEvent {};
