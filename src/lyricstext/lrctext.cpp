/*
 * Reads LRC text into header lines and timed entries, and writes it back out. Tags are scanned by
 * hand, parseLrc groups line texts by time, and lyricTimeTag writes times in one fixed form. The
 * two functions that deal with translations share that path: parse, decide for each time what is
 * lyric and what is translation, then write the entries in ascending time after the header lines.
 * The offset shift does not split the text into lines but replaces tags in place. A text without
 * time tags passes through all of these as it came.
 */
#include "lrctext.h"

#include "core/appsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// More digits than this in one field make the bracket no time tag: nine keep
// every time well inside 64 bits.
constexpr qsizetype kMaxTagDigits = 9;

// Reads ASCII digits from `i` and leaves `i` at the first character that is not one. An empty
// field fails, and so does a tenth digit, where reading stops midway; timeTagAt then gives up on
// the whole bracket, so nothing needs to be reset.
bool readField(QStringView s, qsizetype &i, qint64 &value)
{
    const qsizetype start = i;
    value = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (i - start == kMaxTagDigits)
            return false;
        value = value * 10 + (s[i].unicode() - u'0');
        ++i;
    }
    return i > start;
}

// The time tag that opens at s[open] ("["), if one does.
std::optional<LrcTimeTag> timeTagAt(QStringView s, qsizetype open)
{
    qsizetype i = open + 1;
    qint64 minutes = 0;
    qint64 seconds = 0;
    qint64 fraction = 0;
    if (!readField(s, i, minutes) || i >= s.size() || s[i] != u':')
        return std::nullopt;
    ++i;
    if (!readField(s, i, seconds) || i >= s.size() || (s[i] != u':' && s[i] != u'.'))
        return std::nullopt;
    ++i;
    if (!readField(s, i, fraction) || i >= s.size() || s[i] != u']')
        return std::nullopt;
    // With nine digits in each field the sum stays below about 6.1e13. Seconds are not held to 59:
    // [01:75.5] gives 60000 + 75000 + 5 = 135005 ms.
    return LrcTimeTag{open, i + 1, minutes * 60000 + seconds * 1000 + fraction};
}

// Leftmost first, going on after each tag found, as a pattern search would.
template <typename F> void forEachTimeTag(QStringView s, F &&found)
{
    qsizetype from = 0;
    while ((from = s.indexOf(u'[', from)) >= 0) {
        if (const std::optional<LrcTimeTag> tag = timeTagAt(s, from)) {
            found(*tag);
            from = tag->end;
        } else {
            // Only the bracket itself is skipped, so in "[[00:01.5]" the second bracket still
            // opens a tag.
            ++from;
        }
    }
}

// Characters are counted as code points: the second half of a surrogate pair
// is not a character of its own.
struct LetterCounts {
    qsizetype characters = 0; // not whitespace
    qsizetype latin = 0;
};

LetterCounts countLetters(QStringView text)
{
    LetterCounts counts;
    for (QChar c : text) {
        if (c.isSpace() || c.isLowSurrogate())
            continue;
        ++counts.characters;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            ++counts.latin;
    }
    return counts;
}

double ratioOf(qsizetype latin, qsizetype characters)
{
    // A side without characters counts as 0, so a cut with an empty side needs no special case and
    // nothing is divided by zero.
    return characters == 0 ? 0.0 : double(latin) / double(characters);
}

// The cuts of a line at its single spaces, held as prefix sums over the words,
// so that a long line costs no text per candidate. Candidate i puts the first
// i words into the lyric part.
class LineCuts {
public:
    // For "Hello 世界" the starts become 0, 6 and the sums 0, 5, 7 for characters and 0, 5, 5 for
    // letters. The sums hold one element more than the starts, because their leading 0 stands for
    // no words at all. Two spaces in a row make an empty word, whose sums repeat the ones before.
    explicit LineCuts(QStringView line)
    {
        m_starts.append(0);
        m_characters.append(0);
        m_latin.append(0);
        qsizetype start = 0;
        for (;;) {
            qsizetype space = line.indexOf(u' ', start);
            const qsizetype end = space < 0 ? line.size() : space;
            const LetterCounts counts = countLetters(line.sliced(start, end - start));
            m_characters.append(m_characters.last() + counts.characters);
            m_latin.append(m_latin.last() + counts.latin);
            if (space < 0)
                break;
            start = space + 1;
            m_starts.append(start);
        }
    }

