#pragma once

#include "servers/xmlpullreader.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>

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
// the start of an element that an XmlPullReader stands on, so that a list is
// mapped as it streams past (looked up through the reader's index). Valid as
// long as what it looks at.
class XmlAttributeView {
public:
    XmlAttributeView(const XmlElement &element);
    explicit XmlAttributeView(const XmlPullReader &reader);

    QStringView elementName() const { return m_name; }
    // The value as it stands in the element; none when the element lacks it.
    std::optional<QStringView> value(QStringView attributeName) const;
    std::optional<QString> attribute(QStringView attributeName) const;

private:
    QStringView m_name;
    const XmlElement *m_element = nullptr;
    const XmlPullReader *m_reader = nullptr;
};

// Reads the element whose start the reader stands on, with everything inside
// it; leaves the reader on its end. Throws XmlParseError when the reader fails.
XmlElement readXmlElement(XmlPullReader &reader);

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
    XmlElement read(XmlPullReader &reader);
    // The element the reader stands on, with its attributes only.
    XmlElement start(const XmlPullReader &reader);

private:
    struct Names;
    std::unique_ptr<Names> m_names;
};
