/*
 * Decides which entries a song list page's menu offers and carries out the chosen one. Setting the
 * page makes the model rebuild header, compact row and entry list as variant maps for QML, from
 * the page's type, the server and the album's star. A choice comes back as an enum number through
 * run(), waits for the menu to close and ends in the switch of runAction. Dialogs, file picking
 * and closing the page go through a SongListMenuContext, which setContextMaker can replace. The
 * actions take their arguments by value, since model or page may be gone before they end.
 */
#include "songlistmenu.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "playlistfiles.h"
#include "songlistpagemodel.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/playlistsnotifier.h"
#include "ui/overlay/modulepanels.h"
#include "ui/overlay/shelltimers.h"

#include <QMetaEnum>

using namespace Qt::StringLiterals;

namespace {

std::function<SongListMenuContext(SongListMenuModel *)> &contextMaker()
{
    static std::function<SongListMenuContext(SongListMenuModel *)> maker;
    return maker;
}

bool refreshesInHeader(std::optional<SongSourceType> page)
{
    return page == SongSourceType::starredMusic || page == SongSourceType::suggest ||
           page == SongSourceType::songList;
}

QVariantList sheetRows(const QList<FilterSheetRow> &rows)
{
    QVariantList list;
    for (const FilterSheetRow &row : rows)
        list.append(QVariantMap{
            {u"title"_s, row.title}, {u"value"_s, row.value}, {u"ticked"_s, row.ticked}});
    return list;
}

QCoro::Task<std::optional<int>> chooseSheetRow(QPointer<QQmlEngine> engine, QString title,
                                               QList<FilterSheetRow> rows)
{
    QVariantMap properties{{u"objectName"_s, u"songListMenuSheet"_s},
                           {u"title"_s, title},
                           {u"rows"_s, sheetRows(rows)}};
    const QVariant chosen =
        co_await showModulePanel(engine, u"FilterSheet"_s, std::move(properties));
    // toInt gives 0 on failure as well, so ok is what tells a chosen row of value 0 from a result
    // that is no number.
    bool ok = false;
    const int value = chosen.toInt(&ok);
    if (!chosen.isValid() || !ok)
        co_return std::nullopt;
    co_return value;
}

// A coroutine of its own, so that the guard sits in its frame as a parameter. With the notifier
// gone it finishes without reloading.
QCoro::Task<> reloadPlaylistsOf(QPointer<PlaylistsNotifier> notifier)
{
    if (notifier)
        co_await notifier->reloadSongLists();
}

// page is used untested until the first await, which relies on runSongListMenuAction having
// checked it. It may be closed while the sheet is open, hence the later test; picking the sort
// already in use changes nothing.
QCoro::Task<> chooseSort(QPointer<SongListPageModel> page, SongListMenuContext context)
{
    const std::optional<SortType> current = page->sortTypeForSource();
    const std::optional<int> chosen =
        co_await context.chooseRow(pickText(u"请选择排序方式"_s, u"Please Select Sorting Method"_s),
                                   songListSortRows(page->sourceType(), current));
    if (!page || !chosen || (current && int(*current) == *chosen))
        co_return;
    page->setSortTypeForSource(SortType(*chosen));
}

QCoro::Task<> chooseSuggestionSize(QPointer<SongListPageModel> page, SongListMenuContext context)
{
    if (!AppSettings::isLoaded())
        co_return;
    const int current = AppSettings::dataFetch().suggestionSize;
    const std::optional<int> chosen =
        co_await context.chooseRow(pickText(u"每日推荐歌曲数量"_s, u"Daily Recommended Quantity"_s),
                                   suggestionSizeRows(current));
    if (!page || !chosen || *chosen == current)
        co_return;
    // The size is written and saved before the refresh, so the new list is asked for with the new
    // setting in place.
    AppSettings::dataFetch().suggestionSize = *chosen;
    saveDataFetchSettings();
    co_await page->refreshSuggestSongs();
}

QCoro::Task<QList<LibrarySong>> allSongsOf(QPointer<SongListPageModel> page)
{
    if (!page || !page->source())
        co_return {};
    co_return co_await page->source()->fullSongs();
}

QCoro::Task<> deletePlaylistWithConfirm(QPointer<SongListPageModel> page,
                                        SongListMenuContext context)
{
    // Copied before the question is asked: the page may go away while the dialog is open, and
    // nothing below reads it.
    const SongListPageArgs args = page->args().value_or(SongListPageArgs());
    const QString name = args.pageTitle;
    const QString message =
        pickText(u"确定要删除歌单 "_s + name + u" 吗？"_s,
                 u"Are you sure you want to delete the playlist "_s + name + u"?"_s);
    if (!co_await context.view->confirmRemoval(message))
        co_return;
    try {
        co_await deleteCurrentPlaylist(context.view, args.id, context.reloadPlaylists);
    } catch (...) {
        // The deletion reports its own failures; the page closes regardless.
        logError(u"删除歌单失败"_s);
    }
    if (context.closePage)
        context.closePage();
}

// Expects a live page, which runSongListMenuAction checks right before the call. The page's
// arguments are copied at once, as later steps may run after it is gone.
QCoro::Task<> runAction(QPointer<SongListPageModel> page, SongListMenuContext context,
                        PopupMenuType action)
{
    const SongListPageArgs args = page->args().value_or(SongListPageArgs());
    switch (action) {
    case PopupMenuType::refresh:
        context.view->showLoadingOverlay();
        co_await page->loadSongListSource(true);
        co_await context.view->closeModalOverlay();
        co_return;
    case PopupMenuType::downloadAll: {
        QList<LibrarySong> songs = co_await allSongsOf(page);
        if (songs.isEmpty())
            context.view->closeOverlayWithSuccessToast(
                pickText(u"共添加 0 首歌曲到下载队列"_s, u"Added 0 songs to the download queue"_s));
        else
            co_await context.view->showDownloadDialog(std::move(songs));
        co_return;
    }
    case PopupMenuType::deleteAll:
        co_await context.view->showDeleteSongsDialog(co_await allSongsOf(page));
        co_return;
    case PopupMenuType::sort:
        co_await chooseSort(page, context);
        co_return;
    case PopupMenuType::suggestionSize:
        co_await chooseSuggestionSize(page, context);
        co_return;
    case PopupMenuType::exportPlaylist: {
        const QString name =
            args.pageTitle.isNull() ? pickText(u"新建歌单"_s, u"New Playlist"_s) : args.pageTitle;
        co_await exportPlaylistWithDialog(context.view, context.picker, name,
                                          co_await allSongsOf(page));
        co_return;
    }
    case PopupMenuType::importPlaylist:
        co_await importM3uPlaylist(context.view, context.picker, args.id);
        co_return;
    case PopupMenuType::rename:
        co_await createOrRenamePlaylist(context.view, args.pageTitle, args.id);
        co_return;
    case PopupMenuType::delete_:
        co_await deletePlaylistWithConfirm(page, context);
        co_return;
    // run() casts the number it gets from QML to the enum unchecked, so values without a branch,
    // such as the -1 of the favorite entry, end here with a log line.
    default:
        logDebug(u"歌单菜单无此操作："_s + QString::number(int(action)));
        co_return;
    }
}

SongListMenuEntry entry(const QString &chinese, const QString &english,
                        std::optional<PopupMenuType> action, bool destructive = false)
{
    return SongListMenuEntry{pickText(chinese, english), action, true, destructive};
}

} // namespace

