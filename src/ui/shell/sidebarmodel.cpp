/*
 * Supplies the sidebar's list to QML, with the fixed rows first and the playlists behind them.
 * Changes of the route, the playlists or the download count all end in rebuild, which updates
 * rows, badge, selection and status text and then emits rebuilt. User choices enter through
 * select, which asks the sidebar rules for a navigation and hands it to the router, and through
 * runMenuAction. Row numbers and sidebar indexes agree for the entries 0 to 9 only; the group row
 * has index -1 and playlists count from firstSidebarPlaylistIndex.
 */
#include "sidebarmodel.h"
#include "servers/serverruntime.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "currentroutenotifier.h"
#include "router.h"
#include "servers/librarysyncer.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverconnectionstate.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/downloadcountnotifier.h"
#include "ui/appstate/playlistsnotifier.h"
#include "ui/library/playlistediting.h"
#include "ui/library/playlistfiles.h"

using namespace Qt::StringLiterals;

namespace {

// Null while the settings are not loaded, which can be the case when the model first rebuilds, so
// each caller tests the result.
std::shared_ptr<ServerConfig> currentServer()
{
    if (!AppSettings::isLoaded())
        return nullptr;
    return AppSettings::musicServer().currentServerConfig();
}

std::optional<MusicServerType> currentKind()
{
    const std::shared_ptr<ServerConfig> server = currentServer();
    return server ? std::optional<MusicServerType>(server->serverType) : std::nullopt;
}

// Empty without a server or without a credential. sidebarPlaylists then lists nothing unless all
// playlists are shown.
std::optional<QString> currentUserName()
{
    const std::shared_ptr<ServerConfig> server = currentServer();
    if (!server)
        return std::nullopt;
    const std::shared_ptr<ServerCredential> credential = server->currentCredential();
    return credential ? std::optional<QString>(credential->username) : std::nullopt;
}

// Settings that are not loaded yet count as "own playlists only".
bool showAllSongList()
{
    return AppSettings::isLoaded() && AppSettings::player().showAllSongList;
}

} // namespace

// Labels are chosen once, by the locale at construction. Rows 0 to 9 must stand at the position of
// their sidebar index, because rebuild addresses the downloads row as 9, and the group row must
// stay last, because rebuild finds it by the list's size.
SidebarModel::SidebarModel(QObject *parent) : QAbstractListModel(parent)
{
    const bool zh = chinese();
    // An entry without an icon becomes a section label, as happens for indexes 1 and 6.
    const auto entry = [zh](int index, const QString &cn, const QString &en, const QString &icon) {
        return Row{index, zh ? cn : en, icon.isEmpty() ? u"section"_s : u"entry"_s, icon};
    };
    m_fixedRows = {
        entry(0, u"推荐"_s, u"Suggestion"_s, u"suggestion"_s),
        entry(1, u"音乐库"_s, u"Music Library"_s, QString()),
        entry(2, u"歌曲"_s, u"Songs"_s, u"songs"_s),
        entry(3, u"专辑"_s, u"Albums"_s, u"albums"_s),
        entry(4, u"歌手"_s, u"Artists"_s, u"artists"_s),
        entry(5, u"文件夹"_s, u"Folders"_s, u"folders"_s),
        entry(6, u"个人"_s, u"Personal"_s, QString()),
        entry(7, u"我喜欢的"_s, u"Favorites"_s, u"favorites"_s),
        entry(8, u"本地音乐"_s, u"Local"_s, u"local"_s),
        entry(9, u"下载管理"_s, u"Download Manage"_s, u"downloads"_s),
        Row{-1, QString(), u"group"_s, u"playlists"_s},
    };
}

bool SidebarModel::chinese() const
{
    return isChineseLocale();
}

