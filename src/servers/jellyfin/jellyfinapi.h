#pragma once

#include "servers/httptypes.h"
#include "servers/jsonview.h"
#include "servers/musicserverapi.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

// Jellyfin and Emby speak one REST dialect (the MediaBrowser authorization
// header, item queries under the user's path, the same item keys). JellyfinApi
// serves both; EmbyApi adds what Emby does its own way: playlists per music
// library view and lyrics as a subtitle stream. Every other difference is a
// value of MediaBrowserDialect.
//
// Failures are the HTTP client's own errors (no interceptor acts for these
// kinds), a decoding HttpError for a reply that is not the JSON expected, and
// MediaItemError for an item that cannot be mapped.

// The values in which the two kinds' requests and records differ.
struct MediaBrowserDialect {
    QString productName;        // MusicServerInfo.type
    QString scanFailurePrefix;  // console line of a failed scheduled-task read
    HttpResponseType pingReply; // how the "System/Ping" reply is read
    QString songFields;
    QString albumFields;
    QString albumImageTypes;
    QString topSongFields;
    QString playlistSongFields;
    QString coverSize; // query of the cover URL
};

class JellyfinApi : public MusicServerApi {
public:
    JellyfinApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient);

    QCoro::Task<bool> login() override;
    QCoro::Task<bool> ping() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    // One sign-in attempt: keeps the token and user id on success.
    QCoro::Task<bool> authenticateByName();
    // The library-refresh state of the scheduled tasks; a failed read is
    // printed and leaves what was read before it. Never fails.
    QCoro::Task<ScanStatus> fetchScanTaskStatus(ScanStatus status);

    QCoro::Task<QList<Song>> getSongs(int end, int start, SongQuery query = {}) override;
    QCoro::Task<std::optional<Song>> getSong(QString id) override;
    QCoro::Task<QList<Album>> getAlbums(int start, int end, QList<Sort> orders) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString id) override;
    QCoro::Task<QList<Artist>> getArtists() override;
    QCoro::Task<std::optional<Artist>> getArtist(QString id) override;
    QCoro::Task<QList<Playlist>> getPlaylists() override;
    QCoro::Task<QList<Song>> getPlaylistSongs(QString playlistId) override;
    QCoro::Task<QList<Song>> getTopSongs(QString artistId, QString artistName, int count) override;
    QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count) override;

    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistChanges changes = {}) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<bool> deleteItems(QStringList songIds) override;
    QCoro::Task<bool> star(ItemIds ids) override;
    QCoro::Task<bool> unstar(ItemIds ids) override;
    QCoro::Task<> scrobble(QString songId, bool submission, qint64 timeMs) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(QString artist, int count,
                                             std::optional<QString> mediaSourceId,
                                             std::optional<QString> songId, QString title) override;

    QString getStreamUrl(const QString &songId, AudioFormat format,
                         const std::optional<QString> &mediaSourceId,
                         AudioQuality quality) override;
    QString getCoverUrl(const QString &id, const std::optional<QString> &title,
                        const std::optional<QString> &artist,
                        const std::optional<QString> &coverArtId,
                        CoverType type = kSongCover) override;

    const MediaBrowserDialect &dialect() const { return m_dialect; }

    // The session a login opens, after which the next ping signs in again.
    static constexpr int kSessionSeconds = 1800;

protected:
    JellyfinApi(MusicServerType kind, const std::shared_ptr<ServerConfig> &server,
                HttpClient *httpClient);

    // A request to the line in use, signed with the account's authorization
    // header. Throws std::logic_error without an account.
    HttpRequest signedRequest(const QString &path, QueryParams query = {},
                              QString method = QStringLiteral("GET")) const;
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // "Users/" + the signed-in user's id.
    QString userPath() const;
    // The user's items ("Users/<id>/Items") with a query.
    QCoro::Task<HttpResponse> userItems(QueryParams query);
    // The rows of an answer read as `reply` (a JsonReply's root); the playlists
    // each owned by `owner`.
    QList<Playlist> playlistsOf(const HttpResponse &response, const JsonView &reply,
                                const QString &owner) const;
    QList<Song> songsOf(const HttpResponse &response, const JsonView &reply) const;
    QList<Artist> artistsOf(const HttpResponse &response, const JsonView &reply) const;
    // Sends a list request whose answer `read` turns into rows off the loop.
    template <typename Record>
    QCoro::Task<QList<Record>> readRows(HttpRequest request,
                                        std::function<QList<Record>(const HttpResponse &)> read);
    // The songs of an answer with status 200; none for another status.
    std::function<QList<Song>(const HttpResponse &)> songRows() const;
    // The playlists of an answer, which must have status 200 (`what` names them in the failure).
    std::function<QList<Playlist>(const HttpResponse &)> playlistRows(QString what) const;
    // The reply as the JSON it must be; a decoding HttpError otherwise.
    static QJsonObject objectOf(const HttpResponse &response);
    // The "Items" of a reply read as `reply` (a JsonReply's root); none when absent.
    static JsonView itemsOf(const HttpResponse &response, const JsonView &reply);

private:
    QCoro::Task<HttpResponse> favourite(ItemIds ids, QString method);
    QCoro::Task<bool> rename(QString playlistId, QString name);

    MediaBrowserDialect m_dialect;
};

class EmbyApi : public JellyfinApi {
public:
    EmbyApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient);

    // Ids of the user's music library views, in reply order; empty when the
    // views are not answered with 200.
    QCoro::Task<QStringList> getMusicViewIds();

    QCoro::Task<QList<Playlist>> getPlaylists() override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(QString artist, int count,
                                             std::optional<QString> mediaSourceId,
                                             std::optional<QString> songId, QString title) override;

private:
    // The views as the playlist read needs them: a reply other than 200 fails.
    QCoro::Task<std::optional<QStringList>> musicViews();
};
