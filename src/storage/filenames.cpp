/*
 * Turns arbitrary text into single file name components and compares paths, working on text alone
 * without touching the disk. Titles take a one-way route that replaces or drops characters, while
 * ids and extensions take a reversible percent encoding. A cache file name joins two encoded parts
 * with a bare dot, and reading the id back means cutting at the first dot and decoding. Limits are
 * counted in UTF-8 bytes, and a part that exceeds its limit becomes a hash that decoding refuses.
 */
#include "filenames.h"

#include "core/utils.h"

#include <QFile>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// Room in a cache file name for the longest companion suffix (".part", ".mime").
constexpr int kCompanionBytes = 5;
// An extension longer than this is hashed like a long id.
constexpr int kMaxExtensionBytes = 40;
// Starts every hashed part: encodeFileNamePart never writes "%" twice in a row.
constexpr char16_t kHashedMark[] = u"%%";

// Also true for empty text, though isUsable rejects that before asking.
bool isDotsOnly(const QString &text)
{
    for (QChar c : text)
        if (c != u'.')
            return false;
    return true;
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// A surrogate pair is counted once, at its high half, as 4 bytes; a lone surrogate counts as 3.
// "é" gives 2 and "中" gives 3.
int utf8Length(const QString &text, qsizetype at)
{
    const char16_t c = text.at(at).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return 4;
    return 3;
}

// The longest head of `text` of at most `maxBytes` UTF-8 bytes, never
// splitting a surrogate pair.
QString cutToBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const int length = utf8Length(text, i);
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        // Only a surrogate pair has length 4, and it takes two QChars.
        i += length == 4 ? 2 : 1;
    }
    return text.left(i);
}

QString clean(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The dot test looks at the output so far, so a run shrinks to its first dot: "a...b"
        // becomes "a.b".
        if (c == u'/' || c == u'\\')
            out += u'_';
        else if (isControl(c))
            out += u' ';
        else if (c == u'.' && out.endsWith(u'.'))
            continue;
        else
            out += c;
    }
    // The first trim keeps outer spaces from using up the byte limit; the second removes a space
    // that the cut may leave at the end.
    return cutToBytes(out.trimmed(), kMaxFileNameBytes).trimmed();
}

bool isUsable(const QString &name)
{
    return !name.isEmpty() && !isDotsOnly(name);
}

bool keepsByte(uchar b)
{
    if (b >= 0x80)
        return true; // part of a UTF-8 sequence: readable, and never "/" or a control
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'))
        return true;
    switch (b) {
    case '-':
    case '_':
    case '+':
    case '~':
    case '@':
    case ',':
    case '=':
    case ' ':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower case is not canonical
}

// The mark and 32 hex digits make 34 bytes, which fits the extension limit of 40. Decoding fails
// at once because the second "%" is no hex digit.
QString hashedPart(const QString &text)
{
    return QString::fromUtf16(kHashedMark) + md5HexOfBytes(text.toUtf8());
}

QString boundedPart(const QString &text, int maxBytes)
{
    const QString encoded = encodeFileNamePart(text);
    // Empty text is hashed as well, so neither side of the dot in a cache file name is ever empty.
    if (text.isEmpty() || encoded.toUtf8().size() > maxBytes)
        return hashedPart(text);
    return encoded;
}

std::filesystem::path normalPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString()).lexically_normal();
}

} // namespace

bool isSafeFileName(const QString &name)
{
    // The ".." test covers the whole name, so "a..b" is refused too.
    if (!isUsable(name) || name.toUtf8().size() > kMaxFileNameBytes || name.contains(u".."_s))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || isControl(c))
            return false;
    return true;
}

QString sanitizeFileName(const QString &text, const QString &fallback)
{
    const QString name = clean(text);
    if (isUsable(name))
        return name;
    const QString second = clean(fallback);
    return isUsable(second) ? second : u"_"_s;
}

QString encodeFileNamePart(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto b = uchar(ch);
        if (keepsByte(b)) {
            out += ch;
        } else {
            // The byte is split into its high and low four bits: "." is 0x2E and becomes "%2E", so
            // "a.b" is written "a%2Eb".
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return QString::fromUtf8(out);
}

std::optional<QString> decodeFileNamePart(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto b = uchar(utf8.at(i));
        if (b != '%') {
            // A bare byte that the encoder would have escaped, such as ".", cannot come from it.
            if (!keepsByte(b))
                return std::nullopt;
            out += char(b);
            continue;
        }
        // Both digits must exist: in "a%2" the "%" is at 1 and the size is 3, so 1 + 2 >= 3
        // refuses it.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(utf8.at(i + 1));
        const int low = hexValue(utf8.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    // Decoding alone would accept "%41" as "A", but "A" encodes to itself, so the comparison below
    // refuses that spelling.
    const QString text = QString::fromUtf8(out);
    // Only the one spelling encodeFileNamePart writes reads back (no stray
    // escapes of kept bytes, no broken UTF-8).
    if (encodeFileNamePart(text) != name)
        return std::nullopt;
    return text;
}

QString cacheFileName(const QString &songId, const QString &extension)
{
    const QString ext = boundedPart(extension, kMaxExtensionBytes);
    // The id gets what the extension, the dot and a companion suffix leave: for "mp3" that is 255
    // - 5 - 1 - 3 = 246 bytes.
    const int idBytes = kMaxFileNameBytes - kCompanionBytes - 1 - int(ext.toUtf8().size());
    return boundedPart(songId, idBytes) + u'.' + ext;
}

std::optional<QString> songIdOfCacheFile(const QString &fileName)
{
    // Cutting at the first dot also handles companions: "a%2Eb.mp3.part" gives "a.b". A name
    // without a dot is decoded whole.
    const qsizetype dot = fileName.indexOf(u'.');
    return decodeFileNamePart(dot < 0 ? fileName : fileName.left(dot));
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const std::filesystem::path inner = normalPath(path);
    std::filesystem::path outer = normalPath(folder);
    // "a/b/" and "a/b" are one folder.
    if (!outer.has_filename() && outer.has_parent_path())
        outer = outer.parent_path();
    // Whole components are compared, so "/music2/a" is not inside "/music". A path with a trailing
    // slash ends in an empty component; if only that remains, the path is the folder itself.
    auto it = inner.begin();
    for (const auto &component : outer) {
        if (it == inner.end() || *it != component)
            return false;
        ++it;
    }
    // Something must remain, and it must not climb back out.
    if (it == inner.end() || (it->empty() && std::next(it) == inner.end()))
        return false;
    // Normalising leaves ".." only at the front of a relative path: with folder ".." and path
    // "../../x", the rest is "../x", which lies outside.
    for (; it != inner.end(); ++it)
        if (*it == "..")
            return false;
    return true;
}
