/*
 * Turns an XML document into a sequence of tokens, pulled one at a time. The constructor either
 * decodes the body to UTF-16 and sets a cursor on it or hands the bytes to QXmlStreamReader. With
 * the own engine, readNext() looks at the character under the cursor and calls the reading
 * function for that construct, which moves the cursor past it. Start tags push onto a stack of
 * open elements and a stack of namespaces, and end tags pop both. Names, text and values are views
 * into the source or into one scratch string. Readers on one thread share a decode buffer, which
 * one reader at a time may hold.
 */
#include "servers/xmlpullreader.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Character classes of the ASCII range, looked up per character of a name,
// a text or an attribute value.
enum : unsigned char {
    kNameStart = 1,   // may begin a name
    kName = 2,        // may continue a name
    kTextStop = 4,    // ends a plain run of text: markup, a reference, a line end, "]]>"
    kValueStop = 8,   // ends a plain run of an attribute value
    kWhitespace = 16, // separates the parts of a tag
    kInvalid = 32,    // no XML character at all
};

// Builds the table at compile time. The order matters: control characters are marked invalid
// first, then plain assignments replace the entries of those XML permits.
constexpr std::array<unsigned char, 128> makeClasses()
{
    std::array<unsigned char, 128> classes{};
    for (int c = 0; c < 0x20; ++c)
        classes[c] = kInvalid | kTextStop | kValueStop;
    for (char16_t c : {u'\t', u'\n', u'\r', u' '})
        classes[c] = kWhitespace;
    // A tab or line feed passes unchanged through text but must stop a value, where it turns into
    // a space.
    classes[u'\t'] |= kValueStop;
    classes[u'\n'] |= kValueStop;
    // A carriage return stops both, because line ends are normalized to a single character in text
    // and in values.
    classes[u'\r'] |= kTextStop | kValueStop;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = kNameStart | kName;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = kNameStart | kName;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = kName;
    classes[u'_'] = kNameStart | kName;
    classes[u':'] = kNameStart | kName;
    classes[u'-'] = kName;
    classes[u'.'] = kName;
    classes[u'<'] = kTextStop | kValueStop;
    classes[u'&'] = kTextStop | kValueStop;
    // A bracket is legal in text on its own; it stops the run just so that readText() can look for
    // "]]>" there.
    classes[u']'] = kTextStop;
    // Both quotes stop a value here; readAttributeValue() lets through the one that did not open
    // it.
    classes[u'"'] = kValueStop;
    classes[u'\''] = kValueStop;
    return classes;
}

constexpr std::array<unsigned char, 128> kClasses = makeClasses();

// Takes single UTF-16 units from the readers of names. The gaps in the ranges are deliberate: 0xD7
// and 0xF7, the multiplication and division signs, begin no name.
bool isNameStartAbove127(char32_t c)
{
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           // Either half of a pair: the pair stands for a character above 0xFFFF.
           (c >= 0xD800 && c <= 0xDFFF);
}

