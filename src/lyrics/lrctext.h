#pragma once

#include <QString>

#include <optional>

// The LRC forms the system writes.

// "[mm:ss.SSS]": minutes with at least two digits and never wrapped at 60,
// seconds with two and milliseconds with three. `ms` must not be negative.
QString lyricTimeTag(qint64 ms);

// A server's structured lyric (a JSON list whose first entry holds "line"
// entries of "start" milliseconds and "value" text) as LRC text. Blank text
// and an empty list give none; a text of any other form comes back unchanged,
// since it may already be a plain lyric.
std::optional<QString> structuredLyricsToLrc(const std::optional<QString> &value);