    qsizetype count() const { return m_starts.size(); }
    // Where the translation part of candidate i begins.
    qsizetype start(qsizetype i) const { return m_starts[i]; }
    // The space at the cut belongs to neither part, hence the minus 1; candidate 0 has no space
    // before it.
    qsizetype lyricLength(qsizetype i) const { return i == 0 ? 0 : m_starts[i] - 1; }
    // Letter share of the lyric part minus that of the rest, from -1 to 1. "Hello 世界" gives 0 -
    // 5/7 for candidate 0 and 5/5 - 0/2 = 1 for candidate 1.
    double diffRatio(qsizetype i) const
    {
        const qsizetype all = count();
        return ratioOf(m_latin[i], m_characters[i]) -
               ratioOf(m_latin[all] - m_latin[i], m_characters[all] - m_characters[i]);
    }
    bool lyricHasText(qsizetype i) const { return m_characters[i] > 0; }
    bool translationHasText(qsizetype i) const { return m_characters[count()] > m_characters[i]; }

private:
    QList<qsizetype> m_starts; // the first character of each word
    // Running totals: element i covers the first i words, so the rest of the line is the last
    // element minus element i.
    QList<qsizetype> m_characters;
    QList<qsizetype> m_latin;
};

// A single-line time that may hold a Latin and a non-Latin half.
struct LyricLineSplit {
    qsizetype entry = 0; // position in the parsed timed lines
    QString line;
    LineCuts cuts;
    // The diffRatio that lies furthest from 0, with its sign: positive when the lyric part has the
    // larger share of letters.
    double bestDifference = 0.0;
};

// What one time of separateTranslation writes.
struct SeparatedTime {
    QStringList mainLines;
    std::optional<QString> translation;
};

// Whole non-negative milliseconds; none for anything else.
std::optional<qint64> startOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double start = value.toDouble();
    // Up to 1e15 a double holds every whole number exactly, so the cast below neither rounds nor
    // overflows.
    if (start < 0 || start != std::floor(start) || start > 1e15)
        return std::nullopt;
    return qint64(start);
}

// One malformed entry gives none for the whole list, so the caller falls back to the original text
// instead of a lyric with gaps. An entry without a start becomes a line without a tag.
std::optional<QString> linesToLrc(const QJsonArray &lines)
{
    QString lrc;
    for (const QJsonValue &line : lines) {
        if (!line.isObject())
            return std::nullopt;
        const QJsonObject entry = line.toObject();
        const QJsonValue value = entry.value(u"value"_s);
        const QJsonValue start = entry.value(u"start"_s);
        if (!value.isString())
            return std::nullopt;
        if (start.isUndefined() || start.isNull()) {
            lrc += value.toString() + u'\n';
            continue;
        }
        const auto ms = startOf(start);
        if (!ms)
            return std::nullopt;
        lrc += lyricTimeTag(*ms) + u' ' + value.toString() + u'\n';
    }
    return lrc;
}

} // namespace

// m_index holds positions into m_entries. They stay right only because entries are added at the
// end and are neither moved nor removed.
void LrcTimedLines::append(qint64 timeMs, const QString &text)
{
    const auto it = m_index.constFind(timeMs);
    if (it != m_index.constEnd()) {
        m_entries[*it].texts.append(text);
        return;
    }
    m_index.insert(timeMs, m_entries.size());
    m_entries.append({timeMs, {text}});
}

QStringList LrcTimedLines::textsAt(qint64 timeMs) const
{
    const auto it = m_index.constFind(timeMs);
    return it == m_index.constEnd() ? QStringList() : m_entries[*it].texts;
}

