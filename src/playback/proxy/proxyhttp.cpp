/*
 * Translates between HTTP text and plain values for the proxy: it parses request heads and ranges,
 * judges content types, works out expected lengths and byte bounds, and builds answer heads. The
 * functions share no changing state and can be called in any order. Input that cannot be used
 * mostly comes back as none, so the caller picks the fallback; a malformed control length throws
 * instead. parseRequestHead() passes the range on as raw text, because parseByteRange() may need a
 * total that is not known while the head is read.
 */
#include "proxyhttp.h"

#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 502:
        return "Bad Gateway";
    default:
        return "Error";
    }
}

// Stricter than toLongLong(), which would also take a sign or surrounding spaces. Overflow is not
// noticed here; the callers see it in the conversion's ok flag.
bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

bool isControlHeader(const QString &name)
{
    return name.compare(QString::fromUtf16(kRequestUrlHeader), Qt::CaseInsensitive) == 0 ||
           name.compare(QString::fromUtf16(kAcceptHeader), Qt::CaseInsensitive) == 0 ||
           name.compare(QString::fromUtf16(kContentLengthHeader), Qt::CaseInsensitive) == 0;
}

// Splitting at line feeds leaves a carriage return on each line, which trimmed() removes. "GET
// /abc?x=1 HTTP/1.1" gives the method "GET" and the path "/abc"; a request line without exactly
// three parts is rejected. If the range header is repeated, the last one wins.
std::optional<ProxyRequestHead> parseRequestHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> parts = lines.first().trimmed().split(' ');
    if (parts.size() != 3 || !parts.at(1).startsWith('/') || !parts.at(2).startsWith("HTTP/1."))
        return std::nullopt;
    ProxyRequestHead out;
    out.method = parts.at(0);
    const qsizetype query = parts.at(1).indexOf('?');
    out.path = query < 0 ? parts.at(1) : parts.at(1).left(query);
    out.http11 = parts.at(2) != "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips the blank line that ends the head and lines with no name before the colon.
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().compare("range", Qt::CaseInsensitive) == 0)
            out.range = line.mid(colon + 1).trimmed();
    }
    return out;
}

// "bytes=500-999" gives 500 to 999 and "bytes=500-" gives 500 with no end. The total serves suffix
// ranges only: a start at or beyond it is returned unchanged, so the caller has to compare the
// two.
std::optional<ByteRange> parseByteRange(const QByteArray &value, std::optional<qint64> total)
{
    if (!value.startsWith("bytes="))
        return std::nullopt;
    const QByteArray wanted = value.mid(6).trimmed();
    if (wanted.contains(','))
        return std::nullopt; // several ranges: the whole body answers them
    const qsizetype dash = wanted.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray first = wanted.left(dash).trimmed();
    const QByteArray last = wanted.mid(dash + 1).trimmed();
    bool ok = false;
    // No first number means the last N bytes: with a total of 1000, "bytes=-200" starts at 800,
    // and "bytes=-2000" is held at 0. A suffix of 0 selects nothing and is refused.
    if (first.isEmpty()) {
        if (!total || !isDigits(last))
            return std::nullopt;
        const qint64 suffix = last.toLongLong(&ok);
        if (!ok || suffix <= 0)
            return std::nullopt;
        return ByteRange{qMax<qint64>(0, *total - suffix), std::nullopt};
    }
    if (!isDigits(first))
        return std::nullopt;
    ByteRange range;
    range.start = first.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (!last.isEmpty()) {
        if (!isDigits(last))
            return std::nullopt;
        // Both ends are inclusive, so "5-5" is one byte and valid, while "5-4" is refused. Text
        // such as "1-2-3" has already failed, because "2-3" is not all digits.
        range.end = last.toLongLong(&ok);
        if (!ok || *range.end < range.start)
            return std::nullopt;
    }
    return range;
}

std::optional<QString> acceptedExtension(const HttpHeaders &headers)
{
    const std::optional<QString> value = headerValue(headers, QString::fromUtf16(kAcceptHeader));
    if (!value || value->isEmpty() || value->size() > 16)
        return std::nullopt;
    // Compared by ASCII range, since QChar's own letter test would let through letters of other
    // scripts, which do not fit in a header.
    for (QChar c : *value) {
        const char16_t u = c.unicode();
        const bool alnum =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!alnum)
            return std::nullopt;
    }
    return value;
}

