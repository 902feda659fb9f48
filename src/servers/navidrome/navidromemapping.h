#pragma once

#include "data/serverrecords.h"

#include <QJsonObject>

// Navidrome's JSON objects to the shared records. A key the record cannot do
// without that is missing or of another type, or a number that does not read,
// throws MSError (responseParseError): one bad item fails its whole page.

// An item of "api/song", the object of "api/song/<id>" or a playlist's track entry.
Song songFromNavidromeJson(const QJsonObject &object);
// A playlist's track entry: a song whose id is the entry's "mediaFileId".
Song songFromNavidromePlaylistEntry(const QJsonObject &object);
// A "song" entry of "topSongs" or "similarSongs" in a Subsonic JSON envelope.
Song songFromSubsonicJson(const QJsonObject &object);
// An item of "api/album" or the object of "api/album/<id>".
Album albumFromNavidromeJson(const QJsonObject &object);
// An item of "api/artist" or the object of "api/artist/<id>".
Artist artistFromNavidromeJson(const QJsonObject &object);
// An item of "api/playlist".
Playlist playlistFromNavidromeJson(const QJsonObject &object);
// A "similarArtist" entry of "artistInfo".
Artist similarArtistFromSubsonicJson(const QJsonObject &object);
