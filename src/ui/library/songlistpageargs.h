#pragma once

#include "core/enums.h"
#include "core/settingsgroups.h"
#include "playback/queuestate.h"
#include "songsource.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The song list page's arguments travel as the "/songs" query and as the
// saved queue's "pageInfo": the four keys "type", "pageTitle",
// "pageSubTitle" and "id". A null text is an absent value.
QVariantMap songListRouteArgsToJson(const SongListPageArgs &args);
SongListPageArgs parseSongListPageArgs(const QVariantMap &query);
// The "/songs" location that opens a page with these arguments.
QString songListPageLocation(const SongListPageArgs &args);

// The seven kinds of list the page shows.
bool isSongListPageType(std::optional<SongSourceType> type);

// The list's key as the play queue's id is compared with it: the three
// library-wide lists by type alone, the others "type=id" even with a blank
// id, and "" for any other type.
QString songListPageKey(const SongListPageArgs &args);

// The remembered sort of a list kind (none for another type or none), and its
// play mode (all for another type); albums and playlists share one play mode.
std::optional<SortType> sortTypeForSource(std::optional<SongSourceType> type,
                                          const SortTypeSettings &sorts);
PlayMode playModeForSource(std::optional<SongSourceType> type, const PlayModeSettings &modes);
// Sets the kind's field; false for a type that has none.
bool setSortTypeField(std::optional<SongSourceType> type, SortType sort, SortTypeSettings &sorts);
bool setPlayModeField(std::optional<SongSourceType> type, PlayMode mode, PlayModeSettings &modes);

// "Folders" for folder lists, "Playlist" for the others.
QString defaultSongListTitle(std::optional<SongSourceType> type);
// The local-music subtitle for a total size; Chinese and English, and the
// form used before the window's texts are set.
QString localMusicSubtitle(qint64 bytes);

// The entries of the filter menu, in order; "Filter by Rating" is left out on
// Jellyfin and Emby.
enum class FilterMenuAction { starred, multipleVersions, rating, decade, clear };
struct FilterMenuEntry {
    FilterMenuAction action;
    QString title;
    bool enabled = true;
};
QList<FilterMenuEntry> filterMenuEntries(const std::optional<FilterCondition> &filter,
                                         std::optional<MusicServerType> server);

// The rows of the rating sheet (5 stars first) and of the decade sheet (the
// current decade first, back to 1970), each with the value it sets and
// whether it carries the tick of the active filter.
struct FilterSheetRow {
    QString title;
    int value = 0;
    bool ticked = false;
};
QList<FilterSheetRow> ratingSheetRows(const std::optional<FilterCondition> &filter);
QList<FilterSheetRow> decadeSheetRows(const std::optional<FilterCondition> &filter,
                                      int currentYear);

// Where "locate" scrolls to: the song list's offset and the header area's,
// for the playing song at `position` among the visible songs; none when it
// does not scroll (the first two rows). A folder's sub-folders sit above the
// list, outside what it scrolls, so they add nothing.
struct LocateOffsets {
    double list = 0;
    double header = 0;
    bool operator==(const LocateOffsets &) const = default;
};
std::optional<LocateOffsets> locateOffsetsFor(int position);

// The header area follows the song list up to this offset; the title
// collapses past 152.
inline constexpr double kSongListHeaderScroll = 160;
inline constexpr double kSongListTitleCollapse = 152;
double headerOffsetForListScroll(double listOffset);
