#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

bool isBlank(const std::optional<QString> &text);
inline bool isBlank(const QString &text)
{
    return isBlank(std::optional<QString>(text));
}

// Letters and digits, uniformly drawn; not for secrets.
QString randomString(int length);

QString joinWithDash(const std::optional<QString> &first, const std::optional<QString> &second);

QString md5HexOfBytes(const QByteArray &bytes);

// A real number in its usual text form, the shortest that reads back the same:
// 0.0, 1.5, 0.30000000000000004; NaN, Infinity and -Infinity.
QString realText(double value);

// A two-value result whose equality compares the first value only.
template <typename A, typename B> struct Pair {
    A first;
    B second;
    bool operator==(const Pair &other) const { return first == other.first; }
};

// A byte count as people read it: "0 B", "1023 B", "1.5 KB", "5 TB". The
// largest unit is TB, so a count of 1024^5 bytes or more is a number of TB.
QString formatFileSize(double bytes, int decimals = 0);
