/*
 * Finds the picture for a cover key and gives its address together with the cached file. loadCover
 * prepares two sources, the current server and the custom service, and asks the second only when
 * the first gives no file. Each request passes through fetchFrom, which can drop the cached entry
 * first, and fetchCoverFile, which turns exceptions into an empty result. The innermost step
 * checks the extension of the cached file and retries once. A failed download therefore just leads
 * to the next source.
 */
#include "coverloader.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/utils.h"
#include "core/masking.h"
#include "servers/musicserverapi.h"
#include "servers/serverauth.h"
#include "storage/imagecache.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The extra characters, added to those toPercentEncoding leaves alone by itself, give the same
// unescaped set as JavaScript's encodeURIComponent.
QString uriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

bool hasRejectedExtension(const QString &path, const QStringList &rejected)
{
    for (const QString &extension : rejected)
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return true;
    return false;
}

QString withoutQuery(const QString &url)
{
    const qsizetype mark = url.indexOf(u'?');
    return mark < 0 ? url : url.left(mark);
}

struct CoverSource {
    QString url;
    HttpHeaders headers;
    bool resolveRedirect = false;
};

QCoro::Task<std::optional<QString>> fetchFrom(CoverSource source, bool forceRefresh)
{
    // A server gives no cover address for an item without an id.
    if (source.url.isEmpty())
        co_return std::nullopt;
    // Must use the same key that fetchCheckedCoverFile derives from the URL, or the refresh would
    // miss the entry looked up next.
    if (forceRefresh)
        ImageCache::instance().removeFile(cacheKeyForUrl(source.url));
    std::optional<QString> file = co_await fetchCoverFile(source.url, rejectedCoverExtensions(),
                                                          source.headers, source.resolveRedirect);
    co_return file;
}

} // namespace

const QStringList &rejectedCoverExtensions()
{
    static const QStringList extensions = {u".txt"_s, u".html"_s, u".json"_s, u".xml"_s};
    return extensions;
}

std::optional<QString> customCoverUrl(const std::optional<QString> &coverUrl, const CoverKey &key)
{
    if (isBlank(coverUrl))
        return std::nullopt;
    QString base = *coverUrl;
    if (base.endsWith(u'/'))
        base.chop(1);
    // Missing names still give an empty "artist" value. For an album with base "x/", artists "A/B"
    // and title "C D", the result is "x?artist=A%2FB&album=C%20D".
    QString url = base + u"?artist="_s + uriComponent(key.artistNames.value_or(QString()));
    if (key.type == CoverType::album)
        url += u"&album="_s + uriComponent(key.title.value_or(QString()));
    return url;
}

HttpHeaders customCoverHeaders(const std::optional<QString> &authentication)
{
    return {{u"Authorization"_s, authentication.value_or(QString())},
            {u"User-Agent"_s, QString::fromUtf16(kCoverServiceUserAgent)}};
}

QCoro::Task<CoverFile> loadCover(CoverKey key, bool forceRefresh)
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api)
        co_return CoverFile{};
    // This reference is used only before the first co_await; later steps work on local copies, so
    // a settings change during a download does not affect this load.
    const CustomApiSettings &settings = AppSettings::customApi();
    // A key that is neither an album nor an artist never goes to the custom service.
    const bool customAllowed = (key.type == CoverType::album && settings.requestAlbumCover) ||
                               (key.type == CoverType::artist && settings.requestArtistImage);
    const std::optional<QString> customUrl = customCoverUrl(settings.coverUrl, key);
    // Without a custom address the server goes first whatever the preference says, so the other
    // branch can dereference customUrl unchecked.
    const bool fromServerFirst = settings.preferServerApi || !customUrl;
    const HttpHeaders customHeaders = customCoverHeaders(settings.authentication);

    const QString serverUrl =
        api->getCoverUrl(key.id, key.title, key.artistNames, key.coverArtId, key.type);
    // The server's own headers go to the server's URL only, never to the custom service.
    const CoverSource server{serverUrl, authHeadersForApi(*api).value_or(HttpHeaders()), false};

    // Named rather than built inside the co_await expressions: this compiler
    // destroys braced temporaries there twice.
    const CoverSource custom{customUrl.value_or(QString()), customHeaders, true};
    CoverFile result;
    if (fromServerFirst) {
        // Set before the fetch and kept when it fails, so a result can hold an address without a
        // file. If both sources fail, the address is that of the last one tried.
        result.url = serverUrl;
        result.file = co_await fetchFrom(server, forceRefresh);
        if (!result.file && customUrl && customAllowed) {
            result.url = *customUrl;
            result.file = co_await fetchFrom(custom, forceRefresh);
        }
    } else {
        if (customAllowed) {
            result.url = *customUrl;
            result.file = co_await fetchFrom(custom, forceRefresh);
        }
        // Also reached when the custom service is not allowed for this type: the file is still
        // empty, so the server is the only source asked.
        if (!result.file) {
            result.url = serverUrl;
            result.file = co_await fetchFrom(server, forceRefresh);
        }
    }
    co_return result;
}

namespace {

// The steps of fetchCoverFile.
QCoro::Task<std::optional<QString>> fetchCheckedCoverFile(QString url, QStringList rejected,
                                                          HttpHeaders headers, bool resolveRedirect)
{
    std::optional<QString> none;
    ImageCache &cache = ImageCache::instance();
    const QString key = cacheKeyForUrl(url);
    ImageCacheFile fetched = co_await cache.getSingleFile(url, key, headers, resolveRedirect);
    // The test looks at the name of the cached file, not at the URL, so an address without an
    // extension is covered too.
    if (fetched.file && hasRejectedExtension(*fetched.file, rejected)) {
        // The entry has to go before the second request, which could otherwise be answered with
        // the same rejected file.
        cache.removeFile(key);
        fetched = co_await cache.getSingleFile(url, key, headers, resolveRedirect);
        if (fetched.file && hasRejectedExtension(*fetched.file, rejected)) {
            // The text is read for the log now because the entry is removed further down.
            QFile reply(*fetched.file);
            const QString content =
                reply.open(QIODevice::ReadOnly) ? QString::fromUtf8(reply.readAll()) : QString();
            reply.close();
            QStringList names;
            // Header values can hold credentials, so only the names are collected.
            for (const auto &header : headers)
                names << header.first;
            logError(u"封面格式有误："_s + content);
            logError(u"封面地址："_s + maskSecrets(withoutQuery(url)));
            logError(u"验证信息："_s + names.join(u", "_s));
            // An error page is never left in the cache as the entry of a picture.
            cache.removeFile(key);
            co_return none;
        }
    }
    if (!fetched.file)
        logDebug(u"封面获取失败："_s + fetched.error);
    co_return fetched.file;
}

} // namespace

QCoro::Task<std::optional<QString>> fetchCoverFile(QString url, QStringList rejected,
                                                   HttpHeaders headers, bool resolveRedirect)
{
    std::optional<QString> file;
    // A server that builds no address for the item has no picture of it.
    if (url.isEmpty())
        co_return file;
    // An exception inside the awaited task comes out at the co_await, so this one block covers
    // both attempts and leaves `file` empty.
    try {
        file = co_await fetchCheckedCoverFile(std::move(url), std::move(rejected),
                                              std::move(headers), resolveRedirect);
    } catch (const std::exception &e) {
        logDebug(u"封面获取失败："_s + QString::fromUtf8(e.what()));
    }
    co_return file;
}