QString contentTypeForExtension(const QString &extension)
{
    return extension == u"m4a"_s ? u"audio/mp4"_s : u"audio/"_s + extension;
}

std::optional<QString> cleanContentType(const QString &value)
{
    const QString type = value.trimmed();
    if (type.isEmpty() || type.size() > 200)
        return std::nullopt;
    // A carriage return or line feed would end the header line early. Keeping to ASCII also means
    // one byte per character when the type is written out as Latin-1.
    for (QChar c : type)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return std::nullopt;
    return type;
}

std::optional<qint64> lengthFromControlHeaders(const HttpHeaders &headers)
{
    const std::optional<QString> size =
        headerValue(headers, QString::fromUtf16(kContentLengthHeader));
    if (!size)
        return std::nullopt;
    // Tested before the number is parsed: for a transcoded stream the song's size says nothing
    // about the body, so even a malformed value is ignored there and does not throw.
    if (!isUntranscodedUrl(
            headerValue(headers, QString::fromUtf16(kRequestUrlHeader)).value_or(QString())))
        return std::nullopt;
    // Eighteen digits always fit in a qint64, so the conversion below cannot overflow.
    static const QRegularExpression decimal(u"^-?[0-9]{1,18}$"_s);
    if (!decimal.match(*size).hasMatch())
        throw std::invalid_argument("x-content-length is not a decimal integer");
    const qint64 value = size->toLongLong();
    // A song recorded with no size would otherwise announce an empty body.
    if (value <= 0)
        return std::nullopt;
    return value;
}

// A case-sensitive search of the whole URL text, not a parsed query.
bool isUntranscodedUrl(const QString &url)
{
    return url.contains(u"format=raw"_s) || url.contains(u"static=true"_s);
}

std::optional<qint64> streamByteBound(const QString &url, qint64 size, int durationSeconds,
                                      qint64 cacheLimitBytes)
{
    std::optional<qint64> bound;
    if (isUntranscodedUrl(url) && size > 0) {
        // The file as stored: its tags may have changed since the library
        // was read, never by much.
        bound = size + size / 32 + 64 * 1024;
    } else {
        // A transcoder's output is bounded by its bitrate; a stream of the
        // original file by the file's size. Either may be what the server does.
        const qint64 byRate = qint64(qMax(durationSeconds, 0)) * (kHighestStreamKbps * 1000 / 8);
        // 200 seconds at 320 kbit/s are 200 * 40000 = 8000000 bytes. With a recorded size of
        // 5000000 the rate wins, and the bound is 8000000 + 4000000 + 262144 = 12262144. If
        // duration and size are both 0 or less, no bound is set here.
        const qint64 largest = qMax(byRate, qMax<qint64>(size, 0));
        if (largest > 0)
            bound = largest + largest / 2 + 256 * 1024;
    }
    // The cache limit lowers a larger bound and becomes the bound where there was none.
    if (cacheLimitBytes > 0)
        bound = qMin(bound.value_or(cacheLimitBytes), cacheLimitBytes);
    return bound;
}

bool isTextualContentType(const QString &value)
{
    // Parameters are cut off first, so "application/problem+json; charset=utf-8" is judged as
    // "application/problem+json" and matches by its suffix.
    const QString type = value.section(u';', 0, 0).trimmed().toLower();
    const QString subtype = type.section(u'/', 1);
    return type.startsWith(u"text/"_s) || subtype == u"xml"_s || subtype.endsWith(u"+xml"_s) ||
           subtype == u"json"_s || subtype.endsWith(u"+json"_s) || subtype == u"html"_s;
}

// Names and values are written as they are, so they must not contain line breaks. The head
// announces that the connection closes, so callers need not add that header.
QByteArray responseHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

// Despite the name, a text may follow the head. Without one the length is sent as 0, which tells
// the player not to wait for a body.
QByteArray emptyResponse(int status, const QByteArray &text)
{
    return responseHead(status, {{"Content-Type", "text/plain; charset=utf-8"},
                                 {"Content-Length", QByteArray::number(text.size())}}) +
           text;
}