// Adds what may continue a name but not begin it, such as the combining marks from 0x300 to 0x36F.
// ASCII is decided through kClasses before this is called.
bool isNameAbove127(char32_t c)
{
    return isNameStartAbove127(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

// The characters XML allows in a document at all; a reference to any other is refused.
bool isXmlCharacter(char32_t c)
{
    // Works on a whole code point, not on a UTF-16 unit, so surrogates are refused here:
    // "&#xD800;" is an error, and so is "&#0;".
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Within UTF-16 text the surrogates stand for characters above 0xFFFF; only
// 0xFFFE and 0xFFFF above the ASCII range are no characters.
bool isInvalidAbove127(char16_t c)
{
    return c >= 0xFFFE;
}

// Hashes the length and the first, middle and last characters, so the name must not be empty. The
// mask yields 0 to 63 and must match kBuckets. For "id" the sum is 10 + 105 + 300 + 700 = 1115,
// which lands in bucket 27.
int bucketOf(QStringView name)
{
    const qsizetype size = name.size();
    const unsigned hash = unsigned(size) * 5u + name[0].unicode() + name[size - 1].unicode() * 3u +
                          name[size / 2].unicode() * 7u;
    return int(hash & 63u);
}

// Ignores case, so a processing instruction named "XML" or "Xml" is refused like "xml".
bool isXmlName(QStringView name)
{
    return name.compare(u"xml", Qt::CaseInsensitive) == 0;
}

const QString kXmlNamespace = u"http://www.w3.org/XML/1998/namespace"_s;

// The text a body decodes into, kept per thread from one reply to the next:
// a list page decodes to a few hundred kilobytes, and a fresh block of that
// size per page costs more in the allocator than the decoding itself.
struct DecodeBuffer {
    QString text;
    // Set while a reader holds views into the text; decoding another body into it then would
    // overwrite what that reader still reads.
    bool inUse = false;
};
// Being per thread it needs no lock, but a reader that borrowed it must be destroyed on the thread
// that made it, since the destructor clears the flag of the thread it runs on.
thread_local DecodeBuffer t_decodeBuffer;

// What stays allocated once a reply is read: the usual page fits.
constexpr qsizetype kKeptBufferSize = 4 * 1024 * 1024;

} // namespace

// The attributes are held here because the reader returns them by value, while m_attributes keeps
// mere views of their names and values.
struct XmlPullReader::QtEngine {
    QXmlStreamReader reader;
    QXmlStreamAttributes attributes;
    int depth = 0;
};

XmlPullReader::XmlPullReader(const QByteArray &body) : m_body(body), m_fromBytes(true)
{
    // A UTF-16 or UTF-32 body begins with a byte order mark or with a zero
    // byte in its first characters; XML in UTF-8 has neither.
    const bool wide =
        body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE") || body.left(4).contains('\0');
    // UTF-16 without a byte order mark is caught by the zero byte: its first "<" is the bytes 3C
    // 00 or 00 3C.
    if (wide) {
        useQt();
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // A reader made while another reads on this thread decodes into its own.
    QString *text = &m_source;
    // The claim is made before decoding and stays until the destructor, even when decoding fails
    // and the other engine takes over.
    if (!t_decodeBuffer.inUse) {
        t_decodeBuffer.inUse = true;
        m_borrowsBuffer = true;
        text = &t_decodeBuffer.text;
    }
    // The required space is an upper bound for the decoded text, so the string is cut afterwards
    // to what was written.
    text->resize(decoder.requiredSpace(body.size()));
    QChar *end = decoder.appendToBuffer(text->data(), body);
    text->truncate(end - text->constData());
    // The original bytes go to the other engine. The cursor pointers stay null, which is harmless
    // because readNext() checks m_qt before it uses them.
    if (decoder.hasError()) {
        useQt();
        return;
    }
    // These pointers reach into the string's own storage, so neither m_source nor the borrowed
    // buffer may be changed while this reader lives.
    m_begin = reinterpret_cast<const char16_t *>(text->constData());
    m_pos = m_begin;
    m_end = m_begin + text->size();
}

// The member keeps the characters alive for the views. m_fromBytes stays false, which is how
// readDeclaration() knows to disregard a declared encoding.
XmlPullReader::XmlPullReader(const QString &text) : m_source(text)
{
    m_begin = reinterpret_cast<const char16_t *>(m_source.constData());
    m_pos = m_begin;
    m_end = m_begin + m_source.size();
}

XmlPullReader::~XmlPullReader()
{
    // A reader that decoded into its own m_source must leave the flag alone, since it belongs to
    // the reader still using the buffer.
    if (!m_borrowsBuffer)
        return;
    t_decodeBuffer.inUse = false;
    // The limit counts UTF-16 units, so a buffer of up to 8 MiB is kept and a larger one is given
    // back.
    if (t_decodeBuffer.text.capacity() > kKeptBufferSize)
        t_decodeBuffer.text = QString();
}

// The other engine starts again at the beginning of the document, so the switch is possible only
// before a token has been returned. That holds for the callers: the constructor, the declaration,
// and a DOCTYPE ahead of the root element.
void XmlPullReader::useQt()
{
    m_qt = std::make_unique<QtEngine>();
    if (m_fromBytes)
        m_qt->reader.addData(m_body);
    else
        m_qt->reader.addData(m_source);
}

// Follows the chain of one bucket, which runs in document order, so of two attributes with one
// local name in different namespaces the earlier is found.
std::optional<QStringView> XmlPullReader::attribute(QStringView name) const
{
    // bucketOf() cannot take an empty name, and without attributes the buckets may be unset or
    // left from an earlier element.
    if (name.isEmpty() || m_attributes.empty())
        return std::nullopt;
    for (int at = m_buckets[bucketOf(name)]; at >= 0; at = m_nextInBucket[at]) {
        const XmlPullAttribute &attribute = m_attributes[at];
        if (attribute.name == name)
            return attribute.value;
    }
    return std::nullopt;
}

// Reports the place where m_pos stands, so callers move it to the offending character first when
// it is elsewhere.
void XmlPullReader::fail(const QString &message, bool prematureEnd) const
{
    // The position is worked out only now: counting lines as the text goes
    // past would cost every reply that reads well.
    qsizetype line = 1;
    const char16_t *lineStart = m_begin;
    for (const char16_t *p = m_begin; p < m_pos; ++p) {
        if (*p == u'\n' || (*p == u'\r' && (p + 1 == m_end || p[1] != u'\n'))) {
            ++line;
            lineStart = p + 1;
        }
    }
    throw XmlParseError(QStringLiteral("%1 (line %2, column %3)")
                            .arg(message)
                            .arg(line)
                            .arg(m_pos - lineStart + 1)
                            .toStdString(),
                        prematureEnd);
}

// The flag lets a caller tell a document that was cut off from one that is malformed.
void XmlPullReader::failPrematureEnd() const
{
    fail(u"Premature end of document."_s, true);
}

// Reports whether anything was skipped, which is how callers enforce whitespace where it is
// mandatory. The test against 128 keeps the table lookup within bounds.
inline bool XmlPullReader::skipWhitespace()
{
    const char16_t *start = m_pos;
    while (m_pos < m_end && *m_pos < 128 && (kClasses[*m_pos] & kWhitespace))
        ++m_pos;
    return m_pos != start;
}

// Returns a view of the source and leaves the cursor on the first character that cannot continue
// the name. It overwrites m_nameHasColon, so a caller needing the flag must take it before another
// name is read: "p:a=" gives "p:a" and sets it.
inline QStringView XmlPullReader::readName(const char *what)
{
    const char16_t *start = m_pos;
    if (m_pos == m_end)
        failPrematureEnd();
    const char16_t first = *m_pos;
    if (first < 128 ? !(kClasses[first] & kNameStart) : !isNameStartAbove127(first))
        fail(u"Invalid %1 name."_s.arg(QLatin1StringView(what)));
    ++m_pos;
    bool colon = first == u':';
    while (m_pos < m_end) {
        const char16_t c = *m_pos;
        if (c < 128 ? !(kClasses[c] & kName) : !isNameAbove127(c))
            break;
        colon = colon || c == u':';
        ++m_pos;
    }
    m_nameHasColon = colon;
    return QStringView(start, m_pos);
}

// Maps the other reader's tokens onto ours, looping past comments, processing instructions and the
// document type, which are not reported.
XmlPullReader::Token XmlPullReader::readNextQt()
{
    QXmlStreamReader &reader = m_qt->reader;
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++m_qt->depth > kMaxDepth)
                throw XmlParseError("elements nested too deeply");
            m_depth = m_qt->depth;
            m_name = reader.name();
            m_qt->attributes = reader.attributes();
            m_attributes.clear();
            m_attributes.reserve(m_qt->attributes.size());
            for (const QXmlStreamAttribute &attribute : std::as_const(m_qt->attributes))
                m_attributes.push_back({attribute.name(), attribute.value()});
            // No namespaces are passed, as the check for repeated attributes is off while m_qt is
            // set.
            indexAttributes(nullptr);
            return Token::StartElement;
        case QXmlStreamReader::EndElement:
            // The depth is reported before it drops, so an end tag carries the same depth as its
            // start tag: 1, 2, 2, 1 for a root with one child.
            m_depth = m_qt->depth--;
            m_name = reader.name();
            m_attributes.clear();
            return Token::EndElement;
        case QXmlStreamReader::Characters:
            m_text = reader.text();
            m_attributes.clear();
            return Token::Characters;
        case QXmlStreamReader::EndDocument:
            // Later calls to readNext() return EndDocument at once without asking the reader
            // again.
            m_done = true;
            m_attributes.clear();
            return Token::EndDocument;
        case QXmlStreamReader::Invalid:
            throw XmlParseError(QStringLiteral("%1 (line %2, column %3)")
                                    .arg(reader.errorString())
                                    .arg(reader.lineNumber())
                                    .arg(reader.columnNumber())
                                    .toStdString(),
                                reader.error() == QXmlStreamReader::PrematureEndOfDocumentError);
        default:
            break;
        }
    }
}

