/*
 * Fetches pictures over HTTP and keeps them as files, sharing one download between the callers of
 * a key. getSingleFile joins a download in the table, else returns the kept file, else queues a
 * new download; startWaiting launches queued ones through the event loop, and runDownload fetches
 * the reply and has storeReply check and write it on a worker thread. The table, the queue and the
 * running count carry no lock, so the public calls belong on the thread of the application's event
 * loop. Failures travel as text in the shared result, which must be set before the waiters are
 * woken.
 */
#include "imagecache.h"

#include "core/tasks.h"
#include "servers/httpclient.h"
#include "core/masking.h"
#include "servers/requestlog.h"
#include "storage/cachefiles.h"
#include "storage/storagepaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QSaveFile>
#include <QtConcurrent>

#include <QCoroFuture>
#include <QCoroSignal>

using namespace Qt::StringLiterals;

// One download that every caller of its key waits for.
class ImageDownload : public QObject {
    Q_OBJECT
public:
    ImageCacheFile result;
    bool finished = false;

    // The flag goes up before the signal: a caller that comes later checks it, since a signal
    // already sent would never wake it.
    void finish()
    {
        finished = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

namespace {

bool isTextExtension(const QString &extension)
{
    return extension == u".html"_s || extension == u".json"_s || extension == u".xml"_s ||
           extension == u".txt"_s;
}

// Gives the extension for a format that the image reader detected: "jpeg" becomes ".jpg", and a
// format not named here, such as "tiff", becomes ".img".
QString extensionForImageFormat(const QByteArray &format)
{
    const QString name = QString::fromLatin1(format).toLower();
    if (name == u"jpeg"_s || name == u"jpg"_s)
        return u".jpg"_s;
    if (name == u"png"_s || name == u"gif"_s || name == u"webp"_s || name == u"bmp"_s)
        return u'.' + name;
    return u".img"_s;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == u"https"_s ? 443 : 80) ==
               b.port(b.scheme() == u"https"_s ? 443 : 80);
}

struct StoredReply {
    QString path;
    QString error;
};

// An earlier reply for the key may have had another extension, so each known one is tried. Without
// this a fresh ".png" could sit beside an old ".jpg", and cachedFile would go on returning the old
// one.
void removeEntryFiles(const QString &folder, const QString &baseName)
{
    for (const QString &extension : ImageCache::knownExtensions())
        QFile::remove(folder + u'/' + baseName + extension);
}

// Runs on a worker: the check that a picture decodes and the write are both
// kept off the UI loop.
StoredReply storeReply(QString folder, QString baseName, QString extension, QByteArray bytes)
{
    // An empty extension means that the content type told nothing; such a reply takes the picture
    // check too and gets its extension from the detected format.
    if (!isTextExtension(extension)) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QByteArray format = reader.format();
        if (format.isEmpty())
            return {QString(), u"the reply is not a picture"_s};
        if (extension.isEmpty())
            extension = extensionForImageFormat(format);
        // Decoded small: the check needs the picture to decode, not its
        // full-size pixels (a large cover would cost tens of MiB for nothing).
        const QSize size = reader.size();
        // A 1000 by 500 picture is decoded at 64 by 32. One whose size the reader cannot tell
        // beforehand is decoded as it is.
        if (size.isValid() && (size.width() > 64 || size.height() > 64))
            reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
        if (reader.read().isNull())
            return {QString(), u"the picture does not decode: "_s + reader.errorString()};
    }
    try {
        makeUserFolder(folder);
    } catch (const std::exception &e) {
        return {QString(), QString::fromUtf8(e.what())};
    }
    // The old entry goes only once the new bytes have passed the check and the folder exists, so a
    // reply that is no picture leaves it in place. A write that fails after this point leaves the
    // key without a file.
    removeEntryFiles(folder, baseName);
    const QString path = folder + u'/' + baseName + extension;
    // QSaveFile writes to a temporary file and renames it on commit, so cachedFile cannot find a
    // half-written picture under the final name. The permissions are set before the bytes go in.
    QSaveFile file(path);
    // The owner's alone whatever the umask.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return {QString(), u"cannot write "_s + path + u": "_s + file.errorString()};
    return {path, QString()};
}

} // namespace

ImageCache &ImageCache::instance()
{
    // Held by a pointer and not deleted, so that queued calls and running downloads that use
    // `this` stay valid until the process ends.
    static ImageCache *cache =
        new ImageCache([] { return StoragePaths::imageCacheDir(); }, &generalHttpClient());
    return *cache;
}

ImageCache::ImageCache(std::function<QString()> folder, HttpClient *client)
    : m_folder(std::move(folder)), m_client(client)
{
}

ImageCache::~ImageCache() = default;