// The order of the appends is the order of the lists. A songList page gets rename, import, export,
// delete playlist and delete file; a suggest page gets the recommendation count, export and delete
// file; an album page gets only export and delete file.
SongListMenuEntries songListMenuEntries(std::optional<SongSourceType> page,
                                        std::optional<MusicServerType> server, bool albumStarred)
{
    SongListMenuEntries menu;
    menu.headerRefreshes = refreshesInHeader(page);
    // An unknown server also differs from audioStation, so the favorite entry is left out for that
    // one kind only.
    if (server != MusicServerType::audioStation) {
        SongListMenuEntry favorite = albumStarred
                                         ? entry(u"不喜欢了"_s, u"Remove from Favorites"_s, {})
                                         : entry(u"喜欢"_s, u"Add to Favorites"_s, {});
        // Present on other pages too, but disabled there, since toggleAlbumFavorite does nothing
        // without an album.
        favorite.enabled = page == SongSourceType::album;
        menu.compact << favorite;
    }
    menu.compact << entry(u"下载全部"_s, u"Download All"_s, PopupMenuType::downloadAll)
                 << entry(u"排序方式"_s, u"Sort Method"_s, PopupMenuType::sort);
    const bool playlist = page == SongSourceType::songList;
    if (page == SongSourceType::suggest)
        menu.entries << entry(u"调整推荐数量"_s, u"Adjust Recommendation Count"_s,
                              PopupMenuType::suggestionSize);
    if (playlist)
        menu.entries << entry(u"重命名歌单"_s, u"Rename Playlist"_s, PopupMenuType::rename)
                     << entry(u"导入歌单"_s, u"Import Playlist"_s, PopupMenuType::importPlaylist);
    menu.entries << entry(u"导出歌单"_s, u"Export Playlist"_s, PopupMenuType::exportPlaylist);
    // Tested a second time so that export stays between import and deletion, with the destructive
    // entries at the end.
    if (playlist)
        menu.entries << entry(u"删除歌单"_s, u"Delete Playlist"_s, PopupMenuType::delete_, true);
    menu.entries << entry(u"删除文件"_s, u"Delete File"_s, PopupMenuType::deleteAll, true);
    return menu;
}

