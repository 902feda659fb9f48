#include "xmlelement.h"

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

XmlAttributeView::XmlAttributeView(const XmlPullReader &reader)
    : m_name(reader.name()), m_reader(&reader)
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
    return m_reader->attribute(attributeName);
}

std::optional<QString> XmlAttributeView::attribute(QStringView attributeName) const
{
    if (m_element)
        return m_element->attribute(attributeName);
    const std::optional<QStringView> found = value(attributeName);
    return found ? std::optional<QString>(found->toString()) : std::nullopt;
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

XmlElement startElement(const XmlPullReader &reader, NameCache &names)
{
    XmlElement element;
    element.name = names.get(reader.name());
    const std::vector<XmlPullAttribute> &attributes = reader.attributes();
    element.attributes.reserve(qsizetype(attributes.size()));
    for (const XmlPullAttribute &attribute : attributes)
        element.attributes.append({names.get(attribute.name), attribute.value.toString()});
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

XmlElement XmlElementReader::start(const XmlPullReader &reader)
{
    return startElement(reader, m_names->cache);
}

XmlElement readXmlElement(XmlPullReader &reader)
{
    return XmlElementReader().read(reader);
}

XmlElement XmlElementReader::read(XmlPullReader &reader)
{
    // The tree is built without recursion; copying and destroying it recurse,
    // which the reader's bound on nesting keeps within the stack.
    NameCache &names = m_names->cache;
    QList<XmlElement> open;
    open.append(startElement(reader, names));
    for (;;) {
        switch (reader.readNext()) {
        case XmlPullReader::Token::StartElement:
            open.append(startElement(reader, names));
            break;
        case XmlPullReader::Token::EndElement: {
            XmlElement done = open.takeLast();
            if (open.isEmpty())
                return done;
            open.last().text += done.text;
            open.last().children.append(std::move(done));
            break;
        }
        case XmlPullReader::Token::Characters:
            open.last().text += reader.text();
            break;
        case XmlPullReader::Token::EndDocument:
            // The reader fails a document that ends inside an element first.
            throw XmlParseError("Premature end of document.", true);
        }
    }
}
