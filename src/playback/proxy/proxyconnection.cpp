/*
 * Serves one player connection from the request head to the last body byte. An existing cache file
 * is served at once; otherwise the connection joins the shared download, and decide() chooses
 * between the finished file, the growing one and a separate relay for a range beyond it. pump()
 * and pumpRelay() send the body, pausing when the socket holds enough and resuming when it drains
 * or new bytes arrive. finish() closes after the pending bytes and drop() cuts the connection;
 * both set Mode::done and give the fetch back.
 */
#include "proxyconnection.h"

#include "proxyhttp.h"
#include "proxyserver.h"
#include "proxyupstream.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaxHeadBytes = 16 * 1024;
constexpr qint64 kChunkBytes = 64 * 1024;
// What may wait in the socket for the player before reading stops.
constexpr qint64 kHighWater = 256 * 1024;

// Checked before the registry is asked, so a path of another length or with other characters gets
// a 404 without a lookup.
bool isToken(QByteArrayView text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// An extension from the source's headers wins over the type saved beside the cache file, and a
// generic type is the last resort. The saved text is limited to 256 bytes and has to pass
// cleanContentType().
QString contentTypeOfFile(const ProxySource &source)
{
    if (const std::optional<QString> extension = acceptedExtension(source.headers))
        return contentTypeForExtension(*extension);
    QFile mime(source.cacheFile + u".mime"_s);
    if (mime.open(QIODevice::ReadOnly))
        if (const auto type = cleanContentType(QString::fromLatin1(mime.read(256))))
            return *type;
    return u"application/octet-stream"_s;
}

} // namespace

ClientConnection::ClientConnection(QTcpSocket *socket, ProxyServer *server)
    : QObject(server), m_socket(socket), m_server(server), m_headTimer(new QTimer(this))
{
    m_socket->setParent(this);
    m_headTimer->setSingleShot(true);
    connect(m_headTimer, &QTimer::timeout, this, &ClientConnection::drop);
    // The timer covers the whole head and is not restarted by partial data, so a head that
    // trickles in gets no extra time.
    m_headTimer->start(server->options().requestHeadMs);
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_mode == Mode::file)
            pump();
        else if (m_mode == Mode::relay)
            pumpRelay();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // After finish() the mode is already done and just the deletion is left; any earlier
        // disconnect has to release the fetch and the relay first.
        if (m_mode != Mode::done)
            drop();
        deleteLater();
    });
    // Bytes may have arrived before readyRead was connected, and that signal would not be repeated
    // for them.
    onReadyRead();
}

ClientConnection::~ClientConnection()
{
    releaseFetch();
}

void ClientConnection::onReadyRead()
{
    if (m_mode != Mode::reading) {
        m_socket->readAll(); // a body or a second request: not ours to read
        return;
    }
    // Reads up to one byte past the limit, so an unfinished head of 16385 bytes can be told from
    // one of exactly 16384, which may still be completed.
    m_head += m_socket->read(kMaxHeadBytes + 1 - m_head.size());
    qsizetype end = m_head.indexOf("\r\n\r\n");
    // Bare line feeds are accepted as the end of the head too.
    if (end < 0)
        end = m_head.indexOf("\n\n");
    if (end < 0) {
        if (m_head.size() > kMaxHeadBytes)
            answer(emptyResponse(400));
        return;
    }
    m_headTimer->stop();
    handle(m_head.left(end));
}

void ClientConnection::handle(const QByteArray &head)
{
    const std::optional<ProxyRequestHead> request = parseRequestHead(head);
    if (!request) {
        answer(emptyResponse(400));
        return;
    }
    if (request->method != "GET" && request->method != "HEAD") {
        answer(emptyResponse(405));
        return;
    }
    const QByteArray token = request->path.mid(1);
    const std::optional<ProxySource> source =
        isToken(token) ? m_server->registry().find(QString::fromLatin1(token)) : std::nullopt;
    if (!source) {
        answer(emptyResponse(404));
        return;
    }
    // A copy, so the answer can go on when the token is removed from the registry meanwhile.
    m_source = *source;
    m_headOnly = request->method == "HEAD";
    m_http11 = request->http11;
    m_range = request->range;
    begin();
}

