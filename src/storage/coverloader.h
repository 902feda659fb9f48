#pragma once

#include "servers/httptypes.h"
#include "storage/coverkey.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The identity the custom cover service is asked with.
inline constexpr char16_t kCoverServiceUserAgent[] =
    u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/119.0.0.0 Safari/537.36 Edg/119.0.0.0";

// Extensions of cached replies that are error pages rather than pictures.
const QStringList &rejectedCoverExtensions();

// The custom cover service's address for a key: `coverUrl` without one
// trailing "/", "?artist=" and the artist names, and for an album
// "&album=" and its title, each value encoded as a URI component (a space is
// "%20", a "/" "%2F"). None when `coverUrl` is blank.
std::optional<QString> customCoverUrl(const std::optional<QString> &coverUrl, const CoverKey &key);

// The headers of the custom cover service: the user's "Authorization" value
// ("" when none) and the fixed "User-Agent".
HttpHeaders customCoverHeaders(const std::optional<QString> &authentication);

// The cached picture of a key, from the current server or from the user's
// cover service in the order the settings give, with the URL it came from.
// No current server: (none, none) without a request. A missing picture is no
// failure; only the server's URL builder and the settings can fail.
// `forceRefresh` drops the cached entry before each fetch.
QCoro::Task<CoverFile> loadCover(CoverKey key, bool forceRefresh = false);

// The image cache's file for `url` (kept under its cache key), or none. A
// reply with a rejected extension is fetched once more; a second one is
// logged (its text, the URL without its query and the header names, never
// their values), dropped from the cache, and gives none. Every other failure
// gives none.
QCoro::Task<std::optional<QString>> fetchCoverFile(QString url, QStringList rejected,
                                                   HttpHeaders headers,
                                                   bool resolveRedirect = false);
