// The backdrop picture of a cover: decode, shrink to 100 px, blur (radius 14)
// and JPEG-encode, as the worker does it on each song change.
#include "core/clock.h"
#include "ui/nowplaying/coverimagenotifier.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

QByteArray sampleCover(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::yellow);
    painter.drawEllipse(QPoint(side / 2, side / 2), side / 4, side / 4);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QGuiApplication app(argc, argv);
    for (const int side : {600, 1500}) {
        const QByteArray cover = sampleCover(side);
        constexpr int rounds = 20;
        QElapsedTimer timer;
        timer.start();
        qsizetype bytes = 0;
        for (int i = 0; i < rounds; ++i)
            bytes += blurredBackdropJpeg(cover).size();
        const double ms = double(timer.nsecsElapsed()) / 1e6 / rounds;
        std::printf("figure: backdrop_from_cover value=%.2f unit=ms n=%d\n", ms, side);
        std::printf("figure: backdrop_jpeg_size value=%lld unit=bytes n=%d\n",
                    static_cast<long long>(bytes / rounds), side);
    }
    return 0;
}