void ClientConnection::begin()
{
    if (QFileInfo(m_source.cacheFile).isFile()) {
        serveFile(m_source.cacheFile);
        return;
    }
    m_fetch = m_server->acquireFetch(m_source);
    connect(m_fetch, &UpstreamFetch::headersReady, this, &ClientConnection::onFetchChanged);
    connect(m_fetch, &UpstreamFetch::progressed, this, &ClientConnection::onFetchChanged);
    connect(m_fetch, &UpstreamFetch::finished, this, &ClientConnection::onFetchChanged);
    m_mode = Mode::waiting;
    // A shared download may have announced its headers before this connection joined, so its state
    // is looked at now instead of waiting for a signal.
    if (m_fetch->state() != UpstreamFetch::State::waiting)
        decide();
}

void ClientConnection::onFetchChanged()
{
    if (m_mode == Mode::waiting)
        decide();
    else if (m_mode == Mode::file)
        pump();
}

void ClientConnection::decide()
{
    switch (m_fetch->state()) {
    case UpstreamFetch::State::waiting:
        return;
    case UpstreamFetch::State::failed:
        answer(emptyResponse(502, m_fetch->failure().toUtf8()));
        return;
    case UpstreamFetch::State::complete:
        // Without a fetch, pump() takes the file's fixed size as the bytes available, so the fetch
        // is let go before the finished file is served.
        releaseFetch();
        serveFile(m_source.cacheFile);
        return;
    case UpstreamFetch::State::streaming:
        break;
    }
    const std::optional<qint64> total = m_fetch->length();
    const std::optional<ByteRange> range =
        m_range && total ? parseByteRange(*m_range, total) : std::nullopt;
    if (!range) {
        // Without a length a range cannot be answered: the whole body is.
        tail(0, total, 200);
        return;
    }
    if (range->start >= *total) {
        answer(responseHead(416, {{"Content-Range", "bytes */" + QByteArray::number(*total)},
                                  {"Content-Length", "0"}}));
        return;
    }
    // The requested last byte is inclusive, while end is exclusive from here on. With a total of
    // 1000, 200-299 gives 300, and 200-5000 is cut to 1000.
    const qint64 end = range->end ? qMin(*range->end + 1, *total) : *total;
    // With 400 bytes received, a start of 400 still follows the download, since that byte comes
    // next; 401 goes to the relay.
    if (range->start <= m_fetch->received())
        tail(range->start, end, 206);
    else
        relay(range->start, end);
}

void ClientConnection::serveFile(const QString &path)
{
    m_file.setFileName(path);
    // pump() reads through the file handle with pread(), so a buffer inside QFile would serve no
    // purpose.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        answer(emptyResponse(502, "cannot read the cached file"));
        return;
    }
    m_fileSize = m_file.size();
    const QString type = contentTypeOfFile(m_source);
    const std::optional<ByteRange> range =
        m_range ? parseByteRange(*m_range, m_fileSize) : std::nullopt;
    if (range && range->start >= m_fileSize) {
        answer(responseHead(416, {{"Content-Range", "bytes */" + QByteArray::number(m_fileSize)},
                                  {"Content-Length", "0"}}));
        return;
    }
    const qint64 start = range ? range->start : 0;
    // Without a range the answer spans the whole file. An empty file gives start and end 0, and
    // pump() finishes at once.
    const qint64 end = range && range->end ? qMin(*range->end + 1, m_fileSize) : m_fileSize;
    sendHead(range ? 206 : 200, start, end, m_fileSize, type);
    m_offset = start;
    m_end = end;
    m_mode = Mode::file;
    if (m_headOnly)
        finish();
    else
        pump();
}

