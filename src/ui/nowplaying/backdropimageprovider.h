#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

// Serves the small blurred backdrop pictures, which exist only in memory, to
// QML as "image://backdrop/<key>". A picture stays served while some holder
// retains its key; the notifiers retain what their slots show.
class BackdropImageProvider : public QQuickImageProvider {
public:
    BackdropImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QString providerId();
    static void ensureInstalled(QQmlEngine *engine);
    // The image URL of a published key.
    static QString sourceFor(const QString &key);

    // Counted per key: the first retain publishes the image, the last release
    // forgets it. An empty key is ignored.
    static void retain(const QString &key, const QImage &image);
    static void release(const QString &key);
    static bool isPublished(const QString &key);
};
