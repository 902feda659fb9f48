/*
 * Moves playlists between M3U files and the library. An import picks and parses a file, settles
 * the target playlist, matches the entries to library songs, sends their ids to the server and
 * then syncs the library, in that order. An export asks for a path and writes the given songs,
 * with no server involved. Parsing and writing run off the UI loop, and the outcome is reported
 * through the view's closing toasts.
 */
#include "playlistfiles.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/offloop.h"
#include "core/utils.h"
#include "data/songqueries.h"
#include "m3uplaylist.h"

using namespace Qt::StringLiterals;

namespace {

// One list for both dialogs, so the files offered for import and for export have the same endings.
const QStringList playlistExtensions = {u"m3u"_s, u"m3u8"_s};

QString importFailedText()
{
    return pickText(u"导入失败"_s, u"Import Failed"_s);
}

// Rethrows the exception being handled to read its text, so it may be called only inside a catch
// block; with no exception active, the bare throw ends the program. The text is masked because it
// goes to the log, and an exception not derived from std::exception gives an empty text.
QString exceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return maskSecrets(QString::fromUtf8(e.what()));
    } catch (...) {
        return {};
    }
}

// The playlist the songs go to: the given one, else a new one on the server.
QCoro::Task<std::optional<QString>> targetPlaylist(std::shared_ptr<MusicServerApi> api,
                                                   std::optional<QString> playlistId,
                                                   std::optional<QString> fileName)
{
    // A given playlist wins and nothing is created; the file's name then plays no part.
    if (playlistId)
        co_return playlistId;
    const QString name = fileName.value_or(pickText(u"新建歌单"_s, u"New Playlist"_s));
    co_return co_await api->createPlaylist(name);
}

QCoro::Task<QStringList> matchedSongIds(QList<M3uEntry> entries)
{
    // The queries are built in entry order because the answers are paired with the entries by
    // index below.
    QList<PlaylistEntryQuery> queries;
    queries.reserve(entries.size());
    for (const M3uEntry &entry : entries)
        queries.append({entry.path, entry.artist, entry.title});
    const QList<std::optional<QString>> matches = co_await matchPlaylistEntries(std::move(queries));
    QStringList ids;
    // Keeps the file's order and skips what has no match: of three entries with the second
    // unknown, the first and third ids remain and the second title is logged. A song matched twice
    // appears twice.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (matches.at(i))
            ids.append(*matches.at(i));
        else
            logDebug(u"未找到歌曲："_s + entries.at(i).title);
    }
    logDebug(u"共匹配到"_s + QString::number(ids.size()) + u"首歌曲"_s);
    co_return ids;
}

} // namespace

QString suggestedPlaylistFileName(const QString &name)
{
    QString file = name;
    // A list called "Rock/Pop" is offered as "Rock_Pop.m3u8".
    file.replace(u'/', u'_');
    return file + u".m3u8"_s;
}

QCoro::Task<> importM3uPlaylist(EditView view, std::shared_ptr<FilePicker> picker,
                                std::optional<QString> playlistId)
{
    const PlaylistEditAccess server = playlistEditAccess();
    // Comes before the server is used, since it also turns away the case of no server; its toast
    // has been shown by then.
    if (!passesOnlineGuard(*view, server))
        co_return;
    const std::shared_ptr<MusicServerApi> api = server.api();
    // The loading box is up before the file dialog opens, so even a cancelled choice has to close
    // the overlay, which the info toast below does.
    view->showLoadingOverlay();
    const std::optional<QString> file = co_await picker->openFile(
        pickText(u"导入歌单"_s, u"Import Playlist"_s), playlistExtensions);
    if (!file) {
        view->closeOverlayWithInfoToast(pickText(u"未选择文件"_s, u"No file selected"_s));
        co_return;
    }
    // Set once the playlist is there: from then on the library follows the
    // server, whatever its answer.
    std::optional<QString> target;
    bool accepted = false;
    try {
        // The closure owns a copy of the path, so the work off the loop shares nothing with this
        // coroutine.
        const auto read = [path = *file] { return parseM3uFile(path); };
        const M3uPlaylist playlist = co_await runOffLoop(read);
        // Checked before the target is settled, so a file without songs does not leave a new empty
        // playlist on the server.
        if (playlist.entries.isEmpty()) {
            view->closeOverlayWithInfoToast(pickText(u"未找到歌曲"_s, u"No song found"_s));
            co_return;
        }
        // Assigned to the variable outside the try block, so that a later exception still leaves
        // the id for the sync.
        target = co_await targetPlaylist(api, playlistId, playlist.name);
        if (!target) {
            view->closeOverlayWithErrorToast(importFailedText());
            co_return;
        }
        const QStringList ids = co_await matchedSongIds(playlist.entries);
        // An update that adds nothing is no harmless call on every server
        // (one renames the list to ""), so none is sent: nothing is missing.
        accepted = true;
        if (!ids.isEmpty()) {
            PlaylistChanges changes;
            changes.songIdsToAdd = ids;
            accepted = co_await api->updatePlaylist(*target, std::move(changes));
        }
    } catch (...) {
        // Only logs and clears the flag, because C++ allows no co_await inside a catch block; the
        // sync and the toast follow after it.
        logError(u"导入歌单失败："_s + exceptionText());
        accepted = false;
    }
    // Runs after a failed update too, as a playlist created above already exists on the server. A
    // failing sync is logged and does not change which toast is shown.
    if (target) {
        try {
            co_await server.syncPlaylists(randomString(6));
        } catch (...) {
            logError(u"同步歌单失败："_s + exceptionText());
        }
    }
    if (!accepted) {
        view->closeOverlayWithErrorToast(importFailedText());
        co_return;
    }
    // Posted after the sync, so that lists reloading on it read the rows the sync brought in.
    AppRuntime::eventBus().post(LibraryChangedEvent{});
    view->closeOverlayWithSuccessToast(pickText(u"导入成功"_s, u"Import Success"_s));
}

QCoro::Task<> exportPlaylistWithDialog(EditView view, std::shared_ptr<FilePicker> picker,
                                       QString name, QList<LibrarySong> songs)
{
    const std::optional<QString> path =
        co_await picker->saveFile(pickText(u"导出歌单"_s, u"Export Playlist"_s),
                                  suggestedPlaylistFileName(name), playlistExtensions);
    // No loading box was opened for an export, so a cancelled dialog leaves nothing to close.
    if (!path)
        co_return;
    // The songs are moved into the closure, so the parameter must not be used from here on.
    const auto write = [name, path = *path, songs = std::move(songs)] {
        return exportM3uPlaylist(name, path, songs);
    };
    if (co_await runOffLoop(write))
        view->closeOverlayWithSuccessToast(pickText(u"导出成功"_s, u"Export Success"_s));
    else
        view->closeOverlayWithErrorToast(pickText(u"导出失败"_s, u"Export Failed"_s));
}
