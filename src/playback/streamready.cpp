/*
 * Decides whether a stream can be played by asking the cheapest sources first: the item itself,
 * its quality, a file on disk and finally the server. Errors on the way are logged and end in the
 * answer "ready".
 */
#include "streamready.h"

#include "core/logging.h"
#include "playback/proxy/cachingsource.h"
#include "servers/httpclient.h"
#include "servers/requestlog.h"
#include "storage/playablefile.h"

#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// A transcoding server may be slow to answer, but an answer that never comes
// must not keep a wait going forever.
constexpr int kHeadTimeoutMs = 10 * 1000;
} // namespace

QCoro::Task<bool> checkStreamReady(std::optional<QueueItem> item)
{
    if (!item)
        co_return true;
    try {
        const PlayableItem playable = playableItemOf(*item);
        if (streamQuality(playable, playable.suffix) == AudioQuality::origin)
            co_return true;
        // An empty file does not count, so such an item goes on to the server request.
        const QFileInfo file(playableFilePath(playable));
        if (file.isFile() && file.size() > 0)
            co_return true;
        // HEAD asks for the headers alone, so the stream itself is not downloaded for the check.
        HttpRequest request;
        request.method = u"HEAD"_s;
        request.url = QUrl(streamUrlFor(playable));
        request.headers = serverRequestHeaders(playable);
        request.responseType = HttpResponseType::bytes;
        request.timeoutMs = kHeadTimeoutMs;
        const HttpResponse response = co_await generalHttpClient().send(std::move(request));
        // A missing header means not ready, while an unreadable one throws and ends as ready
        // below. So "0" gives false, "5120" gives true, and "abc" is logged and gives true.
        const std::optional<QString> header = response.header(u"content-length"_s);
        if (!header)
            co_return false;
        bool ok = false;
        const qint64 length = header->trimmed().toLongLong(&ok);
        if (!ok)
            throw std::runtime_error("content-length is not a number: " + header->toStdString());
        co_return length >= 1;
    } catch (const HttpError &e) {
        logError(u"通知歌曲失败："_s + e.toString());
    } catch (const std::exception &e) {
        logError(u"通知歌曲失败："_s + QString::fromUtf8(e.what()));
    }
    co_return true;
}
