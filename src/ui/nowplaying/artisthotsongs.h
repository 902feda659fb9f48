#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The popular songs of a song's artists (ids and names "/"-joined, as a queue
// item has them): with fromServer and online, the server's top songs (30 at
// most) found in the library; otherwise, or when the server has none, the
// artist's songs from the library.
QCoro::Task<QList<LibrarySong>> artistHotSongs(QString artistIds, QString artistNames,
                                               bool fromServer);
