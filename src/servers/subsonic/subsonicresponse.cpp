#include "subsonicresponse.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

std::variant<SubsonicResponse, SubsonicFailure> readSubsonicEnvelope(const QByteArray &body)
{
    QXmlStreamReader reader(body);
    std::optional<XmlElement> envelope;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The document element is the only top-level element there can be.
        XmlElement root = readXmlElement(reader);
        if (root.name == u"subsonic-response")
            envelope = std::move(root);
    }
    if (reader.hasError())
        throwXmlReaderError(reader);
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
