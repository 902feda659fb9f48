#include "queueitemviews.h"

#include "ui/components/coverimageprovider.h"

QString queueItemDiscSource(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->coverImage || (*item)->coverImage->isEmpty())
        return {};
    return CoverImageProvider::sourceForFile(*(*item)->coverImage, 0.5, true);
}

QString queueItemCardSource(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->coverImage || (*item)->coverImage->isEmpty())
        return {};
    return CoverImageProvider::sourceForFile(*(*item)->coverImage, 0.06);
}

QStringList queueItemLyricPair(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->parsedLyrics)
        return {QString(), QString()};
    return *(*item)->parsedLyrics;
}

QColor queueItemLyricColor(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->palette || !(*item)->palette->lightVibrant)
        return {};
    return QColor::fromRgba(*(*item)->palette->lightVibrant);
}
