#pragma once

#include "data/entities.h"
#include "playlisteditview.h"
#include "servers/musicserverapi.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PlayViewContext;
class SongSourceModel;

// Every change of playlists and favourites goes to the server first; only
// once it has accepted does the library follow (a re-read of the playlist, or
// the local rows deleted), and then LibraryChangedEvent makes the lists and
// the sidebar reload.

// The current server, whether it may be asked now, the syncs that bring the
// library in line, and the favourite change; replaceable for tests.
struct PlaylistEditAccess {
    std::function<std::shared_ptr<MusicServerApi>()> api;
    std::function<bool()> online;
    std::function<QCoro::Task<>(QString playlistId)> syncPlaylistSongs;
    std::function<QCoro::Task<>(QString runId)> syncPlaylists;
    std::function<QCoro::Task<bool>(bool star, QStringList ids,
                                    std::shared_ptr<PlayViewContext> context)>
        setSongsStarred;
};
void setPlaylistEditAccess(std::optional<PlaylistEditAccess> access);
// The installed access, else the app's own.
PlaylistEditAccess playlistEditAccess();
// The offline guard of the operations that need the server: false after the
// toast when the app is offline or there is no server.
bool passesOnlineGuard(PlaylistEditView &view, const PlaylistEditAccess &access);

using EditView = std::shared_ptr<PlaylistEditView>;

// Adds the songs the playlist does not hold yet, in the given order.
QCoro::Task<> addSongsToPlaylist(EditView view, QStringList songIds, QString playlistId);
QCoro::Task<> addSongsToFavorites(EditView view, QStringList songIds);
// Both ask first; the name in the question comes from the list's visible songs.
QCoro::Task<> unstarSongsWithConfirm(QPointer<SongSourceModel> source, EditView view,
                                     QStringList songIds);
// The source's id is the playlist's.
QCoro::Task<> removeSongsFromPlaylist(QPointer<SongSourceModel> source, EditView view,
                                      QStringList songIds);
QCoro::Task<bool> removeSongsFromAudioStationPlaylist(QString playlistId, QStringList removeIds);
// Renames the playlist when an id is given, else creates one holding the songs.
QCoro::Task<> createOrRenamePlaylist(EditView view, std::optional<QString> name = std::nullopt,
                                     std::optional<QString> playlistId = std::nullopt,
                                     QStringList songIds = {});
// `reload` brings the playlists of the view that asked in line afterwards.
QCoro::Task<> deleteCurrentPlaylist(EditView view, QString playlistId,
                                    std::function<QCoro::Task<>()> reload = {});

// The question's name: the title of the first visible song of the list with
// the first id, and for more than one id the count of all of them.
QString removalSubject(const SongSourceModel *source, const QStringList &songIds, bool chinese);

// On Audio Station a playlist's entries are addressed by position, and its
// update replaces a run of positions (offset, length) by a list of songs.
// The run from the first to the last position to remove; none unless every
// remove id is a position.
struct PositionRun {
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const PositionRun &) const = default;
};
std::optional<PositionRun> audioStationRemovalRun(const QStringList &removeIds);
// The update that puts back the songs of the run that stay; none unless the
// entries read are exactly the positions of the run, since a gap would make
// the server drop songs that should stay.
std::optional<PlaylistChanges> audioStationRemovalChanges(const PositionRun &run,
                                                          QList<SongListRelation> entries,
                                                          const QStringList &removeIds);
