/*
 * Runs the actions of a multi-select list and offers them, with the single-playlist edits, to QML.
 * A batch action first copies the selected rows, then awaits its question or panel, and last
 * leaves multi-select mode. Delete and download need full song records, so they pass through
 * selectedRecords; the others work on ids alone. PlaylistActions adds the view of its engine's
 * window and mostly starts the coroutines without waiting, with a log prefix for failures.
 */
#include "playlistbatchactions.h"

#include "core/localization.h"
#include "core/tasks.h"
#include "data/songrows.h"
#include "songsourcemodel.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/playlistsnotifier.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The selected rows still visible, in selection order; none after the
// "Please select" toast.
std::optional<QList<SongRow>> selectedRows(SongSourceModel *source, PlaylistEditView &view)
{
    // The rows are copied, not pointed to, since the model may change or vanish while the action
    // waits. An index that visibleRow no longer answers is dropped; a model already gone gives no
    // rows and so ends in the toast as well.
    QList<SongRow> rows;
    if (source)
        for (int index : source->selectedIndexes())
            if (const SongRow *row = source->visibleRow(index))
                rows.append(*row);
    if (rows.isEmpty()) {
        view.closeOverlayWithInfoToast(pickText(u"请选择"_s, u"Please select"_s));
        return std::nullopt;
    }
    return rows;
}

QStringList idsOf(const QList<SongRow> &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const SongRow &row : rows)
        ids.append(row.id);
    return ids;
}

// The mode may have ended meanwhile (the page was left): toggling then
// would start it again.
void leaveMultiSelect(const QPointer<SongSourceModel> &source)
{
    if (source && source->multiSelect())
        source->toggleMultiSelect();
}

// The full records of the rows, in the rows' order.
QCoro::Task<QList<LibrarySong>> selectedRecords(QPointer<SongSourceModel> source, QStringList ids)
{
    if (!source)
        co_return QList<LibrarySong>();
    const QList<LibrarySong> songs = co_await source->fullSongs();
    // Maps each id to its index so that the picks follow the ids, not the model: songs a, b, c and
    // ids b, a give b, a. Ids without a record are left out.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < songs.size(); ++i)
        at.insert(songs.at(i).id, i);
    QList<LibrarySong> picked;
    for (const QString &id : std::as_const(ids))
        if (const auto it = at.constFind(id); it != at.cend())
            picked.append(songs.at(*it));
    co_return picked;
}

QCoro::Task<> reloadPlaylists(QPointer<PlaylistsNotifier> notifier)
{
    if (notifier)
        co_await notifier->reloadSongLists();
}

QCoro::Task<> closeThenCreate(EditView view, QStringList songIds)
{
    // The open sheet is closed, and its closing awaited, before the name question appears.
    co_await view->closeModalOverlay();
    co_await createOrRenamePlaylist(view, std::nullopt, std::nullopt, std::move(songIds));
}

QCoro::Task<> removeRowSong(QPointer<SongSourceModel> source, EditView view, QString songId)
{
    // Drops the bool result, which leaves a plain task like those the other methods start.
    co_await handleSongRowMenuAction(source, view, PopupMenuType::removeFromSongList, songId);
}

} // namespace

QCoro::Task<> removeSelectedFromFavorites(QPointer<SongSourceModel> source, EditView view)
{
    const std::optional<QList<SongRow>> rows = selectedRows(source, *view);
    if (!rows)
        co_return;
    // Rows that are not starred are skipped. When none is starred no question is asked, yet the
    // mode still ends.
    QStringList starred;
    for (const SongRow &row : *rows)
        if (row.starred)
            starred.append(row.id);
    if (!starred.isEmpty())
        co_await unstarSongsWithConfirm(source, view, starred);
    leaveMultiSelect(source);
}

QCoro::Task<> addSelectedToPlaylist(QPointer<SongSourceModel> source, EditView view)
{
    const std::optional<QList<SongRow>> rows = selectedRows(source, *view);
    if (!rows)
        co_return;
    co_await view->showAddToPlaylistSheet(idsOf(*rows));
    leaveMultiSelect(source);
}

QCoro::Task<> deleteSelectedSongs(QPointer<SongSourceModel> source, EditView view)
{
    const std::optional<QList<SongRow>> rows = selectedRows(source, *view);
    if (!rows)
        co_return;
    // The ids are taken before the wait, so a selection changed meanwhile does not alter what the
    // dialog is given. With no record found the dialog is skipped and the mode still ends.
    QList<LibrarySong> songs = co_await selectedRecords(source, idsOf(*rows));
    if (!songs.isEmpty())
        co_await view->showDeleteSongsDialog(std::move(songs));
    leaveMultiSelect(source);
}

