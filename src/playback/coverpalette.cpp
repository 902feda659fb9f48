/*
 * Reduces a picture to a few representative colours and finds a text colour that stays readable on
 * a background. A worker thread reads the file at a small size, counts its pixels in a coarse
 * histogram, and passes the colours that are neither almost black nor almost white to a median
 * cut. The resulting swatches are scored against saturation and lightness targets. Picks for one
 * picture share a list of used swatches, so their order decides which target gets a contested one.
 * Failures on the worker come back as text and are thrown on the awaiting side.
 */
#include "coverpalette.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kMaxSide = 100;
constexpr int kMaxSwatches = 16;
constexpr int kBits = 5; // per channel in the histogram
// 32 levels per channel, so the histogram has 32 * 32 * 32 = 32768 cells.
constexpr int kLevels = 1 << kBits;

// Hue is in degrees from 0 up to 360; saturation and lightness run from 0 to 1.
struct Hsl {
    double h = 0, s = 0, l = 0;
};

Hsl hslOf(int r, int g, int b)
{
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double mx = std::max({rf, gf, bf}), mn = std::min({rf, gf, bf});
    const double delta = mx - mn;
    Hsl hsl;
    hsl.l = (mx + mn) / 2;
    // A grey has no spread between its channels and keeps hue and saturation at 0. With a spread,
    // lightness lies strictly between 0 and 1, so the divisor below is never zero.
    if (delta > 0) {
        hsl.s = delta / (1 - std::abs(2 * hsl.l - 1));
        if (mx == rf)
            hsl.h = std::fmod((gf - bf) / delta, 6.0);
        else if (mx == gf)
            hsl.h = (bf - rf) / delta + 2;
        else
            hsl.h = (rf - gf) / delta + 4;
        // The red branch can give a negative hue, which the added turn makes positive: (255, 0,
        // 128) gives about -0.5, thus -30 degrees, and ends near 330.
        hsl.h = std::fmod(hsl.h * 60 + 360, 360);
    }
    return hsl;
}

// Colours that say nothing about a cover: almost black or almost white.
bool ignored(int r, int g, int b)
{
    const double l = hslOf(r, g, b).l;
    return l <= 0.05 || l >= 0.95;
}

// Widens a 5-bit level to 8 bits by repeating its top bits at the bottom, so the ends of the range
// are kept: 31 becomes 248 | 7 = 255, 0 stays 0, and 16 becomes 128 | 4 = 132.
int expand(int quantised)
{
    return (quantised << (8 - kBits)) | (quantised >> (2 * kBits - 8));
}

struct Colour {
    std::array<int, 3> channel; // quantised
    int count;
};

// A box of the quantised colour space over a run of the colour list.
struct Box {
    // Half open: `end` is one past the last colour of the box.
    int begin, end; // into the colour list
    // Both bounds are inclusive, hence the + 1 per side in volume(); a box around a single colour
    // has volume 1.
    std::array<int, 3> low{}, high{};
    long long population = 0;

    long long volume() const
    {
        long long v = 1;
        for (int c = 0; c < 3; ++c)
            v *= high[c] - low[c] + 1;
        return v;
    }
};

void fit(Box &box, const std::vector<Colour> &colours)
{
    // Starting outside the range 0 to 31 lets the first colour replace both bounds. A box without
    // colours would keep them, so callers pass at least one.
    box.low = {kLevels, kLevels, kLevels};
    box.high = {-1, -1, -1};
    box.population = 0;
    for (int i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            box.low[c] = std::min(box.low[c], colours[i].channel[c]);
            box.high[c] = std::max(box.high[c], colours[i].channel[c]);
        }
        box.population += colours[i].count;
    }
}

struct Swatch {
    int r, g, b;
    long long population;
    Hsl hsl;
};

