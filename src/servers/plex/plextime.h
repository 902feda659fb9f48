#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct XmlElement;

// Plex dates are Unix seconds: an absent attribute gives none; one that is no
// decimal integer, or lies outside the range of times, fails the reading.
std::optional<QDateTime> plexSeconds(const XmlElement &element, QStringView attribute);

// A lyric line's position as the "mm:ss.SSS" tag of LRC text; the tag depends
// on the position alone, whatever the local time zone. Minutes do not wrap at
// an hour, so tags of long tracks keep increasing.
QString plexLyricTimeTag(qint64 positionMs);
