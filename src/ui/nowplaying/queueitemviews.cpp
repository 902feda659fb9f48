/*
 * Turns the current queue item's details into values the view can bind to; an absent item or
 * detail gives an empty value instead.
 */
#include "queueitemviews.h"

#include "ui/components/coverimageprovider.h"

QString queueItemDiscSource(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->details().coverImage || (*item)->details().coverImage->isEmpty())
        return {};
    return CoverImageProvider::sourceForFile(*(*item)->details().coverImage, 0.5, true);
}

QString queueItemCardSource(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->details().coverImage || (*item)->details().coverImage->isEmpty())
        return {};
    return CoverImageProvider::sourceForFile(*(*item)->details().coverImage, 0.06);
}

QStringList queueItemLyricPair(const std::optional<QueueItem> &item)
{
    // The fallback still holds two entries, so both can be indexed.
    if (!item || !(*item)->details().parsedLyrics)
        return {QString(), QString()};
    return *(*item)->details().parsedLyrics;
}

QColor queueItemLyricColor(const std::optional<QueueItem> &item)
{
    if (!item || !(*item)->details().palette || !(*item)->details().palette->lightVibrant)
        return {};
    // fromRgba keeps the number's alpha, which the plain QColor constructor would replace with
    // opaque.
    return QColor::fromRgba(*(*item)->details().palette->lightVibrant);
}
