#pragma once

#include "core/enums.h"
#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// The id the library tools look an artist's songs up by: the id unchanged,
// except on Audio Station, whose ids are the name, a blank and a number.
QString artistToolsQueryId(const QString &artistId, MusicServerType server);

// The songs the duplicate and unorganised tools examine: every library song
// whose artists or album artists hold the artist, newest first; a song's
// second or later artist counts as much as its first.
QCoro::Task<QList<LibrarySong>> artistSongsForTools(LibraryArtist artist, MusicServerType server);

// The route of the song details page, and of one duplicate group's details.
QString songInfoLocation(const QString &songId);
QString duplicateDetailLocation(const QStringList &songIds);

// The ids of "songIds" without the empty ones ("a,,b" holds two).
QStringList nonEmptyIds(const QStringList &ids);
