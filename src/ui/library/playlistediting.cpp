/*
 * Edits playlists and favourites on the music server and brings the local library into line
 * afterwards. An action takes one PlaylistEditAccess at its start, passes the online guard, sends
 * its request and reports the outcome through the view. Failed requests are logged and shown as a
 * refusal. Removal on Audio Station takes its own path: the positions to remove are widened to one
 * unbroken run, and the songs in it that stay are added again.
 */
#include "playlistediting.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/songlistqueries.h"
#include "data/songrows.h"
#include "playback/playermanager.h"
#include "playback/songfavourites.h"
#include "servers/librarysyncer.h"
#include "servers/serverruntime.h"
#include "servers/serverconnectionstate.h"
#include "songsourcemodel.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::optional<PlaylistEditAccess> &accessHook()
{
    // A static inside the function is built on first use, so it does not depend on the order in
    // which other files' globals are initialised.
    static std::optional<PlaylistEditAccess> hook;
    return hook;
}

QCoro::Task<> syncPlaylistSongsNow(QString playlistId)
{
    co_await AppRuntime::librarySyncer().syncPlaylistSongs(std::move(playlistId));
}

QCoro::Task<> syncPlaylistsNow(QString runId)
{
    co_await AppRuntime::librarySyncer().syncPlaylists(std::move(runId));
}

QCoro::Task<bool> starWithEngine(bool star, QStringList ids,
                                 std::shared_ptr<PlayViewContext> context)
{
    co_return co_await setSongsStarred(PlayerManager::instance(), star, std::move(ids), false,
                                       std::move(context));
}

PlaylistEditAccess realEditAccess()
{
    // The server and the online state are stored as calls, not values, so each use sees the state
    // of that moment.
    PlaylistEditAccess real;
    real.api = [] { return currentServerApi(); };
    real.online = [] { return isOnline(); };
    real.syncPlaylistSongs = &syncPlaylistSongsNow;
    real.syncPlaylists = &syncPlaylistsNow;
    real.setSongsStarred = &starWithEngine;
    return real;
}

QString offlineText()
{
    return pickText(u"当前处于离线模式，无法操作"_s,
                    u"Currently in offline mode, operation not allowed"_s);
}

QString operationFailedText()
{
    return pickText(u"操作失败"_s, u"Operation failed"_s);
}

// Called from a catch block: the failure goes to the log with the secrets
// of any URL in its text masked.
void logFailure(const QString &prefix)
{
    try {
        // Rethrows the exception being handled to learn its type. Outside a catch block there is
        // none, and this would end the program.
        throw;
    } catch (const std::exception &e) {
        logError(prefix + maskSecrets(QString::fromUtf8(e.what())));
    } catch (...) {
        logError(prefix);
    }
}

void postLibraryChanged()
{
    AppRuntime::eventBus().post(LibraryChangedEvent{});
}

// Gives none after logging a failure, so that the caller's own answer for a
// refusal shows.
QCoro::Task<bool> acceptedOrLogged(QCoro::Task<bool> request, QString failurePrefix)
{
    // The awaited request rethrows its failure here, within reach of the catch.
    try {
        co_return co_await std::move(request);
    } catch (...) {
        logFailure(failurePrefix);
    }
    co_return false;
}

} // namespace

void setPlaylistEditAccess(std::optional<PlaylistEditAccess> access)
{
    accessHook() = std::move(access);
}

PlaylistEditAccess playlistEditAccess()
{
    // Returns a copy, so an action that has started keeps its access across its waits even when
    // the hook is replaced. Setting none brings the real access back.
    return accessHook() ? *accessHook() : realEditAccess();
}

bool passesOnlineGuard(PlaylistEditView &view, const PlaylistEditAccess &access)
{
    // Being online is not enough: without a server object there is nothing to send to.
    if (access.online() && access.api())
        return true;
    view.closeOverlayWithInfoToast(offlineText());
    return false;
}

