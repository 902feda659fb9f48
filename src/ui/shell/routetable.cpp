/*
 * Maps location strings to pages of the shell and back. matchRoute splits a location with
 * parseLocation, compares its path segments with the table in order, and buildRoutePage turns the
 * resulting match into a page key, arguments and QML address. buildLocation goes the other way and
 * writes the encoding that parseLocation reads. The table is built once and never changes, which
 * lets a match point straight into it.
 */
#include "routetable.h"

#include "ui/overlay/modulepanels.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// An entry that leaves this argument out counts as a placeholder: buildRoutePage then loads
// PlaceholderPage while the entry keeps its own pageType.
enum class Page { placeholder, built };

RouteDefinition route(QString path, std::optional<QString> name, QString pageType,
                      Page page = Page::placeholder)
{
    RouteDefinition r;
    r.path = std::move(path);
    r.name = std::move(name);
    r.pageType = std::move(pageType);
    r.pageBuilt = page == Page::built;
    return r;
}

// Order matters, because matchRoute takes the first entry that fits. A literal path has to stand
// before a parameter pattern with the same number of segments, or the pattern would swallow it.
QList<RouteDefinition> makeTable()
{
    // Routes without a name match no sidebar entry; sidebarIndexForRoute answers 1 for them.
    const std::optional<QString> none;
    QList<RouteDefinition> t = {
        route(u"/"_s, u"/"_s, u"HomePage"_s, Page::built),
        route(u"downloads"_s, u"downloads"_s, u"DownloadsPage"_s, Page::built),
        route(u"search"_s, none, u"SearchPage"_s, Page::built),
        route(u"search/:keyword"_s, none, u"SearchPage"_s, Page::built),
        route(u"songs"_s, u"songs"_s, u"SongListPage"_s, Page::built),
        route(u"albums"_s, u"albums"_s, u"AlbumsPage"_s, Page::built),
        route(u"artists"_s, u"artists"_s, u"ArtistsPage"_s, Page::built),
        route(u"settings"_s, u"settings"_s, u"SettingsPage"_s, Page::built),
        route(u"settings/theme"_s, u"themeSettings"_s, u"ThemeSettingsPage"_s, Page::built),
        route(u"settings/storage"_s, none, u"StorageSettingsPage"_s, Page::built),
        route(u"settings/feedback"_s, none, u"FeedbackPage"_s, Page::built),
        route(u"settings/about"_s, none, u"AboutPage"_s, Page::built),
        route(u"settings/gesture"_s, none, u"GestureSettingsPage"_s, Page::built),
        route(u"settings/custom_api"_s, none, u"CustomApiSettingsPage"_s, Page::built),
        route(u"settings/custom_content"_s, none, u"CustomContentSettingsPage"_s, Page::built),
        route(u"settings/audio_quality"_s, none, u"AudioQualitySettingsPage"_s, Page::built),
        route(u"settings/theme/lyric"_s, none, u"LyricStyleSettingsPage"_s, Page::built),
        route(u"settings/theme/custom_background"_s, none, u"CustomBackgroundSettingsPage"_s,
              Page::built),
        route(u"settings/transform/auto_download"_s, none, u"AutoDownloadSettingsPage"_s,
              Page::built),
        route(u"settings/lyrics"_s, none, u"LyricsSettingsPage"_s, Page::built),
        route(u"settings/helps"_s, none, u"HelpPage"_s, Page::built),
        route(u"settings/helps/shortcuts"_s, none, u"ShortcutsPage"_s, Page::built),
        route(u"settings/host"_s, none, u"ServerAddressPage"_s, Page::built),
        route(u"settings/replay_gain"_s, none, u"ReplayGainSettingsPage"_s, Page::built),
        route(u"settings/long_audio"_s, none, u"LongAudioSettingsPage"_s, Page::built),
        route(u"song_info"_s, none, u"SongInfoPage"_s, Page::built),
        route(u"lyrics_info"_s, none, u"LyricsInfoPage"_s, Page::built),
        route(u"artist_info"_s, none, u"ArtistDetailPage"_s, Page::built),
        route(u"http_info"_s, none, u"HttpLogPage"_s, Page::built),
        route(u"duplicate_detection"_s, none, u"DuplicateDetectionPage"_s, Page::built),
        route(u"duplicate_detail"_s, none, u"DuplicateDetailPage"_s, Page::built),
        route(u"unorganized_detail"_s, none, u"UnorganizedDetailPage"_s, Page::built),
        route(u"/now_playing"_s, none, u"NowPlayingPage"_s, Page::built),
    };
    // The two special cases are set by path after the list is built, so changing either path here
    // means changing it in the table as well.
    for (RouteDefinition &r : t) {
        r.keyedByLocation = r.path == u"songs"_s;
        r.defaultPage = r.path == u"/now_playing"_s;
    }
    return t;
}

// Children are stored relative to "/", so "songs" becomes "/songs", while "/now_playing" is
// returned as it is.
QString absolutePath(const RouteDefinition &r)
{
    return r.path.startsWith(u'/') ? r.path : u"/"_s + r.path;
}

