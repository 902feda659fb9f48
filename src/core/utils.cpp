/*
 * Small text and number helpers that keep no settings or results between calls. isBlank treats
 * missing and whitespace-only text alike, and joinWithDash relies on it to choose its separator;
 * the others turn bytes and numbers into text.
 */
#include "utils.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

bool isBlank(const std::optional<QString> &text)
{
    if (!text)
        return true;
    for (const QChar c : *text)
        if (!c.isSpace())
            return false;
    return true;
}

QString randomString(int length)
{
    static const QString alphabet =
        u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890"_s;
    QString out;
    out.reserve(qMax(length, 0));
    // bounded(62) gives 0 to 61, one index for each character of the alphabet, so the two must
    // change together.
    for (int i = 0; i < length; ++i)
        out.append(alphabet.at(int(QRandomGenerator::global()->bounded(62))));
    return out;
}

QString joinWithDash(const std::optional<QString> &first, const std::optional<QString> &second)
{
    const QString a = first.value_or(QString());
    const QString b = second.value_or(QString());
    if (!isBlank(a) && !isBlank(b))
        return a + u" - "_s + b;
    // At least one side is blank here, so no dash is added: "x" and a missing text give "x".
    return a + b;
}

QString md5HexOfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString realText(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Keeps a whole number recognisable as a real: 3 becomes "3.0", while 0.5 and 1e+30 stay as
    // they are.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

QString formatFileSize(double bytes, int decimals)
{
    // Also catches NaN: no count is "0 B".
    if (!(bytes >= 1))
        return u"0 B"_s;
    static const std::array<QString, 5> units = {u" B"_s, u" KB"_s, u" MB"_s, u" GB"_s, u" TB"_s};
    const int last = int(units.size()) - 1;
    // Divided step by step rather than through logarithms, so that an exact
    // power of 1024 never lands one unit short.
    int power = 0;
    double value = bytes;
    // 1536 with one decimal is divided once and gives "1.5 KB"; at TB the division stops, so
    // larger counts just get more digits.
    while (value >= 1024 && power < last) {
        value /= 1024;
        ++power;
    }
    return QString::number(value, 'f', std::max(0, decimals)) + units[size_t(power)];
}