// The table lists ten orders and its last column filters them: starred music shows all ten, an
// album page five (both add times, both names, album ascending), other pages eight, without the
// star times.
QList<FilterSheetRow> songListSortRows(std::optional<SongSourceType> page,
                                       std::optional<SortType> current)
{
    const bool starred = page == SongSourceType::starredMusic;
    const bool album = page == SongSourceType::album;
    struct Row {
        const char16_t *chinese;
        const char16_t *english;
        SortType sort;
        bool shown;
    };
    const Row rows[] = {
        {u"按添加时间排序", u"Sort by Add Time", SortType::addTimeAsc, true},
        {u"按添加时间倒序", u"Sort by Add Time Descending", SortType::addTimeDesc, true},
        {u"按收藏时间排序", u"Sort by Star Time", SortType::starTimeAsc, starred},
        {u"按收藏时间倒序", u"Sort by Star Time Descending", SortType::starTimeDesc, starred},
        {u"按歌曲名排序", u"Sort by Song Name", SortType::nameAsc, true},
        {u"按歌曲名倒序", u"Sort by Song Name Descending", SortType::nameDesc, true},
        {u"按专辑名排序", u"Sort by Album Name", SortType::albumAsc, true},
        {u"按专辑名倒序", u"Sort by Album Name Descending", SortType::albumDesc, !album},
        {u"按艺术家排序", u"Sort by Artist", SortType::artistAsc, !album},
        {u"按艺术家倒序", u"Sort by Artist Descending", SortType::artistDesc, !album},
    };
    QList<FilterSheetRow> list;
    // The enum's number travels as the row value, and chooseSort casts it back to a SortType. An
    // empty current ticks no row.
    for (const Row &row : rows)
        if (row.shown)
            list.append({pickText(QString::fromUtf16(row.chinese), QString::fromUtf16(row.english)),
                         int(row.sort), current == row.sort});
    return list;
}

// A current size outside the four, such as 80, leaves the sheet with no ticked row.
QList<FilterSheetRow> suggestionSizeRows(int current)
{
    QList<FilterSheetRow> rows;
    for (const int size : {50, 100, 150, 200})
        rows.append(
            {QString::number(size) + u' ' + pickText(u"首"_s, QString()), size, size == current});
    return rows;
}

QCoro::Task<> runSongListMenuAction(QPointer<SongListPageModel> page, SongListMenuContext context,
                                    PopupMenuType action)
{
    // The menu closes first.
    co_await SongListPageModel::waitOnShellTimers(
        std::chrono::milliseconds(SongListPageModel::sheetDelayMs));
    // The page can be destroyed during the wait, so this test must come after it.
    if (!page)
        co_return;
    co_await runAction(page, std::move(context), action);
}

QCoro::Task<> toggleAlbumFavorite(QPointer<SongListPageModel> page)
{
    if (!page || !page->album())
        co_return;
    // Read before the request: a starred album is sent the opposite state, and the success text is
    // picked to match that removal.
    const bool starred = page->album()->starred.has_value();
    co_await page->rateAlbum(0, !starred,
                             starred
                                 ? pickText(u"取消收藏成功"_s, u"Successfully removed"_s)
                                 : pickText(u"收藏成功"_s, u"Added to favorites successfully"_s),
                             pickText(u"操作失败"_s, u"Operation failed"_s));
}

SongListMenuModel::SongListMenuModel(QObject *parent) : QObject(parent)
{
}

QObject *SongListMenuModel::page() const
{
    return m_page;
}

