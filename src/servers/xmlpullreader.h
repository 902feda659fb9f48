#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for a body that is not well-formed XML; what() is the message with
// the line and column where reading stopped.
class XmlParseError : public std::runtime_error {
public:
    explicit XmlParseError(const std::string &message, bool prematureEnd = false)
        : std::runtime_error(message), m_prematureEnd(prematureEnd)
    {
    }
    // The document ended before its root element was closed (or began).
    bool prematureEnd() const { return m_prematureEnd; }

private:
    bool m_prematureEnd = false;
};

// One attribute of the element a reader stands on: its local name (the
// prefix dropped) and its value with references resolved and whitespace
// normalized.
struct XmlPullAttribute {
    QStringView name;
    QStringView value;
};

// Reads the XML replies of our servers token by token. The replies are UTF-8
// documents without a document type, read here directly; anything else (a
// declared encoding other than UTF-8, a UTF-16 body, bytes that are no UTF-8,
// a DOCTYPE) is read through QXmlStreamReader instead, so both kinds of body
// read as they always did. Namespace declarations are checked but not
// reported, and prefixes are dropped from names. What a token gives (names,
// attributes, text) stays valid until the next readNext().
class XmlPullReader {
public:
    enum class Token { StartElement, EndElement, Characters, EndDocument };

    // The raw reply body: UTF-8 unless it says otherwise.
    explicit XmlPullReader(const QByteArray &body);
    // Text decoded already; an encoding its declaration names is not looked at.
    explicit XmlPullReader(const QString &text);
    ~XmlPullReader();
    XmlPullReader(const XmlPullReader &) = delete;
    XmlPullReader &operator=(const XmlPullReader &) = delete;

    // The next element start, element end or text; EndDocument once the root
    // element closed and nothing but comments, processing instructions and
    // whitespace followed. Throws XmlParseError for what is not well-formed,
    // and for elements nested deeper than kMaxDepth.
    Token readNext();

    // Of the element a StartElement or EndElement token stands on: its local
    // name and its depth (1 for the root element).
    QStringView name() const { return m_name; }
    int depth() const { return m_depth; }
    // Of a StartElement: its attributes in document order, and the first one
    // of a local name, found through an index built once per element.
    const std::vector<XmlPullAttribute> &attributes() const { return m_attributes; }
    std::optional<QStringView> attribute(QStringView name) const;
    // Of a Characters token: a run of text or a CDATA section.
    QStringView text() const { return m_text; }

    // Whether the body went to QXmlStreamReader (see the class comment).
    bool readsThroughQt() const { return m_qt != nullptr; }

    // Replies are a handful of levels deep; what is nested deeper is refused,
    // so that nothing built from a reply exhausts the stack.
    static constexpr int kMaxDepth = 256;

private:
    struct QtEngine;
    struct Open {
        QStringView qualifiedName;
        QStringView localName;
        qsizetype namespaceMark;
    };
    struct Namespace {
        QStringView prefix;
        QStringView uri;
    };
    struct RawAttribute {
        QStringView qualifiedName;
        QStringView value; // null: decoded into m_scratch at valueAt
        qsizetype valueAt = 0;
        qsizetype valueSize = 0;
        qsizetype prefixSize = 0; // 0: no prefix; -1: a namespace declaration
    };
    enum class Markup { Skipped, Text, ReadThroughQt };

    void useQt();
    Token readNextQt();
    Token readStartTag();
    Token readEndTag();
    void readText();
    void readDeclaration();
    void readProcessingInstruction();
    Markup readMarkup();
    QStringView readName(const char *what);
    void readAttributeValue(RawAttribute &attribute);
    void readReference(std::u16string &into);
    bool skipWhitespace();
    void expect(char16_t c, const char *what);
    void resolveStartTag(QStringView qualifiedName, bool prefixed);
    QStringView resolvePrefix(QStringView prefix) const;
    void indexAttributes(const std::vector<QStringView> *uris);
    [[noreturn]] void fail(const QString &message, bool prematureEnd = false) const;
    [[noreturn]] void failPrematureEnd() const;

    QByteArray m_body; // what the QXmlStreamReader reads, when it is used
    QString m_source;
    bool m_fromBytes = false;
    bool m_borrowsBuffer = false; // decoded into the thread's buffer
    const char16_t *m_begin = nullptr;
    const char16_t *m_pos = nullptr;
    const char16_t *m_end = nullptr;
    bool m_started = false;
    bool m_rootSeen = false;
    bool m_pendingEnd = false;
    bool m_done = false;
    bool m_nameHasColon = false; // of the name read last
    std::vector<Open> m_open;
    std::vector<Namespace> m_namespaces;
    std::vector<RawAttribute> m_raw;
    std::u16string m_scratch;

    QStringView m_name;
    int m_depth = 0;
    QStringView m_text;
    std::vector<XmlPullAttribute> m_attributes;
    // The index: the first attribute of each bucket of names, and the next
    // attribute of the same bucket.
    static constexpr int kBuckets = 64;
    std::array<int, kBuckets> m_buckets{};
    std::vector<int> m_nextInBucket;

    std::unique_ptr<QtEngine> m_qt;
};
