#pragma once

#include <QString>

// A lyric comes from servers and services we do not control, and is laid out
// on the UI loop by views that wrap it: a lyric of megabytes, or a single line
// of them, would hold the window for minutes. Every lyric is cut to these
// bounds where it enters.
inline constexpr qsizetype kMaxLyricChars = 256 * 1024;
inline constexpr qsizetype kMaxLyricLineChars = 400;

struct BoundedLyric {
    QString text;
    bool cut = false; // something was cut: the original is not worth keeping
};

// Whole lines up to kMaxLyricChars, each cut to kMaxLyricLineChars.
BoundedLyric boundLyric(const QString &text);

// boundLyric's text; a cut is logged with what `source` names.
QString boundedLyricText(const QString &text, const QString &source);
