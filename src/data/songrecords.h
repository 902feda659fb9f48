#pragma once

#include "entities.h"
#include "sqlrow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SqlStatement;
class StatementUse;

// Row maps of songs (table song) and their local state (table local_song).

// Every field of the server's song, sort keys included; no local state, sync id
// or folder id.
LibrarySong librarySongFromSong(const Song &song);

// A row of song, usually joined with the local-state columns: the song always
// gets a LocalSong (holding at least its id), and its sort keys are computed
// again from its texts. Throws DatabaseError for a row that does not read.
LibrarySong librarySongFromRow(const SqlRow &row);
// The 36 columns of song, in table order.
SqlRow librarySongToRow(const LibrarySong &song);
// The same values in column order, into a list a caller reuses for row after row.
void librarySongRowValues(const LibrarySong &song, QVariantList &values);
// The same values bound straight to the parameters of `statement`, an insert
// of librarySongColumnNames() in their order.
void bindLibrarySongRow(SqlStatement &statement, const LibrarySong &song);
// The row's 36 values, then "cached_file_path" and "recommend_date" of its local state.
SqlRow librarySongToJson(const LibrarySong &song);
const QStringList &librarySongColumnNames();

QString songArtistsText(const Song &song);
QString songArtistIdsText(const Song &song);
std::optional<QString> songAlbumArtistsText(const Song &song);
std::optional<QString> songAlbumArtistIdsText(const Song &song);

// Sort keys of a song read from a row, and of a song a connector built: the
// same keys for the same texts (artistsSortKey).
void computeLibrarySongAlphaKeys(LibrarySong &song);
void computeSongAlphaKeys(Song &song);

// Fills from a local_song row or from the local-state columns of a song row.
void localSongInitFromRow(LocalSong &localSong, const SqlRow &row);
LocalSong localSongFromRow(const SqlRow &row);
// The seven columns of local_song; unset fields as NULL.
SqlRow localSongToRow(const LocalSong &localSong);
const QStringList &localSongColumnNames();
// The six local-state columns under `alias`: "b.cached_file_path,b.recommend_date,...".
QString localSongColumns(const QString &alias);

// Every remaining row of a running statement (the queries use these).
// `expected` reserves room up front: a large list grown step by step costs
// more than reading it.
QList<LibrarySong> readLibrarySongs(StatementUse &use, qsizetype expected = 0);
QList<LocalSong> readLocalSongs(StatementUse &use);