// The QML engine calls this once the initial properties are set. currentRoute may therefore have
// caused a rebuild already, with both notifiers still null, which gives no playlists and no badge.
void SidebarModel::componentComplete()
{
    m_playlistsNotifier = appNotifier<PlaylistsNotifier>(this);
    m_downloadCount = appNotifier<DownloadCountNotifier>(this);
    if (m_playlistsNotifier)
        connect(m_playlistsNotifier, &PlaylistsNotifier::changed, this, &SidebarModel::rebuild);
    if (m_downloadCount)
        connect(m_downloadCount, &DownloadCountNotifier::changed, this, &SidebarModel::rebuild);
    rebuild();
}

void SidebarModel::setCurrentRoute(CurrentRouteNotifier *notifier)
{
    if (m_currentRoute == notifier)
        return;
    // Without this the previous notifier would go on triggering rebuilds.
    if (m_currentRoute)
        disconnect(m_currentRoute, nullptr, this, nullptr);
    m_currentRoute = notifier;
    if (m_currentRoute)
        connect(m_currentRoute, &CurrentRouteNotifier::changed, this, &SidebarModel::rebuild);
    Q_EMIT currentRouteChanged();
    rebuild();
}

// The list is flat, so a valid parent has no children.
int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fixedRows.size() + m_playlists.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qsizetype row = index.row();
    if (row >= m_fixedRows.size()) {
        // With 11 fixed rows, row 12 is playlist position 1 and reports firstSidebarPlaylistIndex
        // + 1.
        const qsizetype position = row - m_fixedRows.size();
        const SongList &playlist = m_playlists[position];
        switch (role) {
        case SidebarIndexRole:
            return firstSidebarPlaylistIndex + int(position);
        case LabelRole:
            return playlist.name;
        case KindRole:
            return u"playlist"_s;
        case IconRole:
        case BadgeRole:
            return QString();
        }
        return {};
    }
    const Row &r = m_fixedRows[row];
    switch (role) {
    case SidebarIndexRole:
        return r.sidebarIndex;
    case LabelRole:
        // Worked out at reading time because it depends on the owner filter, unlike the stored
        // labels of the other fixed rows.
        if (r.kind == u"group"_s) {
            const bool zh = chinese();
            return QString(u" "_s + (showAllSongList() ? (zh ? u"全部歌单"_s : u"All Playlists"_s)
                                                       : (zh ? u"我的歌单"_s : u"Playlists"_s)));
        }
        return r.label;
    case KindRole:
        return r.kind;
    case IconRole:
        return r.icon;
    case BadgeRole:
        return r.sidebarIndex == 9 ? m_badge : QString();
    }
    return {};
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {{SidebarIndexRole, "sidebarIndex"},
            {LabelRole, "label"},
            {KindRole, "kind"},
            {IconRole, "icon"},
            {BadgeRole, "badge"}};
}

// A sidebar index and not a row number, as of the last rebuild.
int SidebarModel::selectedIndex() const
{
    return m_selectedIndex;
}

// Brings m_playlists in line with the filtered list using the smallest row changes, so views keep
// the rows that stay. Each size change sits between its begin and end call, as QAbstractItemModel
// requires.
void SidebarModel::rebuildPlaylists()
{
    const QList<SongList> all =
        m_playlistsNotifier ? m_playlistsNotifier->songLists() : QList<SongList>();
    const QList<SongList> next = sidebarPlaylists(all, showAllSongList(), currentUserName());
    const int first = int(m_fixedRows.size());
    const int common = int(std::min(next.size(), m_playlists.size()));
    // Rows that stay are changed in place; only the difference in length is
    // inserted or removed.
    if (m_playlists.size() > next.size()) {
        // Going from 5 playlists to 3 with 11 fixed rows removes rows 14 to 15, the surplus at the
        // end.
        beginRemoveRows({}, first + int(next.size()), first + int(m_playlists.size()) - 1);
        m_playlists.resize(next.size());
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i) {
        // Only the id and name decide whether views are told.
        if (m_playlists[i].id != next[i].id || m_playlists[i].name != next[i].name) {
            m_playlists[i] = next[i];
            Q_EMIT dataChanged(index(first + i), index(first + i));
        } else {
            // Still copied, because other fields may have changed and select reads the creation
            // time from here.
            m_playlists[i] = next[i];
        }
    }
    if (next.size() > m_playlists.size()) {
        // Going from 3 playlists to 5 announces rows 14 to 15. The shared front part already
        // equals the new list, so assigning the whole list changes nothing there.
        beginInsertRows({}, first + int(m_playlists.size()), first + int(next.size()) - 1);
        m_playlists = next;
        endInsertRows();
    }
}

