/*
 * Turns a cover file into a small blurred picture on a worker thread and keeps the results in
 * slots that two stacked layers show by URL. The first cover goes straight into slot A. A later
 * one waits for the decode delay, is decoded, becomes pending, and after the swap delay is copied
 * into the hidden slot, which then becomes the visible one. Each filled slot holds one retain on
 * its key in BackdropImageProvider, so slots are written through setSlot and released in the
 * destructor. Coroutines and timers can finish after the notifier is gone, so they check a
 * QPointer before touching members.
 */
#include "coverimagenotifier.h"

#include "backdropimageprovider.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "ui/overlay/shelltimers.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBackdropWidth = 100;
constexpr int kBlurRadius = 14;
const QString kDefaultBackground = u":/Velloria/assets/images/background.png"_s;

// What the worker hands back: an empty error means success, and then jpeg and key are both set.
struct Worked {
    QByteArray jpeg;
    QString key;
    QString error;
};

// Runs on a thread pool thread, so it takes just the path and touches no notifier state. Failures
// come back as text in the result.
Worked backdropOfFile(const QString &cover)
{
    QFile file(cover);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {}, file.errorString()};
    const QByteArray bytes = file.readAll();
    QByteArray jpeg = blurredBackdropJpeg(bytes);
    if (jpeg.isEmpty())
        return {{}, {}, u"无法解码 "_s + cover};
    // The key is hashed from the file's bytes, not from the blurred JPEG, so two files with
    // identical content share a key whatever their paths.
    return {std::move(jpeg), md5HexOfBytes(bytes), {}};
}

} // namespace

QImage gaussianBlur(const QImage &source, int radius)
{
    if (source.isNull() || radius <= 0)
        return source;
    // Premultiplied colour is already weighted by alpha, so transparent pixels don't bleed their
    // hidden colour into neighbours during averaging.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const double sigma = radius * 2.0 / 3.0;
    // Radius 14 gives 29 taps and a sigma of about 9.33.
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights must add up to 1, or the blur would brighten or darken the picture.
    for (double &k : kernel)
        k /= sum;

    // Channels as doubles in one pass per direction; the pictures are ~100 px wide.
    std::vector<double> buffer(size_t(w) * h * 4);
    std::vector<double> out(buffer.size());
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            double *p = &buffer[(size_t(y) * w + x) * 4];
            p[0] = qRed(line[x]);
            p[1] = qGreen(line[x]);
            p[2] = qBlue(line[x]);
            p[3] = qAlpha(line[x]);
        }
    }
    // One pass blurs along a single axis, so two passes cost 2 * 29 reads per pixel instead of 29
    // * 29. It reads neighbours of the pixel it writes, so in and result must be different
    // buffers.
    const auto pass = [&](const std::vector<double> &in, std::vector<double> &result,
                          bool horizontal) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double acc[4] = {0, 0, 0, 0};
                for (int i = -radius; i <= radius; ++i) {
                    // Taps beyond the border repeat the edge pixel: at x = 0 with radius 14, the
                    // offsets -14 to 0 all read column 0. The weights therefore still add up to 1
                    // there.
                    const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                    const double *p = &in[(size_t(sy) * w + sx) * 4];
                    const double k = kernel[i + radius];
                    for (int c = 0; c < 4; ++c)
                        acc[c] += p[c] * k;
                }
                double *q = &result[(size_t(y) * w + x) * 4];
                for (int c = 0; c < 4; ++c)
                    q[c] = acc[c];
            }
        }
    };
    // The horizontal result in out feeds the vertical pass, which can reuse buffer because the
    // original pixels are no longer needed.
    pass(buffer, out, true);
    pass(out, buffer, false);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double *p = &buffer[(size_t(y) * w + x) * 4];
            // Rounds to the nearest value rather than cutting off, which would darken the picture
            // slightly.
            const auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            line[x] = qRgba(channel(p[0]), channel(p[1]), channel(p[2]), channel(p[3]));
        }
    }
    return image;
}

QByteArray blurredBackdropJpeg(const QByteArray &pictureBytes)
{
    QBuffer input;
    input.setData(pictureBytes);
    QImageReader reader(&input);
    // Decoded at about the size it is blurred at, not at full size.
    const QSize size = reader.size();
    // A 1000x500 cover is decoded at 200x100. Covers up to 200 px wide, and formats that don't
    // tell their size up front, are decoded in full. The final step to 100 px follows below either
    // way.
    if (size.isValid() && size.width() > kBackdropWidth * 2)
        reader.setScaledSize(size.scaled(kBackdropWidth * 2, size.height(), Qt::KeepAspectRatio));
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};
    const QImage small = decoded.scaledToWidth(kBackdropWidth, Qt::FastTransformation);
    // JPEG has no alpha: a transparent cover is laid on black, as the backdrop's box is.
    QImage blurred = gaussianBlur(small, kBlurRadius).convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(100);
    if (!writer.write(blurred))
        return {};
    return jpeg;
}

