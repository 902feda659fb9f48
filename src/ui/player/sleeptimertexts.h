#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class SleepTimer;

// The chooser's durations in minutes, in the order shown.
QList<int> sleepTimerDurations();
// "15 min" below an hour, else the whole hours: "1 hr", "8 hr".
QString sleepTimerDurationLabel(int minutes, bool chinese);
// Columns of the chooser's grid for an available width: one per 130 px,
// never fewer than one.
int sleepTimerChooserColumns(double width);

// "Remaining m minutes" while whole minutes are left, "About to stop" in the
// last minute (and once the end has passed), "" with no timer.
QString sleepTimerRemainingText(const std::optional<QDateTime> &endTime, const QDateTime &now,
                                bool chinese);
QString sleepTimerRemainingText(const SleepTimer &timer, bool chinese);
// The time left as "hh:mm"; none with no timer. An end already passed
// (a tick late) reads "00:00", never a negative time.
std::optional<QString> sleepTimerClock(const std::optional<QDateTime> &endTime,
                                       const QDateTime &now);
std::optional<QString> sleepTimerClock(const SleepTimer &timer);
// The toast after choosing from the chooser opened by the timer button.
QString sleepTimerStartedToast(int minutes, bool chinese);
