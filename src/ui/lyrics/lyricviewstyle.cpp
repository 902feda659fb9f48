/*
 * Fills the lyric view's style from the theme settings; fields not set here keep their defaults.
 */
#include "lyricviewstyle.h"

#include "core/settingsgroups.h"

LyricViewStyle lyricViewStyle(const ThemeSettings &theme, QColor primaryColor)
{
    LyricViewStyle style;
    // The number's low 32 bits are read as AARRGGBB, alpha included.
    style.currentColor = theme.playingLyricColor
                             ? QColor::fromRgba(QRgb(quint32(*theme.playingLyricColor)))
                             : primaryColor;
    style.otherSize = theme.playingLyricTextSize;
    style.currentSize = theme.playingLyricTextSize + 2;
    style.translationSize = theme.playingLyricTextSize - 2;
    return style;
}
