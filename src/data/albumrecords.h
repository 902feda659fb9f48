#pragma once

#include "entities.h"
#include "sqlrow.h"

#include <QList>
#include <QString>

#include <optional>

class StatementUse;

// Row maps of albums, artists and folders (tables album, artist, folder).

// Every field of the server's album, sort keys included; no cover-cache fields.
LibraryAlbum libraryAlbumFromAlbum(const Album &album,
                                   std::optional<QString> syncId = std::nullopt);
// Throws DatabaseError for a row that does not read; sort keys computed again.
LibraryAlbum libraryAlbumFromRow(const SqlRow &row);
// The 18 columns of album, in table order.
SqlRow libraryAlbumToRow(const LibraryAlbum &album);
const QStringList &libraryAlbumColumnNames();

QString albumArtistIdsText(const Album &album);
std::optional<QString> albumAlbumArtistsText(const Album &album);
std::optional<QString> albumAlbumArtistIdsText(const Album &album);

// Title key unpadded, artists joined with nothing; the same on every path.
void computeAlbumAlphaKeys(Album &album);

LibraryArtist libraryArtistFromArtist(const Artist &artist,
                                      std::optional<QString> syncId = std::nullopt);
LibraryArtist libraryArtistFromRow(const SqlRow &row);
// The 13 columns of artist, in table order.
SqlRow libraryArtistToRow(const LibraryArtist &artist);
const QStringList &libraryArtistColumnNames();
// The twelve keys "id" ... "starred"; times as time text.
SqlRow artistToJson(const Artist &artist);
// The artist as the text query of a route: column names as keys; unset counts
// are null, other unset values "".
SqlRow libraryArtistToRouteParams(const LibraryArtist &artist);

LibraryFolder libraryFolderFromRow(const SqlRow &row);
SqlRow libraryFolderToRow(const LibraryFolder &folder);
const QStringList &libraryFolderColumnNames();

QList<LibraryAlbum> readLibraryAlbums(StatementUse &use);
QList<LibraryArtist> readLibraryArtists(StatementUse &use);
QList<LibraryFolder> readLibraryFolders(StatementUse &use);