QCoro::Task<> addSongsToPlaylist(EditView view, QStringList songIds, QString playlistId)
{
    const PlaylistEditAccess server = playlistEditAccess();
    if (!passesOnlineGuard(*view, server))
        co_return;
    // Holding the shared pointer keeps this server object alive through the waits below.
    const std::shared_ptr<MusicServerApi> api = server.api();
    const QStringList toAdd = co_await getSongIdsNotInSongList(playlistId, songIds);
    view->showLoadingOverlay();
    // An update with nothing to change is not harmless on every server (one
    // renames the list to "", others refuse it), so none is sent: the songs
    // are all there already.
    bool accepted = true;
    if (!toAdd.isEmpty()) {
        PlaylistChanges changes;
        changes.songIdsToAdd = toAdd;
        accepted = co_await acceptedOrLogged(api->updatePlaylist(playlistId, std::move(changes)),
                                             u"添加到歌单失败："_s);
    }
    if (!accepted) {
        view->closeOverlayWithErrorToast(pickText(u"添加失败"_s, u"Add failed"_s));
        co_return;
    }
    // Success is told as soon as the server has accepted. A failed sync afterwards is only logged,
    // and the library change is posted either way.
    view->closeOverlayWithSuccessToast(pickText(u"添加成功"_s, u"Added successfully"_s));
    try {
        co_await server.syncPlaylistSongs(playlistId);
    } catch (...) {
        logFailure(u"同步歌单歌曲失败："_s);
    }
    postLibraryChanged();
}

QCoro::Task<> addSongsToFavorites(EditView view, QStringList songIds)
{
    const PlaylistEditAccess server = playlistEditAccess();
    if (!passesOnlineGuard(*view, server))
        co_return;
    // Stays false for an empty list, which thus ends in the failure toast without a request.
    bool done = false;
    if (!songIds.isEmpty())
        done = co_await acceptedOrLogged(
            server.setSongsStarred(true, songIds, view->playViewContext()), u"收藏歌曲失败："_s);
    // Posted before the outcome is known to the view, and after a failure too.
    postLibraryChanged();
    if (done)
        co_await view->closeModalOverlay();
    else
        view->closeOverlayWithErrorToast(operationFailedText());
}

QString removalSubject(const SongSourceModel *source, const QStringList &songIds, bool chinese)
{
    QString name;
    // Only the first song is named, and only if it is among the visible rows; otherwise the name
    // stays empty. The source may be null.
    if (source && !songIds.isEmpty()) {
        for (int i = 0; i < source->count(); ++i) {
            const SongRow *row = source->visibleRow(i);
            if (row && row->id == songIds.constFirst()) {
                name = row->title;
                break;
            }
        }
    }
    if (songIds.size() <= 1)
        return name;
    const QString count = QString::number(songIds.size());
    return chinese ? name + u"等 "_s + count + u" 首歌曲"_s
                   : name + u" and "_s + count + u" more songs"_s;
}

QCoro::Task<> unstarSongsWithConfirm(QPointer<SongSourceModel> source, EditView view,
                                     QStringList songIds)
{
    const PlaylistEditAccess server = playlistEditAccess();
    if (!passesOnlineGuard(*view, server))
        co_return;
    // The favourites list has no id of its own, and unstarring needs none.
    if (songIds.isEmpty() || !source)
        co_return;
    // The message and the subject inside it are built from one reading of the locale, so they
    // cannot mix languages.
    const bool chinese = isChineseLocale();
    const QString name = removalSubject(source, songIds, chinese);
    const QString message =
        chinese ? u"确定要从收藏中移除 "_s + name + u"吗？"_s
                : u"Are you sure you want to remove "_s + name + u" from favorites?"_s;
    if (!co_await view->confirmRemoval(message))
        co_return;
    view->showLoadingOverlay();
    // The context comes from the view at this point, after the user has confirmed.
    const bool done = co_await acceptedOrLogged(
        server.setSongsStarred(false, songIds, view->playViewContext()), u"取消收藏失败："_s);
    if (done)
        co_await view->closeModalOverlay();
    else
        view->closeOverlayWithErrorToast(operationFailedText());
    postLibraryChanged();
}

