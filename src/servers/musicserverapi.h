#pragma once

#include "core/enums.h"
#include "data/serverrecords.h"
#include "servers/httptypes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class MusicServerClient;
class ServerConfig;
class ServerCredential;

inline constexpr CoverType kSongCover = CoverType::song;

// The named arguments of getSongs.
struct SongQuery {
    Sort sort = Sort::recentAdd;
    std::optional<QString> artistId;
    bool starredOnly = false;
    bool descending = false; // read by the Plex connector only
};

// The named arguments of updatePlaylist.
struct PlaylistChanges {
    std::optional<QString> name;
    QStringList songIdsToAdd;
    QStringList entryIdsToRemove; // the songs' removeId within the playlist
};

// The records of list replies, as far as a row of one can be left out.
enum class ListedRecord { song, album, artist, playlist };

// The item a favourite or rating change is about (named song, album and artist ids).
struct ItemIds {
    std::optional<QString> songId;
    std::optional<QString> albumId;
    std::optional<QString> artistId;
};

// The one interface through which the rest of the system talks to a media
// server; one implementation per MusicServerType. Operations fail with the
// HTTP client's error (most carrying an MSErrorInfo), MSError, or
// UnsupportedOperationError where a kind lacks the operation.
//
// An implementation belongs to its ServerConfig, which keeps it for its own
// lifetime; whoever awaits one of its operations holds it by shared_ptr.
class MusicServerApi : public std::enable_shared_from_this<MusicServerApi> {
public:
    MusicServerApi(MusicServerType kind, const std::shared_ptr<ServerConfig> &server,
                   HttpClient *httpClient);
    virtual ~MusicServerApi();
    MusicServerApi(const MusicServerApi &) = delete;
    MusicServerApi &operator=(const MusicServerApi &) = delete;

    MusicServerType serverType() const { return m_kind; }

    // Set by a successful login or ping; read by the keep-alive.
    bool connected = false;
    // Index into the server's hosts of the connection line in use.
    int hostIndex = 0;
    // Until when the last login counts as valid (kinds with sessions).
    std::optional<QDateTime> sessionValidUntil;

    // The server record; throws std::logic_error once the record is gone.
    std::shared_ptr<ServerConfig> server() const;
    // Tells the registry that holds this server that its record changed, so it is saved.
    void saveRegistry() const;
    // The account every request uses, or none.
    std::shared_ptr<ServerCredential> currentCredential() const;
    HttpClient *httpClient() const { return m_httpClient; }
    // {"type": the kind's value name}: lets only this kind's interceptor act.
    const QVariantMap &requestExtra() const { return m_requestExtra; }

    // A request to the line in use: its base URL + `path`, with requestExtra.
    // Values in `path` must be encoded already (encodePathSegment).
    HttpRequest makeRequest(const QString &path, QueryParams query = {},
                            QString method = QStringLiteral("GET")) const;

    // Leaves out a row of a list reply that lacks what no row can do without
    // (its id): logs a warning naming the field, never a value, and counts it.
    // Replies are read off the loop, several at once: safe on any thread.
    void skipRow(ListedRecord record, const QString &field) const;
    // The rows of that record left out so far. The library sync adds them to
    // the rows a page brought, so that a page short by a skipped row is not
    // taken for the end of the list (and what follows for stale).
    qint64 skippedRows(ListedRecord record) const;

    virtual QCoro::Task<bool> login() = 0;
    virtual QCoro::Task<bool> ping() = 0;
    // Also stored as the server's info.
    virtual QCoro::Task<MusicServerInfo> getServerInfo() = 0;

    // `end` is exclusive: (1000, 500) asks for 500 songs from song 500 on.
    virtual QCoro::Task<QList<Song>> getSongs(int end, int start, SongQuery query = {}) = 0;
    virtual QCoro::Task<std::optional<Song>> getSong(QString id) = 0;
    // Connectors that order by `orders` use its first entry.
    virtual QCoro::Task<QList<Album>> getAlbums(int start, int end, QList<Sort> orders) = 0;
    virtual QCoro::Task<std::optional<Album>> getAlbum(QString id) = 0;
    virtual QCoro::Task<QList<Artist>> getArtists() = 0;
    // With biography and similar artists.
    virtual QCoro::Task<std::optional<Artist>> getArtist(QString id) = 0;
    virtual QCoro::Task<QList<Playlist>> getPlaylists() = 0;
    virtual QCoro::Task<QList<Song>> getPlaylistSongs(QString playlistId) = 0;
    virtual QCoro::Task<std::optional<QString>> createPlaylist(QString name) = 0;
    virtual QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistChanges changes = {}) = 0;
    virtual QCoro::Task<bool> deletePlaylist(QString playlistId) = 0;
    // Only the kinds that delete songs on the server override it; the others
    // fail at once, before any request.
    virtual QCoro::Task<bool> deleteItems(QStringList songIds);
    virtual QCoro::Task<QList<Song>> getTopSongs(QString artistId, QString artistName,
                                                 int count) = 0;
    virtual QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count) = 0;
    virtual QCoro::Task<bool> star(ItemIds ids) = 0;
    virtual QCoro::Task<bool> unstar(ItemIds ids) = 0;
    // Kinds without ratings keep this: it fails at once, before any request.
    virtual QCoro::Task<bool> setRating(int rating, ItemIds ids);
    virtual QCoro::Task<> scrobble(QString songId, bool submission, qint64 timeMs) = 0;
    virtual QCoro::Task<QList<LyricsInfo>> getLyrics(QString artist, int count,
                                                     std::optional<QString> mediaSourceId,
                                                     std::optional<QString> songId,
                                                     QString title) = 0;

    virtual QString getStreamUrl(const QString &songId, AudioFormat format,
                                 const std::optional<QString> &mediaSourceId,
                                 AudioQuality quality) = 0;
    virtual QString getCoverUrl(const QString &id, const std::optional<QString> &title,
                                const std::optional<QString> &artist,
                                const std::optional<QString> &coverArtId,
                                CoverType type = kSongCover) = 0;

private:
    MusicServerType m_kind;
    std::weak_ptr<ServerConfig> m_server;
    HttpClient *m_httpClient;
    QVariantMap m_requestExtra;
    mutable std::atomic<qint64> m_skippedRows[4] = {};
};

// getArtist of every kind keeps the artist it read when the read of its similar
// artists fails; the failure is logged here.
void logSimilarArtistsFailure(const std::exception &error);

// Makes the implementation of one kind for a server record.
using ServerApiFactory = std::function<std::shared_ptr<MusicServerApi>(
    const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient)>;
// Replaces the factory of a kind (the kinds install theirs in serverkinds.cpp;
// tests put doubles in place).
void setServerApiFactory(MusicServerType kind, ServerApiFactory factory);

// The config's api; made by its kind's factory, and kept with the config, on
// first use. Throws std::logic_error for a kind without an implementation.
std::shared_ptr<MusicServerApi> serverConnector(const std::shared_ptr<ServerConfig> &config,
                                                HttpClient *httpClient);
// For a new config: gives it the client's registry as owner (when one is
// attached), then serverConnector with the client's HTTP client.
std::shared_ptr<MusicServerApi> serverConnectorFor(MusicServerClient &client,
                                                   const std::shared_ptr<ServerConfig> &config);
// The current server's api, or none.
std::shared_ptr<MusicServerApi> currentServerApi();
// The base URL of the line in use ("" without lines); throws std::out_of_range
// when hostIndex lies outside them.
QString currentHostUrl(const MusicServerApi &api);
