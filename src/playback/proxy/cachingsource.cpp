#include "cachingsource.h"

#include "proxyhttp.h"

CachingSource buildCachingSource(const PlayableItem &item, CachingProxy &proxy)
{
    CachingSource source;
    source.itemId = item.id;
    const QString url = streamUrlFor(item);
    source.uri = QUrl(url);
    source.cacheFile = playableFilePath(item);
    source.headers = serverRequestHeaders(item);
    setHeader(source.headers, QString::fromUtf16(kRequestUrlHeader), url);
    setHeader(source.headers, QString::fromUtf16(kAcceptHeader), cacheFileExtension(item));
    setHeader(source.headers, QString::fromUtf16(kContentLengthHeader), QString::number(item.size));
    source.registration = proxy.registerSource(source.uri, source.cacheFile, source.headers);
    return source;
}

PlayableItem playableItemOf(const QueueItem &item)
{
    PlayableItem playable;
    playable.id = item->id;
    playable.suffix = item->suffix;
    playable.cachedFilePath = item->cachedFilePath;
    playable.mediaSourceId = item->mediaSourceId;
    playable.size = item->size;
    return playable;
}

CachingSource buildCachingSource(const QueueItem &item, CachingProxy &proxy)
{
    return buildCachingSource(playableItemOf(item), proxy);
}