XmlPullReader::Token XmlPullReader::readNext()
{
    if (m_done)
        return Token::EndDocument;
    if (m_qt)
        return readNextQt();
    // Views of the previous token into the scratch string end here; decoding for the next token
    // reuses its storage.
    m_attributes.clear();
    m_scratch.clear();
    // An empty element such as "<a/>" gave its StartElement on the previous call; its EndElement
    // is made up here without moving the cursor.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        const Open &open = m_open.back();
        m_name = open.localName;
        m_depth = int(m_open.size());
        // The entry is read through a reference into m_open, so it may be popped only after its
        // last use.
        m_namespaces.resize(open.namespaceMark);
        m_open.pop_back();
        return Token::EndElement;
    }
    if (!m_started) {
        m_started = true;
        // A byte order mark is no part of the document.
        if (m_pos < m_end && *m_pos == u'\xFEFF')
            ++m_pos;
        // Lines and columns are counted from here, so a byte order mark does not shift the first
        // column.
        m_begin = m_pos;
        const QStringView start(m_pos, m_end);
        // The character after "<?xml" must be whitespace, or "<?xml-stylesheet" would pass for a
        // declaration. The mask keeps the index inside the table for any character, and the last
        // test then rules out those above ASCII.
        if (start.startsWith(u"<?xml") && start.size() > 5 &&
            (kClasses[start[5].unicode() & 127] & kWhitespace) && start[5].unicode() < 128)
            readDeclaration();
        // The declaration may have named another encoding and so switched engines.
        if (m_qt)
            return readNextQt();
    }
    for (;;) {
        // The end is proper only after a complete root element: an empty body and an unclosed
        // element both count as premature.
        if (m_pos == m_end) {
            if (!m_open.empty() || !m_rootSeen)
                failPrematureEnd();
            m_done = true;
            return Token::EndDocument;
        }
        // Outside the root element whitespace is dropped without a token, and any other text is an
        // error.
        if (m_open.empty()) {
            skipWhitespace();
            if (m_pos == m_end)
                continue;
            if (*m_pos != u'<')
                fail(m_rootSeen ? u"Extra content at end of document."_s
                                : u"Start tag expected."_s);
        }
        if (*m_pos != u'<') {
            readText();
            return Token::Characters;
        }
        // Guards the look at the following character, as a document may break off right after "<".
        if (m_pos + 1 == m_end)
            failPrematureEnd();
        const char16_t next = m_pos[1];
        if (next == u'/')
            return readEndTag();
        if (next == u'?') {
            readProcessingInstruction();
            continue;
        }
        if (next == u'!') {
            switch (readMarkup()) {
            case Markup::Text:
                return Token::Characters;
            case Markup::ReadThroughQt:
                return readNextQt();
            case Markup::Skipped:
                break;
            }
            continue;
        }
        // A second root element is refused here, before its tag is read.
        if (m_open.empty() && m_rootSeen)
            fail(u"Extra content at end of document."_s);
        return readStartTag();
    }
}

