#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

// The play tracker's record of the current play.
struct PlayRecord {
    QString songId;
    QDateTime startTime;
};

// Reports a play once: to the server (not awaited, its outcome unused) and to
// the library's play count and last play time, then posts SongPlayedEvent.
// Fails when the song cannot be read or saved.
QCoro::Task<> reportPlayed(PlayRecord play);
