/*
 * Builds the sleep timer's texts from plain values: an end time, a current time and a language
 * flag. The overloads taking a SleepTimer only supply its end time and the app clock's reading, so
 * all the arithmetic depends on arguments alone. Time left is cut down to whole minutes
 * throughout.
 */
#include "sleeptimertexts.h"

#include "core/clock.h"
#include "playback/sleeptimer.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QList<int> sleepTimerDurations()
{
    return {15, 30, 60, 120, 180, 240, 300, 360, 480};
}

// Hours are an integer division, so 90 would read "1 hr"; the chooser's own values from 60 up are
// all full hours.
QString sleepTimerDurationLabel(int minutes, bool chinese)
{
    if (minutes <= 59)
        return QString::number(minutes) + (chinese ? u" 分钟"_s : u" min"_s);
    return QString::number(minutes / 60) + (chinese ? u" 小时"_s : u" hr"_s);
}

// 400 px gives 3 columns, and 100 px gives 0, raised to 1. Infinity and NaN are caught first
// because converting them to int is undefined.
int sleepTimerChooserColumns(double width)
{
    if (!std::isfinite(width))
        return 1;
    return std::max(1, int(std::floor(width / 130.0)));
}

QString sleepTimerRemainingText(const std::optional<QDateTime> &endTime, const QDateTime &now,
                                bool chinese)
{
    if (!endTime)
        return {};
    // Division drops the started minute: 5 min 30 s reads 5, and a 15-minute timer reads 14 a
    // moment after its start.
    const qint64 minutes = now.msecsTo(*endTime) / 60000;
    if (minutes > 0)
        return chinese ? QString(u"还剩 "_s + QString::number(minutes) + u" 分钟"_s)
                       : QString(u"Remaining "_s + QString::number(minutes) + u" minutes"_s);
    return chinese ? u"即将停止"_s : u"About to stop"_s;
}

QString sleepTimerRemainingText(const SleepTimer &timer, bool chinese)
{
    return sleepTimerRemainingText(timer.endTime(), appClock().now(), chinese);
}

std::optional<QString> sleepTimerClock(const std::optional<QDateTime> &endTime,
                                       const QDateTime &now)
{
    if (!endTime)
        return std::nullopt;
    // 65 minutes left become 1 hour and 5 minutes, "01:05". The width of 2 is a minimum, so 100
    // hours would show three digits.
    const qint64 minutesLeft = std::max<qint64>(0, now.msecsTo(*endTime) / 60000);
    const qint64 hours = minutesLeft / 60;
    const qint64 minutes = minutesLeft - 60 * hours;
    return u"%1:%2"_s.arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

std::optional<QString> sleepTimerClock(const SleepTimer &timer)
{
    return sleepTimerClock(timer.endTime(), appClock().now());
}

QString sleepTimerStartedToast(int minutes, bool chinese)
{
    const QString label = sleepTimerDurationLabel(minutes, chinese);
    if (chinese)
        return u"将于"_s + label + u"后停止播放"_s;
    return u"Will stop playing after "_s + label;
}