// Checks for the end first, so a truncated document is reported as premature and not as a wrong
// character.
void XmlPullReader::expect(char16_t c, const char *what)
{
    if (m_pos == m_end)
        failPrematureEnd();
    if (*m_pos != c)
        fail(u"Expected %1."_s.arg(QLatin1StringView(what)));
    ++m_pos;
}

void XmlPullReader::readDeclaration()
{
    m_pos += 5; // "<?xml"
    // Reads one name and quoted value, preceded by whitespace. If an optional one is absent, the
    // cursor returns to before the whitespace, so with version followed by standalone the failed
    // look for encoding leaves that space for the next call.
    const auto pseudoAttribute = [this](QStringView name, bool required) -> QStringView {
        const char16_t *before = m_pos;
        const bool spaced = skipWhitespace();
        if (!spaced || !QStringView(m_pos, m_end).startsWith(name)) {
            if (required)
                fail(u"Expected '%1' in the XML declaration."_s.arg(name));
            m_pos = before;
            return QStringView();
        }
        m_pos += name.size();
        skipWhitespace();
        expect(u'=', "'='");
        skipWhitespace();
        if (m_pos == m_end)
            failPrematureEnd();
        const char16_t quote = *m_pos;
        if (quote != u'"' && quote != u'\'')
            fail(u"Expected ''' or '\"'."_s);
        const char16_t *start = ++m_pos;
        while (m_pos < m_end && *m_pos != quote)
            ++m_pos;
        if (m_pos == m_end)
            failPrematureEnd();
        const QStringView value(start, m_pos);
        ++m_pos;
        // Null means absent, so an empty value must not be null: standalone="" is thereby refused
        // instead of ignored.
        return value.isNull() ? QStringView(u"") : value;
    };
    if (pseudoAttribute(u"version", true) != u"1.0")
        fail(u"Unsupported XML version."_s);
    const QStringView encoding = pseudoAttribute(u"encoding", false);
    const QStringView standalone = pseudoAttribute(u"standalone", false);
    if (!standalone.isNull() && standalone != u"yes" && standalone != u"no")
        fail(u"Standalone accepts only yes or no."_s);
    skipWhitespace();
    expect(u'?', "'?>'");
    expect(u'>', "'?>'");
    // Text handed over as such was decoded already, whatever it says.
    if (m_fromBytes && !encoding.isNull() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0 &&
        encoding.compare(u"UTF8", Qt::CaseInsensitive) != 0)
        useQt();
}