// Splits the colour space into at most kMaxSwatches boxes and averages each. The list is taken by
// value because splitting reorders it. Boxes refer to it by index, and a sort touches only the run
// of the box being split, so the other boxes keep their colours.
std::vector<Swatch> medianCut(std::vector<Colour> colours)
{
    std::vector<Swatch> swatches;
    const auto swatchOf = [&colours](const Box &box) {
        long long r = 0, g = 0, b = 0;
        for (int i = box.begin; i < box.end; ++i) {
            // Weighted by pixel count, so the swatch is the mean colour of the pixels in the box,
            // not of its distinct colours.
            r += (long long)expand(colours[i].channel[0]) * colours[i].count;
            g += (long long)expand(colours[i].channel[1]) * colours[i].count;
            b += (long long)expand(colours[i].channel[2]) * colours[i].count;
        }
        const long long n = std::max<long long>(box.population, 1);
        Swatch s{int(r / n), int(g / n), int(b / n), box.population, {}};
        s.hsl = hslOf(s.r, s.g, s.b);
        return s;
    };
    if (colours.empty())
        return swatches;

    // Puts the largest box on top of the queue: space is divided by extent, not by pixel count, so
    // a small but distinct accent can still get its own swatch.
    const auto byVolume = [](const Box &a, const Box &b) { return a.volume() < b.volume(); };
    std::priority_queue<Box, std::vector<Box>, decltype(byVolume)> boxes(byVolume);
    Box all{0, int(colours.size())};
    fit(all, colours);
    boxes.push(all);
    std::vector<Box> done;
    // Each split raises the total by one, and moving a box to `done` leaves it unchanged. A
    // picture with fewer colours than the limit ends the loop by emptying the queue, with one
    // swatch per colour.
    while (!boxes.empty() && int(boxes.size() + done.size()) < kMaxSwatches) {
        Box box = boxes.top();
        boxes.pop();
        if (box.end - box.begin < 2) {
            done.push_back(box);
            continue;
        }
        // Split along the longest side at the colour where half the pixels lie below.
        int side = 0;
        // The comparison is strict, so sides of equal length favour the earlier channel.
        for (int c = 1; c < 3; ++c) {
            if (box.high[c] - box.low[c] > box.high[side] - box.low[side])
                side = c;
        }
        std::sort(
            colours.begin() + box.begin, colours.begin() + box.end,
            [side](const Colour &a, const Colour &b) { return a.channel[side] < b.channel[side]; });
        long long seen = 0;
        int split = box.begin;
        for (int i = box.begin; i < box.end; ++i) {
            seen += colours[i].count;
            if (seen >= box.population / 2) {
                split = i;
                break;
            }
        }
        // The colour that reaches the half goes to the first box, and the clamp keeps both boxes
        // non-empty. With counts 1, 1, 1, 9 the half is 6, reached at index 3; split would be 4,
        // the end, and is pulled back to 3, leaving the heavy colour alone in the second box.
        split = std::clamp(split + 1, box.begin + 1, box.end - 1);
        Box first{box.begin, split};
        Box second{split, box.end};
        fit(first, colours);
        fit(second, colours);
        boxes.push(first);
        boxes.push(second);
    }
    // Boxes still queued when the limit was reached are results too.
    while (!boxes.empty()) {
        done.push_back(boxes.top());
        boxes.pop();
    }
    for (const Box &box : done)
        swatches.push_back(swatchOf(box));
    return swatches;
}

// The accepted range of saturation and lightness, with the ideal value inside each. The lightness
// ranges overlap, so one swatch may suit several targets.
struct Target {
    double minS, targetS, maxS;
    double minL, targetL, maxL;
};

constexpr Target kLightVibrant{0.35, 1.0, 1.0, 0.55, 0.74, 1.0};
constexpr Target kVibrant{0.35, 1.0, 1.0, 0.3, 0.5, 0.7};
constexpr Target kDarkVibrant{0.35, 1.0, 1.0, 0.0, 0.26, 0.45};
constexpr Target kLightMuted{0.0, 0.3, 0.4, 0.55, 0.74, 1.0};
constexpr Target kMuted{0.0, 0.3, 0.4, 0.3, 0.5, 0.7};
constexpr Target kDarkMuted{0.0, 0.3, 0.4, 0.0, 0.26, 0.45};

