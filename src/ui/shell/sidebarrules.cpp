/*
 * Holds the sidebar's decisions as functions without state: language, server type and playlists
 * are passed in by the caller. sidebarNavigationFor leads from a chosen index to a location, and
 * sidebarIndexForRoute leads from the route on screen back to an index. Both use the same numbers
 * as the fixed rows of SidebarModel, so an entry that is added or moved must change in all three
 * places. The rest filters playlists and makes the texts and menu items.
 */
#include "sidebarrules.h"

#include "core/relativetime.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The page title of a sidebar entry's song list.
QString sidebarListTitle(SongSourceType type, bool chinese)
{
    // Four source types have a sidebar entry with a title; the others listed here fall out of the
    // switch and give a null string.
    switch (type) {
    case SongSourceType::allMusic:
        return chinese ? u"全部音乐"_s : u"Songs"_s;
    case SongSourceType::folder:
        return chinese ? u"根目录"_s : u"Root folder"_s;
    case SongSourceType::starredMusic:
        return chinese ? u"我喜欢的音乐"_s : u"Favorite Songs"_s;
    case SongSourceType::localMusic:
        return chinese ? u"本地音乐"_s : u"Local"_s;
    case SongSourceType::suggest:
    case SongSourceType::album:
    case SongSourceType::songList:
    case SongSourceType::artistSong:
    case SongSourceType::oftenPlayed:
    case SongSourceType::recentlyPlayed:
    case SongSourceType::search:
        break;
    }
    return QString();
}

} // namespace

// An empty routePath together with a source type means a song list, whose location
// sidebarNavigationFor still has to build. The section labels 1 and 6 and the playlist indexes
// have no target here.
std::optional<SidebarTarget> sidebarRouteFor(int index)
{
    switch (index) {
    case 0:
        return SidebarTarget{u"/"_s, std::nullopt};
    case 2:
        return SidebarTarget{QString(), SongSourceType::allMusic};
    case 3:
        return SidebarTarget{u"/albums"_s, std::nullopt};
    case 4:
        return SidebarTarget{u"/artists"_s, std::nullopt};
    case 5:
        return SidebarTarget{QString(), SongSourceType::folder};
    case 7:
        return SidebarTarget{QString(), SongSourceType::starredMusic};
    case 8:
        return SidebarTarget{QString(), SongSourceType::localMusic};
    case 9:
        return SidebarTarget{u"/downloads"_s, std::nullopt};
    default:
        return std::nullopt;
    }
}

QList<SongList> sidebarPlaylists(const QList<SongList> &all, bool showAll,
                                 const std::optional<QString> &userName)
{
    // Checked before the user name, so all playlists are listed even when no user is known.
    if (showAll)
        return all;
    QList<SongList> own;
    if (!userName)
        return own;
    // Owners are compared exactly, upper and lower case included, and the order of the full list
    // is kept.
    for (const SongList &list : all)
        if (list.owner == *userName)
            own << list;
    return own;
}

// Answers 1 for a page that belongs to no entry. That is the index of a section label without a
// target, so no entry counts as current and each can still be chosen.
int sidebarIndexForRoute(const std::optional<RouteSettings> &route,
                         const QList<SongList> &playlists)
{
    if (!route)
        return 0;
    // A page without a route name (search, song details, settings, now
    // playing) is no sidebar entry: highlighting "/" would also make tapping
    // that entry a no-op.
    if (!route->name)
        return 1;
    if (*route->name == u"/"_s)
        return 0;
    const QString &name = *route->name;
    // All song lists share this route name, so the type argument tells them apart, and for a
    // playlist the id does. With the playlist ids 3 and 7 in the sidebar, id 7 gives
    // firstSidebarPlaylistIndex + 1.
    if (name == u"songs"_s) {
        const std::optional<SongSourceType> type =
            songSourceTypeFromText(route->arguments.value(u"type"_s).toString());
        if (type == SongSourceType::allMusic)
            return 2;
        if (type == SongSourceType::folder)
            return 5;
        if (type == SongSourceType::starredMusic)
            return 7;
        if (type == SongSourceType::localMusic)
            return 8;
        if (type == SongSourceType::songList) {
            const QString id = route->arguments.value(u"id"_s).toString();
            for (qsizetype i = 0; i < playlists.size(); ++i)
                if (playlists[i].id == id)
                    return firstSidebarPlaylistIndex + int(i);
        }
        // Also reached by a playlist that is open but not listed, for instance one hidden by the
        // owner filter.
        return 1;
    }
    if (name == u"albums"_s)
        return 3;
    if (name == u"artists"_s)
        return 4;
    if (name == u"downloads"_s)
        return 9;
    return 1;
}

// No badge for 0 or less, the number itself for 1 to 99, and "99+" from 100 on.
std::optional<QString> downloadBadgeText(int count)
{
    if (count < 1)
        return std::nullopt;
    if (count > 99)
        return u"99+"_s;
    return QString::number(count);
}

