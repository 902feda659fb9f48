#pragma once

#include <QQuickAsyncImageProvider>
#include <QThreadPool>

class QQmlEngine;

// Serves the pictures of the image cache to QML as
// "image://cover/<file name>?radius=<r>&crop=<0|1>", decoded on worker threads
// at the size the view asks for (its sourceSize), so a grid full of covers
// never decodes on the UI loop. With crop the picture is cut to the asked-for
// box (centred); with a radius (a fraction of the shorter side, 0.5 for a
// circle) its corners are rounded there too, so views need no effect layer
// to round a cover. Only files inside the image cache folder are served.
class CoverImageProvider : public QQuickAsyncImageProvider {
public:
    CoverImageProvider();
    ~CoverImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

    // The provider's name in image URLs.
    static QString providerId();
    // Installs a provider in the engine once; later calls change nothing.
    static void ensureInstalled(QQmlEngine *engine);
    // The image URL of a file of the image cache; empty for none.
    static QString sourceForFile(const QString &file, double radiusFraction = 0, bool crop = false);
    // The size a picture of `original` size is decoded at for a view that
    // asks for `requested`: scaled down to cover the requested box with its
    // aspect ratio kept, never scaled up; an invalid or empty request keeps
    // the original size.
    static QSize decodeSize(const QSize &original, const QSize &requested);

private:
    QThreadPool m_pool;
};