// Gives positions instead of sorting the entries, which would make m_index point at the wrong
// ones. Each time has a single entry, so no two compare equal and an unstable sort is enough.
QList<qsizetype> LrcTimedLines::ascendingOrder() const
{
    QList<qsizetype> order(m_entries.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return m_entries[a].timeMs < m_entries[b].timeMs;
    });
    return order;
}

QList<LrcTimeTag> findTimeTags(QStringView text)
{
    QList<LrcTimeTag> tags;
    forEachTimeTag(text, [&tags](const LrcTimeTag &tag) { tags.append(tag); });
    return tags;
}

ParsedLrc parseLrc(const QString &text, bool ignoreEmptyLine)
{
    ParsedLrc parsed;
    const QStringView all(text);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype newline = all.indexOf(u'\n', start);
        if (newline < 0)
            newline = all.size();
        const QStringView line = all.sliced(start, newline - start);
        start = newline + 1;
        // Lines that do not begin with a bracket are dropped here, so a text rebuilt from the
        // parse no longer has them.
        if (line.isEmpty() || line.front() != u'[')
            continue;
        // Without a "]" the whole line is its text, so it is kept as a header line.
        const qsizetype close = line.lastIndexOf(u']');
        const QStringView tagPart = line.first(close + 1);
        const QStringView lineText = line.sliced(close + 1).trimmed();
        QString textOut;
        if (lineText.isEmpty()) {
            if (ignoreEmptyLine)
                continue;
            textOut = u" "_s;
        } else {
            textOut = lineText.toString();
        }
        bool timed = false;
        // The text is stored once per tag: "[00:01.0][00:05.0]la" adds "la" at 1000 and at 5000
        // ms. The same tag twice on one line gives that time two equal texts.
        forEachTimeTag(tagPart, [&](const LrcTimeTag &tag) {
            timed = true;
            parsed.second.append(tag.timeMs, textOut);
        });
        if (!timed)
            parsed.first.append(line.toString());
    }
    return parsed;
}

bool ignoreEmptyLineNow()
{
    // Before the settings are read (the overlay instance) the fresh default holds.
    return AppSettings::isLoaded() ? AppSettings::theme().ignoreEmptyLine
                                   : ThemeSettings().ignoreEmptyLine;
}

ParsedLrc parseLrc(const QString &text)
{
    return parseLrc(text, ignoreEmptyLineNow());
}

QString lyricTimeTag(qint64 ms)
{
    // The milliseconds need all three digits because a reader takes the last field as a plain
    // count: 1005 ms is written [00:01.005] and reads back as 1005. 3725045 ms gives [62:05.045].
    const qint64 minutes = ms / 60000;
    const qint64 seconds = ms / 1000 % 60;
    const qint64 millis = ms % 1000;
    return u'[' + QString::number(minutes).rightJustified(2, u'0') + u':' +
           QString::number(seconds).rightJustified(2, u'0') + u'.' +
           QString::number(millis).rightJustified(3, u'0') + u']';
}

QStringList splitLyricTranslation(const QString &text)
{
    return splitLyricTranslation(text, ignoreEmptyLineNow());
}

QStringList splitLyricTranslation(const QString &text, bool ignoreEmptyLine)
{
    const ParsedLrc parsed = parseLrc(text, ignoreEmptyLine);
    if (parsed.second.isEmpty())
        return {text, QString()};
    QStringList mainLines = parsed.first;
    QStringList translationLines;
    const QList<LrcTimeLines> &entries = parsed.second.entries();
    for (const qsizetype position : parsed.second.ascendingOrder()) {
        const LrcTimeLines &entry = entries[position];
        const QString tag = lyricTimeTag(entry.timeMs);
        // None of three or more lines at one time is taken for a translation; they all stay in the
        // main text, in their order.
        if (entry.texts.size() >= 3) {
            for (const QString &line : entry.texts)
                mainLines.append(tag + line);
        } else if (entry.texts.size() == 2) {
            mainLines.append(tag + entry.texts[0]);
            translationLines.append(tag + entry.texts[1]);
        } else {
            const QString &line = entry.texts[0];
            const qsizetype open = line.indexOf(u'【');
            const qsizetype close = line.indexOf(u'】');
            // The first 】 must be the last character, which also puts it after the 【. "你好 【hello】"
            // gives "你好" and "hello"; with text behind the bracket, or an earlier 】, the line
            // stays whole.
            if (open >= 0 && close == line.size() - 1) {
                mainLines.append(tag + line.left(open).trimmed());
                translationLines.append(tag + line.mid(open + 1, close - open - 1));
            } else {
                mainLines.append(tag + line);
            }
        }
    }
    return {mainLines.join(u'\n'), translationLines.join(u'\n')};
}

