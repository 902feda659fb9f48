#include "utils.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRandomGenerator>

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
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}
