#pragma once

#include "core/enums.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The kind's order key for album and song lists; none where the kind has no such order.
std::optional<QString> listOrderKey(Sort sort, MusicServerType kind);

// An ISO-8601 date and time as local time; none for none, "" or a text that
// does not parse. A time with a zone is converted to local time.
std::optional<QDateTime> parseServerDate(const std::optional<QString> &text);

// Seconds since the epoch as local time, to the whole millisecond. Throws
// std::range_error beyond the representable range.
std::optional<QDateTime> secondsToLocalTime(std::optional<double> seconds);

// Replaces the date tokens of a pattern (yyyy/yy, MM/M, dd/d, HH/H, mm/m,
// ss/s, SSS/S) with the fields of the time, as the time holds them.
QString formatDatePattern(const QDateTime &time, QString pattern);
