#include "xmlelement.h"

#include <QXmlStreamReader>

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

XmlAttributeView::XmlAttributeView(const XmlElement &element)
    : m_name(element.name), m_element(&element)
{
}

XmlAttributeView::XmlAttributeView(QStringView name, const QXmlStreamAttributes &attributes)
    : m_name(name), m_stream(&attributes)
{
}

std::optional<QStringView> XmlAttributeView::value(QStringView attributeName) const
{
    if (m_element) {
        for (const auto &[key, value] : m_element->attributes)
            if (key == attributeName)
                return QStringView(value);
        return std::nullopt;
    }
    for (const QXmlStreamAttribute &attribute : *m_stream)
        if (attribute.name() == attributeName)
            return attribute.value();
    return std::nullopt;
}

std::optional<QString> XmlAttributeView::attribute(QStringView attributeName) const
{
    if (m_element)
        return m_element->attribute(attributeName);
    const std::optional<QStringView> found = value(attributeName);
    return found ? std::optional<QString>(found->toString()) : std::nullopt;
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

// A list reply repeats the same few element and attribute names for every
// entry, in the same order: handing out one shared copy of each saves an
// allocation per attribute of a 500-song page. The cursor makes the usual hit
// the first comparison.
class NameCache {
public:
    QString get(QStringView name)
    {
        const qsizetype count = m_names.size();
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype at = (m_next + i) % count;
            if (m_names.at(at) == name) {
                m_next = (at + 1) % count;
                return m_names.at(at);
            }
        }
        QString copy = name.toString();
        if (count < kMaxNames)
            m_names.append(copy);
        return copy;
    }

private:
    static constexpr qsizetype kMaxNames = 128;
    QList<QString> m_names;
    qsizetype m_next = 0;
};

XmlElement startElement(const QXmlStreamReader &reader, NameCache &names)
{
    XmlElement element;
    element.name = names.get(reader.name());
    const QXmlStreamAttributes attributes = reader.attributes();
    element.attributes.reserve(attributes.size());
    for (const QXmlStreamAttribute &attribute : attributes)
        element.attributes.append({names.get(attribute.name()), attribute.value().toString()});
    return element;
}

} // namespace

struct XmlElementReader::Names {
    NameCache cache;
};

XmlElementReader::XmlElementReader() : m_names(std::make_unique<Names>())
{
}

XmlElementReader::~XmlElementReader() = default;

XmlElement XmlElementReader::start(const QXmlStreamReader &reader)
{
    return startElement(reader, m_names->cache);
}

XmlElement readXmlElement(QXmlStreamReader &reader)
{
    return XmlElementReader().read(reader);
}

XmlElement XmlElementReader::read(QXmlStreamReader &reader)
{
    // Replies are a handful of levels deep. The tree is built without recursion,
    // but copying and destroying it recurse, so a reply nested thousands of
    // levels deep is refused instead of exhausting the stack.
    constexpr qsizetype maxDepth = 256;
    NameCache &names = m_names->cache;
    QList<XmlElement> open;
    open.append(startElement(reader, names));
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (open.size() >= maxDepth)
                throw XmlParseError("elements nested too deeply");
            open.append(startElement(reader, names));
            break;
        case QXmlStreamReader::EndElement: {
            XmlElement done = open.takeLast();
            if (open.isEmpty())
                return done;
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
    throwXmlReaderError(reader);
}
