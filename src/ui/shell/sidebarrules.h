#pragma once

#include "core/enums.h"
#include "data/entities.h"
#include "ui/appstate/shellevents.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The sidebar's fixed entries: index 0 to 9, with 1 and 6 section labels;
// the playlists follow from index 10 in the order of sidebarPlaylists.
inline constexpr int lastSidebarEntryIndex = 9;
inline constexpr int firstSidebarPlaylistIndex = lastSidebarEntryIndex + 1;

// What a sidebar index leads to: a route path ("/", "/albums", ...) or the
// song list of a kind (all songs, the folders, the starred and the local songs).
struct SidebarTarget {
    QString routePath; // empty for a song list
    std::optional<SongSourceType> songList;
};
std::optional<SidebarTarget> sidebarRouteFor(int index);

// The playlists the sidebar lists: all of them when showAll, otherwise those
// the current account owns (none without an account).
QList<SongList> sidebarPlaylists(const QList<SongList> &all, bool showAll,
                                 const std::optional<QString> &userName);

// The sidebar index of a route: 0 for none and "/", the entry of a song-list
// type or of a listed playlist, and 1 (which highlights nothing) for the rest.
int sidebarIndexForRoute(const std::optional<RouteSettings> &route,
                         const QList<SongList> &playlists);

// None below 1, the number up to 99, "99+" above.
std::optional<QString> downloadBadgeText(int count);

// "创建于 3 天前" / "Created at: 3 days ago"; "" on Audio Station.
QString playlistCreatedSubtitle(const SongList &playlist, std::optional<MusicServerType> serverType,
                                bool chinese, const QDateTime &now = QDateTime::currentDateTime());

// "/songs" with the song-list arguments in the order type, pageTitle,
// pageSubTitle, id, each value percent-encoded, empty ones included.
QString songListLocation(SongSourceType type, const QString &pageTitle,
                         const QString &pageSubTitle = QString(), const QString &id = QString());

// What choosing a sidebar index does.
struct SidebarNavigation {
    enum class Kind { none, push, go };
    Kind kind = Kind::none;
    QString location;
    bool operator==(const SidebarNavigation &) const = default;
};
SidebarNavigation sidebarNavigationFor(int index, int currentIndex,
                                       const QList<SongList> &playlists,
                                       std::optional<MusicServerType> serverType, bool chinese,
                                       const QDateTime &now = QDateTime::currentDateTime());

// The items of the playlists menu, by what they run.
enum class SidebarMenuAction { createPlaylist, importPlaylist, togglePlaylistOwner, syncPlaylists };
struct SidebarMenuItem {
    SidebarMenuAction action;
    QString label;
    bool operator==(const SidebarMenuItem &) const = default;
};
QList<SidebarMenuItem> sidebarPlaylistMenuItems(std::optional<MusicServerType> serverType,
                                                bool showAllSongList, bool chinese);

// The status button's text: the line ("离线模式", "备用线路" or "主线路"), ", "
// and the library status ("扫描中", or the song count and " 首歌曲").
QString sidebarStatusText(bool offline, bool onBackupHost, bool scanning, int songCount,
                          bool chinese);