double latinLetterRatio(QStringView text)
{
    const LetterCounts counts = countLetters(text);
    return ratioOf(counts.latin, counts.characters);
}

// FloatingPointShortest writes the fewest digits that read back as the same number, so a ratio of
// 0.5 is shown as 0.5.
QString TranslationLyrics::toString() const
{
    return u"TranslationLyrics{lyric: "_s + lyric + u", translation: "_s + translation +
           u", diffRatio: "_s + QString::number(diffRatio(), 'g', QLocale::FloatingPointShortest) +
           u'}';
}

// Works in two passes. The first settles the times that have several lines or a bracket, and
// measures the others to learn which way most of them lean; the second cuts only lines that lean
// that way. `separated` runs parallel to entries() by position, so it can be filled in the order
// first met and still be written out by time.
QString separateTranslation(const QString &text)
{
    // This overload reads the theme's empty-line choice, so the function belongs on the UI loop.
    const ParsedLrc parsed = parseLrc(text);
    if (parsed.second.isEmpty())
        return text;
    const QList<LrcTimeLines> &entries = parsed.second.entries();
    QList<SeparatedTime> separated(entries.size());
    QList<LyricLineSplit> splits;
    int positive = 0;
    int notPositive = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList &texts = entries[i].texts;
        SeparatedTime &out = separated[i];
        if (texts.size() >= 3) {
            out.mainLines = texts;
            continue;
        }
        if (texts.size() == 2) {
            out.mainLines = {texts[0]};
            out.translation = texts[1];
            continue;
        }
        const QString &line = texts[0];
        const qsizetype open = line.indexOf(u'【');
        const qsizetype close = open < 0 ? -1 : line.indexOf(u'】', open + 1);
        if (close >= 0) {
            out.mainLines = {line.left(open).trimmed()};
            out.translation = line.mid(open + 1, close - open - 1);
            continue;
        }
        LyricLineSplit split{i, line, LineCuts(line), 0.0};
        double bestAbsolute = 0.0;
        for (qsizetype c = 0; c < split.cuts.count(); ++c) {
            const double difference = split.cuts.diffRatio(c);
            // Strictly greater, so a line whose cuts all give 0, such as one without Latin
            // letters, keeps 0 and is counted below as not positive.
            if (std::abs(difference) > bestAbsolute) {
                bestAbsolute = std::abs(difference);
                split.bestDifference = difference;
            }
        }
        if (split.bestDifference > 0)
            ++positive;
        else
            ++notPositive;
        splits.append(std::move(split));
    }

    int unsplit = 0;
    // A draw goes to the not positive direction.
    const bool directionPositive = positive > notPositive;
    for (const LyricLineSplit &split : splits) {
        SeparatedTime &out = separated[split.entry];
        const bool leansOurWay = (split.bestDifference >= 0 && directionPositive) ||
                                 (split.bestDifference < 0 && !directionPositive);
        std::optional<qsizetype> choice;
        if (leansOurWay) {
            qsizetype chosen = 0;
            for (qsizetype c = 1; c < split.cuts.count(); ++c) {
                const double candidate = std::abs(split.cuts.diffRatio(c));
                const double current = std::abs(split.cuts.diffRatio(chosen));
                // On equal differences the longer lyric part wins. In "Hello  世界" with two spaces,
                // cuts 1 and 2 both give 1, and cut 2 starts the translation at 世 instead of at a
                // space.
                if (candidate > current ||
                    (candidate == current &&
                     split.cuts.lyricLength(c) > split.cuts.lyricLength(chosen)))
                    chosen = c;
            }
            choice = chosen;
        }
        // An all-Latin line such as "hello world" differs most at candidate 0, where the lyric
        // part is empty (0 - 1 = -1). Cutting there would leave a translation without a lyric, so
        // the line stays whole and counts as not cut.
        if (choice && split.cuts.lyricHasText(*choice) && split.cuts.translationHasText(*choice)) {
            out.mainLines = {split.line.left(split.cuts.lyricLength(*choice))};
            out.translation = split.line.mid(split.cuts.start(*choice));
        } else {
            out.mainLines = {split.line};
            ++unsplit;
        }
    }
    // The share is taken of all times, including those settled in the first pass. Of four times,
    // two uncut ones give 0.5 and the result stands; three give 0.75 and the input is returned.
    if (double(unsplit) / double(entries.size()) > 0.5)
        return text;

    QStringList lines = parsed.first;
    for (const qsizetype position : parsed.second.ascendingOrder()) {
        const QString tag = lyricTimeTag(entries[position].timeMs);
        const SeparatedTime &out = separated[position];
        for (const QString &line : out.mainLines)
            lines.append(tag + line);
        if (out.translation)
            lines.append(tag + *out.translation);
    }
    return lines.join(u'\n');
}