void XmlPullReader::readProcessingInstruction()
{
    m_pos += 2; // "<?"
    const QStringView target = readName("processing instruction");
    if (isXmlName(target))
        fail(u"XML declaration not at start of document."_s);
    // At the end of input this passes, and the failed search for "?>" below reports the premature
    // end.
    if (m_pos < m_end && *m_pos != u'?' && !skipWhitespace())
        fail(u"Invalid processing instruction name."_s);
    const QStringView rest(m_pos, m_end);
    const qsizetype close = rest.indexOf(u"?>");
    if (close < 0) {
        // Moves the cursor so that the message names the end of the document, where the "?>" was
        // still missing.
        m_pos = m_end;
        failPrematureEnd();
    }
    m_pos += close + 2;
}

XmlPullReader::Markup XmlPullReader::readMarkup()
{
    const QStringView rest(m_pos, m_end);
    if (rest.startsWith(u"<!--")) {
        // "--" may only close a comment.
        const qsizetype dashes = rest.indexOf(u"--", 4);
        if (dashes < 0) {
            m_pos = m_end;
            failPrematureEnd();
        }
        m_pos += dashes + 2;
        if (m_pos == m_end)
            failPrematureEnd();
        // In "<!-- a -- b -->" the first inner pair of dashes is found and the comment refused,
        // although a proper end follows.
        if (*m_pos != u'>')
            fail(u"'--' inside a comment."_s);
        ++m_pos;
        return Markup::Skipped;
    }
    if (rest.startsWith(u"<![CDATA[")) {
        if (m_open.empty())
            fail(u"Character data outside the root element."_s);
        const qsizetype close = rest.indexOf(u"]]>", 9);
        if (close < 0) {
            m_pos = m_end;
            failPrematureEnd();
        }
        // The opening "<![CDATA[" is 9 characters long. An empty section leaves start equal to
        // stop and still yields a Characters token, with empty text.
        const char16_t *start = m_pos + 9;
        const char16_t *stop = m_pos + close;
        m_scratch.clear();
        bool plain = true;
        for (const char16_t *p = start; p < stop; ++p) {
            const char16_t c = *p;
            if (c < 128 ? (kClasses[c] & kInvalid) && c != u'\r' : isInvalidAbove127(c)) {
                m_pos = p;
                fail(u"Invalid XML character."_s);
            }
            if (c == u'\r') {
                // Copying begins at the first carriage return, with the run before it; a section
                // without one is returned as a view of the source. "a\r\nb" becomes "a\nb".
                if (plain) {
                    m_scratch.assign(start, p);
                    plain = false;
                }
                m_scratch.push_back(u'\n');
                if (p + 1 < stop && p[1] == u'\n')
                    ++p;
            } else if (!plain) {
                m_scratch.push_back(c);
            }
        }
        m_text = plain ? QStringView(start, stop)
                       : QStringView(m_scratch.data(), qsizetype(m_scratch.size()));
        m_pos = stop + 3;
        return Markup::Text;
    }
    if (rest.startsWith(u"<!DOCTYPE")) {
        // A document type may declare entities of its own: such a document
        // is left to the reader that knows them.
        if (m_rootSeen)
            fail(u"A DOCTYPE after the root element."_s);
        useQt();
        return Markup::ReadThroughQt;
    }
    // What remains may be the cut-off beginning of a known construct: "<!DOC" at the end is
    // premature, not malformed.
    if (rest.size() < 9 && (u"<!--"_s.startsWith(rest) || u"<![CDATA["_s.startsWith(rest) ||
                            u"<!DOCTYPE"_s.startsWith(rest)))
        failPrematureEnd();
    fail(u"Expected '--', '[CDATA[' or 'DOCTYPE'."_s);
}