// The playlists come first, since the selected index is looked up in them, and rebuilt comes last,
// since the QML properties are read again on that signal.
void SidebarModel::rebuild()
{
    rebuildPlaylists();
    // The group row's label follows the owner filter.
    const int groupRow = int(m_fixedRows.size()) - 1;
    Q_EMIT dataChanged(index(groupRow), index(groupRow), {LabelRole});

    const QString badge =
        downloadBadgeText(m_downloadCount ? m_downloadCount->count() : 0).value_or(QString());
    // The row is announced only when the text differs, as rebuild also runs on every route change.
    if (badge != m_badge) {
        m_badge = badge;
        Q_EMIT dataChanged(index(9), index(9), {BadgeRole});
    }

    m_selectedIndex = sidebarIndexForRoute(
        m_currentRoute ? m_currentRoute->current() : std::nullopt, m_playlists);

    const std::shared_ptr<ServerConfig> server = currentServer();
    // Without scan information the status line below shows a count of 0 and no running scan.
    const std::optional<ScanStatus> scan =
        server && server->info ? server->info->scanStatus : std::nullopt;
    const ServerConnectionState &connection = AppRuntime::connectionState();
    m_statusText = sidebarStatusText(connection.offline(), connection.onBackupHost(),
                                     scan && scan->scanning, scan ? scan->count : 0, chinese());
    Q_EMIT rebuilt();
}

// The action travels to QML as a plain number and comes back through runMenuAction.
QVariantList SidebarModel::playlistMenuItems() const
{
    QVariantList items;
    for (const SidebarMenuItem &item :
         sidebarPlaylistMenuItems(currentKind(), showAllSongList(), chinese()))
        items << QVariantMap{{u"action"_s, int(item.action)}, {u"label"_s, item.label}};
    return items;
}

void SidebarModel::select(int sidebarIndex)
{
    // Passing the selected index makes a second choice of the same entry come back as none, so the
    // page on screen is not opened again.
    const SidebarNavigation navigation =
        sidebarNavigationFor(sidebarIndex, selectedIndex(), m_playlists, currentKind(), chinese());
    switch (navigation.kind) {
    case SidebarNavigation::Kind::none:
        return;
    case SidebarNavigation::Kind::push:
        Router::instance().push(navigation.location);
        return;
    case SidebarNavigation::Kind::go:
        Router::instance().go(navigation.location);
        return;
    }
}

void SidebarModel::runMenuAction(int action)
{
    // A number that is no known action fits no case and does nothing.
    switch (SidebarMenuAction(action)) {
    case SidebarMenuAction::createPlaylist:
        fireAndForget(createOrRenamePlaylist(playlistEditView(qmlEngine(this))),
                      u"创建歌单失败："_s);
        return;
    case SidebarMenuAction::importPlaylist:
        fireAndForget(
            importM3uPlaylist(playlistEditView(qmlEngine(this)), filePicker(qmlEngine(this))),
            u"导入歌单失败："_s);
        return;
    case SidebarMenuAction::togglePlaylistOwner:
        // In memory only: the choice is stored with the next save of the player settings.
        if (AppSettings::isLoaded()) {
            // The rebuild that follows filters the playlists anew and renews the group label and
            // the menu, which all read this flag.
            AppSettings::player().showAllSongList = !AppSettings::player().showAllSongList;
            rebuild();
        }
        return;
    case SidebarMenuAction::syncPlaylists:
        fireAndForget(AppRuntime::librarySyncer().syncPlaylists(randomString(6)),
                      u"同步歌单失败："_s);
        return;
    }
}
