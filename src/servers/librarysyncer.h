#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

struct Song;
struct Album;
struct LibrarySong;
struct LibraryFolder;
struct SongList;
struct SongListWithEntries;
struct Playlist;
class MusicServerApi;

// Copies the current server's library into the local database: songs with the
// folders of their paths, albums, artists, playlists and their entries. One per
// process (AppRuntime::librarySyncer()). Its steps run on the UI loop, but only
// hand out requests and pass what came back on: replies are read, and batches
// made into rows, off the loop; the database worker stores them.
class LibrarySyncer : public QObject {
    Q_OBJECT
public:
    explicit LibrarySyncer(QObject *parent = nullptr);
    ~LibrarySyncer() override;

    // Id of the full run in progress; none while idle.
    const std::optional<QString> &taskId() const { return m_taskId; }
    // A successful login starts from an idle syncer, whatever ran before.
    void markIdle() { m_taskId.reset(); }

    // Logout: every step stops at its next check.
    void cancel() { m_cancelled = true; }

    // The wait before a scanning server is asked again (15 s).
    void setScanPollInterval(std::chrono::milliseconds interval) { m_scanPollInterval = interval; }

    QCoro::Task<> syncLibrary(bool force = false);
    QCoro::Task<> syncPlaylists(QString runId);
    QCoro::Task<> syncPlaylistSongs(QString playlistId);
    QCoro::Task<> refreshServerStatus();

    // Where the songs of a directory (a path up to its file name) have their
    // folder: kept over the batches of a run.
    struct SongFolderCache {
        QHash<QString, QString> folderOfDirectory;
    };
    // Sets every song's folder id; gives the folders on the way, each once,
    // and with a cache none of a directory it knows already.
    static QList<LibraryFolder> syncSongFolders(QList<LibrarySong> &songs,
                                                SongFolderCache *cache = nullptr);

private:
    using Api = std::shared_ptr<MusicServerApi>;

    // The steps of a full run, all with the server the run started with.
    QCoro::Task<> syncSongs(Api api, QString runId, int localCount, bool force);
    // The batches from `start` to the end of the list; false when cancelled.
    QCoro::Task<bool> storeSongBatches(Api api, QString runId, int start, bool force);
    // The batch's pages in order, each as the server sent it.
    QCoro::Task<QList<QList<Song>>> fetchSongBatch(Api api, int start, int end);
    QCoro::Task<> syncAlbums(Api api, QString runId);
    // A failed batch is logged and gives none.
    QCoro::Task<std::optional<QList<Album>>> fetchAlbumPages(Api api, int start, int end);
    QCoro::Task<> syncArtists(Api api, QString runId);
    using PlaylistsAsked = QCoro::Task<QList<Playlist>>;
    // With the list of playlists already asked for, when `listed` holds it.
    QCoro::Task<> syncPlaylists(Api api, QString runId, std::optional<PlaylistsAsked> listed);
    QCoro::Task<> refreshServerStatus(Api api);

    bool stopIfCancelled();
    // Fetches the playlist's entries and stores them with the list's row.
    QCoro::Task<> storePlaylist(Api api, SongList list);
    // The list with its entries as the server has them; none when cancelled.
    QCoro::Task<std::optional<SongListWithEntries>> playlistEntries(Api api, SongList list);

    std::optional<QString> m_taskId;
    bool m_cancelled = false;
    std::chrono::milliseconds m_scanPollInterval{15000};
    // One pending status read at most, however many reads found a scan.
    QTimer m_scanPoll;
};