// Consumes one reference from "&" to ";" and appends its character. The result is not scanned
// again, so "&lt;" yields a plain "<" that cannot open a tag.
void XmlPullReader::readReference(std::u16string &into)
{
    ++m_pos; // '&'
    if (m_pos == m_end)
        failPrematureEnd();
    if (*m_pos == u'#') {
        ++m_pos;
        const bool hex = m_pos < m_end && *m_pos == u'x';
        if (hex)
            ++m_pos;
        char32_t code = 0;
        bool any = false;
        bool tooLarge = false;
        while (m_pos < m_end && *m_pos != u';') {
            const char16_t c = *m_pos;
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                fail(u"Invalid character reference."_s);
            code = code * (hex ? 16 : 10) + char32_t(digit);
            // Once too large, the value is pinned to 0x110000 after each digit, so a long row of
            // digits cannot wrap around 32 bits into a valid character.
            tooLarge = tooLarge || code > 0x10FFFF;
            if (tooLarge)
                code = 0x110000;
            any = true;
            ++m_pos;
        }
        if (m_pos == m_end)
            failPrematureEnd();
        ++m_pos; // ';'
        // The flag catches "&#;" and "&#x;", which hold no digit.
        if (!any || !isXmlCharacter(code))
            fail(u"Invalid character reference."_s);
        // UTF-16 needs two units here: "&#x1F600;" becomes 0xD83D followed by 0xDE00.
        if (code > 0xFFFF) {
            into.push_back(QChar::highSurrogate(code));
            into.push_back(QChar::lowSurrogate(code));
        } else {
            into.push_back(char16_t(code));
        }
        return;
    }
    const QStringView name = readName("entity");
    if (m_pos == m_end)
        failPrematureEnd();
    if (*m_pos != u';')
        fail(u"Expected ';'."_s);
    ++m_pos;
    // These five names are predefined by XML. Others need a document type, and such documents go
    // to the other engine.
    if (name == u"amp")
        into.push_back(u'&');
    else if (name == u"lt")
        into.push_back(u'<');
    else if (name == u"gt")
        into.push_back(u'>');
    else if (name == u"quot")
        into.push_back(u'"');
    else if (name == u"apos")
        into.push_back(u'\'');
    else
        fail(u"Entity '%1' not declared."_s.arg(name));
}

// Reads up to the next "<" or the end of input. Running into the end is no error here, as the next
// readNext() finds the element still open.
void XmlPullReader::readText()
{
    const char16_t *start = m_pos;
    bool plain = true;
    while (m_pos < m_end) {
        const char16_t c = *m_pos;
        if (c < 128 ? !(kClasses[c] & kTextStop) : !isInvalidAbove127(c)) {
            if (!plain)
                m_scratch.push_back(c);
            ++m_pos;
            continue;
        }
        if (c == u'<')
            break;
        // The first character that needs handling moves the run so far into the scratch string,
        // and the rest is appended there. "a&amp;b" is returned as "a&b" from it, while plain text
        // stays a view.
        if (plain) {
            m_scratch.assign(start, m_pos);
            plain = false;
        }
        if (c == u'&') {
            readReference(m_scratch);
        } else if (c == u'\r') {
            m_scratch.push_back(u'\n');
            ++m_pos;
            if (m_pos < m_end && *m_pos == u'\n')
                ++m_pos;
        } else if (c == u']') {
            if (QStringView(m_pos, m_end).startsWith(u"]]>"))
                fail(u"Sequence ']]>' not allowed in content."_s);
            m_scratch.push_back(c);
            ++m_pos;
        } else {
            fail(u"Invalid XML character."_s);
        }
    }
    m_text = plain ? QStringView(start, m_pos)
                   : QStringView(m_scratch.data(), qsizetype(m_scratch.size()));
}

void XmlPullReader::readAttributeValue(RawAttribute &attribute)
{
    if (m_pos == m_end)
        failPrematureEnd();
    const char16_t quote = *m_pos;
    if (quote != u'"' && quote != u'\'')
        fail(u"Expected ''' or '\"'."_s);
    const char16_t otherQuote = quote == u'"' ? u'\'' : u'"';
    const char16_t *start = ++m_pos;
    // Most values need no decoding: they are looked at where they stand.
    while (m_pos < m_end) {
        const char16_t c = *m_pos;
        // The quote that did not open the value is ordinary content, as in "it's" between double
        // quotes.
        if ((c < 128 ? (kClasses[c] & kValueStop) : isInvalidAbove127(c)) && c != otherQuote)
            break;
        ++m_pos;
    }
    if (m_pos == m_end)
        failPrematureEnd();
    if (*m_pos == quote) {
        attribute.value = QStringView(start, m_pos);
        if (attribute.value.isNull())
            attribute.value = QStringView(u"");
        ++m_pos;
        return;
    }
    // An offset is stored instead of a view, because later values may make the scratch string
    // reallocate. With a="x&amp;y" b="1&#50;" it holds "x&y12", and b starts at 3 with size 2.
    attribute.valueAt = qsizetype(m_scratch.size());
    m_scratch.append(start, m_pos);
    for (;;) {
        if (m_pos == m_end)
            failPrematureEnd();
        const char16_t c = *m_pos;
        if (c == quote) {
            ++m_pos;
            break;
        }
        if (c < 128 ? !(kClasses[c] & kValueStop) : !isInvalidAbove127(c)) {
            m_scratch.push_back(c);
            ++m_pos;
        } else if (c == u'"' || c == u'\'') {
            m_scratch.push_back(c);
            ++m_pos;
        } else if (c == u'&') {
            // A line feed written as "&#10;" goes in unchanged here, while a literal one becomes a
            // space below.
            readReference(m_scratch);
        } else if (c == u'\t' || c == u'\n') {
            m_scratch.push_back(u' ');
            ++m_pos;
        } else if (c == u'\r') {
            // A line end, of one character or two, reads as one space.
            m_scratch.push_back(u' ');
            ++m_pos;
            if (m_pos < m_end && *m_pos == u'\n')
                ++m_pos;
        } else if (c == u'<') {
            fail(u"'<' in an attribute value."_s);
        } else {
            fail(u"Invalid XML character."_s);
        }
    }
    attribute.valueSize = qsizetype(m_scratch.size()) - attribute.valueAt;
}