QCoro::Task<> downloadSelectedSongs(QPointer<SongSourceModel> source, EditView view)
{
    const std::optional<QList<SongRow>> rows = selectedRows(source, *view);
    if (!rows)
        co_return;
    QList<LibrarySong> songs = co_await selectedRecords(source, idsOf(*rows));
    if (!songs.isEmpty())
        co_await view->showDownloadDialog(std::move(songs));
    leaveMultiSelect(source);
}

QCoro::Task<> removeSelectedFromPlaylist(QPointer<SongSourceModel> source, EditView view)
{
    const std::optional<QList<SongRow>> rows = selectedRows(source, *view);
    if (!rows)
        co_return;
    co_await removeSongsFromPlaylist(source, view, idsOf(*rows));
    leaveMultiSelect(source);
}

QCoro::Task<bool> handleSongRowMenuAction(QPointer<SongSourceModel> source, EditView view,
                                          PopupMenuType action, QString songId)
{
    // Other actions and an empty id do nothing here.
    if (action == PopupMenuType::removeFromSongList && !songId.isEmpty())
        co_await removeSongsFromPlaylist(source, view, QStringList(songId));
    co_return false;
}

PlaylistActions::PlaylistActions(QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_engine(engine)
{
}

PlaylistActions *PlaylistActions::create(QQmlEngine *engine, QJSEngine *)
{
    // No parent is set: the QML engine takes ownership of the singleton its factory returns.
    return new PlaylistActions(engine);
}

EditView PlaylistActions::view() const
{
    // Looked up anew for each action instead of being kept.
    return playlistEditView(m_engine);
}

void PlaylistActions::addToFavorites(const QStringList &songIds)
{
    fireAndForget(addSongsToFavorites(view(), songIds), u"收藏歌曲失败："_s);
}

void PlaylistActions::addToPlaylist(const QStringList &songIds, const QString &playlistId)
{
    fireAndForget(addSongsToPlaylist(view(), songIds, playlistId), u"添加到歌单失败："_s);
}

void PlaylistActions::createPlaylistWith(const QStringList &songIds)
{
    fireAndForget(closeThenCreate(view(), songIds), u"创建歌单失败："_s);
}

void PlaylistActions::createPlaylist()
{
    fireAndForget(createOrRenamePlaylist(view()), u"创建歌单失败："_s);
}

void PlaylistActions::renamePlaylist(const QString &playlistId, const QString &name)
{
    fireAndForget(createOrRenamePlaylist(view(), name, playlistId), u"重命名歌单失败："_s);
}

QCoro::QmlTask PlaylistActions::deletePlaylist(const QString &playlistId)
{
    // The reload runs only after the deletion, when the notifier may be gone; the lambda therefore
    // holds a QPointer, and reloadPlaylists tests it. The task is returned rather than started and
    // dropped, so QML can wait for the end.
    const QPointer<PlaylistsNotifier> notifier(appNotifier<PlaylistsNotifier>(m_engine.data()));
    return deleteCurrentPlaylist(view(), playlistId,
                                 [notifier] { return reloadPlaylists(notifier); });
}

void PlaylistActions::downloadSelected(SongSourceModel *source)
{
    fireAndForget(downloadSelectedSongs(source, view()), u"打开下载对话框失败："_s);
}

void PlaylistActions::deleteSelected(SongSourceModel *source)
{
    fireAndForget(deleteSelectedSongs(source, view()), u"打开删除对话框失败："_s);
}

void PlaylistActions::addSelectedToPlaylist(SongSourceModel *source)
{
    // The "::" picks the free function; without it the name would find this method, which takes
    // one argument.
    fireAndForget(::addSelectedToPlaylist(source, view()), u"打开添加到歌单失败："_s);
}

void PlaylistActions::removeSelectedFromPlaylist(SongSourceModel *source)
{
    fireAndForget(::removeSelectedFromPlaylist(source, view()), u"从歌单移除歌曲失败："_s);
}

void PlaylistActions::removeSelectedFromFavorites(SongSourceModel *source)
{
    fireAndForget(::removeSelectedFromFavorites(source, view()), u"取消收藏失败："_s);
}

void PlaylistActions::removeFromPlaylist(SongSourceModel *source, const QString &songId)
{
    fireAndForget(removeRowSong(source, view(), songId), u"从歌单移除歌曲失败："_s);
}