QCoro::Task<> removeSongsFromPlaylist(QPointer<SongSourceModel> source, EditView view,
                                      QStringList songIds)
{
    const PlaylistEditAccess server = playlistEditAccess();
    if (!passesOnlineGuard(*view, server))
        co_return;
    if (songIds.isEmpty() || !source || source->sourceId().isEmpty())
        co_return;
    // Copied before the first wait: the model may be gone by the time the user has answered, and
    // nothing below reads it again.
    const QString playlistId = source->sourceId();
    const bool chinese = isChineseLocale();
    const QString name = removalSubject(source, songIds, chinese);
    const QString message =
        chinese ? u"确定要从歌单中移除 "_s + name + u"吗？"_s
                : u"Are you sure you want to remove "_s + name + u" from the playlist?"_s;
    if (!co_await view->confirmRemoval(message))
        co_return;
    view->showLoadingOverlay();
    bool accepted = false;
    try {
        // The entries' positions as the server has them now.
        co_await server.syncPlaylistSongs(playlistId);
        // Must follow the sync, since the lookup reads the entry positions that the sync has just
        // stored.
        const QStringList removeIds = co_await getRemoveIdsOfSongs(playlistId, songIds);
        const std::shared_ptr<MusicServerApi> api = server.api();
        // The server may have gone during the question or the sync. No ids means that none of the
        // songs is in the list any more, which counts as a refusal.
        if (!api || removeIds.isEmpty()) {
            accepted = false;
        } else if (api->serverType() == MusicServerType::audioStation) {
            // Audio Station needs a run of positions; the other servers take the entries' ids as
            // they are.
            accepted = co_await removeSongsFromAudioStationPlaylist(playlistId, removeIds);
        } else {
            PlaylistChanges changes;
            changes.entryIdsToRemove = removeIds;
            accepted = co_await api->updatePlaylist(playlistId, std::move(changes));
        }
    } catch (...) {
        logFailure(u"从歌单移除歌曲失败："_s);
        // The outcome is kept in a flag because a catch block may not contain co_await; the view
        // is answered below.
        accepted = false;
    }
    if (accepted) {
        co_await view->closeModalOverlay();
        // The local entries go only once the server has accepted, so a refused removal leaves them
        // in place.
        co_await deleteSongListRelationsOfSongs(playlistId, songIds);
    } else {
        view->closeOverlayWithErrorToast(operationFailedText());
    }
    postLibraryChanged();
}

std::optional<PositionRun> audioStationRemovalRun(const QStringList &removeIds)
{
    // The smallest span that holds all positions: "10", "9", "12" grows from 10..10 to 9..10 and
    // then 9..12. No ids give no run.
    std::optional<PositionRun> run;
    for (const QString &text : removeIds) {
        bool ok = false;
        const qint64 position = text.toLongLong(&ok);
        // One id that is not a position refuses the whole removal, because a guessed run could
        // take out other songs.
        if (!ok || position < 0)
            return std::nullopt;
        if (!run)
            run = PositionRun{position, position};
        run->start = std::min(run->start, position);
        run->end = std::max(run->end, position);
    }
    return run;
}

std::optional<PlaylistChanges> audioStationRemovalChanges(const PositionRun &run,
                                                          QList<SongListRelation> entries,
                                                          const QStringList &removeIds)
{
    // The library orders remove ids as text ("10" before "9"); the run is
    // in positions.
    const auto positionOf = [](const SongListRelation &entry) {
        // An id that is no number becomes -1, which sorts first and then fails the position check
        // below, as a run from audioStationRemovalRun starts at 0 or later.
        bool ok = false;
        const qint64 position = entry.removeId.toLongLong(&ok);
        return ok ? position : qint64(-1);
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const SongListRelation &a, const SongListRelation &b) {
                         return positionOf(a) < positionOf(b);
                     });
    // Both ends belong to the run, so 3..5 needs exactly three entries.
    if (entries.size() != run.end - run.start + 1)
        return std::nullopt;
    QSet<qint64> removed;
    for (const QString &text : removeIds)
        removed.insert(text.toLongLong());
    PlaylistChanges changes;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qint64 position = positionOf(entries.at(i));
        // The count alone does not prove the run unbroken: positions 3, 3, 5 are three entries as
        // well, but the second should be 4 and is refused here.
        if (position != run.start + i)
            return std::nullopt;
        if (!removed.contains(position))
            changes.songIdsToAdd.append(entries.at(i).songId);
    }
    // The removal is given as first position and length, not as a list of entries. Removing 3 and
    // 5 gives run 3..5, so "3" and "3" are sent, and the song at 4 is listed to be added again.
    changes.entryIdsToRemove = {QString::number(run.start), QString::number(entries.size())};
    return changes;
}

