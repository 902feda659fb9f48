#pragma once

#include "servers/xmlelement.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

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

// Reads a reply body as a Subsonic envelope: a success only with the status
// "ok". Any other status is a failure, with the "error" child's code and
// message, or with no code and a message that says the server gave none.
// Throws XmlParseError when the body is not well-formed XML, holds no
// "subsonic-response" element, or the envelope has neither a status nor an
// "error" child.
std::variant<SubsonicResponse, SubsonicFailure> readSubsonicEnvelope(const QByteArray &body);
