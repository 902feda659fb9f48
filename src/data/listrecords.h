#pragma once

#include "entities.h"
#include "sqlrow.h"

#include <QList>
#include <QString>

class StatementUse;

// Row maps of playlists, their entries and download tasks.

SongList songListFromRow(const SqlRow &row);
// The nine columns of song_list, in table order.
SqlRow songListToRow(const SongList &songList);
const QStringList &songListColumnNames();

SongListRelation songListRelationFromRow(const SqlRow &row);
// The six columns of song_list_relation.
SqlRow songListRelationToRow(const SongListRelation &relation);
const QStringList &songListRelationColumnNames();

void downloadTaskInitFromRow(DownloadTask &task, const SqlRow &row);
DownloadTask downloadTaskFromRow(const SqlRow &row);
// The nine columns of download_task, in table order.
SqlRow downloadTaskToRow(const DownloadTask &task);
const QStringList &downloadTaskColumnNames();

QList<SongList> readSongLists(StatementUse &use);
QList<SongListRelation> readSongListRelations(StatementUse &use);
// Only the entries' remove ids (required).
QStringList readRemoveIds(StatementUse &use);
QList<DownloadTask> readDownloadTasks(StatementUse &use);
