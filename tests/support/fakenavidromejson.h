#pragma once

#include "fakelibrary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The generated library as the fake Navidrome server answers it.
namespace FakeNavidromeJson {

QString iso(const QDateTime &time);
// Durations are real seconds on this server.
double durationOf(const FakeSong &song);

QJsonObject songJson(const FakeLibrary &library, int index);
QJsonObject albumJson(const FakeLibrary &library, int index);
QJsonObject artistJson(const FakeLibrary &library, int index);
QJsonObject playlistJson(const FakeLibrary &library, int index, const QString &owner);
// A song entry of the Subsonic side's lists.
QJsonObject subsonicSongJson(const FakeLibrary &library, int index);

} // namespace FakeNavidromeJson
