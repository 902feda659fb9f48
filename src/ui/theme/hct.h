#pragma once

#include <QRgb>

// Colour appearance by hue, chroma and tone: the CAM16 model under the standard
// viewing conditions (D65, background L* 50, average surround) for hue and
// chroma, and CIE L* for tone. Tonal palettes and colour schemes are built on it.
namespace hct {

// CAM16 correlates of one colour.
struct Cam16 {
    double hue = 0;    // degrees, 0 <= hue < 360
    double chroma = 0; // C
    double j = 0;      // lightness
    double q = 0;      // brightness
    double m = 0;      // colourfulness
    double s = 0;      // saturation
    double jstar = 0;  // CAM16-UCS
    double astar = 0;
    double bstar = 0;
};

Cam16 cam16FromArgb(QRgb argb);

// The same colour as hue, chroma and tone.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromArgb(QRgb argb);
    // The sRGB colour closest to the wish: hue and tone held, chroma as high as
    // the gamut allows up to the one asked for.
    static QRgb solve(double hue, double chroma, double tone);
};

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(QRgb argb);
// The grey of that L*.
QRgb argbFromLstar(double lstar);

// Degrees into [0, 360).
double sanitizeDegrees(double degrees);
// The shorter way round from one hue to another, in degrees (0 to 180).
double differenceDegrees(double a, double b);

} // namespace hct
