/*
 * Reads what the now-playing views show out of one stored queue item. With no item the song id is
 * empty; pictures, lyrics and colour come from helpers that take the optional as it is.
 */
#include "nowplayingsongstate.h"

#include "core/appsettings.h"
#include "queueitemviews.h"

NowPlayingSongState::NowPlayingSongState(const std::optional<QueueItem> &item, QObject *parent)
    : QObject(parent), m_item(item)
{
    readCoverStyle();
}

QString NowPlayingSongState::songId() const
{
    return m_item ? (*m_item)->id : QString();
}

QString NowPlayingSongState::discSource() const
{
    return queueItemDiscSource(m_item);
}

QString NowPlayingSongState::cardSource() const
{
    return queueItemCardSource(m_item);
}

QStringList NowPlayingSongState::lyricPair() const
{
    return queueItemLyricPair(m_item);
}

QColor NowPlayingSongState::lyricColor() const
{
    return queueItemLyricColor(m_item);
}

void NowPlayingSongState::readCoverStyle()
{
    // Until the settings are loaded the style counts as not square.
    const bool square =
        AppSettings::isLoaded() && AppSettings::theme().albumCoverStyle == AlbumCoverStyle::square;
    if (square == m_squareCover)
        return;
    m_squareCover = square;
    Q_EMIT squareCoverChanged();
}
