/*
 * Serves in-memory images to QML by key from one registry shared by all provider instances. A
 * publisher calls retain, hands QML the address from sourceFor, and calls release once for each
 * retain. Each access to the registry holds registryLock.
 */
#include "backdropimageprovider.h"

#include <QHash>
#include <QMutex>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

struct Entry {
    QImage image;
    int count = 0;
};

// Read from the scene graph's loader threads, written on the UI loop.
QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, Entry> &registry()
{
    static QHash<QString, Entry> entries;
    return entries;
}

} // namespace

BackdropImageProvider::BackdropImageProvider() : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage BackdropImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    // The copy shares its pixels and stays valid if release drops the entry meanwhile. An unknown
    // key gives a null image.
    QImage image;
    {
        const QMutexLocker locker(&registryLock());
        image = registry().value(id).image;
    }
    if (size)
        *size = image.size();
    return image;
}

QString BackdropImageProvider::providerId()
{
    return u"backdrop"_s;
}

void BackdropImageProvider::ensureInstalled(QQmlEngine *engine)
{
    // The engine takes ownership of the provider.
    if (engine && !engine->imageProvider(providerId()))
        engine->addImageProvider(providerId(), new BackdropImageProvider);
}

QString BackdropImageProvider::sourceFor(const QString &key)
{
    return key.isEmpty() ? QString() : u"image://backdrop/"_s + key;
}

void BackdropImageProvider::retain(const QString &key, const QImage &image)
{
    if (key.isEmpty())
        return;
    const QMutexLocker locker(&registryLock());
    // A new entry starts at count 0, so the first retain stores the image; later ones for that key
    // only count.
    Entry &entry = registry()[key];
    if (entry.count++ == 0)
        entry.image = image;
}

void BackdropImageProvider::release(const QString &key)
{
    if (key.isEmpty())
        return;
    const QMutexLocker locker(&registryLock());
    auto it = registry().find(key);
    // Two retains need two releases before the image goes; an unknown key is ignored.
    if (it != registry().end() && --it->count <= 0)
        registry().erase(it);
}

bool BackdropImageProvider::isPublished(const QString &key)
{
    const QMutexLocker locker(&registryLock());
    return registry().contains(key);
}
