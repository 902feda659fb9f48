#pragma once

#include "playback/queueitem.h"

#include <QCoroTask>
#include <QRgb>
#include <QString>

#include <chrono>
#include <optional>

class QImage;

// The palette of a picture: a median cut of its colours into at most 16
// swatches, over a copy scaled to at most 100 px on its longer side; then the
// light-vibrant, vibrant and muted targets each take the best-scoring swatch
// that no earlier target took. Near-black, near-white and transparent pixels
// do not count.
CoverPalette paletteFromImage(const QImage &image);

// Reads the file and computes its palette on a worker thread. Throws
// std::runtime_error when the file is not a readable picture.
QCoro::Task<CoverPalette> extractCoverPalette(QString file);

// The six standard targets of a picture's palette, picked in the order
// light-vibrant, vibrant, dark-vibrant, light-muted, muted, dark-muted, each
// taking the best-scoring swatch no earlier target took (so no swatch serves
// two), and the swatch with the most pixels. All none for a picture with no
// colour worth a swatch.
struct CoverSwatches {
    std::optional<QRgb> lightVibrant;
    std::optional<QRgb> vibrant;
    std::optional<QRgb> darkVibrant;
    std::optional<QRgb> lightMuted;
    std::optional<QRgb> muted;
    std::optional<QRgb> darkMuted;
    std::optional<QRgb> dominant;
    bool operator==(const CoverSwatches &) const = default;
};
CoverSwatches swatchesFromImage(const QImage &image);

// Reads the file and finds its swatches on a worker thread. Throws
// std::runtime_error when the file is not a readable picture, or when the
// worker has not answered within `limit`.
QCoro::Task<CoverSwatches>
extractCoverSwatches(QString file, std::chrono::milliseconds limit = std::chrono::seconds(15));

// The contrast ratio of two opaque colours (1 to 21).
double contrastRatio(QRgb a, QRgb b);
// Text on `background`: white, else black, at the lowest alpha whose blend
// reaches `minimumContrast`.
QRgb titleTextColor(QRgb background, double minimumContrast = 3.0);
