/*
 * Turns Chinese characters into pinyin with a lookup table that is unpacked from two packed
 * strings on first use and then shared. convert walks a text by code point, finds each one's
 * syllable index and lets the caller's function append the whole syllable or its first letter;
 * anything with index 0 is copied unchanged. Texts without a character from kLowestChinese upwards
 * skip the table altogether. nameIndexLetter builds on the initials to choose an index letter.
 */
#include "pinyin.h"

#include "pinyintable.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Every Chinese character lies above this; texts without any take the fast path.
constexpr char32_t kLowestChinese = 0x3007;
// The basic-plane characters are looked up directly, the rare ones by search.
constexpr char32_t kDenseEnd = 0x10000;

// Both lookups give an index into syllables, where 0 means no reading. The dense vector is
// addressed by offset from firstCodePoint; sparse must stay sorted by code point for the binary
// search.
struct Table {
    std::vector<QString> syllables; // index 0: no reading
    std::vector<quint16> dense;     // code point - firstCodePoint -> index
    std::vector<std::pair<char32_t, quint16>> sparse;

    quint16 indexOf(char32_t cp) const
    {
        if (cp < PinyinTable::firstCodePoint)
            return 0;
        if (cp < kDenseEnd) {
            const size_t at = cp - PinyinTable::firstCodePoint;
            // dense ends at the last basic-plane character that was filled in, so a higher one is
            // past its end and has no reading.
            return at < dense.size() ? dense[at] : 0;
        }
        auto it = std::lower_bound(sparse.begin(), sparse.end(), cp,
                                   [](const auto &entry, char32_t c) { return entry.first < c; });
        return it != sparse.end() && it->first == cp ? it->second : 0;
    }
};

// The value of a base-64 digit in the order 0-9, A-Z, a-z, "+", with any other character counting
// as 63.
int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return c == '+' ? 62 : 63;
}

Table buildTable()
{
    Table table;
    // The empty entry takes index 0, so the first real syllable gets index 1.
    table.syllables.emplace_back();
    for (const QByteArray &word : QByteArray(PinyinTable::syllables).split(' '))
        table.syllables.push_back(QString::fromLatin1(word));

    const char *p = PinyinTable::readings;
    const char *end = p + std::strlen(p);
    char32_t cp = PinyinTable::firstCodePoint;
    // Two digits give the syllable index of the current code point: "1A" is 1 * 64 + 10 = 74. A
    // "~" with two digits skips that many code points instead, at most 4095, so a longer gap takes
    // several skips.
    while (p + 1 < end) {
        if (*p == '~') {
            cp += char32_t(digit(p[1]) * 64 + digit(p[2]));
            p += 3;
            continue;
        }
        const auto index = quint16(digit(p[0]) * 64 + digit(p[1]));
        p += 2;
        if (cp < kDenseEnd) {
            const size_t at = cp - PinyinTable::firstCodePoint;
            // Skipped code points are filled with 0 and so read as having no reading.
            if (table.dense.size() <= at)
                table.dense.resize(at + 1, 0);
            table.dense[at] = index;
        } else {
            // cp only grows, so the entries arrive already sorted as indexOf needs them.
            table.sparse.emplace_back(cp, index);
        }
        ++cp;
    }
    return table;
}

const Table &table()
{
    static const Table instance = buildTable();
    return instance;
}

bool hasChinese(QStringView text)
{
    // Surrogates lie above the limit too, so a text with rare characters or emoji also takes the
    // slow path.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= kLowestChinese; });
}

template <typename Append> QString convert(QStringView text, Append append)
{
    if (!hasChinese(text))
        return text.toString();
    const Table &t = table();
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        char32_t cp = text[i].unicode();
        // A valid surrogate pair is joined into one code point and consumed as two units; an
        // unpaired surrogate is handled as a single unit.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const quint16 index = t.indexOf(cp);
        if (index)
            append(out, t.syllables[index]);
        else
            out.append(text.sliced(i, length));
        i += length;
    }
    return out;
}

} // namespace

QString chineseToPinyin(QStringView text)
{
    return convert(text, [](QString &out, const QString &syllable) { out.append(syllable); });
}

QString chineseToPinyinInitials(QStringView text)
{
    return convert(text, [](QString &out, const QString &syllable) { out.append(syllable[0]); });
}

QString chineseToPinyinInitials(const QString &text)
{
    // Checked here because the view overload would have to build a new string even for unchanged
    // text.
    if (!hasChinese(text))
        return text;
    return chineseToPinyinInitials(QStringView(text));
}

QString nameIndexLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("#");
    // A character outside the basic plane is one letter too, not half of one.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    const QString initial = chineseToPinyinInitials(QStringView(name).left(length)).toUpper();
    // Upper-casing can lengthen the text, and a character without a reading may yield no A-Z
    // letter at all; the first that fits wins.
    for (const QChar c : initial) {
        if (c >= u'A' && c <= u'Z')
            return QString(c);
    }
    return QStringLiteral("#");
}

QString pinyinOfCodePoint(char32_t codePoint)
{
    // Index 0 leads to the empty first syllable, so an unknown code point needs no special case.
    return table().syllables[table().indexOf(codePoint)];
}
