#pragma once

#include "servers/httptypes.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The three headers that travel with a caching source but never reach the server.
inline constexpr char16_t kRequestUrlHeader[] = u"x-request-url";
inline constexpr char16_t kAcceptHeader[] = u"x-accept";
inline constexpr char16_t kContentLengthHeader[] = u"x-content-length";

bool isControlHeader(const QString &name);

// One request as the player sent it; only the method, the path and the range
// are ever read from it.
struct ProxyRequestHead {
    QByteArray method;
    QByteArray path; // without the query
    bool http11 = true;
    std::optional<QByteArray> range; // the "Range" header's value
};
// None for a head that is not an HTTP request.
std::optional<ProxyRequestHead> parseRequestHead(const QByteArray &head);

// The first range of a "bytes=" value, as start and an inclusive end (none:
// to the end); a suffix range needs the total. None when it cannot be used.
struct ByteRange {
    qint64 start = 0;
    std::optional<qint64> end;
};
std::optional<ByteRange> parseByteRange(const QByteArray &value, std::optional<qint64> total);

// The accepted extension when it is letters and digits only; it becomes part
// of a header, so anything else is refused.
std::optional<QString> acceptedExtension(const HttpHeaders &headers);
// "audio/mp4" for "m4a", else "audio/" + the extension.
QString contentTypeForExtension(const QString &extension);
// A content type from outside (a reply, a ".mime" file) fit to pass on in a
// header: printable ASCII only, at most 200 characters; none otherwise.
std::optional<QString> cleanContentType(const QString &value);

// The total length of a reply without one of its own: the song size sent as
// "x-content-length" when it is above 0 and the stream is untranscoded
// ("format=raw" or "static=true" in "x-request-url"). Throws
// std::invalid_argument for a value that is not a decimal integer.
std::optional<qint64> lengthFromControlHeaders(const HttpHeaders &headers);

// Whether a stream URL asks for the original file ("format=raw" or "static=true").
bool isUntranscodedUrl(const QString &url);

// The highest bitrate a server is asked to transcode to, in kbit/s.
inline constexpr qint64 kHighestStreamKbps = 320;

// The most bytes the stream of a song may bring: for the original file its
// recorded size plus a small slack; for a transcoded one its duration at the
// highest bitrate, or its size, with a margin; never more than the audio
// cache limit (0: none). None when nothing bounds it.
std::optional<qint64> streamByteBound(const QString &url, qint64 size, int durationSeconds,
                                      qint64 cacheLimitBytes);

// Whether a reply's content type is text, XML, JSON or HTML: an error page
// or an error document, never audio.
bool isTextualContentType(const QString &value);

// The head of an answer to the player.
QByteArray responseHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers);
QByteArray emptyResponse(int status, const QByteArray &text = QByteArray());
