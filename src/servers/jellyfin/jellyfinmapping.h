#pragma once

#include "core/enums.h"
#include "data/serverrecords.h"
#include "servers/jsonview.h"

class SharedTexts;

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

// Items of the MediaBrowser dialect (Jellyfin and Emby) to the shared records,
// read from a parsed page or from a QJsonObject alike.
// Missing keys take the field's default; an "Id" or "Name" that is not text, or
// a numeric key that is not a number, throws MediaItemError, which fails the
// whole operation that read the item.

class MediaItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// False for an item whose "Id" is absent, null or empty: it is left out of its
// list. An "Id" of another type is left to the mapping, which fails on it.
bool hasItemId(const JsonView &item);

Song songFromMediaItem(const JsonView &item);
// The same, with the texts it shares with the other songs of its page.
Song songFromMediaItem(const JsonView &item, SharedTexts &shared);
// Emby names the item that holds an album's cover; Jellyfin's albums carry their own.
Album albumFromMediaItem(const JsonView &item, MusicServerType kind);
Artist artistFromMediaItem(const JsonView &item);
// Servers do not name a playlist's owner in the item; the caller passes the signed-in user.
Playlist playlistFromMediaItem(const JsonView &item, const QString &owner);

// Emby's lyric events ("TrackEvents" of a subtitle stream) as LRC text.
QString trackEventsToLrc(const JsonView &events);
