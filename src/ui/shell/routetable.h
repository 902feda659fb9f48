#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One route of the shell: a path under "/" (or "/now_playing" beside it) and the
// page it shows.
struct RouteDefinition {
    QString path;                // "/", "songs", "search/:keyword", "/now_playing"
    std::optional<QString> name; // the route name readers tell pages apart by
    // The page's QML type ("AlbumsPage"); the placeholder names it until
    // the page is built.
    QString pageType;
    bool pageBuilt = false;
    // The page is keyed by its whole location, query included, so each query
    // gives a page of its own.
    bool keyedByLocation = false;
    // Opened with the router's default page and its transition; every other
    // page opens without one.
    bool defaultPage = false;
};

// The route table: "/" first, then its children (paths relative to "/"), then
// "/now_playing".
const QList<RouteDefinition> &appRouteTable();

// A location split into its path and its decoded query.
struct ParsedLocation {
    QString path; // absolute, still encoded, without a trailing "/" (except "/" itself)
    QVariantMap query;
};
// '+' in the query reads as a space, as every location writer encodes it.
ParsedLocation parseLocation(const QString &location);
// "path?key=value&..." with every value encoded; no "?" for an empty query.
QString buildLocation(const QString &path, const QVariantMap &query = {});

// A route matched by a location: what the route page is built from.
struct RouteMatch {
    const RouteDefinition *route = nullptr;
    QString location;        // as given
    QString matchedLocation; // the path the route matched, parameters filled in
    QVariantMap pathParameters;
    QVariantMap query;
};
std::optional<RouteMatch> matchRoute(const QString &location);

// The page a match shows: its key, its name and its arguments, the path
// parameters with every query entry copied over them.
struct RoutePage {
    QString key;
    std::optional<QString> name;
    QVariantMap arguments;
    QString location;
    QString routePath;
    QString pageType;
    QString pageUrl; // the page's QML, or the placeholder page
    bool animated = false;
    // What a page pushed without a route is given, as it is (its shared state).
    QVariantMap pageProperties;

    bool operator==(const RoutePage &) const = default;
};
RoutePage buildRoutePage(const RouteMatch &match);
