#pragma once

#include "servers/httptypes.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class ImageDownload;

// What a fetch of the image cache gives: the kept file, or why there is none.
struct ImageCacheFile {
    std::optional<QString> file;
    QString error; // masked: safe to log
};

// Our file cache of pictures: each downloaded file is kept under a cache key,
// named by the key's hash with an extension taken from the reply's content
// type. However many callers ask for one key at once, it is downloaded once.
//
// A reply whose content type says text (HTML, JSON, XML or plain text) is kept
// under that extension, so that the caller can read what the server said and
// drop the entry. A reply that should be a picture is decoded before it is
// kept (off the UI loop); one that does not decode is never kept.
class ImageCache {
public:
    // The app's cache: the image cache folder of the storage paths, fetched
    // through the general HTTP client.
    static ImageCache &instance();

    // `folder` is asked at each use, since start-up may move the cache root.
    ImageCache(std::function<QString()> folder, HttpClient *client);
    ~ImageCache();
    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;

    // The file kept under `key`, downloaded from `url` with `headers` when
    // there is none. With `resolveRedirect` the address that `url` redirects
    // to is looked up first (only when a download is needed) and fetched
    // directly; credential headers go there only when it stays on url's
    // origin. A failure (network, status, a reply that is no picture, a file
    // that cannot be written) gives no file and its reason; it never throws,
    // so one failure reaches every waiter as a plain value.
    QCoro::Task<ImageCacheFile> getSingleFile(QString url, QString key, HttpHeaders headers,
                                              bool resolveRedirect = false);

    // The file kept under `key`, when there is one.
    std::optional<QString> cachedFile(const QString &key);
    // Removes the entry of `key` (every file of it). Nothing when there is none.
    void removeFile(const QString &key);

    QString folder() const { return m_folder(); }
    // How many downloads are asked for, waiting ones included.
    int downloadsInFlight() const { return int(m_inFlight.size()); }
    // At most this many downloads run at once; the others wait their turn, so
    // a grid asking for hundreds of covers never starts them all in one step
    // of the UI loop. The network runs as many per server anyway.
    static constexpr int maxRunningDownloads = 6;

    // ".jpg", ".png", ... for picture types, ".html", ".json", ".xml" or
    // ".txt" for text; empty for a type that says neither.
    static QString extensionForContentType(const QString &contentType);
    // The extensions the cache writes, pictures first.
    static const QStringList &knownExtensions();
    // The file name of a key without its extension.
    static QString baseNameForKey(const QString &key);

private:
    struct PendingDownload {
        std::shared_ptr<ImageDownload> download;
        QString url;
        QString key;
        HttpHeaders headers;
        bool resolveRedirect = false;
    };
    // Starts waiting downloads while there is room, one per step of the loop.
    void startWaiting();
    QCoro::Task<> runDownload(std::shared_ptr<ImageDownload> download, QString url, QString key,
                              HttpHeaders headers, bool resolveRedirect);

    std::function<QString()> m_folder;
    HttpClient *m_client;
    QHash<QString, std::shared_ptr<ImageDownload>> m_inFlight;
    QList<PendingDownload> m_waiting;
    int m_running = 0;
    bool m_startScheduled = false;
};
