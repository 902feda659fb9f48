/*
 * Translates between the servers' conventions and the application's: sort orders into each kind's
 * order key, date texts and epoch seconds into local QDateTime values, and times into text by a
 * pattern. Date parsing tries a quick reader for the common form first and falls back to a regular
 * expression for the rest. The functions keep no state apart from that compiled expression.
 */
#include "serverdates.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

std::optional<QString> listOrderKey(Sort sort, MusicServerType kind)
{
    switch (sort) {
    case Sort::random:
        return kind == MusicServerType::jellyfin || kind == MusicServerType::emby ? u"Random"_s
                                                                                  : u"random"_s;
    case Sort::recentAdd:
        switch (kind) {
        case MusicServerType::subsonic:
            return u"newest"_s;
        case MusicServerType::navidrome:
            return u"createdAt"_s;
        case MusicServerType::jellyfin:
        case MusicServerType::emby:
            return u"DateCreated"_s;
        case MusicServerType::audioStation:
            return u"time"_s;
        case MusicServerType::plex:
            return u"addedAt"_s;
        }
        // Reached only for a kind value outside the enumeration, which ends at the final return
        // with no key.
        break;
    case Sort::title:
        switch (kind) {
        case MusicServerType::subsonic:
            return u"alphabeticalByName"_s;
        case MusicServerType::navidrome:
        case MusicServerType::audioStation:
            return u"title"_s;
        case MusicServerType::jellyfin:
        case MusicServerType::emby:
            return u"SortName"_s;
        case MusicServerType::plex:
            return u"titleSort"_s;
        }
        break;
    case Sort::rating:
        switch (kind) {
        case MusicServerType::subsonic:
            return u"highest"_s;
        case MusicServerType::navidrome:
            return u"rating"_s;
        case MusicServerType::jellyfin:
        case MusicServerType::emby:
            return u"CommunityRating"_s;
        // No key here, so a caller must be ready for a missing order even with a valid kind.
        case MusicServerType::audioStation:
            return std::nullopt;
        case MusicServerType::plex:
            return u"ratingCount"_s;
        }
        break;
    }
    return std::nullopt;
}

