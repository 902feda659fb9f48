#pragma once

#include "servers/xmlelement.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

// The parsed "subsonic-response" envelope of a successful request; the
// interceptor puts it in place of the reply body.
struct SubsonicResponse {
    std::optional<QString> type;          // server software, where the server names it
    std::optional<QString> serverVersion; // its version
    std::optional<QString> version;       // protocol version the server speaks
    std::optional<XmlElement> payload;    // first child element; none for "rest/ping"
};
Q_DECLARE_METATYPE(SubsonicResponse)

// The "error" child of a failed envelope; missing attributes read as "".
struct SubsonicFailure {
    QString code;
    QString message;
};

// Takes what lies inside the payload of a successful envelope element by
// element as it is read, in document order, instead of as children of the
// payload: a list of thousands is mapped as it streams past, never held as a
// tree. `depth` 1 is a child of the payload, 2 a child of one of those.
class SubsonicPayloadReader {
public:
    virtual ~SubsonicPayloadReader() = default;
    virtual void element(int depth, const XmlAttributeView &element) = 0;
};
Q_DECLARE_METATYPE(std::shared_ptr<SubsonicPayloadReader>)

// The entry of a request's extra data through which the interceptor finds the
// request's payload reader.
inline const QString kSubsonicPayloadReaderKey = QStringLiteral("subsonicPayloadReader");

// Reads a reply body as a Subsonic envelope: a success only with the status
// "ok". Any other status is a failure, with the "error" child's code and
// message, or with no code and a message that says the server gave none.
// Throws XmlParseError when the body is not well-formed XML, holds no
// "subsonic-response" element, or the envelope has neither a status nor an
// "error" child. With a payload reader, a successful envelope's payload comes
// without children or text: they went to the reader. Whatever the reader
// throws ends the reading.
std::variant<SubsonicResponse, SubsonicFailure>
readSubsonicEnvelope(const QByteArray &body, SubsonicPayloadReader *payloadReader = nullptr);