// Follows the download while it grows. An end without a value means the length is unknown, and the
// body then lasts until the fetch is done.
void ClientConnection::tail(qint64 start, std::optional<qint64> end, int status)
{
    m_fetch->openReader(m_file);
    if (!m_file.isOpen()) {
        answer(emptyResponse(502, "cannot read the download"));
        return;
    }
    sendHead(status, start, end, m_fetch->length(), m_fetch->contentType());
    m_offset = start;
    m_end = end;
    m_mode = Mode::file;
    if (m_headOnly)
        finish();
    else
        pump();
}

void ClientConnection::relay(qint64 start, qint64 end)
{
    // Length and type are taken first, because releaseFetch() clears m_fetch.
    const std::optional<qint64> total = m_fetch->length();
    const QString type = m_fetch->contentType();
    // The whole-file download goes on for the source; this range is apart from it.
    releaseFetch();
    sendHead(206, start, end, total, type);
    m_offset = start;
    m_end = end;
    m_mode = Mode::relay;
    if (m_headOnly) {
        finish();
        return;
    }
    // The Range header names its last byte, hence end - 1: start 600 and end 1000 ask for
    // bytes=600-999.
    m_relay = new UpstreamRequest(m_server->networkAccess(), m_source.upstream, m_source.headers,
                                  "bytes=" + QByteArray::number(start) + '-' +
                                      QByteArray::number(end - 1),
                                  m_server->options().upstreamIdleMs, this);
    // Bounds what is buffered from the server while the player reads slowly.
    m_relay->setReadBufferSize(kHighWater);
    connect(m_relay, &UpstreamRequest::headersReceived, this, [this, start] {
        const int status = m_relay->status();
        static const QRegularExpression rangeStart(u"^bytes\\s+(\\d+)-"_s);
        const auto match = rangeStart.match(m_relay->header("Content-Range").value_or(QString()));
        // The player has already been promised bytes from start, so a part beginning elsewhere
        // would put data at the wrong position. With the head sent, no error status can follow,
        // which leaves cutting the connection.
        if (status == 206 && match.hasMatch() && match.captured(1).toLongLong() == start)
            return;
        if (status == 200) {
            m_skip = start; // a server without ranges sends it all: skip to the start
            return;
        }
        drop();
    });
    connect(m_relay, &UpstreamRequest::readyRead, this, &ClientConnection::pumpRelay);
    connect(m_relay, &UpstreamRequest::finished, this, [this] {
        m_relayDone = true;
        pumpRelay();
    });
    m_relay->start();
}

void ClientConnection::pump()
{
    if (m_mode != Mode::file)
        return;
    while (m_socket->bytesToWrite() < kHighWater) {
        // The limit is what has been received while a download runs, or the fixed size for a
        // cached file.
        const qint64 available = m_fetch ? m_fetch->received() : m_fileSize;
        const qint64 limit = m_end ? qMin(*m_end, available) : available;
        if (m_offset >= limit)
            break;
        QByteArray buffer(qMin(kChunkBytes, limit - m_offset), Qt::Uninitialized);
        // pread() takes its own offset, so m_offset alone decides what is read. It may return less
        // than asked, hence the truncation below.
        const ssize_t got =
            ::pread(m_file.handle(), buffer.data(), size_t(buffer.size()), m_offset);
        // The offset is below the limit here, so even a result of 0 means that promised bytes are
        // not there.
        if (got <= 0) {
            drop();
            return;
        }
        buffer.truncate(qsizetype(got));
        writeBody(buffer);
        m_offset += got;
    }
    if (m_end && m_offset >= *m_end) {
        finish();
        return;
    }
    // Nothing more can be sent for now: the next progress signal or the draining socket calls
    // pump() again.
    if (!m_fetch || !m_fetch->isDone())
        return;
    if (m_fetch->state() == UpstreamFetch::State::failed) {
        drop(); // the player must see a cut body, never a short whole one
        return;
    }
    // The download is complete but the socket was full; bytesWritten brings the rest.
    if (m_offset < m_fetch->received())
        return;
    if (m_end) {
        drop(); // fewer bytes than announced
        return;
    }
    // The zero-sized chunk tells the player that the body is whole. For an HTTP/1.0 player,
    // closing the connection is the end mark.
    if (m_chunkedOut)
        m_socket->write("0\r\n\r\n");
    finish();
}

