/*
 * Turns the stream of tokens from a QXmlStreamReader into a tree of elements and looks up
 * attributes and children in it by name. Reading starts with the reader on a start tag and ends on
 * the matching end tag. Malformed, truncated or too deeply nested input leaves as an
 * XmlParseError, so a caller gets a complete element or none.
 */
#include "xmlelement.h"

#include <QXmlStreamReader>

// Scans in document order. An attribute present but empty gives an empty string, not nullopt.
std::optional<QString> XmlElement::attribute(QStringView attributeName) const
{
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return value;
    return std::nullopt;
}

bool XmlElement::hasAttribute(QStringView attributeName) const
{
    return attribute(attributeName).has_value();
}

const XmlElement *XmlElement::firstChild(QStringView childName) const
{
    for (const XmlElement &child : children)
        if (child.name == childName)
            return &child;
    return nullptr;
}

void throwXmlReaderError(const QXmlStreamReader &reader)
{
    throw XmlParseError(QStringLiteral("%1 (line %2, column %3)")
                            .arg(reader.errorString())
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber())
                            .toStdString());
}

namespace {

XmlElement startElement(const QXmlStreamReader &reader)
{
    XmlElement element;
    element.name = reader.name().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    element.attributes.reserve(attributes.size());
    for (const QXmlStreamAttribute &attribute : attributes)
        element.attributes.append({attribute.name().toString(), attribute.value().toString()});
    return element;
}

} // namespace

XmlElement readXmlElement(QXmlStreamReader &reader)
{
    // Replies are a handful of levels deep. The tree is built without recursion,
    // but copying and destroying it recurse, so a reply nested thousands of
    // levels deep is refused instead of exhausting the stack.
    constexpr qsizetype maxDepth = 256;
    // The elements not yet closed, outermost first. A child joins its parent only once its own end
    // tag is read.
    QList<XmlElement> open;
    open.append(startElement(reader));
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The outermost element counts as one level, so 256 levels pass and the 257th throws.
            if (open.size() >= maxDepth)
                throw XmlParseError("elements nested too deeply");
            open.append(startElement(reader));
            break;
        case QXmlStreamReader::EndElement: {
            XmlElement done = open.takeLast();
            if (open.isEmpty())
                return done;
            // The text has to be copied up before done is moved from. For <a>x<b>y</b>z</a>, the
            // text of a becomes "xyz".
            open.last().text += done.text;
            open.last().children.append(std::move(done));
            break;
        }
        case QXmlStreamReader::Characters:
            open.last().text += reader.text();
            break;
        default:
            break;
        }
    }
    // Reached when the input ends or fails before the outermost element closes; the call throws,
    // so no return follows.
    throwXmlReaderError(reader);
}
