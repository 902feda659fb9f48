#pragma once

#include "core/enums.h"
#include "servers/httptypes.h"

#include <QString>

#include <optional>

class MusicServerApi;
class ServerCredential;

// The protocol version spoken to Subsonic-style servers.
inline constexpr char16_t kSubsonicApiVersion[] = u"1.15.0";

// The headers that sign an account's requests, from the account and its
// registry's identity fields.
HttpHeaders authHeaders(const ServerCredential &credential, MusicServerType kind);
// The query parameters that sign a Subsonic-style request; a new salt and
// token on every call for Subsonic. Empty for kinds that sign with headers.
QueryParams authQueryParams(const ServerCredential &credential, MusicServerType kind);
// Lower-case hexadecimal MD5 of the text's UTF-8 bytes.
QString md5Hex(const QString &text);
// The headers the player and downloads send with stream and cover requests:
// none for Plex (its token is in the URL) and for a server without an account.
std::optional<HttpHeaders> authHeadersForApi(const MusicServerApi &api);

// The key a server file is cached under: path and query without the
// per-request credentials, so a file has one key whatever line, salt or
// session reached it.
QString cacheKeyForUrl(const QString &url);