// Gathers the attributes undecided in m_raw first, since a prefix may be declared by a later
// attribute of the same tag.
XmlPullReader::Token XmlPullReader::readStartTag()
{
    ++m_pos; // '<'
    const QStringView qualifiedName = readName("element");
    // Taken now, because each attribute name overwrites the flag.
    const bool prefixed = m_nameHasColon;
    m_raw.clear();
    for (;;) {
        const bool spaced = skipWhitespace();
        if (m_pos == m_end)
            failPrematureEnd();
        const char16_t c = *m_pos;
        if (c == u'>') {
            ++m_pos;
            break;
        }
        if (c == u'/') {
            ++m_pos;
            expect(u'>', "'>'");
            // The stack entry is pushed as for any element; the next readNext() removes it and
            // reports the end.
            m_pendingEnd = true;
            break;
        }
        // Attributes need whitespace between them, so a="1"b="2" is refused.
        if (!spaced)
            fail(u"Expected '>' or '/'."_s);
        RawAttribute &attribute = m_raw.emplace_back();
        attribute.qualifiedName = readName("attribute");
        // Must precede the value, where an entity such as "&amp;" is read as a name too and resets
        // the flag. The 1 just marks a colon; resolveStartTag() puts in the real size.
        attribute.prefixSize = m_nameHasColon ? 1 : 0;
        skipWhitespace();
        expect(u'=', "'='");
        skipWhitespace();
        readAttributeValue(attribute);
    }
    // The stack does not hold this element yet: with 255 open it becomes level 256 and is
    // accepted, with 256 open it is refused.
    if (int(m_open.size()) >= kMaxDepth)
        throw XmlParseError("elements nested too deeply");
    resolveStartTag(qualifiedName, prefixed);
    m_rootSeen = true;
    m_depth = int(m_open.size());
    return Token::StartElement;
}

// Searches from the innermost declaration outwards, so a prefix declared again on an inner element
// hides the outer one. The prefix "xml" is bound without a declaration.
QStringView XmlPullReader::resolvePrefix(QStringView prefix) const
{
    if (prefix == u"xml")
        return kXmlNamespace;
    for (auto it = m_namespaces.rbegin(); it != m_namespaces.rend(); ++it)
        if (it->prefix == prefix)
            return it->uri;
    fail(u"Namespace prefix '%1' not declared"_s.arg(prefix));
}

