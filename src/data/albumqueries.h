#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Albums (table album) and artists (table artist).

// The ORDER BY term of a sort type for albums; it differs from the songs'.
QString albumSortOrder(SortType sort);

QCoro::Task<std::optional<LibraryAlbum>> getLibraryAlbumById(QString id);
QCoro::Task<QList<LibraryAlbum>> queryAlbums(SortType sort = SortType::addTimeDesc,
                                             std::optional<int> limit = std::nullopt);
// The home sections' lists: random albums, the newest ones, or all of one
// artist's albums (the limit then does not apply).
QCoro::Task<QList<LibraryAlbum>> getAlbumsByKind(Sort sort = Sort::recentAdd,
                                                 std::optional<QString> artistId = std::nullopt,
                                                 int limit = 20);
QCoro::Task<QList<LibraryAlbum>> getRandomAlbums(int limit);
// Albums by the artist or with the artist among their album artists; latest year first.
QCoro::Task<QList<LibraryAlbum>> getAlbumsOfArtist(QString artistId);
QCoro::Task<qint64> countAlbumsOfArtist(QString artistId);
// Title or artists containing the text; "%" and "_" in it are wildcards.
QCoro::Task<QList<LibraryAlbum>> searchAlbums(QString text);
// The albums of the (up to) 20 song groups played most or last. Audio Station
// songs name their album by title, the other kinds by id: pass the current
// server's type.
QCoro::Task<QList<LibraryAlbum>> getMostPlayedAlbums(std::optional<MusicServerType> serverType);
QCoro::Task<QList<LibraryAlbum>> getRecentlyPlayedAlbums(std::optional<MusicServerType> serverType);
// Keeps the stored cover cache when the album brings none; returns the row id.
QCoro::Task<qint64> saveLibraryAlbum(LibraryAlbum album);
QCoro::Task<> saveLibraryAlbums(QList<LibraryAlbum> albums);
// Deletes what another sync wrote (or none did); returns the number deleted.
QCoro::Task<int> deleteStaleAlbums(QString syncId);
QCoro::Task<int> clearAlbums();

// By index letter, then name.
QCoro::Task<QList<LibraryArtist>> getAllArtists();
QCoro::Task<std::optional<LibraryArtist>> getLibraryArtistById(QString id);
QCoro::Task<std::optional<LibraryArtist>> getLibraryArtistByName(QString name);
QCoro::Task<QList<LibraryArtist>> searchArtists(QString text);
QCoro::Task<int> updateArtistBiography(QString id, QString biography);
QCoro::Task<qint64> saveLibraryArtist(LibraryArtist artist);
QCoro::Task<> saveLibraryArtists(QList<LibraryArtist> artists);
QCoro::Task<int> deleteStaleArtists(QString syncId);
