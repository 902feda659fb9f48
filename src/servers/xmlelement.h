#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QXmlStreamAttributes;
class QXmlStreamReader;

// One element of a parsed XML reply: its local name (namespaces are dropped,
// replies put everything in one default namespace), its attributes, its direct
// child elements in document order and its text content.
struct XmlElement {
    QString name;
    QList<std::pair<QString, QString>> attributes;
    QList<XmlElement> children;
    // Every text and character-data node among the descendants, in document order.
    QString text;

    std::optional<QString> attribute(QStringView attributeName) const;
    bool hasAttribute(QStringView attributeName) const;
    const XmlElement *firstChild(QStringView childName) const;
};

// The attributes of one element, wherever they are read: an XmlElement, or
// the start of an element that a QXmlStreamReader stands on, so that a list is
// mapped as it streams past. Valid as long as what it looks at.
class XmlAttributeView {
public:
    XmlAttributeView(const XmlElement &element);
    XmlAttributeView(QStringView name, const QXmlStreamAttributes &attributes);

    QStringView elementName() const { return m_name; }
    // The value as it stands in the element; none when the element lacks it.
    std::optional<QStringView> value(QStringView attributeName) const;
    std::optional<QString> attribute(QStringView attributeName) const;

private:
    QStringView m_name;
    const XmlElement *m_element = nullptr;
    const QXmlStreamAttributes *m_stream = nullptr;
};

// Raised for a body that is not well-formed XML; what() is the parser's message.
class XmlParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws XmlParseError with the reader's message and position.
[[noreturn]] void throwXmlReaderError(const QXmlStreamReader &reader);

// Reads the element whose start the reader stands on, with everything inside
// it; leaves the reader on its end. Throws XmlParseError when the reader fails.
XmlElement readXmlElement(QXmlStreamReader &reader);

// Reads the elements of one reply one after another (the entries of a list,
// each mapped and dropped before the next), sharing one copy of every element
// and attribute name among them.
class XmlElementReader {
public:
    XmlElementReader();
    ~XmlElementReader();
    XmlElementReader(const XmlElementReader &) = delete;
    XmlElementReader &operator=(const XmlElementReader &) = delete;

    // As readXmlElement.
    XmlElement read(QXmlStreamReader &reader);
    // The element the reader stands on, with its attributes only.
    XmlElement start(const QXmlStreamReader &reader);

private:
    struct Names;
    std::unique_ptr<Names> m_names;
};
