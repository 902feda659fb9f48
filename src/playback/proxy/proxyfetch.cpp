/*
 * Downloads one whole body from the server into F.part and turns it into the cache file F once its
 * end is proven. Signals of the request drive the state: onHeaders() checks the reply, makes the
 * files and enters streaming, onData() appends bytes, and onFinished() renames the file or fails.
 * State, files and counters are brought up to date before each signal, because listeners may open
 * a reader or abort from inside it. Once the state is complete or failed, later calls of abort(),
 * fail() and onFinished() do nothing.
 */
#include "proxyfetch.h"

#include "core/logging.h"
#include "core/masking.h"
#include "proxyhttp.h"
#include "proxyupstream.h"
#include "storage/storagepaths.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <filesystem>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// How often, in bytes written, the free space is measured again.
constexpr qint64 kSpaceCheckBytes = 4 * 1024 * 1024;

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A new file in place of whatever had the name: a link there is removed, not
// followed, and a stale file of an earlier run is never read on.
bool createFresh(QFile &file, const QString &path)
{
    // The error is dropped because NewOnly makes the open below fail if something still has the
    // name. Unbuffered writes reach the file at once, so another handle can read the bytes as soon
    // as write() returns.
    std::error_code ignored;
    std::filesystem::remove(nativePath(path), ignored);
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// m_source is declared before m_request, so it is already filled when the request is built from
// it; the argument itself has been moved from by then.
UpstreamFetch::UpstreamFetch(QNetworkAccessManager *nam, ProxySource source, Limits limits,
                             QObject *parent)
    : QObject(parent), m_source(std::move(source)),
      m_request(new UpstreamRequest(nam, m_source.upstream, m_source.headers, std::nullopt,
                                    limits.idleMs, this)),
      m_minFreeBytes(limits.minFreeBytes)
{
    // Bounds what waits between the network and the disk, whatever the file's size.
    m_request->setReadBufferSize(1024 * 1024);
    connect(m_request, &UpstreamRequest::headersReceived, this, &UpstreamFetch::onHeaders);
    connect(m_request, &UpstreamRequest::readyRead, this, &UpstreamFetch::onData);
    connect(m_request, &UpstreamRequest::finished, this, &UpstreamFetch::onFinished);
}

// An unfinished download leaves no files behind. The disconnect comes first so that no signal of
// the request reaches an object that is half destroyed; finished() is not emitted here.
UpstreamFetch::~UpstreamFetch()
{
    if (!isDone()) {
        m_request->disconnect(this);
        m_part.close();
        removeFiles();
    }
}

void UpstreamFetch::start()
{
    m_request->start();
}

// The request is disconnected before it is aborted, so a finished signal it sends on the way
// cannot enter onFinished(). Files are gone and the state is failed before listeners hear of it.
void UpstreamFetch::abort()
{
    if (isDone())
        return;
    m_request->disconnect(this);
    m_request->abort();
    m_part.close();
    removeFiles();
    m_state = State::failed;
    m_failure = u"aborted"_s;
    logDebug(u"停止缓存音频："_s + QFileInfo(m_source.cacheFile).fileName());
    Q_EMIT finished();
}

// While waiting or after a failure the file stays closed; a failed open also clears its name. The
// caller therefore has to test isOpen() before reading.
void UpstreamFetch::openReader(QFile &file) const
{
    file.close();
    const QString path = m_state == State::complete ? m_source.cacheFile : partPath();
    if (m_state == State::streaming || m_state == State::complete) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            file.setFileName(QString());
    }
}

