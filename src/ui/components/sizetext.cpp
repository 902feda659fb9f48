#include "sizetext.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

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
    while (value >= 1024 && power < last) {
        value /= 1024;
        ++power;
    }
    return QString::number(value, 'f', std::max(0, decimals)) + units[size_t(power)];
}
