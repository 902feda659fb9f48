#pragma once

#include "data/entities.h"
#include "core/enums.h"
#include "servers/httptypes.h"

#include <QString>

#include <optional>

// What the file choice and the stream need of one queued song: the fields a
// queue item carries over from its library song.
struct PlayableItem {
    QString id;
    QString suffix = QStringLiteral("mp3");
    std::optional<QString> cachedFilePath; // the download's stored path
    std::optional<QString> mediaSourceId;
    qint64 size = 0;  // bytes of the song file as the library records it
    int duration = 0; // whole seconds

    // As a queue item takes them: "" without an id, "mp3" without a suffix.
    static PlayableItem fromSong(const LibrarySong &song);
};

// The file that plays the item: its download when that file exists, else a
// file of the audio cache that exists already, else the cache file the
// stream is to fill. Always inside the audio cache unless it is the download.
QString playableFilePath(const PlayableItem &item);

// The quality to stream the item at on the current network.
AudioQuality streamQuality(const PlayableItem &item, const QString &suffix);

// The extension of the playable file's name (its text after the last "."; the
// whole name without one).
QString cacheFileExtension(const PlayableItem &item);

// The current server's stream URL of the item; "" without a server.
QString streamUrlFor(const PlayableItem &item);

// The current server's authentication headers for the stream; none without
// a server or for a server whose token travels in the URL.
HttpHeaders serverRequestHeaders(const PlayableItem &item);
