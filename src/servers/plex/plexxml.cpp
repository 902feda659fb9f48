/*
 * Turns the text of a Plex reply into XmlElement trees and reads typed values from their
 * attributes. Both parsing entry points share one pull loop, which either builds the whole tree or
 * streams the root's children to a callback. Attribute problems and malformed XML surface as the
 * same exception type, so a caller needs one handler for both.
 */
#include "servers/plex/plexxml.h"

using namespace Qt::StringLiterals;

namespace {

// Reads a whole reply, handing each child of the root element to `entry`
// when one is given (the root then comes back without children).
XmlElement readPlexRoot(const QString &text,
                        const std::function<void(const XmlElement &entry)> *entry)
{
    XmlPullReader reader(text);
    XmlElementReader elements;
    std::optional<XmlElement> root;
    bool rootStarted = false;
    try {
        for (;;) {
            const XmlPullReader::Token token = reader.readNext();
            if (token == XmlPullReader::Token::EndDocument)
                break;
            if (token != XmlPullReader::Token::StartElement)
                continue;
            rootStarted = true;
            if (!entry) {
                root = elements.read(reader);
                continue;
            }
            root = elements.start(reader);
            // Counts on elements.read consuming a child through its end tag; an end tag met here
            // is then the root's own and ends the list.
            for (;;) {
                const XmlPullReader::Token inside = reader.readNext();
                if (inside == XmlPullReader::Token::EndElement)
                    break;
                if (inside == XmlPullReader::Token::StartElement)
                    (*entry)(elements.read(reader));
            }
        }
    } catch (const XmlParseError &error) {
        // Text that ends before any start tag counts as empty. Once the root has started, a
        // premature end keeps its own error, so a truncated reply is not mistaken for an empty
        // one.
        if (!rootStarted && error.prematureEnd())
            throw XmlParseError("Empty XML document");
        throw;
    }
    // Needs a start tag to have been seen: the reader has to throw on a rootless document before
    // it reports EndDocument.
    return std::move(*root);
}

} // namespace

XmlElement parsePlexXml(const QString &text)
{
    return readPlexRoot(text, nullptr);
}

XmlElement readPlexEntries(const QString &text,
                           const std::function<void(const XmlElement &entry)> &entry)
{
    return readPlexRoot(text, &entry);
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
    // Base 10 is fixed, so a prefix such as "0x" is refused rather than interpreted.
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

// The pointers refer into element.children, so the element must outlive the result and its
// children must not be changed meanwhile. Only direct children are searched, in document order.
std::vector<const XmlElement *> plexChildrenNamed(const XmlElement &element, QStringView name)
{
    std::vector<const XmlElement *> found;
    for (const XmlElement &child : element.children) {
        if (child.name == name)
            found.push_back(&child);
    }
    return found;
}
