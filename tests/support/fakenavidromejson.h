#pragma once

#include "fakelibrary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The generated library as the fake Navidrome server answers it. Current
// servers leave every "omitempty" key out while its value is empty (false, 0,
// "" or an empty list): annotations, dates, sort names, MusicBrainz ids, an
// artist's counts and biography. With `omitEmpty` false every key is written,
// as older servers do.
namespace FakeNavidromeJson {

QString iso(const QDateTime &time);
// Durations are real seconds on this server.
double durationOf(const FakeSong &song);

QJsonObject songJson(const FakeLibrary &library, int index, bool omitEmpty = true);
QJsonObject albumJson(const FakeLibrary &library, int index, bool omitEmpty = true);
QJsonObject artistJson(const FakeLibrary &library, int index, bool omitEmpty = true);
QJsonObject playlistJson(const FakeLibrary &library, int index, const QString &owner);
// A song entry of the Subsonic side's lists.
QJsonObject subsonicSongJson(const FakeLibrary &library, int index);

} // namespace FakeNavidromeJson
