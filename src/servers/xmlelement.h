#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <utility>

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
