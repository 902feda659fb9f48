#include "songdownload.h"

#include "core/appruntime.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/masking.h"
#include "servers/httpclient.h"
#include "servers/requestlog.h"
#include "storage/cachefiles.h"
#include "storage/storagepaths.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The downloads page needs no more than a few updates a second.
constexpr qint64 kProgressPostIntervalUs = 200 * 1000;

QCoro::Task<> timerWait(std::chrono::milliseconds interval)
{
    co_await QCoro::sleepFor(interval);
}

DownloadProbeWait &probeWait()
{
    static DownloadProbeWait wait = timerWait;
    return wait;
}

void post(const DownloadTask &task)
{
    AppRuntime::eventBus().post(DownloadTaskEvent(task));
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// The server's headers belong to its own origin; an address it redirected us
// to elsewhere gets none of its credentials.
HttpHeaders headersFor(const QUrl &url, const QUrl &server, const HttpHeaders &headers)
{
    if (sameOrigin(url, server))
        return headers;
    HttpHeaders out = headers;
    out.removeIf([](const auto &h) { return isCredentialHeaderName(h.first); });
    return out;
}

class DownloadFailure : public std::runtime_error {
public:
    explicit DownloadFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The one length a reply announces: -1 without one; several are a failure.
qint64 announcedLength(const HttpResponse &response)
{
    const QStringList values = response.headerValuesOf(u"content-length"_s);
    if (values.isEmpty())
        return -1;
    // The network stack joins repeated headers with ", ".
    if (values.size() > 1 || values.first().contains(u','))
        throw DownloadFailure(u"More than one content-length: "_s + values.join(u", "_s));
    bool ok = false;
    const qint64 length = values.first().trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// Gives false when the download must not go on (cancelled).
QCoro::Task<bool> probeLength(std::shared_ptr<HttpCancelToken> token, HttpHeaders headers,
                              QUrl server, std::shared_ptr<DownloadTask> task)
{
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        if (token->isCancelled())
            co_return false;
        HttpRequest head;
        head.method = u"HEAD"_s;
        head.url = QUrl(task->downloadUrl);
        head.headers = headersFor(head.url, server, headers);
        head.responseType = HttpResponseType::bytes;
        head.cancelToken = token;
        HttpResponse response;
        try {
            response = co_await generalHttpClient().send(head);
        } catch (const HttpError &e) {
            // A server that does not answer HEAD still serves the stream.
            const int status = e.response() ? e.response()->statusCode : 0;
            if (e.kind() == HttpErrorKind::badResponse && (status == 405 || status == 501))
                co_return true;
            throw;
        }
        if (response.statusCode == 200 && response.isRedirect()) {
            const QUrl location = response.redirects.last().location;
            logInfo(u"重定向资源："_s +
                    maskSecrets(location.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
            task->downloadUrl = location.toString();
            continue;
        }
        const qint64 length = announcedLength(response);
        if (length > 0) {
            task->totalBytes = length;
            co_return true;
        }
        if (length == -1 && task->downloadUrl.contains(u"format=raw"_s)) {
            logError(u"「"_s + task->title + u"」资源准备失败"_s);
            co_return true;
        }
        // The server is still preparing a transcoded stream.
        co_await probeWait()(kProbeInterval);
        post(*task);
    }
    co_return true;
}

// The ".part" file of one attempt: always a new file, so an attempt that was
// given up and cleans up late never removes the file of the one after it.
class PartFile {
public:
    explicit PartFile(QString path) : m_path(std::move(path))
    {
        const QByteArray native = QFile::encodeName(m_path);
        ::unlink(native.constData());
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 ||
            !m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            throw StorageError(
                QString(m_path + u": "_s + QString::fromLocal8Bit(std::strerror(error)))
                    .toStdString());
        }
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
    ~PartFile() { discard(); }

    QFile &file() { return m_file; }
    const QString &path() const { return m_path; }

    // Flushes and closes; false when anything could not be written.
    bool finish()
    {
        const bool ok = m_file.flush() && m_file.error() == QFileDevice::NoError;
        m_file.close();
        return ok;
    }
    // Puts the file in place under `target`, never over another file.
    bool moveTo(const QString &target)
    {
        if (!isOurs() || !QFile::rename(m_path, target))
            return false;
        m_kept = true;
        return true;
    }
    void discard()
    {
        if (m_kept)
            return;
        m_kept = true;
        m_file.close();
        if (isOurs())
            ::unlink(QFile::encodeName(m_path).constData());
    }

private:
    bool isOurs() const
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(m_path).constData(), &info) == 0 &&
               info.st_dev == m_device && info.st_ino == m_inode;
    }

    QString m_path;
    QFile m_file;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_kept = false;
};

QCoro::Task<bool> fetchToFile(std::shared_ptr<HttpCancelToken> token, HttpHeaders headers,
                              QUrl server, QString path, std::shared_ptr<DownloadTask> task)
{
    PartFile part(path + u".part"_s);

    auto lastPost = std::make_shared<qint64>(-1);
    HttpRequest get;
    get.url = QUrl(task->downloadUrl);
    get.headers = headersFor(get.url, server, headers);
    get.responseType = HttpResponseType::bytes;
    get.cancelToken = token;
    get.sink = &part.file();
    get.onProgress = [task, lastPost](qint64 received, qint64 total) {
        task->downloadedBytes = received;
        if (total > 0)
            task->totalBytes = total;
        const qint64 now = appClock().steadyMicros();
        if (*lastPost < 0 || now - *lastPost >= kProgressPostIntervalUs) {
            *lastPost = now;
            post(*task);
        }
    };
    // A failed or cancelled exchange leaves no file: the part goes with the frame.
    const HttpResponse response = co_await generalHttpClient().send(get);
    const bool written = part.finish();
    const qint64 size = QFileInfo(part.path()).size();
    task->downloadedBytes = size;
    // A stopped transfer reports nothing more: the page has already shown the
    // user's pause or delete, and a late "downloading" would undo it.
    if (!token->isCancelled())
        post(*task);

    QString refusal;
    const QString contentType = response.header(u"content-type"_s).value_or(QString());
    const std::optional<QString> encoding = response.header(u"content-encoding"_s);
    const qint64 announced = announcedLength(response);
    if (response.statusCode != 200)
        refusal = u"HTTP status "_s + QString::number(response.statusCode);
    else if (isDocumentContentType(contentType))
        refusal = u"the answer is a document ("_s + contentType + u"), not audio"_s;
    else if (!written)
        refusal = u"writing "_s + part.path() + u" failed"_s;
    else if (size <= 0)
        refusal = u"the answer is empty"_s;
    // A body the network stack unpacked differs from its announced length by right.
    else if (announced >= 0 && (!encoding || encoding->compare(u"identity"_s) == 0) &&
             announced != size)
        refusal = QString::number(size) + u" bytes arrived of "_s + QString::number(announced);
    if (!refusal.isEmpty())
        throw DownloadFailure(refusal);
    // Never over another file: the name was chosen free, and stays the user's if taken since.
    if (!part.moveTo(path))
        throw StorageError(QString(path + u": the file could not be put in place"_s).toStdString());
    co_return true;
}

} // namespace

void setDownloadProbeWait(DownloadProbeWait wait)
{
    probeWait() = wait ? std::move(wait) : DownloadProbeWait(timerWait);
}

bool isDocumentContentType(const QString &contentType)
{
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    return type.startsWith(u"text/"_s) || type == u"application/json"_s ||
           type == u"application/xml"_s || type.endsWith(u"+json"_s) || type.endsWith(u"+xml"_s);
}

QCoro::Task<bool> downloadSongFile(std::shared_ptr<HttpCancelToken> token, HttpHeaders headers,
                                   QString path, std::shared_ptr<DownloadTask> task, bool probe)
{
    const QUrl server(task->downloadUrl);
    try {
        if (probe) {
            const bool goOn = co_await probeLength(token, headers, server, task);
            if (!goOn)
                throw DownloadFailure(u"The download was cancelled"_s);
        }
        const bool done = co_await fetchToFile(token, headers, server, path, task);
        co_return done;
    } catch (const HttpError &e) {
        logError(u"下载歌曲失败："_s + e.toString());
    } catch (const std::exception &e) {
        logError(u"下载歌曲失败："_s + maskSecrets(QString::fromUtf8(e.what())));
    }
    co_return false;
}
