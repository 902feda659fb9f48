/*
 * Serves cached picture files to QML, decoded, cropped and rounded on a thread pool.
 * sourceForFile() packs a file name and the shaping options into a URL; requestImageResponse()
 * unpacks them, finds the file and queues a CoverImageResponse. Its run() decodes at the size
 * decodeSize() gives, shapes the result and emits finished(), after which the engine fetches the
 * texture or the error. The worker writes image and error without a lock, so nothing may read them
 * before that signal.
 */
#include "coverimageprovider.h"

#include "storage/imagecache.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>
#include <QQmlEngine>
#include <QRunnable>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One request, both the engine's response object and the pool's job.
class CoverImageResponse : public QQuickImageResponse, public QRunnable {
public:
    CoverImageResponse(QString path, QSize requested, double radius, bool crop)
        : m_path(std::move(path)), m_requested(requested), m_radius(radius), m_crop(crop)
    {
        // The engine deletes the response after it finished; the pool must not.
        setAutoDelete(false);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    // Sets a flag that run() reads once, before decoding; a decode already begun goes on to its
    // end.
    void cancel() override { m_cancelled.storeRelaxed(1); }

    // Every path must end in finished(), a cancelled or failed one too, because the engine waits
    // for it before it lets go of the response.
    void run() override
    {
        if (m_path.isEmpty()) {
            m_error = u"no such picture"_s;
        } else if (!m_cancelled.loadRelaxed()) {
            QImageReader reader(m_path);
            reader.setAutoTransform(true);
            const QSize size = CoverImageProvider::decodeSize(reader.size(), m_requested);
            // Scaling within the reader spares a full-size image where the format can decode
            // smaller. If the reader cannot tell the size, the picture is read at its own size.
            if (size.isValid() && size != reader.size())
                reader.setScaledSize(size);
            m_image = reader.read();
            if (m_image.isNull())
                m_error = reader.errorString();
            else
                shape();
        }
        Q_EMIT finished();
    }

private:
    void shape()
    {
        if (m_crop && m_requested.width() > 0 && m_requested.height() > 0) {
            // The largest box of the requested proportions that fits the decoded image. A 400x300
            // picture asked for at 100x100 is decoded at 133x100, and the 100x100 box is cut from
            // x = 16.
            const QSize box = m_requested.scaled(m_image.size(), Qt::KeepAspectRatio);
            if (box != m_image.size())
                m_image = m_image.copy(QRect(QPoint((m_image.width() - box.width()) / 2,
                                                    (m_image.height() - box.height()) / 2),
                                             box));
        }
        if (m_radius <= 0)
            return;
        QImage rounded(m_image.size(), QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        // Measured after the crop, so 0.5 on a 100x100 cut gives a radius of 50, a full circle.
        const double r = std::min(m_radius, 0.5) * std::min(m_image.width(), m_image.height());
        QPainterPath path;
        path.addRoundedRect(QRectF(rounded.rect()), r, r);
        painter.setClipPath(path);
        painter.drawImage(0, 0, m_image);
        // Painting ends before the assignment, since an image still being painted on would be
        // copied in full instead of shared.
        painter.end();
        m_image = rounded;
    }

    QString m_path;
    QSize m_requested;
    double m_radius = 0;
    bool m_crop = false;
    QImage m_image;
    QString m_error;
    QAtomicInt m_cancelled;
};

} // namespace

// Half the ideal thread count, held within 1 to 4: 6 gives 3, 1 gives 1, 16 gives 4.
CoverImageProvider::CoverImageProvider()
{
    // Decoding is bursty (a grid asks for every visible cover at once): a few
    // threads keep up without taking every core of the machine.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

CoverImageProvider::~CoverImageProvider()
{
    m_pool.waitForDone();
}

QString CoverImageProvider::providerId()
{
    return u"cover"_s;
}

void CoverImageProvider::ensureInstalled(QQmlEngine *engine)
{
    // The engine takes ownership of the provider it is given.
    if (engine && !engine->imageProvider(providerId()))
        engine->addImageProvider(providerId(), new CoverImageProvider);
}

QString CoverImageProvider::sourceForFile(const QString &file, double radiusFraction, bool crop)
{
    if (file.isEmpty())
        return QString();
    // Only the file name goes in, without its folder. Percent-encoding keeps a question mark in
    // the name from being read as the start of the options.
    return u"image://"_s + providerId() + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(file).fileName())) +
           u"?radius="_s + QString::number(std::clamp(radiusFraction, 0.0, 0.5), 'g', 4) +
           u"&crop="_s + (crop ? u'1' : u'0');
}

QSize CoverImageProvider::decodeSize(const QSize &original, const QSize &requested)
{
    if (!original.isValid() || original.isEmpty())
        return original;
    const int wantW = requested.width() > 0 ? requested.width() : 0;
    const int wantH = requested.height() > 0 ? requested.height() : 0;
    if (wantW == 0 && wantH == 0)
        return original;
    const double scaleW = wantW > 0 ? double(wantW) / original.width() : 0;
    const double scaleH = wantH > 0 ? double(wantH) / original.height() : 0;
    // The larger scale makes the picture cover the box on both sides: 1000x500 for 100x100 gives
    // 0.1 and 0.2, so it is decoded at 200x100. A side not asked for counts as 0 and leaves the
    // choice to the other.
    const double scale = std::max(scaleW, scaleH);
    if (scale >= 1)
        return original;
    return QSize(std::max(1, int(std::lround(original.width() * scale))),
                 std::max(1, int(std::lround(original.height() * scale))));
}

QQuickImageResponse *CoverImageProvider::requestImageResponse(const QString &id,
                                                              const QSize &requestedSize)
{
    const qsizetype mark = id.indexOf(u'?');
    const QUrlQuery options(mark < 0 ? QString() : id.mid(mark + 1));
    // The name is the file's own, never a path: nothing outside the cache folder.
    const QString name = QUrl::fromPercentEncoding(id.left(mark < 0 ? id.size() : mark).toUtf8());
    QString path;
    if (!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u".."_s &&
        name != u"."_s)
        path = QDir(ImageCache::instance().folder()).filePath(name);
    // A refused name or a missing file becomes an empty path, which run() answers with an error. A
    // missing radius reads as 0, meaning no rounding.
    auto *response =
        new CoverImageResponse(QFileInfo(path).isFile() ? path : QString(), requestedSize,
                               options.queryItemValue(u"radius"_s).toDouble(),
                               options.queryItemValue(u"crop"_s) == u"1"_s);
    m_pool.start(response);
    return response;
}
