#include "servers/plex/plexxml.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

XmlElement parsePlexXml(const QString &text)
{
    QXmlStreamReader reader(text);
    std::optional<XmlElement> root;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            root = readXmlElement(reader);
    }
    if (reader.hasError()) {
        if (!root && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw XmlParseError("Empty XML document");
        throwXmlReaderError(reader);
    }
    if (!root)
        throw XmlParseError("Empty XML document");
    return std::move(*root);
}

XmlElement readPlexEntries(const QString &text,
                           const std::function<void(const XmlElement &entry)> &entry)
{
    QXmlStreamReader reader(text);
    XmlElementReader elements;
    std::optional<XmlElement> root;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        root = elements.start(reader);
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token == QXmlStreamReader::StartElement)
                entry(elements.read(reader));
        }
    }
    if (reader.hasError()) {
        if (!root && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw XmlParseError("Empty XML document");
        throwXmlReaderError(reader);
    }
    if (!root)
        throw XmlParseError("Empty XML document");
    return std::move(*root);
}

QString plexText(const XmlElement &element, QStringView attribute, const QString &fallback)
{
    return element.attribute(attribute).value_or(fallback);
}

bool plexFlag(const XmlElement &element, QStringView attribute)
{
    return element.attribute(attribute) == u"1"_s;
}

std::optional<qint64> plexOptionalInteger(const XmlElement &element, QStringView attribute)
{
    const auto value = element.attribute(attribute);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value->toLongLong(&ok, 10);
    if (!ok) {
        throw XmlParseError(
            u"attribute %1 is not an integer: %2"_s.arg(attribute, *value).toStdString());
    }
    return number;
}

qint64 plexInteger(const XmlElement &element, QStringView attribute, qint64 fallback)
{
    return plexOptionalInteger(element, attribute).value_or(fallback);
}

std::vector<const XmlElement *> plexChildrenNamed(const XmlElement &element, QStringView name)
{
    std::vector<const XmlElement *> found;
    for (const XmlElement &child : element.children) {
        if (child.name == name)
            found.push_back(&child);
    }
    return found;
}