void ClientConnection::pumpRelay()
{
    if (m_mode != Mode::relay || !m_relay)
        return;
    while (m_socket->bytesToWrite() < kHighWater && m_relay->bytesAvailable() > 0) {
        QByteArray data = m_relay->read(kChunkBytes);
        if (m_skip > 0) {
            // A skip can span several reads. With m_skip at 100000 and full reads of 65536, the
            // first is dropped whole and leaves 34464; the second loses that many and passes on
            // 31072.
            const qint64 cut = qMin<qint64>(m_skip, data.size());
            data.remove(0, qsizetype(cut));
            m_skip -= cut;
        }
        // A server that ignored the range sends on past its end, so the surplus is cut off.
        data.truncate(qsizetype(qMin<qint64>(data.size(), *m_end - m_offset)));
        writeBody(data);
        m_offset += data.size();
        if (m_offset >= *m_end) {
            // Disconnected before the abort, so that a finished signal raised by it cannot lead
            // back into this method.
            m_relay->disconnect(this);
            m_relay->abort();
            finish();
            return;
        }
    }
    // With bytes still unread the relay is not over: they wait for the socket to drain.
    if (m_relayDone && m_relay->bytesAvailable() == 0)
        drop(); // ended before the range did
}

// end is exclusive, and status 206 needs one: start 200 and end 300 of 1000 give bytes
// 200-299/1000 and a length of 100.
void ClientConnection::sendHead(int status, qint64 start, std::optional<qint64> end,
                                std::optional<qint64> total, const QString &type)
{
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", type.toLatin1()},
                                                    {"Accept-Ranges", "bytes"}};
    if (status == 206) {
        const QByteArray size = total ? QByteArray::number(*total) : QByteArray("*");
        headers.append(
            qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(start) + '-' +
                                                       QByteArray::number(*end - 1) + '/' + size));
        headers.append({"Content-Length", QByteArray::number(*end - start)});
    } else if (end) {
        headers.append({"Content-Length", QByteArray::number(*end - start)});
    } else if (m_http11) {
        // A length comes only with the end: chunks let the player tell a
        // finished stream from a cut one.
        headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
        // A HEAD answer names the encoding but has no body, so no chunk framing may follow.
        m_chunkedOut = !m_headOnly;
    }
    m_socket->write(responseHead(status, headers));
}

void ClientConnection::writeBody(const QByteArray &data)
{
    // An empty chunk would have size 0, which marks the end of a chunked body.
    if (data.isEmpty())
        return;
    if (m_chunkedOut)
        m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    else
        m_socket->write(data);
}

void ClientConnection::answer(const QByteArray &bytes)
{
    // An overlong head arrives here with the timer still running, and its timeout would cut the
    // answer off.
    m_headTimer->stop();
    m_socket->write(bytes);
    finish();
}

void ClientConnection::finish()
{
    // Set before closing, so the disconnected handler does not turn this orderly end into a drop.
    // disconnectFromHost() still sends what is waiting in the socket.
    m_mode = Mode::done;
    releaseFetch();
    m_socket->disconnectFromHost();
}

void ClientConnection::drop()
{
    // Set first, because abort() on the socket can raise disconnected at once, and the handler
    // would otherwise enter drop() again. Unsent bytes are discarded.
    m_mode = Mode::done;
    releaseFetch();
    if (m_relay) {
        m_relay->disconnect(this);
        m_relay->abort();
    }
    m_socket->abort();
    deleteLater();
}

void ClientConnection::releaseFetch()
{
    if (!m_fetch)
        return;
    m_fetch->disconnect(this);
    // The member is cleared before the server is told, so a later call from finish(), drop() or
    // the destructor does not release the same fetch twice.
    UpstreamFetch *fetch = std::exchange(m_fetch, nullptr);
    m_server->releaseFetch(fetch);
}