namespace {

// The digits at [from, from + count) as a number; -1 when one is no digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    // The caller must make sure that the range lies inside the text. With at most four digits the
    // value cannot overflow.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form nearly every server sends, "2024-03-05T06:07:08.123Z" with or
// without the fraction and the "Z", read without the pattern below: a library
// sync reads a few hundred thousand of them. Gives the same as the pattern, and
// nothing for any other form, which the pattern reads.
std::optional<std::optional<QDateTime>> commonServerDate(QStringView text)
{
    // The length is tested first, as the fixed positions up to 18 are read without further checks.
    // The outer optional says whether the form was recognized; the inner one is empty when the
    // form fits but the date or time does not exist.
    if (text.size() < 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(13) != u':' ||
        text.at(16) != u':')
        return std::nullopt;
    const char16_t separator = text.at(10).unicode();
    if (separator != u'T' && separator != u't' && separator != u' ')
        return std::nullopt;
    qsizetype end = text.size();
    const bool utc = text.back() == u'Z' || text.back() == u'z';
    if (utc)
        --end;
    int msec = 0;
    // For "2024-03-05T06:07:08.5Z" the size is 22 and `end` 21, so `fraction` is 1 and msec grows
    // 5, 50, 500. An offset such as "+02:00" has no point or comma at position 19 and is left to
    // the pattern.
    if (end > 19) {
        if (text.at(19) != u'.' && text.at(19) != u',')
            return std::nullopt;
        const qsizetype fraction = end - 20;
        if (fraction < 1)
            return std::nullopt;
        for (qsizetype i = 20; i < end; ++i)
            if (text.at(i) < u'0' || text.at(i) > u'9')
                return std::nullopt;
        // The first three digits, as many as there are, padded with zeros.
        for (qsizetype i = 0; i < 3; ++i)
            msec = msec * 10 + (i < fraction ? text.at(20 + i).unicode() - u'0' : 0);
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // Also catches a "Z" at position 18, where a one-digit second made the text just long enough.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // The form was right but the value is impossible, such as 30 February or hour 24. The inner
    // none is a final answer, so the pattern is not tried.
    if (!date.isValid() || !time.isValid())
        return std::optional<QDateTime>();
    if (utc)
        return std::optional<QDateTime>(QDateTime(date, time, Qt::UTC).toLocalTime());
    // Without a "Z" the fields are taken as local time already. The combination is checked as well
    // as its parts, since local time can skip an hour at a clock change.
    const QDateTime local(date, time);
    if (!local.isValid())
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(local);
}

} // namespace

std::optional<QDateTime> parseServerDate(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // The outer optional decides whether to stop here, so a recognized but impossible date returns
    // none at once.
    if (const std::optional<std::optional<QDateTime>> common = commonServerDate(*text))
        return *common;
    // Date, optional time with any number of fraction digits (servers send up
    // to seven), optional zone; "T" or a space between date and time.
    static const QRegularExpression re(
        u"^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "\\s?(?:([zZ])|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$"_s);
    // The year group first takes up to six digits and gives back what month and day need:
    // "20240305" is read as 2024, 03, 05.
    const QRegularExpressionMatch m = re.match(text->trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    if (m.hasCaptured(7)) {
        // Padding before cutting gives exactly three digits: "5" becomes "500" and "1234567"
        // becomes "123". Further digits are dropped, not rounded.
        const QString fraction = QString(m.captured(7) + u"000"_s).left(3);
        msec = fraction.toInt();
    }
    // Missing parts count as zero: a date alone is midnight, and "T06" is 06:00:00.000.
    const QTime time(m.hasCaptured(4) ? m.captured(4).toInt() : 0,
                     m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, msec);
    if (!time.isValid())
        return std::nullopt;
    if (m.hasCaptured(8))
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    if (m.hasCaptured(9)) {
        const int sign = m.captured(9) == u"-"_s ? -1 : 1;
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "+02:00" gives 7200 and "-05:30" gives -19800. The sign covers
        // hours and minutes together. 06:07:08 at +02:00 is thus 04:07:08 UTC before it is
        // converted to local time.
        const int offset = sign * (hours * 3600 + minutes * 60);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    const QDateTime local(date, time);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

std::optional<QDateTime> secondsToLocalTime(std::optional<double> seconds)
{
    if (!seconds)
        return std::nullopt;
    // The range of representable times: 100,000,000 days either side of the epoch.
    constexpr double kMaxMs = 8.64e15;
    // Cut toward zero: 1.2345 seconds become 1234 ms.
    const double ms = std::trunc(*seconds * 1000.0);
    // Tested before the cast to qint64 below, which is undefined for NaN, infinity and values too
    // large for the type.
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxMs)
        throw std::range_error("time value out of range");
    return QDateTime::fromMSecsSinceEpoch(qint64(ms));
}

namespace {
void replaceToken(QString &text, QStringView shortToken, QStringView longToken, int value)
{
    if (!text.contains(shortToken))
        return;
    // The long form is tested first because it contains the short one. For March "MM" gives "03"
    // and "M" gives "3".
    if (text.contains(longToken)) {
        // One leading zero below 10 only: 5 ms gives "05", 123 ms "123".
        const QString padded = value < 10 ? u'0' + QString::number(value) : QString::number(value);
        text.replace(longToken.toString(), padded);
    } else {
        text.replace(shortToken.toString(), QString::number(value));
    }
}
} // namespace

QString formatDatePattern(const QDateTime &time, QString pattern)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    if (pattern.contains(u"yy"_s)) {
        const QString year = QString::number(date.year());
        // "yyyy" contains "yy", so it must be tested first: replacing "yy" in it for 2024 would
        // give "2424". A single "y" is left as it is.
        if (pattern.contains(u"yyyy"_s))
            pattern.replace(u"yyyy"_s, year);
        else
            pattern.replace(u"yy"_s, year.right(2));
    }
    // Matching is case-sensitive, which keeps M for the month apart from m for the minute. The
    // inserted values are digits, so a later step cannot take them for a token. There is no
    // quoting: these letters are replaced in plain words of the pattern too.
    replaceToken(pattern, u"M", u"MM", date.month());
    replaceToken(pattern, u"d", u"dd", date.day());
    replaceToken(pattern, u"H", u"HH", clock.hour());
    replaceToken(pattern, u"m", u"mm", clock.minute());
    replaceToken(pattern, u"s", u"ss", clock.second());
    replaceToken(pattern, u"S", u"SSS", clock.msec());
    return pattern;
}
