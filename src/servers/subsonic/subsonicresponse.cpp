#include "subsonicresponse.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the envelope whose start the reader stands on, handing what lies
// inside its payload to `payload`; leaves the reader on its end. The envelope
// comes back with its attributes and, as its only child, the payload element
// with its own.
XmlElement streamEnvelope(XmlPullReader &reader, SubsonicPayloadReader &payload)
{
    XmlElementReader elements;
    XmlElement envelope = elements.start(reader);
    const int envelopeDepth = reader.depth();
    bool inPayload = false;
    for (;;) {
        switch (reader.readNext()) {
        case XmlPullReader::Token::StartElement: {
            const int depth = reader.depth() - envelopeDepth;
            if (depth == 1) {
                // Only the first child is the payload.
                inPayload = envelope.children.isEmpty();
                if (inPayload)
                    envelope.children.append(elements.start(reader));
            } else if (inPayload) {
                payload.element(depth - 1, XmlAttributeView(reader));
            }
            break;
        }
        case XmlPullReader::Token::EndElement:
            if (reader.depth() == envelopeDepth)
                return envelope;
            break;
        case XmlPullReader::Token::Characters:
            break;
        case XmlPullReader::Token::EndDocument:
            // The reader fails a document that ends inside an element first.
            throw XmlParseError("Premature end of document.", true);
        }
    }
}

} // namespace

std::variant<SubsonicResponse, SubsonicFailure>
readSubsonicEnvelope(const QByteArray &body, SubsonicPayloadReader *payloadReader)
{
    XmlPullReader reader(body);
    std::optional<XmlElement> envelope;
    for (;;) {
        const XmlPullReader::Token token = reader.readNext();
        if (token == XmlPullReader::Token::EndDocument)
            break;
        if (token != XmlPullReader::Token::StartElement)
            continue;
        // Only a successful envelope streams: a failed one is read whole for its error.
        if (payloadReader && reader.name() == u"subsonic-response" &&
            reader.attribute(u"status") == u"ok") {
            envelope = streamEnvelope(reader, *payloadReader);
            continue;
        }
        // The document element is the only top-level element there can be.
        XmlElement root = readXmlElement(reader);
        if (root.name == u"subsonic-response")
            envelope = std::move(root);
    }
    if (!envelope)
        throw XmlParseError("no subsonic-response element");

    const std::optional<QString> status = envelope->attribute(u"status");
    const XmlElement *error = envelope->firstChild(u"error");
    if (status == u"ok"_s) {
        SubsonicResponse response;
        response.type = envelope->attribute(u"type");
        response.serverVersion = envelope->attribute(u"serverVersion");
        response.version = envelope->attribute(u"version");
        if (!envelope->children.isEmpty())
            response.payload = std::move(envelope->children.first());
        return response;
    }
    if (error)
        return SubsonicFailure{error->attribute(u"code").value_or(QString()),
                               error->attribute(u"message").value_or(QString())};
    if (!status)
        throw XmlParseError("subsonic-response without status");
    // Any other status is a failure too, told or not: taken as an empty
    // answer, a failed page would end a sync early and leave its songs out.
    return SubsonicFailure{QString(), u"The server answered with the status \""_s + *status +
                                          u"\" and gave no error message"_s};
}
