#pragma once

#include "playback/queueitem.h"

#include <QCoroTask>
#include <QString>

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
