#include "bytesizetext.h"

#include <array>

using namespace Qt::StringLiterals;

QString byteSizeText(double bytes, int decimals)
{
    if (!(bytes >= 1))
        return u"0 B"_s;
    static const std::array<QString, 5> units = {u" B"_s, u" KB"_s, u" MB"_s, u" GB"_s, u" TB"_s};
    // Divided step by step, so an exact power of 1024 never lands a unit short.
    size_t power = 0;
    double value = bytes;
    while (value >= 1024 && power + 1 < units.size()) {
        value /= 1024;
        ++power;
    }
    return QString::number(value, 'f', decimals < 0 ? 0 : decimals) + units[power];
}
