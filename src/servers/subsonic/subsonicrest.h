#pragma once

#include "core/enums.h"
#include "servers/httptypes.h"

#include <QString>

class MusicServerApi;

// What every server speaking the Subsonic API shares in its "rest/" URLs,
// whichever way it signs them.

// The line in use + "rest/<method>?" + the encoded query: a URL the player
// or the image cache fetches without going through the connector.
QString subsonicRestUrl(const MusicServerApi &api, const QString &method, const QueryParams &query);

// "id", "format" ("raw" for the original file) and "maxBitRate" of "rest/stream".
QueryParams subsonicStreamParams(const QString &songId, AudioFormat format, AudioQuality quality);