// Returns the best unused swatch within the target's limits and marks it used, or none when no
// swatch fits. `maxPopulation` must be above zero, which largestPopulation guarantees.
std::optional<quint32> pick(const Target &target, std::vector<Swatch> &swatches,
                            std::vector<bool> &used, long long maxPopulation)
{
    int best = -1;
    double bestScore = -1;
    for (size_t i = 0; i < swatches.size(); ++i) {
        const Swatch &s = swatches[i];
        if (used[i] || s.hsl.s < target.minS || s.hsl.s > target.maxS || s.hsl.l < target.minL ||
            s.hsl.l > target.maxL)
            continue;
        // The weights add up to 1 and lightness counts for more than half. For kVibrant, a swatch
        // with saturation 0.8, lightness 0.5 and half the largest population scores 0.192 + 0.52 +
        // 0.12 = 0.832.
        const double score = 0.24 * (1 - std::abs(s.hsl.s - target.targetS)) +
                             0.52 * (1 - std::abs(s.hsl.l - target.targetL)) +
                             0.24 * (double(s.population) / double(maxPopulation));
        // On equal scores the earlier swatch stays.
        if (score > bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    if (best < 0)
        return std::nullopt;
    used[best] = true;
    const Swatch &s = swatches[best];
    return qRgb(s.r, s.g, s.b);
}

} // namespace

namespace {

// The median cut's swatches of a picture, over a copy of at most kMaxSide px.
std::vector<Swatch> swatchesOf(const QImage &source)
{
    if (source.isNull())
        return {};
    QImage image = source;
    // Only shrinks: 400 x 200 becomes 100 x 50, while a smaller picture keeps its size.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The loop below reads each line as an array of QRgb, which needs this 32-bit layout with
    // colour not premultiplied by alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);

    std::vector<int> histogram(kLevels * kLevels * kLevels, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Pixels less than about half opaque are left out of the counts.
            if (qAlpha(pixel) < 128)
                continue;
            const int r = qRed(pixel) >> (8 - kBits), g = qGreen(pixel) >> (8 - kBits),
                      b = qBlue(pixel) >> (8 - kBits);
            // Packs the three levels into one index, red highest. A pixel (255, 128, 0) has levels
            // 31, 16, 0 and lands in cell 31 * 1024 + 16 * 32 = 32256.
            ++histogram[(r << (2 * kBits)) | (g << kBits) | b];
        }
    }
    std::vector<Colour> colours;
    for (int key = 0; key < int(histogram.size()); ++key) {
        if (histogram[key] == 0)
            continue;
        const int r = key >> (2 * kBits), g = (key >> kBits) & (kLevels - 1),
                  b = key & (kLevels - 1);
        // Tested on the widened level, so for greys the levels 0, 1, 30 and 31 drop out: level 1
        // is 8 of 255, about 0.03, while level 2 is 16, about 0.06, and stays.
        if (ignored(expand(r), expand(g), expand(b)))
            continue;
        colours.push_back({{r, g, b}, histogram[key]});
    }
    return medianCut(std::move(colours));
}

long long largestPopulation(const std::vector<Swatch> &swatches)
{
    // Starts at 1 because the result is used as a divisor.
    long long most = 1;
    for (const Swatch &s : swatches)
        most = std::max(most, s.population);
    return most;
}

// WCAG relative luminance of an opaque colour.
double luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // Undoes the sRGB transfer curve, since the channel weights apply to linear light.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
           0.0722 * linear(qBlue(colour));
}

// Blends with integer division and returns an opaque colour: alpha 0 gives exactly the background,
// 255 exactly the foreground.
QRgb over(QRgb foreground, int alpha, QRgb background)
{
    const auto mix = [alpha](int f, int b) { return (f * alpha + b * (255 - alpha)) / 255; };
    return qRgb(mix(qRed(foreground), qRed(background)),
                mix(qGreen(foreground), qGreen(background)),
                mix(qBlue(foreground), qBlue(background)));
}

