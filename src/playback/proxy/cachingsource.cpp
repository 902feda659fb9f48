/*
 * Turns a song into a source registered with the proxy. A QueueItem is first reduced to a
 * PlayableItem; then the stream URL, file path and headers are gathered and registered together
 * with a byte bound. The result holds the registration.
 */
#include "cachingsource.h"

#include "proxyhttp.h"
#include "storage/audiocachelimit.h"

CachingSource buildCachingSource(const PlayableItem &item, CachingProxy &proxy)
{
    CachingSource source;
    source.itemId = item.id;
    const QString url = streamUrlFor(item);
    source.uri = QUrl(url);
    source.cacheFile = playableFilePath(item);
    source.headers = serverRequestHeaders(item);
    setHeader(source.headers, QString::fromUtf16(kRequestUrlHeader), url);
    // This value is a file extension, not a MIME type; when the proxy finds an accepted extension
    // in the headers, it derives the answer's content type from it.
    setHeader(source.headers, QString::fromUtf16(kAcceptHeader), cacheFileExtension(item));
    setHeader(source.headers, QString::fromUtf16(kContentLengthHeader), QString::number(item.size));
    // A limit of 0 empties the cache between songs, yet the playing one needs its file.
    const qint64 limit = audioCacheLimitBytes();
    source.registration =
        proxy.registerSource(source.uri, source.cacheFile, source.headers,
                             streamByteBound(url, item.size, item.duration, limit));
    return source;
}

PlayableItem playableItemOf(const QueueItem &item)
{
    PlayableItem playable;
    playable.id = item->id;
    playable.suffix = item->suffix;
    playable.cachedFilePath = item->details().cachedFilePath;
    playable.mediaSourceId = item->details().mediaSourceId;
    playable.size = item->size;
    playable.duration = item->duration;
    return playable;
}

CachingSource buildCachingSource(const QueueItem &item, CachingProxy &proxy)
{
    return buildCachingSource(playableItemOf(item), proxy);
}
