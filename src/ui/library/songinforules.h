#pragma once

#include "core/enums.h"

#include <QString>
#include <QUrl>

#include <optional>

// Whole minutes (not wrapped at 60) and seconds, each at least two digits:
// 245 reads "04:05", 3725 "62:05".
QString songDurationText(int seconds);

// The shortest decimal that reads back to the value, with at least one digit
// after the point: 0 reads "0.0", -7.5 "-7.5".
QString replayGainNumberText(double value);

// Only these servers send replay-gain values.
bool serverShowsReplayGain(std::optional<MusicServerType> type);

// The page of a song on the user's own detail service: the address as typed,
// then "target=detail" and the path form-encoded (after the path replacement
// "pattern,replacement" of the settings, taken as plain text). Empty unless
// the address is http or https.
QUrl songDetailUrl(const QString &address, QString path, const QString &pathReplacement);
