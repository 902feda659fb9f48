#pragma once

#include "data/serverrecords.h"
#include "servers/jsonview.h"

class SharedTexts;

#include <QJsonObject>

// Navidrome's JSON objects to the shared records, read from a parsed page or
// from a QJsonObject alike. The server leaves a key out when its value is
// empty (false, 0, ""): such a key reads as that value. A key the server
// always writes that is missing, a key of another type, or a number that does
// not read throws MSError (responseParseError).

// An item of "api/song", the object of "api/song/<id>" or a playlist's track entry.
Song songFromNavidromeJson(const JsonView &object);
// The same, with the texts it shares with the other songs of its page.
Song songFromNavidromeJson(const JsonView &object, SharedTexts &shared);
// A playlist's track entry: a song whose id is the entry's "mediaFileId".
Song songFromNavidromePlaylistEntry(const JsonView &object);
Song songFromNavidromePlaylistEntry(const JsonView &object, SharedTexts &shared);
// A "song" entry of "topSongs" or "similarSongs" in a Subsonic JSON envelope.
Song songFromSubsonicJson(const JsonView &object);
// An item of "api/album" or the object of "api/album/<id>".
Album albumFromNavidromeJson(const JsonView &object);
// An item of "api/artist" or the object of "api/artist/<id>".
Artist artistFromNavidromeJson(const JsonView &object);
// An item of "api/playlist".
Playlist playlistFromNavidromeJson(const JsonView &object);
// False when `key` (the row's id) is absent, null or empty: such a row is left
// out of its list.
bool hasNavidromeId(const JsonView &object, QLatin1StringView key = QLatin1StringView("id"));
// A "similarArtist" entry of "artistInfo".
Artist similarArtistFromSubsonicJson(const JsonView &object);
