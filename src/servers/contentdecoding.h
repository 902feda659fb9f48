#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <stdexcept>

// Raised for a compressed body that cannot be decoded whole: cut short,
// damaged, in an encoding we did not offer, or larger than allowed.
class ContentDecodingError : public std::runtime_error {
public:
    enum class Reason { broken, tooLarge, unknownEncoding };
    ContentDecodingError(Reason reason, const char *what)
        : std::runtime_error(what), m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The encodings an answer may come in when we decode it ourselves, as an
// Accept-Encoding value.
QByteArrayView offeredContentEncodings();

// `body` decoded by its Content-Encoding (gzip, deflate, br, or identity and
// none, which leave it as it is), at most `maxBytes` of it when that is above 0.
QByteArray decodeContent(const QByteArray &body, QByteArrayView contentEncoding, qint64 maxBytes);
