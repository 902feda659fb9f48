#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

class StatementUse;

// The texts that repeat between the songs of a series of reads (the albums,
// artists and ids of a library's playlists, read list by list): each is made
// once for the series and shared by every record that holds it, not made
// again in each read. Used by one read at a time, on the database's worker.
class SongReadTexts;
std::shared_ptr<SongReadTexts> makeSongReadTexts();

// getSongListSongs as one read of the series that shares `texts`.
QCoro::Task<QList<LibrarySong>> getSongListSongs(QString songListId, SortType sort,
                                                 std::shared_ptr<SongReadTexts> texts);

// readLibrarySongs whose repeating texts come from (and go into) `texts`.
QList<LibrarySong> readLibrarySongs(StatementUse &use, qsizetype expected, SongReadTexts *texts);
