/*
 * Decodes a compressed HTTP body that is already whole in memory. decodeContent picks the path by
 * the encoding's name: gzip and deflate share inflateBody and the zlib state kept for the thread,
 * while br gets a decoder made for that one body. Both paths let room extend a single output
 * buffer, count the bytes really written in `used`, and trim the buffer to that count. Decoded
 * bytes are returned only after the decoder has reported the end of its stream; otherwise a
 * ContentDecodingError carries the reason.
 */
#include "contentdecoding.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qsizetype kChunk = 64 * 1024;

// Grows `out` by up to one chunk and hands back the room: at most one byte past
// the limit, so that going over it shows and nothing much beyond is written.
char *room(QByteArray &out, qsizetype used, qsizetype &available, qint64 maxBytes)
{
    // Beyond 128 KiB the step is half of what is already there, 512 KiB at 1 MiB used, so a large
    // body needs few reallocations. With maxBytes 100 and nothing used, 101 bytes are offered.
    qsizetype grow = std::max(kChunk, used / 2);
    if (maxBytes > 0)
        grow = std::min<qsizetype>(grow, qsizetype(maxBytes - used) + 1);
    out.resize(used + grow);
    available = grow;
    return out.data() + used;
}

// One inflater per reading thread, reset for each body: starting one
// allocates its state, which on a sync of 200 pages cost more than a third of
// the inflating itself.
class Inflater {
public:
    Inflater() = default;
    // Two copies would both end the same zlib state.
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }

    // The stream, ready for a new body with `windowBits`.
    z_stream &start(int windowBits)
    {
        // Neither call sets the input or output fields; the caller fills them after each start.
        const int rc =
            m_ready ? inflateReset2(&m_stream, windowBits) : inflateInit2(&m_stream, windowBits);
        if (rc != Z_OK) {
            // The state is dropped and marked as not ready, so the next body begins with a fresh
            // inflateInit2.
            if (m_ready)
                inflateEnd(&m_stream);
            m_stream = z_stream{};
            m_ready = false;
            throw ContentDecodingError(ContentDecodingError::Reason::broken,
                                       "cannot start inflating");
        }
        m_ready = true;
        return m_stream;
    }

    // Needs no lock, as each thread has its own. A body that failed halfway leaves nothing behind,
    // because the next start resets the stream.
    static Inflater &ofThisThread()
    {
        thread_local Inflater inflater;
        return inflater;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

QByteArray inflateBody(const QByteArray &body, bool gzip, qint64 maxBytes)
{
    Inflater &inflater = Inflater::ofThisThread();
    // gzip: a gzip wrapper only; deflate: a zlib wrapper or, as some servers
    // send it, none at all (tried again raw when the wrapper is not there).
    const int windowBits = gzip ? 15 + 16 : 15;
    z_stream &stream = inflater.start(windowBits);
    QByteArray out;
    // Four times the packed size plus a chunk, 104 KiB for a 10 KiB body; the cap bounds only this
    // first reservation.
    out.reserve(std::min<qsizetype>(body.size() * 4 + kChunk, 64 * 1024 * 1024));
    qsizetype used = 0;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    // True from the outset for gzip, which rules out the raw retry.
    bool triedRaw = gzip;
    for (;;) {
        qsizetype available = 0;
        char *to = room(out, used, available, maxBytes);
        // Set anew each round, since the resize in room may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef *>(to);
        stream.avail_out = uInt(available);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        used += available - qsizetype(stream.avail_out);
        if (rc == Z_STREAM_END)
            break;
        // zlib checks the wrapper before it writes output, so an error with nothing written may
        // mean a missing wrapper. Once bytes have come out, it is damage.
        if (rc == Z_DATA_ERROR && !triedRaw && stream.total_out == 0) {
            triedRaw = true;
            // Resets the same object that `stream` refers to; the input has to be rewound because
            // the first try consumed some of it.
            inflater.start(-15);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
            stream.avail_in = uInt(body.size());
            used = 0;
            continue;
        }
        // The whole body was handed over at once, so no input left and no progress means the end
        // is missing. An empty body lands here too.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            throw ContentDecodingError(ContentDecodingError::Reason::broken,
                                       "the compressed answer is cut short");
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw ContentDecodingError(ContentDecodingError::Reason::broken,
                                       "the compressed answer is damaged");
        // Has to precede the next round: with maxBytes 100 and 101 used, room would have 0 bytes
        // to offer.
        if (maxBytes > 0 && used > maxBytes)
            throw ContentDecodingError(ContentDecodingError::Reason::tooLarge,
                                       "the decoded answer is larger than allowed");
    }
    // The stream can end in the very round that writes the extra byte, and that break skips the
    // check in the loop.
    if (maxBytes > 0 && used > maxBytes)
        throw ContentDecodingError(ContentDecodingError::Reason::tooLarge,
                                   "the decoded answer is larger than allowed");
    out.resize(used);
    return out;
}

QByteArray brotliBody(const QByteArray &body, qint64 maxBytes)
{
    const std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState *)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state)
        throw ContentDecodingError(ContentDecodingError::Reason::broken, "cannot start decoding");
    QByteArray out;
    out.reserve(std::min<qsizetype>(body.size() * 4 + kChunk, 64 * 1024 * 1024));
    qsizetype used = 0;
    // Kept outside the loop: the decoder advances both input variables, and the next round resumes
    // from there.
    size_t availableIn = size_t(body.size());
    auto nextIn = reinterpret_cast<const uint8_t *>(body.constData());
    for (;;) {
        qsizetype available = 0;
        char *to = room(out, used, available, maxBytes);
        size_t availableOut = size_t(available);
        auto nextOut = reinterpret_cast<uint8_t *>(to);
        const BrotliDecoderResult rc = BrotliDecoderDecompressStream(
            state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        used += available - qsizetype(availableOut);
        if (rc == BROTLI_DECODER_RESULT_SUCCESS)
            break;
        // No further input will come, so a decoder asking for more has met a truncated body.
        if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
            throw ContentDecodingError(ContentDecodingError::Reason::broken,
                                       "the compressed answer is cut short");
        if (rc == BROTLI_DECODER_RESULT_ERROR)
            throw ContentDecodingError(ContentDecodingError::Reason::broken,
                                       "the compressed answer is damaged");
        // NEEDS_MORE_OUTPUT: another round with more room.
    }
    if (maxBytes > 0 && used > maxBytes)
        throw ContentDecodingError(ContentDecodingError::Reason::tooLarge,
                                   "the decoded answer is larger than allowed");
    out.resize(used);
    return out;
}

} // namespace

QByteArrayView offeredContentEncodings()
{
    // Each name here needs its branch in decodeContent, or an answer we asked for ends as
    // unknownEncoding.
    return "gzip, deflate, br";
}

QByteArray decodeContent(const QByteArray &body, QByteArrayView contentEncoding, qint64 maxBytes)
{
    const QByteArray encoding = contentEncoding.trimmed().toByteArray().toLower();
    // maxBytes is not consulted here; HttpClient's bodies were already held to the same limit in
    // runAttempt.
    if (encoding.isEmpty() || encoding == "identity")
        return body;
    if (encoding == "gzip" || encoding == "x-gzip")
        return inflateBody(body, true, maxBytes);
    if (encoding == "deflate")
        return inflateBody(body, false, maxBytes);
    if (encoding == "br")
        return brotliBody(body, maxBytes);
    // A list such as "gzip, br" also ends here, as the value is compared whole.
    throw ContentDecodingError(ContentDecodingError::Reason::unknownEncoding,
                               "the answer is in an encoding that was not asked for");
}
