/*
 * Converts Plex's epoch-second attributes to local date-times and millisecond lyric positions to
 * LRC tags.
 */
#include "servers/plex/plextime.h"

#include "servers/plex/plexxml.h"
#include "servers/serverdates.h"

using namespace Qt::StringLiterals;

std::optional<QDateTime> plexSeconds(const XmlElement &element, QStringView attribute)
{
    const std::optional<qint64> seconds = plexOptionalInteger(element, attribute);
    if (!seconds)
        return std::nullopt;
    return secondsToLocalTime(double(*seconds));
}

QString plexLyricTimeTag(qint64 positionMs)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(positionMs, Qt::UTC);
    if (!time.isValid())
        throw std::range_error("lyric position outside the range of times");
    constexpr qint64 hourMs = 60 * 60 * 1000;
    if (positionMs < hourMs)
        return formatDatePattern(time, u"mm:ss.SSS"_s);
    // Minutes come from the raw position because the clock's minute field restarts each hour:
    // 3,725,500 ms gives 62 minutes, then ":05.500", so "62:05.500".
    const qint64 minutes = positionMs / (60 * 1000);
    return QString::number(minutes) + formatDatePattern(time, u":ss.SSS"_s);
}