QString applyLyricOffset(const QString &text, qint64 offsetMs)
{
    if (offsetMs == 0)
        return text;
    const QStringView all(text);
    const QList<LrcTimeTag> tags = findTimeTags(all);
    if (tags.isEmpty())
        return text;

    QList<qsizetype> order(tags.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Turns at the floor go by time, not by place in the text; the stable sort keeps tags of equal
    // time in text order.
    std::stable_sort(order.begin(), order.end(),
                     [&tags](qsizetype a, qsizetype b) { return tags[a].timeMs < tags[b].timeMs; });
    // One new time per tag text, from its earliest occurrence; every
    // occurrence still takes its turn at the floor.
    QHash<QStringView, qint64> newTimes;
    qint64 floor = 0;
    for (const qsizetype i : order) {
        // With an offset of 2000, tags at 1000, 1500 and 5000 ms come to -1000, -500 and 3000. The
        // first takes 0, the second 1, and the third is past the floor of 2, so it keeps 3000.
        qint64 shifted = tags[i].timeMs - offsetMs;
        if (shifted < floor) {
            shifted = floor;
            ++floor;
        }
        // The keys are views into `text`, compared by their characters, so repeated tags share one
        // entry. They stay valid because `text` is not changed while the map is in use.
        const QStringView tagText = all.sliced(tags[i].begin, tags[i].end - tags[i].begin);
        if (!newTimes.contains(tagText))
            newTimes.insert(tagText, shifted);
    }

    QString out;
    out.reserve(text.size() + tags.size() * 2);
    qsizetype copied = 0;
    for (const LrcTimeTag &tag : tags) {
        // Copies what stands between the previous tag and this one. This relies on `tags` still
        // being in text order, which is why the sort above works on positions.
        out += all.sliced(copied, tag.begin - copied);
        out += lyricTimeTag(newTimes.value(all.sliced(tag.begin, tag.end - tag.begin)));
        copied = tag.end;
    }
    out += all.sliced(copied);
    return out;
}

std::optional<QString> structuredLyricsToLrc(const std::optional<QString> &value)
{
    if (isBlank(value))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value->toUtf8(), &error);
    // Plain LRC such as "[00:01.5]la" also begins with a bracket but is not valid JSON, so it
    // leaves here unchanged.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return value;
    const QJsonArray list = document.array();
    if (list.isEmpty())
        return std::nullopt;
    const QJsonValue first = list.first();
    if (!first.isObject() || !first.toObject().value(u"line"_s).isArray())
        return value;
    // Tests whether there is a result, not whether it has text: an empty "line" list gives an
    // empty lyric, not the original JSON.
    if (auto lrc = linesToLrc(first.toObject().value(u"line"_s).toArray()))
        return lrc;
    return value;
}