QString playlistCreatedSubtitle(const SongList &playlist, std::optional<MusicServerType> serverType,
                                bool chinese, const QDateTime &now)
{
    // With no server the type is empty and differs from audioStation, so the subtitle is still
    // written.
    if (serverType == MusicServerType::audioStation)
        return QString();
    return (chinese ? u"创建于 "_s : u"Created at: "_s) +
           formatRelativeTime(playlist.createTime, chinese ? u"zh"_s : u"en"_s, now);
}

// Percent-encoding keeps a name from breaking the query apart: "Rock & Roll" travels as
// "Rock%20%26%20Roll" and parseLocation restores it. The keys type and id are the ones
// sidebarIndexForRoute reads back.
QString songListLocation(SongSourceType type, const QString &pageTitle, const QString &pageSubTitle,
                         const QString &id)
{
    // The stated return type forces a finished string; with QStringBuilder switched on, a deduced
    // type could refer to temporaries that are already gone.
    const auto pair = [](const QString &key, const QString &value) -> QString {
        return key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    return u"/songs?"_s + pair(u"type"_s, songSourceTypeText(type)) + u'&' +
           pair(u"pageTitle"_s, pageTitle) + u'&' + pair(u"pageSubTitle"_s, pageSubTitle) + u'&' +
           pair(u"id"_s, id);
}

// Tries the fixed entries first and the playlists after them; whatever fits neither gives an empty
// navigation.
SidebarNavigation sidebarNavigationFor(int index, int currentIndex,
                                       const QList<SongList> &playlists,
                                       std::optional<MusicServerType> serverType, bool chinese,
                                       const QDateTime &now)
{
    using Kind = SidebarNavigation::Kind;
    if (index == currentIndex)
        return {};
    if (const std::optional<SidebarTarget> target = sidebarRouteFor(index)) {
        if (const std::optional<SongSourceType> list = target->songList)
            return {Kind::push, songListLocation(*list, sidebarListTitle(*list, chinese))};
        const QString &t = target->routePath;
        // Home is the one target opened with go; the others are pushed.
        if (t == u"/"_s)
            return {Kind::go, t};
        return {Kind::push, t};
    }
    // Reached by the section labels, which have no target and must not be counted as playlists.
    if (index <= lastSidebarEntryIndex)
        return {};
    const qsizetype position = index - firstSidebarPlaylistIndex;
    // Guards against an index that outlived its playlist, for example after the list became
    // shorter.
    if (position < 0 || position >= playlists.size())
        return {};
    const SongList &playlist = playlists[position];
    return {Kind::push,
            songListLocation(SongSourceType::songList, playlist.name,
                             playlistCreatedSubtitle(playlist, serverType, chinese, now),
                             playlist.id)};
}

QList<SidebarMenuItem> sidebarPlaylistMenuItems(std::optional<MusicServerType> serverType,
                                                bool showAllSongList, bool chinese)
{
    QList<SidebarMenuItem> items;
    // An unknown server differs from emby and so still gets this item, whereas the owner switch
    // further down needs one of its two server types.
    if (serverType != MusicServerType::emby)
        items << SidebarMenuItem{SidebarMenuAction::createPlaylist,
                                 chinese ? u"创建歌单"_s : u"Create Playlist"_s};
    items << SidebarMenuItem{SidebarMenuAction::importPlaylist,
                             chinese ? u"导入歌单"_s : u"Import Playlist"_s};
    if (serverType == MusicServerType::subsonic || serverType == MusicServerType::navidrome) {
        // The label names what choosing it will bring, so it offers the personal playlists while
        // all are shown.
        const QString label = showAllSongList
                                  ? (chinese ? u"显示个人歌单"_s : u"Show Personal Playlists"_s)
                                  : (chinese ? u"显示全部歌单"_s : u"Show All Playlists"_s);
        items << SidebarMenuItem{SidebarMenuAction::togglePlaylistOwner, label};
    }
    items << SidebarMenuItem{SidebarMenuAction::syncPlaylists,
                             chinese ? u"同步歌单数据"_s : u"Synchronize playlists data"_s};
    return items;
}

// Joins the connection and the library state, for example "Backup network, 120 songs".
QString sidebarStatusText(bool offline, bool onBackupHost, bool scanning, int songCount,
                          bool chinese)
{
    // Offline is tested first and hides the backup host when both flags are set.
    const QString line = offline        ? (chinese ? u"离线模式"_s : u"Offline Mode"_s)
                         : onBackupHost ? (chinese ? u"备用线路"_s : u"Backup network"_s)
                                        : (chinese ? u"主线路"_s : u"Main network"_s);
    // A running scan replaces the song count.
    const QString status =
        scanning ? (chinese ? u"扫描中"_s : u"Scanning"_s)
                 : QString::number(songCount) + (chinese ? u" 首歌曲"_s : u" songs"_s);
    return line + u", "_s + status;
}