void XmlPullReader::resolveStartTag(QStringView qualifiedName, bool prefixed)
{
    // A name holds one colon at most, between its prefix and its local part.
    const auto prefixSize = [this](QStringView name) -> qsizetype {
        // For "p:item" the size is 1. The names ":a", "a:" and "a:b:c" are refused, and so is
        // "p:1a", whose local part begins with a digit.
        const qsizetype colon = name.indexOf(u':');
        if (colon < 0)
            return 0;
        if (colon == 0 || colon == name.size() - 1 || name.indexOf(u':', colon + 1) >= 0)
            fail(u"Invalid qualified name '%1'."_s.arg(name));
        const char16_t first = name[colon + 1].unicode();
        if (first < 128 ? !(kClasses[first] & kNameStart) : !isNameStartAbove127(first))
            fail(u"Invalid qualified name '%1'."_s.arg(name));
        return colon;
    };

    // Taken before this tag's declarations are added, so that its end can cut the list back to
    // this size.
    const qsizetype namespaceMark = qsizetype(m_namespaces.size());
    bool anyPrefixed = false;
    for (RawAttribute &attribute : m_raw) {
        // All values of the tag are decoded by now and the scratch string grows no more, so views
        // into it hold until the next token.
        if (attribute.value.isNull())
            attribute.value =
                QStringView(m_scratch.data() + attribute.valueAt, attribute.valueSize);
        if (attribute.value.isNull())
            attribute.value = QStringView(u"");
        const QStringView name = attribute.qualifiedName;
        // A default namespace may be empty, which undoes an outer one. The -1 keeps the
        // declaration out of the reported attributes.
        if (name == u"xmlns") {
            m_namespaces.push_back({QStringView(), attribute.value});
            attribute.prefixSize = -1;
            continue;
        }
        // A name that holds no colon (as the reading found) has no prefix.
        if (attribute.prefixSize > 0)
            attribute.prefixSize = prefixSize(name);
        // "xmlns:p" has a prefix of 5 characters, and the declared name "p" starts after the colon
        // at 6. Unlike the default one, its value may not be empty.
        if (attribute.prefixSize == 5 && name.startsWith(u"xmlns")) {
            if (attribute.value.isEmpty())
                fail(u"Illegal namespace declaration."_s);
            m_namespaces.push_back({name.mid(6), attribute.value});
            attribute.prefixSize = -1;
            continue;
        }
        anyPrefixed = anyPrefixed || attribute.prefixSize > 0;
    }

    const qsizetype elementPrefix = prefixed ? prefixSize(qualifiedName) : 0;
    // The result is not needed; the call is there to throw for an undeclared prefix.
    if (elementPrefix > 0)
        resolvePrefix(qualifiedName.left(elementPrefix));
    m_name = elementPrefix > 0 ? qualifiedName.mid(elementPrefix + 1) : qualifiedName;
    m_open.push_back({qualifiedName, m_name, namespaceMark});

    // Two prefixed attributes of one local name clash when their prefixes
    // name one namespace: the namespaces are told apart by their addresses.
    std::vector<QStringView> uris;
    if (anyPrefixed)
        uris.reserve(m_raw.size());
    m_attributes.reserve(m_raw.size());
    for (const RawAttribute &attribute : m_raw) {
        if (attribute.prefixSize < 0)
            continue;
        const QStringView name = attribute.qualifiedName;
        if (attribute.prefixSize > 0) {
            uris.push_back(resolvePrefix(name.left(attribute.prefixSize)));
            m_attributes.push_back({name.mid(attribute.prefixSize + 1), attribute.value});
        } else {
            // Keeps the list in step with m_attributes, entry for entry. A null entry cannot equal
            // a prefixed one, as a prefix is not bound to an empty address.
            if (anyPrefixed)
                uris.push_back(QStringView());
            m_attributes.push_back({name, attribute.value});
        }
    }
    indexAttributes(anyPrefixed ? &uris : nullptr);
}

void XmlPullReader::indexAttributes(const std::vector<QStringView> *uris)
{
    // With the own engine (a list of the attributes' namespace addresses, or
    // none) a repeated attribute is an error; QXmlStreamReader checked its own.
    const bool check = !m_qt;
    m_buckets.fill(-1);
    // Sized in full before linking starts, as the loop holds pointers to its elements.
    m_nextInBucket.assign(m_attributes.size(), -1);
    for (int i = 0; i < int(m_attributes.size()); ++i) {
        const QStringView name = m_attributes[i].name;
        // Walks to the end of the chain and appends there, which keeps document order and passes
        // each earlier attribute that could be a duplicate.
        int *link = &m_buckets[bucketOf(name)];
        while (*link >= 0) {
            // With p and q bound to one address, p:a and q:a clash; bound to two, both stay.
            // Without a list, equal names suffice.
            if (check && m_attributes[*link].name == name &&
                (!uris || (*uris)[*link] == (*uris)[i])) {
                // Point at the tag for the message: the values are read already.
                fail(u"Attribute '%1' redefined."_s.arg(name));
            }
            link = &m_nextInBucket[*link];
        }
        *link = i;
    }
}

XmlPullReader::Token XmlPullReader::readEndTag()
{
    m_pos += 2; // "</"
    const QStringView qualifiedName = readName("element");
    skipWhitespace();
    expect(u'>', "'>'");
    if (m_open.empty())
        fail(u"End tag without a start tag."_s);
    const Open &open = m_open.back();
    // Compares the names as written, prefix included, so "</q:a>" does not close "<p:a>" even if
    // both prefixes mean one namespace.
    if (open.qualifiedName != qualifiedName)
        fail(u"Opening and ending tag mismatch."_s);
    m_name = open.localName;
    m_depth = int(m_open.size());
    // Drops the declarations made by this element, so its prefixes are unknown to what follows.
    m_namespaces.resize(open.namespaceMark);
    m_open.pop_back();
    return Token::EndElement;
}
