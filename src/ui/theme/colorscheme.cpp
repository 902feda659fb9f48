/*
 * Builds a light or dark colour scheme from one seed colour, and shifts single colours toward
 * another. The seed's hue and chroma give the ramps of CorePalette; fromSeed then picks a tone
 * from a ramp for each role, and the HCT solver turns hue, chroma and tone into RGB.
 */
#include "colorscheme.h"

#include "hct.h"

#include <algorithm>

TonalPalette TonalPalette::fromArgb(QRgb argb)
{
    const hct::Hct colour = hct::Hct::fromArgb(argb);
    return {colour.hue, colour.chroma};
}

QRgb TonalPalette::tone(double tone) const
{
    return hct::Hct::solve(m_hue, m_chroma, tone);
}

CorePalette CorePalette::of(QRgb seed)
{
    const hct::Cam16 cam = hct::cam16FromArgb(seed);
    // Primary keeps the seed's chroma but at least 48, so a dull seed of chroma 30 still gives a
    // vivid accent while one of 70 stays at 70. The other ramps have fixed chromas, and error
    // ignores the seed entirely.
    return {TonalPalette(cam.hue, std::max(48.0, cam.chroma)),
            TonalPalette(cam.hue, 16.0),
            TonalPalette(cam.hue + 60.0, 24.0),
            TonalPalette(cam.hue, 4.0),
            TonalPalette(cam.hue, 8.0),
            TonalPalette(25.0, 84.0)};
}

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark)
{
    const CorePalette p = CorePalette::of(seed);
    const auto c = [](const TonalPalette &palette, int tone) {
        return QColor::fromRgba(palette.tone(tone));
    };
    ColorScheme s;
    s.dark = dark;
    // Light roles sit at 40/100/90/10 of their ramp, dark ones at 80/20/30/90.
    const int accent = dark ? 80 : 40;
    const int onAccent = dark ? 20 : 100;
    const int container = dark ? 30 : 90;
    const int onContainer = dark ? 90 : 10;
    s.primary = c(p.primary, accent);
    s.onPrimary = c(p.primary, onAccent);
    s.primaryContainer = c(p.primary, container);
    s.onPrimaryContainer = c(p.primary, onContainer);
    s.secondary = c(p.secondary, accent);
    s.onSecondary = c(p.secondary, onAccent);
    s.secondaryContainer = c(p.secondary, container);
    s.onSecondaryContainer = c(p.secondary, onContainer);
    s.tertiary = c(p.tertiary, accent);
    s.onTertiary = c(p.tertiary, onAccent);
    s.tertiaryContainer = c(p.tertiary, container);
    s.onTertiaryContainer = c(p.tertiary, onContainer);
    s.error = c(p.error, accent);
    s.onError = c(p.error, onAccent);
    s.errorContainer = c(p.error, container);
    // In dark schemes this role sits at tone 80, not at the 90 that the other container texts use.
    s.onErrorContainer = c(p.error, dark ? 80 : 10);
    s.background = c(p.neutral, dark ? 10 : 99);
    s.onBackground = c(p.neutral, dark ? 90 : 10);
    // Copies, so background and onBackground must be set first.
    s.surface = s.background;
    s.onSurface = s.onBackground;
    s.surfaceVariant = c(p.neutralVariant, dark ? 30 : 90);
    s.onSurfaceVariant = c(p.neutralVariant, dark ? 80 : 30);
    s.outline = c(p.neutralVariant, dark ? 60 : 50);
    s.outlineVariant = c(p.neutralVariant, dark ? 30 : 80);
    s.shadow = c(p.neutral, 0);
    s.scrim = c(p.neutral, 0);
    s.inverseSurface = c(p.neutral, dark ? 90 : 20);
    s.inverseOnSurface = c(p.neutral, dark ? 20 : 95);
    // Takes the accent tone of the opposite mode, to stand out on inverseSurface.
    s.inversePrimary = c(p.primary, dark ? 40 : 80);
    return s;
}

QRgb harmonize(QRgb design, QRgb source)
{
    const hct::Hct from = hct::Hct::fromArgb(design);
    const hct::Hct to = hct::Hct::fromArgb(source);
    // A gap of 20 degrees turns the hue by 10; a gap of 100 would give 50 and is cut to 15.
    const double rotation = std::min(hct::differenceDegrees(from.hue, to.hue) * 0.5, 15.0);
    // Picks the shorter way round the circle: from hue 10 to 350 the forward gap is 340, over 180,
    // so the turn is backward and 10 becomes 0.
    const double direction = hct::sanitizeDegrees(to.hue - from.hue) <= 180.0 ? 1.0 : -1.0;
    const double hue = hct::sanitizeDegrees(from.hue + rotation * direction);
    return hct::Hct::solve(hue, from.chroma, from.tone);
}
