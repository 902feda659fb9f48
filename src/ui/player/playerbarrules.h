#pragma once

#include "playback/playertypes.h"

#include <QColor>
#include <QString>

#include <optional>

// The tint every bar starts from and falls back to.
inline constexpr QRgb playerBarDefaultColor = 0xFF013C6B;

// The same colour with its HSL lightness replaced; hue, saturation and alpha kept.
QColor colorWithLightness(const QColor &color, double lightness = 0.8);

// The bar's tint for a cover palette: its muted swatch, else its vibrant
// one, else the default colour, at lightness 0.32.
QColor playerBarTintTarget(const std::optional<CoverPalette> &palette);

// Whole minutes (not limited to 59) and the seconds left, each two digits at least.
QString playerBarClock(std::optional<PlayerDuration> time);

// "01:05 / 04:30 (Transcoding...)": position and duration, a space and the
// suffix. Transcoding wins over the sleep timer's remaining time.
QString playerBarStatusText(std::optional<PlayerDuration> position,
                            std::optional<PlayerDuration> duration, bool transcoding,
                            const std::optional<QString> &sleepTimerRemaining, bool chinese);

// Two lines of the bar's title area: the upper in the title style unless
// `subtitleOnTop`, when the small line sits above the bold one.
struct TitleLines {
    QString title;
    QString subtitle;
    bool subtitleOnTop = false;
    bool operator==(const TitleLines &) const = default;
};

// The product name and its slogan: the bar without a song.
TitleLines idleTitleLines(bool chinese);
// A queued song's page: title, then artist and album joined as joinWithDash does.
TitleLines queuedSongLines(const QueueItem &item);
// The playing song's page: the album follows " - " even when it is empty.
TitleLines currentSongLines(const QueueItem &item);
// The lyric page: the current and the next line; at the last line the
// previous line (small) above the current one.
TitleLines lyricTitleLines(const CurrentLyricLine &line);

// The location "/songs" opens for the current song's album.
QString albumLocationOfItem(const QueueItem &item, bool chinese);
