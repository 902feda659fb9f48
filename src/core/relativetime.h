#pragma once

#include <QDateTime>
#include <QString>

// Registers the Chinese message set of the relative-time formatter; until then
// "zh" falls back to English, as a formatter without that locale would.
void registerChineseTimeMessages();

// A past time worded against `now` ("3 days ago" / "3 天前"); locale "zh" or "en".
QString formatRelativeTime(const QDateTime &time, const QString &locale,
                           const QDateTime &now = QDateTime::currentDateTime());
