#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The library sync's writes; each is one transaction, all or nothing.

// A batch of synced songs with the folders their paths lie in. A folder whose
// id is stored already keeps its row; each song's row is replaced whole.
// The first batch of a sync that writes the whole song list again sets the
// song table's indexes aside, in its own transaction (see setSongIndexesAside),
// and the sync has them made again after its last batch, however it ended.
QCoro::Task<> saveSyncedSongs(QList<LibrarySong> songs, QList<LibraryFolder> folders,
                              bool setIndexesAside = false);
// Safe to run when nothing was set aside.
QCoro::Task<> restoreSongIndexesAfterSync();

// The end of a forced sync that delivered everything: removes the songs that
// another sync wrote (or none did) and makes `folders` the whole folder table.
// Local song state stays. Returns the number of songs removed.
QCoro::Task<int> replaceSongsOfOtherSyncs(QString syncId, QList<LibraryFolder> folders);

// A playlist's row and its entries replaced as a whole, so no reader or second
// run sees the list half written.
QCoro::Task<> replaceSongListEntries(SongList songList, QList<SongListRelation> relations);

// A playlist with the entries it has on the server.
struct SongListWithEntries {
    SongList songList;
    QList<SongListRelation> relations;
};

// Several playlists replaced in one transaction: each still as a whole, and a
// sync of hundreds of small playlists costs a few commits instead of one each.
QCoro::Task<> replaceSongListsEntries(QList<SongListWithEntries> lists);
