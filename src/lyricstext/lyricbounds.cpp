/*
 * Cuts an oversized lyric to a total length and a length per line, both counted in UTF-16 units. A
 * text within the bounds is recognised by a scan and passed on as it is; otherwise its lines are
 * copied one by one until the next would not fit. The logging variant reports the original length
 * when something was cut.
 */
#include "lyricbounds.h"

#include "core/logging.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A cut never leaves half of a surrogate pair behind.
qsizetype safeCut(QStringView line, qsizetype at)
{
    // With a pair at positions 399 and 400, a cut at 400 moves back to 399: the line loses the
    // whole character.
    if (at > 0 && at < line.size() && line[at - 1].isHighSurrogate() && line[at].isLowSurrogate())
        return at - 1;
    return at;
}

bool withinBounds(QStringView text)
{
    if (text.size() > kMaxLyricChars)
        return false;
    for (qsizetype start = 0;;) {
        const qsizetype newline = text.indexOf(u'\n', start);
        const qsizetype end = newline < 0 ? text.size() : newline;
        if (end - start > kMaxLyricLineChars)
            return false;
        if (newline < 0)
            return true;
        start = newline + 1;
    }
}

} // namespace

BoundedLyric boundLyric(const QString &text)
{
    BoundedLyric out;
    if (withinBounds(text)) {
        out.text = text;
        return out;
    }
    out.cut = true;
    QString kept;
    kept.reserve(std::min(text.size(), kMaxLyricChars));
    bool first = true; // an empty first line is a line too
    for (QStringView rest(text); !rest.isEmpty();) {
        const qsizetype newline = rest.indexOf(u'\n');
        QStringView line = newline < 0 ? rest : rest.first(newline);
        rest = newline < 0 ? QStringView() : rest.sliced(newline + 1);
        if (line.size() > kMaxLyricLineChars)
            line = line.first(safeCut(line, kMaxLyricLineChars));
        const qsizetype needed = line.size() + (first ? 0 : 1);
        // Copying ends at the first line that does not fit, even if a later one would, so the
        // result has no gap in the middle.
        if (kept.size() + needed > kMaxLyricChars)
            break;
        if (!first)
            kept += u'\n';
        kept += line;
        first = false;
    }
    out.text = std::move(kept);
    return out;
}

QString boundedLyricText(const QString &text, const QString &source)
{
    BoundedLyric bounded = boundLyric(text);
    if (bounded.cut)
        logWarning(u"歌词过长，已截断："_s + source + u" "_s + QString::number(text.size()) +
                   u" 个字符"_s);
    return std::move(bounded.text);
}
