#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>

// How values are written into the library's columns, and read back.

// Slash list: A and B as "/A/B/", nothing as "//".
QString slashListText(const QStringList &items);
// The nullable columns hold NULL for an empty list.
QVariant slashListOrNull(const QStringList &items);
// NULL reads as an empty list; "//" as one empty item; "/AC/DC/" as AC and DC.
QStringList parseSlashList(const std::optional<QString> &text);

// Time text: ISO-8601 with milliseconds, "Z" for UTC times ("2024-05-01T13:45:10.123").
QString timeText(const QDateTime &time);
QVariant timeTextOrNull(const std::optional<QDateTime> &time);
// Any ISO-8601 time (a date alone, a blank for "T", a fraction, "Z" or an offset),
// as local time; none for "" or text that is not a time.
std::optional<QDateTime> parseTimeText(QStringView text);

// The time as record texts and logs show it: "2024-05-01 13:45:10.123", "Z" for UTC.
QString recordTimeText(const QDateTime &time);

// Sort keys: Chinese characters become their pinyin initials, then the text is
// lower-cased. With `padDigits`, every run of ASCII digits is first left-padded
// with "0" to 10 digits, so numbers sort by value.
// A text that no step changes comes back shared, without a copy.
QString sortKey(const QString &text, bool padDigits);
// The key of a song's or an album's artists: the names joined with nothing,
// so that the same artists sort alike whichever path made the key (a
// connector, a row read, a write back after a play).
QString artistsSortKey(const QStringList &artists);
// The folder form of the key: padded and upper-cased.
QString folderNameSortKey(QStringView name);
// One run of digits padded to 10 characters (longer runs unchanged).
QString padDigitRun(QStringView run);
QString padDigitRuns(QStringView text);