// The lowest alpha at which `foreground` over `background` reaches `ratio`,
// or none when even opaque it does not.
std::optional<int> lowestAlpha(QRgb foreground, QRgb background, double ratio)
{
    if (contrastRatio(foreground, background) < ratio)
        return std::nullopt;
    // A binary search in which `high` already meets the ratio, as the opaque check above
    // established. It relies on contrast not falling as alpha grows, which holds for the white and
    // black text it is used with. White on black at ratio 3 settles at alpha 90.
    int low = 0, high = 255;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (contrastRatio(over(foreground, mid, background), background) >= ratio)
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

} // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb titleTextColor(QRgb background, double minimumContrast)
{
    background = qRgb(qRed(background), qGreen(background), qBlue(background));
    for (const QRgb text : {qRgb(255, 255, 255), qRgb(0, 0, 0)})
        if (const std::optional<int> alpha = lowestAlpha(text, background, minimumContrast))
            return qRgba(qRed(text), qGreen(text), qBlue(text), *alpha);
    // Against any colour one of the two reaches about 4.6 : 1.
    return luminance(background) > 0.18 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

CoverPalette paletteFromImage(const QImage &source)
{
    CoverPalette palette;
    std::vector<Swatch> swatches = swatchesOf(source);
    if (swatches.empty())
        return palette;
    const long long maxPopulation = largestPopulation(swatches);
    std::vector<bool> used(swatches.size(), false);
    palette.lightVibrant = pick(kLightVibrant, swatches, used, maxPopulation);
    palette.vibrant = pick(kVibrant, swatches, used, maxPopulation);
    // This may differ from the muted colour of swatchesFromImage for the same picture, where
    // dark-vibrant and light-muted choose first and can take the swatch.
    palette.muted = pick(kMuted, swatches, used, maxPopulation);
    return palette;
}

CoverSwatches swatchesFromImage(const QImage &source)
{
    CoverSwatches result;
    std::vector<Swatch> swatches = swatchesOf(source);
    if (swatches.empty())
        return result;
    const long long maxPopulation = largestPopulation(swatches);
    std::vector<bool> used(swatches.size(), false);
    result.lightVibrant = pick(kLightVibrant, swatches, used, maxPopulation);
    result.vibrant = pick(kVibrant, swatches, used, maxPopulation);
    result.darkVibrant = pick(kDarkVibrant, swatches, used, maxPopulation);
    result.lightMuted = pick(kLightMuted, swatches, used, maxPopulation);
    result.muted = pick(kMuted, swatches, used, maxPopulation);
    result.darkMuted = pick(kDarkMuted, swatches, used, maxPopulation);
    // Looks at all swatches, used or not, so the dominant colour may equal one of the targets. The
    // list is not empty here, which makes the dereference below valid.
    const auto dominant =
        std::max_element(swatches.begin(), swatches.end(), [](const Swatch &a, const Swatch &b) {
            return a.population < b.population;
        });
    result.dominant = qRgb(dominant->r, dominant->g, dominant->b);
    return result;
}

namespace {
// The worker's answer; a failure travels back as text, since the thread pool
// passes other exceptions on without their message.
template <typename Result> struct Decoded {
    // None means that the read failed and `error` holds the reader's text.
    std::optional<Result> palette;
    QString error;
};

QImage readSmall(const QString &file, QString &error)
{
    QImageReader reader(file);
    // Decoding at a small size saves most of the work for large covers.
    const QSize size = reader.size();
    // Decodes at up to twice the final side and leaves the last step to the smooth scaling in
    // swatchesOf: 3000 x 2000 is read as 200 x 133. If the format does not tell its size
    // beforehand, the picture is decoded in full.
    if (size.isValid() && (size.width() > kMaxSide * 2 || size.height() > kMaxSide * 2))
        reader.setScaledSize(size.scaled(kMaxSide * 2, kMaxSide * 2, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        error = reader.errorString();
    return image;
}

Decoded<CoverPalette> paletteOfFile(const QString &file)
{
    QString error;
    const QImage image = readSmall(file, error);
    if (image.isNull())
        return {std::nullopt, error};
    return {paletteFromImage(image), QString()};
}

Decoded<CoverSwatches> swatchesOfFile(const QString &file)
{
    QString error;
    const QImage image = readSmall(file, error);
    if (image.isNull())
        return {std::nullopt, error};
    return {swatchesFromImage(image), QString()};
}
} // namespace

// The file name is taken by value because the coroutine uses it after suspending, when a caller's
// temporary could be gone.
QCoro::Task<CoverPalette> extractCoverPalette(QString file)
{
    const Decoded<CoverPalette> decoded = co_await QtConcurrent::run(paletteOfFile, file);
    if (!decoded.palette)
        throw std::runtime_error("cannot read the cover " + file.toStdString() + ": " +
                                 decoded.error.toStdString());
    co_return *decoded.palette;
}

QCoro::Task<CoverSwatches> extractCoverSwatches(QString file, std::chrono::milliseconds limit)
{
    QFutureWatcher<Decoded<CoverSwatches>> watcher;
    watcher.setFuture(QtConcurrent::run(swatchesOfFile, file));
    if (!watcher.isFinished()) {
        // The worker runs on after a timeout; its answer is dropped.
        const auto finished = co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
        // The worker can finish just as the limit runs out; an answer that is there by now is
        // still used.
        if (!finished && !watcher.isFinished())
            throw std::runtime_error("reading the picture " + file.toStdString() +
                                     " took too long");
    }
    const Decoded<CoverSwatches> decoded = watcher.result();
    if (!decoded.palette)
        throw std::runtime_error("cannot read the picture " + file.toStdString() + ": " +
                                 decoded.error.toStdString());
    co_return *decoded.palette;
}