QString ImageCache::extensionForContentType(const QString &contentType)
{
    // Parameters are cut off and case is ignored: "Image/PNG; q=1" is read as "image/png".
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    if (type == u"image/jpeg"_s || type == u"image/jpg"_s || type == u"image/pjpeg"_s)
        return u".jpg"_s;
    // The first six characters are "image/", so "image/webp" gives ".webp".
    if (type == u"image/png"_s || type == u"image/gif"_s || type == u"image/webp"_s ||
        type == u"image/bmp"_s)
        return u'.' + type.mid(6);
    if (type == u"text/html"_s || type == u"application/xhtml+xml"_s)
        return u".html"_s;
    if (type == u"application/json"_s || type.endsWith(u"+json"_s))
        return u".json"_s;
    // The suffix test also catches "image/svg+xml", which is therefore kept as ".xml" without
    // being decoded.
    if (type == u"text/xml"_s || type == u"application/xml"_s || type.endsWith(u"+xml"_s))
        return u".xml"_s;
    if (type.startsWith(u"text/"_s))
        return u".txt"_s;
    return QString();
}

const QStringList &ImageCache::knownExtensions()
{
    // Lookup and removal go through this list alone, so an extension that storeReply can write has
    // to be in it. Its order decides which file cachedFile returns if a key has several.
    static const QStringList extensions = {u".jpg"_s, u".png"_s,  u".webp"_s, u".gif"_s, u".bmp"_s,
                                           u".img"_s, u".html"_s, u".json"_s, u".xml"_s, u".txt"_s};
    return extensions;
}

QString ImageCache::baseNameForKey(const QString &key)
{
    // The hash gives 40 hexadecimal digits, so a key with slashes or of great length still makes a
    // valid file name.
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> ImageCache::cachedFile(const QString &key)
{
    const QString base = folder() + u'/' + baseNameForKey(key);
    for (const QString &extension : knownExtensions()) {
        const QString path = base + extension;
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

void ImageCache::removeFile(const QString &key)
{
    removeEntryFiles(folder(), baseNameForKey(key));
}

QCoro::Task<ImageCacheFile> ImageCache::getSingleFile(QString url, QString key, HttpHeaders headers,
                                                      bool resolveRedirect)
{
    ImageCacheFile result;
    // Nothing suspends between this lookup and the insert below, so two callers cannot both start
    // a download of the key. Whoever joins gets the result of the first caller's url and headers;
    // their own are not used.
    std::shared_ptr<ImageDownload> download = m_inFlight.value(key);
    if (!download) {
        result.file = cachedFile(key);
        if (result.file)
            co_return result;
        download = std::make_shared<ImageDownload>();
        m_inFlight.insert(key, download);
        m_waiting.append({download, url, key, std::move(headers), resolveRedirect});
        startWaiting();
    }
    // The local pointer keeps the download alive after runDownload has taken it out of the table.
    if (!download->finished)
        co_await qCoro(download.get(), &ImageDownload::done);
    result = download->result;
    co_return result;
}

void ImageCache::startWaiting()
{
    // At most one start is queued at a time; the flag stands until that call runs.
    if (m_startScheduled || m_waiting.isEmpty() || m_running >= maxRunningDownloads)
        return;
    m_startScheduled = true;
    // A queued call: each start is a step of its own, between frames.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            m_startScheduled = false;
            // Checked again because the queue and the running count may have changed since the
            // call was posted.
            if (m_waiting.isEmpty() || m_running >= maxRunningDownloads)
                return;
            PendingDownload next = m_waiting.takeFirst();
            ++m_running;
            // Runs to its end whoever waits; it takes itself out of the table.
            fireAndForget(runDownload(next.download, next.url, next.key, std::move(next.headers),
                                      next.resolveRedirect),
                          u"封面下载失败："_s);
            // Posts the next start, so a long queue fills the free places one loop step at a time
            // and then stops until a download ends.
            startWaiting();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ImageCache::runDownload(std::shared_ptr<ImageDownload> download, QString url,
                                      QString key, HttpHeaders headers, bool resolveRedirect)
{
    QString error;
    QString file;
    try {
        QUrl target(url);
        if (resolveRedirect) {
            target = QUrl(co_await resolveRedirectUrl(url, headers));
            if (!sameOrigin(target, QUrl(url)))
                headers.removeIf([](const auto &h) { return isCredentialHeaderName(h.first); });
        }
        HttpRequest request;
        request.url = target;
        request.headers = std::move(headers);
        request.responseType = HttpResponseType::bytes;
        request.timeoutMs = 60000;
        const HttpResponse response = co_await m_client->send(std::move(request));
        const QString extension =
            extensionForContentType(response.header(u"content-type"_s).value_or(QString()));
        // The folder and the file name are worked out here, before the worker starts, so
        // storeReply works on its own copies and does not touch the cache object.
        const StoredReply stored = co_await QtConcurrent::run(
            storeReply, folder(), baseNameForKey(key), extension, response.body);
        file = stored.path;
        error = stored.error;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        download->result.file = file;
    else
        download->result.error = error + u" ("_s + maskSecrets(url) + u')';
    // The key leaves the table and the place is given back before the waiters wake. A waiter that
    // asks for the same key again then looks on disk or starts anew, and does not meet this
    // finished download.
    if (m_inFlight.value(key) == download)
        m_inFlight.remove(key);
    --m_running;
    startWaiting();
    download->finish();
}

#include "imagecache.moc"