QCoro::Task<bool> removeSongsFromAudioStationPlaylist(QString playlistId, QStringList removeIds)
{
    // The access is taken anew, as only ids are passed in, and the server may be gone by now.
    const std::shared_ptr<MusicServerApi> api = playlistEditAccess().api();
    if (!api)
        co_return false;
    const std::optional<PositionRun> run = audioStationRemovalRun(removeIds);
    if (!run)
        co_return false;
    // Reads the whole run, including the entries between the removed ones, whose songs have to be
    // added back.
    const QList<SongListRelation> entries =
        co_await getSongListRelationsInRange(playlistId, run->start, run->end);
    std::optional<PlaylistChanges> changes = audioStationRemovalChanges(*run, entries, removeIds);
    if (!changes) {
        logWarning(u"歌单位置不连续，未移除歌曲："_s + playlistId);
        co_return false;
    }
    // A failure thrown here passes to the awaiting caller; removeSongsFromPlaylist catches and
    // logs it.
    co_return co_await api->updatePlaylist(playlistId, std::move(*changes));
}

QCoro::Task<> createOrRenamePlaylist(EditView view, std::optional<QString> name,
                                     std::optional<QString> playlistId, QStringList songIds)
{
    const PlaylistEditAccess server = playlistEditAccess();
    if (!passesOnlineGuard(*view, server))
        co_return;
    // The presence of an id alone decides between renaming and creating; a name only fills the
    // question in advance.
    const bool rename = playlistId.has_value();
    const QString title = rename ? pickText(u"重命名歌单"_s, u"Rename Playlist"_s)
                                 : pickText(u"创建歌单"_s, u"Create Playlist"_s);
    const std::optional<QString> text =
        co_await view->askPlaylistName(title, name.value_or(QString()));
    if (!text)
        co_return;
    // Asked for after the question, which may have stayed open for long, and hence tested again
    // although the guard has passed.
    const std::shared_ptr<MusicServerApi> api = server.api();
    bool success = false;
    try {
        if (!api) {
            success = false;
        } else if (rename) {
            PlaylistChanges changes;
            changes.name = *text;
            success = co_await api->updatePlaylist(*playlistId, std::move(changes));
        } else {
            // The songs go in with a second request, because only the reply to the first brings
            // the new playlist's id.
            const std::optional<QString> created = co_await api->createPlaylist(*text);
            success = created.has_value();
            if (success && !songIds.isEmpty()) {
                PlaylistChanges changes;
                changes.songIdsToAdd = songIds;
                success = co_await api->updatePlaylist(*created, std::move(changes));
            }
        }
    } catch (...) {
        logFailure(rename ? u"重命名歌单失败："_s : u"创建歌单失败："_s);
        success = false;
    }
    if (!success) {
        view->closeOverlayWithErrorToast(operationFailedText());
        co_return;
    }
    view->closeOverlayWithSuccessToast(pickText(u"操作成功"_s, u"Operation successful"_s));
    // Not awaited, so the action ends with the toast while the lists sync on their own; a failure
    // there reaches only the log.
    fireAndForget(server.syncPlaylists(randomString(6)), u"同步歌单失败："_s);
}

QCoro::Task<> deleteCurrentPlaylist(EditView view, QString playlistId,
                                    std::function<QCoro::Task<>()> reload)
{
    const PlaylistEditAccess server = playlistEditAccess();
    if (!passesOnlineGuard(*view, server))
        co_return;
    // Nothing suspends between the guard and this call, and the temporary pointer from api() lives
    // until the whole awaited expression has ended.
    const bool deleted =
        co_await acceptedOrLogged(server.api()->deletePlaylist(playlistId), u"删除歌单失败："_s);
    if (!deleted) {
        view->closeOverlayWithErrorToast(pickText(u"删除失败"_s, u"Delete failed"_s));
        co_return;
    }
    view->closeOverlayWithSuccessToast(pickText(u"删除成功"_s, u"Delete Success"_s));
    // The local copy is removed only after the server has deleted the list: first its song
    // entries, then the list itself, and then the reload, which so runs after both deletions.
    co_await deleteSongListRelationsOfList(playlistId);
    co_await deleteSongList(playlistId);
    if (reload)
        co_await reload();
}
