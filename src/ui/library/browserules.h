#pragma once

#include "core/enums.h"
#include "data/entities.h"
#include "songsource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the albums grid and the artists index: what passes their
// filters and searches, and what their menus offer on each server kind.

// What a search field's text looks for: the text without any white space
// (Unicode's, not only ASCII blanks), lower-cased. Only the query loses its
// blanks; the names it is compared with keep theirs.
QString browseSearchQuery(const QString &text);

// --- albums ----------------------------------------------------------------------

// The lower-cased texts an album's search compares, made once per load.
struct AlbumSearchTexts {
    QString title;
    QString artists;      // joined with "/"
    QString albumArtists; // joined with "/", "" for none
};
AlbumSearchTexts albumSearchTexts(const LibraryAlbum &album);

// The album artists joined with "/", else the artists: the card's subtitle.
QString albumArtistLine(const LibraryAlbum &album);

// A rating counts in whole stars after the divisor, truncated; a live album
// has "(live)" in its title, ASCII or full-width parentheses; a single has one
// song and a compilation more than 100. `lowerTitle` is the title lower-cased.
bool albumPassesFilter(const std::optional<FilterCondition> &filter, int divisor,
                       const LibraryAlbum &album, const QString &lowerTitle);
bool albumPassesSearch(const QString &query, const AlbumSearchTexts &texts);

enum class AlbumFilterAction { starred, rating, decade, albumType, clear };
struct AlbumFilterEntry {
    AlbumFilterAction action;
    QString title;
    bool enabled = true;
};
// Audio Station has no stars and no ratings; Jellyfin and Emby no ratings.
QList<AlbumFilterEntry> albumFilterEntries(const std::optional<FilterCondition> &filter,
                                           MusicServerType server);

// One choice of a filter sheet: what it sets, whether it is the active one and
// whether the server can tell it.
struct BrowseSheetRow {
    QString title;
    int value = 0;
    bool ticked = false;
    bool enabled = true;
};
QList<BrowseSheetRow> albumRatingRows(const std::optional<FilterCondition> &filter);
QList<BrowseSheetRow> albumDecadeRows(const std::optional<FilterCondition> &filter,
                                      int currentYear);
// Live everywhere; singles and compilations only where the server counts
// an album's songs (Subsonic, Navidrome, Jellyfin).
QList<BrowseSheetRow> albumTypeRows(const std::optional<FilterCondition> &filter,
                                    MusicServerType server);

// The sort menu: four rows of two entries; the stored order is the one
// disabled. An order the menu does not offer disables none.
struct AlbumSortEntry {
    SortType sort;
    QString title;
    QString icon; // "clock", "alpha" or "calendar"
    bool ascending = true;
    bool enabled = true;
};
QList<AlbumSortEntry> albumSortEntries(SortType stored);

// --- artists ---------------------------------------------------------------------

// The two rows the index adds around the artists: the search header, tagged
// ".", and the end of the list, tagged "#".
LibraryArtist artistIndexTop();
LibraryArtist artistIndexBottom();

struct ArtistIndexEntry {
    LibraryArtist artist;
    // The index bar shows no group headers, so no row suspends one.
    bool suspension = false;
    const QString &tag() const { return artist.indexType; }
    bool isSynthetic() const { return artist.listTag.has_value(); }
};

// By index tag, "#" after every other tag, the rest in plain text order;
// equal tags keep the order they came in.
void sortArtistIndexEntries(QList<ArtistIndexEntry> &entries);

// Integer division by the divisor, a missing rating as 0; the starred filter
// wants a starred time.
bool artistPassesFilter(const std::optional<FilterCondition> &filter, int divisor,
                        const LibraryArtist &artist);
// `lowerName` is the name lower-cased.
bool artistPassesSearch(const QString &query, const QString &lowerName);

// The starred filter of the artists page carries 5, so that the rating
// button shows its five-star icon for it.
FilterCondition artistStarredFilter();

// The index bar: each row's tag once, where a run of equal tags starts.
QStringList artistIndexLetters(const QList<ArtistIndexEntry> &rows);

// Which control the header carries beside the search field.
enum class ArtistHeaderControl { none, rating, starred };
ArtistHeaderControl artistHeaderControl(MusicServerType server);

// The rating button's icon: 0 without a filter, 1 for one to four stars, 2
// for five stars or the starred filter.
int artistRatingIconLevel(const std::optional<FilterCondition> &filter);

// The rating menu in order: "Starred", the title row, five stars down to one,
// "Clear Filter". `value` is the star count of a star entry, `icon` its
// icon level.
enum class ArtistRatingAction { starred, title, stars, clear };
struct ArtistRatingEntry {
    ArtistRatingAction action;
    QString title;
    int value = 0;
    int icon = 0;
    bool enabled = true;
};
QList<ArtistRatingEntry> artistRatingEntries(const std::optional<FilterCondition> &filter);
