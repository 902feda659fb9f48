/*
 * Turns the distance between two times into a phrase such as "3 days ago". formatRelativeTime
 * picks one of two message tables, then walks thresholds from seconds up to years and returns at
 * the first that fits, so the order of its tests matters. registerChineseTimeMessages sets the
 * flag that lets "zh" reach the Chinese table.
 */
#include "relativetime.h"

#include <QtGlobal>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Both tables fill these fields by position, so a field moved or added here needs the same change
// in each list.
struct Messages {
    QString justNow;
    QString aMinute;
    QString minutes; // %1 is the number
    QString anHour;
    QString hours;
    QString aDay;
    QString days;
    QString aMonth;
    QString months;
    QString aYear;
    QString years;
    QString future;
};

const Messages &english()
{
    static const Messages m{u"a moment ago"_s,      u"a minute ago"_s,      u"%1 minutes ago"_s,
                            u"about an hour ago"_s, u"%1 hours ago"_s,      u"a day ago"_s,
                            u"%1 days ago"_s,       u"about a month ago"_s, u"%1 months ago"_s,
                            u"about a year ago"_s,  u"%1 years ago"_s,      u"just now"_s};
    return m;
}

const Messages &chinese()
{
    static const Messages m{u"刚刚"_s,      u"1 分钟前"_s, u"%1 分钟前"_s, u"1 小时前"_s,
                            u"%1 小时前"_s, u"1 天前"_s,   u"%1 天前"_s,   u"1 个月前"_s,
                            u"%1 个月前"_s, u"1 年前"_s,   u"%1 年前"_s,   u"刚刚"_s};
    return m;
}

bool g_chineseRegistered = false;

} // namespace

void registerChineseTimeMessages()
{
    g_chineseRegistered = true;
}

QString formatRelativeTime(const QDateTime &time, const QString &locale, const QDateTime &now)
{
    const Messages &m = (locale == u"zh"_s && g_chineseRegistered) ? chinese() : english();
    const qint64 seconds = time.secsTo(now);
    // A time later than now. An invalid time gives 0 from secsTo and so reads as justNow.
    if (seconds < 0)
        return m.future;
    const double minutes = seconds / 60.0;
    const double hours = minutes / 60.0;
    const double days = hours / 24.0;
    const double months = days / 30.0;
    const double years = days / 365.0;
    // Rounds to the nearest whole: 90 seconds are 1.5 minutes and give "2 minutes ago".
    auto n = [](double v) { return QString::number(qint64(std::llround(v))); };
    if (seconds < 45)
        return m.justNow;
    if (seconds < 90)
        return m.aMinute;
    if (minutes < 45)
        return m.minutes.arg(n(minutes));
    if (minutes < 90)
        return m.anHour;
    if (hours < 24)
        return m.hours.arg(n(hours));
    if (hours < 48)
        return m.aDay;
    if (days < 30)
        return m.days.arg(n(days));
    if (days < 60)
        return m.aMonth;
    if (days < 365)
        return m.months.arg(n(months));
    if (years < 2)
        return m.aYear;
    return m.years.arg(n(years));
}
