#pragma once

#include "core/utils.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The system's LRC handling: pure text operations that never fail. A line that
// begins with "[" carries tags up to its last "]"; a time tag is
// "[M:S.F]" (or "[M:S:F]") anywhere in that part, with M, S and F of 1 to 9
// digits each. F counts milliseconds whatever its number of digits, so
// [00:01.5] is 1.005 s.

// One time of a parsed lyric and its line texts, in text order.
struct LrcTimeLines {
    qint64 timeMs = 0;
    QStringList texts;
    bool operator==(const LrcTimeLines &) const = default;
};

// The timed lines of a parsed lyric: times in the order first met.
class LrcTimedLines {
public:
    void append(qint64 timeMs, const QString &text);
    const QList<LrcTimeLines> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    // The texts of one time; empty when the lyric has no line at that time.
    QStringList textsAt(qint64 timeMs) const;
    // Positions into entries() in ascending time.
    QList<qsizetype> ascendingOrder() const;
    bool operator==(const LrcTimedLines &other) const { return m_entries == other.m_entries; }

private:
    QList<LrcTimeLines> m_entries;
    QHash<qint64, qsizetype> m_index;
};

// The header lines (whole lines without a time tag, in text order) and the
// timed lines.
using ParsedLrc = Pair<QStringList, LrcTimedLines>;

// An empty line text is dropped with its line while `ignoreEmptyLine` is on
// (header lines, whose text is empty, go with it), else it becomes " ".
ParsedLrc parseLrc(const QString &text, bool ignoreEmptyLine);
// The same, with the theme's "ignore empty lines" choice as it is now.
ParsedLrc parseLrc(const QString &text);
// That choice as it is now; read it on the UI loop for work done elsewhere.
bool ignoreEmptyLineNow();

// "[mm:ss.SSS]": minutes with at least two digits and never wrapped at 60,
// seconds with two and milliseconds with three. `ms` must not be negative.
QString lyricTimeTag(qint64 ms);

// Every time tag of a text, in text order: where it stands and its time.
struct LrcTimeTag {
    qsizetype begin = 0;
    qsizetype end = 0; // one past the "]"
    qint64 timeMs = 0;
};
QList<LrcTimeTag> findTimeTags(QStringView text);

// The parsed lyric pair [main LRC, translation LRC] the lyric views read: of
// two lines at one time the second is the translation, as is the bracketed end
// of a single line "text【translation】". A text without timed lines comes back
// as [text, ""]. Both texts are written with lyricTimeTag, in ascending time.
QStringList splitLyricTranslation(const QString &text);
// The same with the choice given, for use off the UI loop.
QStringList splitLyricTranslation(const QString &text, bool ignoreEmptyLine);

// The share of a text's non-whitespace characters that are ASCII letters; 0
// for a text of whitespace only.
double latinLetterRatio(QStringView text);

// One cut of a line into a lyric part and a translation part.
struct TranslationLyrics {
    QString lyric;
    QString translation;
    double diffRatio() const { return latinLetterRatio(lyric) - latinLetterRatio(translation); }
    QString toString() const;
};

// Moves translations written inside a line onto a line of their own with the
// same time: "text【translation】", or a Latin and a non-Latin half cut at the
// space that sets them apart most, in the direction most lines lean. When more
// than half of the times cannot be cut, the text comes back unchanged.
QString separateTranslation(const QString &text);

// Shifts every time tag by `offsetMs` (a positive offset moves lines earlier);
// tags pushed below zero keep their order at 0, 1, 2 ... ms. Each tag moves
// once; every other character stays as it is.
QString applyLyricOffset(const QString &text, qint64 offsetMs);

// A server's structured lyric (a JSON list whose first entry holds "line"
// entries of "start" milliseconds and "value" text) as LRC text. Blank text
// and an empty list give none; a text of any other form comes back unchanged,
// since it may already be a plain lyric.
std::optional<QString> structuredLyricsToLrc(const std::optional<QString> &value);