void SongListMenuModel::setPage(QObject *page)
{
    m_page = qobject_cast<SongListPageModel *>(page);
    rebuild();
}

void SongListMenuModel::rebuild()
{
    m_header.clear();
    m_compact.clear();
    m_entries.clear();
    if (!m_page) {
        Q_EMIT changed();
        return;
    }
    const std::optional<SongSourceType> type = m_page->sourceType();
    const bool starred = m_page->album() && m_page->album()->starred.has_value();
    const SongListMenuEntries menu = songListMenuEntries(type, m_page->serverType(), starred);
    const SongListPageArgs args = m_page->args().value_or(SongListPageArgs());
    // On pages that refresh from the header, the hint takes the place of the page's subtitle. The
    // "refreshes" flag is read back by refreshFromHeader.
    m_header = {
        {u"title"_s, args.pageTitle.isEmpty() ? defaultSongListTitle(type) : args.pageTitle},
        {u"subtitle"_s,
         menu.headerRefreshes ? pickText(u"点击刷新"_s, u"Tap to refresh"_s) : args.pageSubTitle},
        {u"refreshes"_s, menu.headerRefreshes},
        {u"cover"_s, m_page->cover()}};
    // An entry without an action is the favorite: it goes out as action -1 with the key
    // "favorite". The others carry the enum's number, which run() takes, and its name as the key.
    const auto toVariant = [starred](const SongListMenuEntry &e) {
        const QMetaEnum actions = QMetaEnum::fromType<PopupMenuType>();
        return QVariantMap{
            {u"title"_s, e.title},
            {u"action"_s, e.action ? int(*e.action) : -1},
            {u"key"_s,
             e.action ? QString::fromLatin1(actions.valueToKey(int(*e.action))) : u"favorite"_s},
            {u"glyph"_s, e.action == PopupMenuType::downloadAll ? u"\u2913"_s : u"\u21C5"_s},
            {u"favorite"_s, !e.action.has_value()},
            {u"starred"_s, starred},
            {u"enabled"_s, e.enabled},
            {u"destructive"_s, e.destructive}};
    };
    for (const SongListMenuEntry &e : menu.compact)
        m_compact.append(toVariant(e));
    for (const SongListMenuEntry &e : menu.entries)
        m_entries.append(toVariant(e));
    Q_EMIT changed();
}

void SongListMenuModel::run(int action)
{
    if (!m_page)
        return;
    // context() is evaluated here, while the model is alive; the task then holds its own copy of
    // the context and can go on after the menu is destroyed.
    fireAndForget(runSongListMenuAction(m_page, context(), PopupMenuType(action)),
                  u"歌单菜单操作失败："_s);
}

void SongListMenuModel::refreshFromHeader()
{
    // With no page the header map is empty, so the missing value reads false and nothing runs.
    if (m_header.value(u"refreshes"_s).toBool())
        run(int(PopupMenuType::refresh));
}

void SongListMenuModel::favorite()
{
    fireAndForget(toggleAlbumFavorite(m_page), u"收藏专辑失败："_s);
}

void SongListMenuModel::setContextMaker(
    std::function<SongListMenuContext(SongListMenuModel *)> maker)
{
    // An empty maker brings back the context that context() builds itself.
    contextMaker() = std::move(maker);
}

SongListMenuContext SongListMenuModel::context()
{
    if (contextMaker())
        return contextMaker()(this);
    QQmlEngine *engine = qmlEngine(this);
    SongListMenuContext made;
    made.view = playlistEditView(engine);
    made.picker = filePicker(engine);
    QPointer<QQmlEngine> guardedEngine(engine);
    // A plain lambda that hands its guard and arguments to the coroutine chooseSheetRow, whose
    // frame then owns them. A coroutine lambda would lose its captures if the context were
    // destroyed while the sheet is open.
    made.chooseRow = [guardedEngine](QString title, QList<FilterSheetRow> rows) {
        return chooseSheetRow(guardedEngine, std::move(title), std::move(rows));
    };
    const QPointer<PlaylistsNotifier> notifier(appNotifier<PlaylistsNotifier>(engine));
    made.reloadPlaylists = [notifier] { return reloadPlaylistsOf(notifier); };
    QPointer<SongListMenuModel> self(this);
    // Deleting a playlist may finish after the menu is gone, so the model is guarded. The signal
    // only asks for the page to be closed.
    made.closePage = [self] {
        if (self)
            Q_EMIT self->closePageRequested();
    };
    return made;
}