void UpstreamFetch::onHeaders()
{
    if (m_state != State::waiting)
        return;
    if (m_request->status() != 200) {
        fail(u"HTTP Status Error: "_s + QString::number(m_request->status()));
        return;
    }
    // The reply's own length wins; the size from the control headers only fills the gap and may be
    // malformed, which throws.
    try {
        m_length = m_request->contentLength();
        if (!m_length)
            m_length = lengthFromControlHeaders(m_source.headers);
    } catch (const std::invalid_argument &e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    // refusal() comes before the folder and the new files are made, so a refused reply creates
    // nothing on disk.
    m_chunked = m_request->isChunked();
    if (const QString why = refusal(); !why.isEmpty()) {
        fail(why);
        return;
    }
    if (const std::optional<QString> extension = acceptedExtension(m_source.headers))
        m_contentType = contentTypeForExtension(*extension);
    else
        m_contentType = cleanContentType(m_request->contentType().value_or(QString()))
                            .value_or(u"application/octet-stream"_s);

    try {
        makeUserFolder(QFileInfo(m_source.cacheFile).path());
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    // The type holds ASCII only, letters and digits from the extension or the output of
    // cleanContentType(), so its Latin-1 form has as many bytes as the string has characters and
    // the two counts can be compared.
    QFile mime;
    if (!createFresh(m_part, partPath()) || !createFresh(mime, m_source.cacheFile + u".mime"_s) ||
        mime.write(m_contentType.toLatin1()) != m_contentType.size()) {
        fail(u"cannot write "_s + m_part.fileName() + u": "_s + m_part.errorString());
        return;
    }
    // openReader() needs the streaming state, so it is set before the signal. The onData() call
    // then takes bytes that came along with the headers, and does nothing more if a listener
    // aborted the download meanwhile.
    m_state = State::streaming;
    Q_EMIT headersReady();
    onData();
}

void UpstreamFetch::onData()
{
    const QByteArray data = m_request->readAll();
    if (m_state != State::streaming || data.isEmpty())
        return;
    // Checked before writing, so the file never exceeds the bound: with a length of 1000 and 900
    // bytes received, a chunk of 200 gives 1100 and fails.
    const qint64 after = m_received + data.size();
    if ((m_length && after > *m_length) || (m_source.maxBytes && after > *m_source.maxBytes)) {
        fail(u"the body outgrew "_s + QString::number(m_length ? *m_length : *m_source.maxBytes) +
             u" bytes"_s);
        return;
    }
    // m_nextSpaceCheck starts at 0, so the first chunk is always measured. If that chunk has 16384
    // bytes, the next check comes when the total reaches 4210688.
    if (after >= m_nextSpaceCheck) {
        if (diskIsFull()) {
            fail(u"the disk keeps too little free space"_s);
            return;
        }
        m_nextSpaceCheck = after + kSpaceCheckBytes;
    }
    if (m_part.write(data) != data.size()) {
        fail(u"cannot write "_s + m_part.fileName() + u": "_s + m_part.errorString());
        return;
    }
    // Raised only after the write succeeded: received() promises readers that this many bytes are
    // in the file.
    m_received = after;
    Q_EMIT progressed();
}

void UpstreamFetch::onFinished()
{
    if (isDone())
        return;
    // Takes what is still buffered before the byte count is judged. This can itself fail the
    // download, hence the second look at the state below.
    onData();
    if (m_state == State::waiting) {
        fail(m_request->errorText());
        return;
    }
    if (m_state != State::streaming)
        return;
    if (!m_request->succeeded()) {
        fail(m_request->errorText());
        return;
    }
    // A final chunk proves the end only of a body whose length nobody knew.
    const bool clean = m_length ? m_received == *m_length : m_chunked;
    // With a length of 1000, exactly 1000 bytes pass and 990 fail. Without a length, a chunked
    // body passes; an unchunked one fails, as nothing shows that it is whole.
    if (!clean) {
        fail(u"the body ended after "_s + QString::number(m_received) + u" of "_s +
             (m_length ? QString::number(*m_length) : u"unknown"_s) + u" bytes"_s);
        return;
    }
    // Closed before the rename, and the state turns complete only after it, so openReader() never
    // picks F before the file has that name.
    m_part.close();
    std::error_code error;
    std::filesystem::rename(nativePath(partPath()), nativePath(m_source.cacheFile), error);
    if (error) {
        fail(u"cannot rename "_s + partPath() + u": "_s + QString::fromLocal8Bit(error.message()));
        return;
    }
    m_state = State::complete;
    Q_EMIT finished();
}

void UpstreamFetch::fail(const QString &why)
{
    if (isDone())
        return;
    m_request->disconnect(this);
    m_request->abort();
    m_part.close();
    removeFiles();
    m_state = State::failed;
    m_failure = why;
    logWarning(u"音频缓存失败："_s + maskSecrets(why) + u" "_s + maskSecrets(m_source.upstream));
    Q_EMIT finished();
}

// Returns the reason to turn the reply down, or an empty string to accept it. A text/plain reply
// passes if both the declared and the sent length are 5000, but not if one of them is 4999 or
// absent.
QString UpstreamFetch::refusal() const
{
    const std::optional<QString> type = m_request->contentType();
    const std::optional<qint64> declared = lengthFromControlHeaders(m_source.headers);
    const std::optional<qint64> sent = m_request->contentLength();
    // A mislabelled original file still proves itself by its exact size.
    const bool provenBySize = declared && sent && *sent == *declared;
    if (type && isTextualContentType(*type) && !provenBySize)
        return u"the server answered "_s + cleanContentType(*type).value_or(u"text"_s) +
               u" instead of audio"_s;
    if (sent && m_source.maxBytes && *sent > *m_source.maxBytes)
        return u"the body of "_s + QString::number(*sent) + u" bytes is over the bound of "_s +
               QString::number(*m_source.maxBytes);
    if (diskIsFull())
        return u"the disk keeps too little free space"_s;
    return QString();
}

bool UpstreamFetch::diskIsFull() const
{
    if (m_minFreeBytes <= 0)
        return false;
    // The cache folder may not be made yet: its nearest existing folder is on
    // the same volume.
    QFileInfo folder(QFileInfo(m_source.cacheFile).absolutePath());
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    const QStorageInfo volume(folder.absoluteFilePath());
    // A volume that cannot be measured counts as having room, so an unknown value does not stop a
    // download.
    return volume.isValid() && volume.bytesAvailable() >= 0 &&
           volume.bytesAvailable() < m_minFreeBytes;
}

// Callers close m_part first, since some platforms refuse to delete an open file. F itself is not
// touched.
void UpstreamFetch::removeFiles()
{
    std::error_code ignored;
    std::filesystem::remove(nativePath(partPath()), ignored);
    std::filesystem::remove(nativePath(m_source.cacheFile + u".mime"_s), ignored);
}