QCoro::Task<std::optional<CoverResult>> decodeCoverImage(QString cover)
{
    try {
        // The coroutine is suspended while the worker runs; cover is taken by value so that it
        // outlives the caller's string.
        const Worked worked = co_await QtConcurrent::run(backdropOfFile, cover);
        if (!worked.error.isEmpty())
            throw std::runtime_error(worked.error.toStdString());
        // The picture is read back from the encoded bytes, so image and jpeg in the result show
        // the same pixels.
        QImage image = QImage::fromData(worked.jpeg, "JPG");
        if (image.isNull())
            throw std::runtime_error("JPEG decode");
        image.setDevicePixelRatio(1.0);
        co_return CoverResult{std::move(image), worked.jpeg, worked.key};
    } catch (const std::exception &error) {
        logError(u"封面图片解析失败: "_s + QString::fromStdString(error.what()));
    }
    // Reached after a logged failure; callers see an empty optional and no exception for these
    // errors.
    co_return std::nullopt;
}

CoverImageNotifier::CoverImageNotifier(QObject *parent)
    : CoverImageNotifier(&decodeCoverImage, parent)
{
}

CoverImageNotifier::CoverImageNotifier(Decoder decoder, QObject *parent)
    : QObject(parent), m_decoder(std::move(decoder))
{
    fireAndForget(loadDefaultBackground(), u"默认背景加载失败："_s);
}

CoverImageNotifier::~CoverImageNotifier()
{
    // Pending and a visible slot often hold the same key, each with its own retain, so every
    // filled slot is released separately.
    for (const auto *slot : {&m_slotA, &m_slotB, &m_pending, &m_default})
        if (*slot)
            BackdropImageProvider::release((*slot)->key);
}

QString CoverImageNotifier::sourceA() const
{
    // The default background shows through only while slot A is empty; until it has loaded too,
    // the source is an empty string.
    if (m_slotA)
        return BackdropImageProvider::sourceFor(m_slotA->key);
    return m_default ? BackdropImageProvider::sourceFor(m_default->key) : QString();
}

QString CoverImageNotifier::sourceB() const
{
    return m_slotB ? BackdropImageProvider::sourceFor(m_slotB->key) : QString();
}

// Keeps the rule that a filled slot owns exactly one retain. An empty value clears the slot and
// drops its retain.
void CoverImageNotifier::setSlot(std::optional<CoverResult> &slot, std::optional<CoverResult> value)
{
    // Retain first: the new picture may be the one the slot held.
    if (value)
        BackdropImageProvider::retain(value->key, value->image);
    if (slot)
        BackdropImageProvider::release(slot->key);
    slot = std::move(value);
}

void CoverImageNotifier::updateCoverImage(const QString &cover)
{
    // While slot A is empty there is nothing to fade from, so the cover skips both delays. A
    // failed first decode leaves the slot empty, and the next cover takes this path again.
    if (!m_slotA) {
        fireAndForget(showFirstCover(cover), u"封面图片解析失败: "_s);
        return;
    }
    const QPointer<CoverImageNotifier> self(this);
    shellTimers().runAfter(decodeDelay, this, [self, cover] {
        if (self)
            fireAndForget(self->queueLaterCover(cover), u"封面图片解析失败: "_s);
    });
}

QCoro::Task<> CoverImageNotifier::showFirstCover(QString cover)
{
    const QPointer<CoverImageNotifier> self(this);
    std::optional<CoverResult> result = co_await m_decoder(cover);
    if (!self)
        co_return;
    setSlot(m_slotA, std::move(result));
    Q_EMIT changed();
}

QCoro::Task<> CoverImageNotifier::queueLaterCover(QString cover)
{
    const QPointer<CoverImageNotifier> self(this);
    std::optional<CoverResult> result = co_await m_decoder(cover);
    if (!self || !result)
        co_return;
    // Compared with the slot on show, not the hidden one, which may still hold an older cover.
    const std::optional<CoverResult> &visible = m_showA ? m_slotA : m_slotB;
    if (visible && visible->key == result->key)
        co_return;
    setSlot(m_pending, std::move(result));
    triggerSwap();
}

void CoverImageNotifier::triggerSwap()
{
    // Each call outdates the timers before it. If calls 5 and 6 come within the delay, timer 5
    // finds the generation at 6 and does nothing, and timer 6 swaps.
    const quint64 generation = ++m_swapGeneration;
    const QPointer<CoverImageNotifier> self(this);
    shellTimers().runAfter(swapDelay, this, [self, generation] {
        if (self && self->m_swapGeneration == generation)
            self->swapCoverImage();
    });
}

void CoverImageNotifier::swapCoverImage()
{
    // Writes the slot that is not on show, so the visible picture stays untouched during the fade.
    // From the start, with A shown, swaps fill B, then A, then B again. Pending is copied and
    // keeps its own retain until the next cover replaces it.
    if (!m_slotB || m_showA) {
        setSlot(m_slotB, m_pending);
        m_showA = false;
    } else {
        setSlot(m_slotA, m_pending);
        m_showA = true;
    }
    Q_EMIT changed();
}

QCoro::Task<> CoverImageNotifier::loadDefaultBackground()
{
    const QPointer<CoverImageNotifier> self(this);
    std::optional<CoverResult> result = co_await m_decoder(kDefaultBackground);
    if (!self || !result)
        co_return;
    setSlot(m_default, std::move(result));
    Q_EMIT changed();
}
