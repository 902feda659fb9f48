#pragma once

#include "cachingproxy.h"
#include "playback/queueitem.h"
#include "servers/httptypes.h"
#include "storage/playablefile.h"

#include <QString>
#include <QUrl>

#include <memory>

// One entry of the player's playlist: a song served through the caching
// proxy. Copies share the registration; the proxy answers the URL until the
// last copy is gone.
struct CachingSource {
    QString itemId;      // the queue item it plays
    QUrl uri;            // the stream URL on the server
    QString cacheFile;   // the download, the cache file, or the cache file to be
    HttpHeaders headers; // the server's headers and the control headers
    std::shared_ptr<ProxyRegistration> registration;

    // What the player opens.
    QUrl url() const { return registration ? registration->url() : QUrl(); }
};

// Builds and registers the source of an item from the settings, the server
// and the files as they are now; a later change does not alter it.
CachingSource buildCachingSource(const PlayableItem &item,
                                 CachingProxy &proxy = CachingProxy::instance());
// The source of a queued song; the source's item id is the queue item's.
CachingSource buildCachingSource(const QueueItem &item,
                                 CachingProxy &proxy = CachingProxy::instance());

// What the file choice and the stream need of a queued song.
PlayableItem playableItemOf(const QueueItem &item);