// Query components: '+' is a space, the rest percent-decoded.
QString decodeComponent(QString text)
{
    // This has to come before the percent-decoding, or a real plus sign would be lost: "a%2Bb+c"
    // first becomes "a%2Bb c" and then "a+b c".
    text.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encodeComponent(const QString &text)
{
    // Spaces as '+', so '+' itself must be encoded.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, " "));
    // The encoder was told to leave spaces alone, so the spaces still present are the text's own:
    // "a b+c" is "a b%2Bc" at this point and ends as "a+b%2Bc".
    encoded.replace(u' ', u'+');
    return encoded;
}

} // namespace

// Built on the first call and kept until the program ends. RouteMatch::route points to its
// elements, so the list must stay constant.
const QList<RouteDefinition> &appRouteTable()
{
    static const QList<RouteDefinition> table = makeTable();
    return table;
}

// Works by cutting pieces off the end: fragment, then query, then trailing slashes.
// "songs/?type=a#top" gives the path "/songs" and the query entry type = "a". The path is left
// encoded so that matchRoute can split it before decoding.
ParsedLocation parseLocation(const QString &location)
{
    ParsedLocation parsed;
    QString rest = location;
    // The fragment goes first, so a "?" behind the "#" is not taken for the start of a query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest.truncate(hash);
    QString query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    parsed.path = rest;
    // An empty path, as in "?x=1", becomes "/" here, and the size check below keeps that single
    // slash.
    if (!parsed.path.startsWith(u'/'))
        parsed.path.prepend(u'/');
    while (parsed.path.size() > 1 && parsed.path.endsWith(u'/'))
        parsed.path.chop(1);
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "a=b=c" gives the key "a" and the value "b=c". A pair
        // without "=" is a key with a null string as its value.
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1));
        // A repeated key replaces the earlier value, so the last one wins.
        parsed.query.insert(key, value);
    }
    return parsed;
}

// The path is copied without encoding, so a caller has to encode special characters in it
// beforehand. The map is sorted by key, so equal queries give equal text whatever order they were
// filled in, which matters where the location serves as the page key.
QString buildLocation(const QString &path, const QVariantMap &query)
{
    QString location = path.startsWith(u'/') ? path : u"/"_s + path;
    QStringList pairs;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // A null variant drops its key altogether, while an empty string is still written as
        // "key=".
        if (it.value().isNull())
            continue;
        pairs << encodeComponent(it.key()) + u'=' + encodeComponent(it.value().toString());
    }
    if (!pairs.isEmpty())
        location += u'?' + pairs.join(u'&');
    return location;
}

// Returns nothing when no entry fits, so callers must test the result before using it.
std::optional<RouteMatch> matchRoute(const QString &location)
{
    const ParsedLocation parsed = parseLocation(location);
    const QStringList segments = parsed.path.split(u'/', Qt::SkipEmptyParts);
    // Both sides are split without empty parts, so "/" has no segments and fits only a location
    // that has none either.
    for (const RouteDefinition &r : appRouteTable()) {
        const QStringList pattern = absolutePath(r).split(u'/', Qt::SkipEmptyParts);
        // Equal counts are required, so "search" and "search/:keyword" never compete:
        // "/search/abc" has two segments and can only fit the second.
        if (pattern.size() != segments.size())
            continue;
        QVariantMap parameters;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            // Decoded one by one, so an encoded "/" stays inside its parameter.
            const QString segment = QUrl::fromPercentEncoding(segments[i].toUtf8());
            // A parameter accepts whatever its segment holds and is stored without the colon, so
            // "/search/abc" gives keyword = "abc".
            if (pattern[i].startsWith(u':'))
                parameters.insert(pattern[i].mid(1), segment);
            else
                matches = pattern[i] == segment;
        }
        if (!matches)
            continue;
        RouteMatch match;
        match.route = &r;
        match.location = location;
        match.matchedLocation = parsed.path;
        match.pathParameters = parameters;
        match.query = parsed.query;
        return match;
    }
    return std::nullopt;
}

// Needs a match from matchRoute, since a default RouteMatch has a null route. The page's
// pageProperties stay empty here.
RoutePage buildRoutePage(const RouteMatch &match)
{
    RoutePage page;
    const RouteDefinition &r = *match.route;
    page.arguments = match.pathParameters;
    // Runs after the path parameters are in place, so a query entry with the same name wins:
    // "/search/abc?keyword=x" passes "x".
    for (auto it = match.query.cbegin(); it != match.query.cend(); ++it)
        page.arguments.insert(it.key(), it.value());
    // Two song lists differ only in their query, so they need the whole location to get different
    // keys. On other routes "/search/abc?x=1" and "/search/abc?x=2" share the key "/search/abc".
    page.key = r.keyedByLocation ? match.location : match.matchedLocation;
    page.name = r.name;
    page.location = match.location;
    page.routePath = r.path;
    page.pageType = r.pageType;
    page.pageUrl = moduleComponentUrl(r.pageBuilt ? r.pageType : u"PlaceholderPage"_s).toString();
    page.animated = r.defaultPage;
    return page;
}
