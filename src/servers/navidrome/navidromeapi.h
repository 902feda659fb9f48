#pragma once

#include "servers/musicserverapi.h"

#include <QJsonObject>
#include <QJsonValue>

#include <functional>

// A Navidrome server, through both of its interfaces: its own JSON resources
// under "api/" (signed with the bearer token of "auth/login") for the library,
// and its Subsonic interface under "rest/" (asked for JSON, signed with the
// salt and token of the same login) for everything else. The login is good
// for 30 minutes; a ping after that signs in again.
class NavidromeApi : public MusicServerApi {
public:
    NavidromeApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient);

    // How long a login is taken as valid.
    static constexpr int kSessionSeconds = 1800;

    QCoro::Task<bool> login() override;
    QCoro::Task<bool> ping() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;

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
    QCoro::Task<QList<LyricsInfo>> getLyrics(QString artist, int count,
                                             std::optional<QString> mediaSourceId,
                                             std::optional<QString> songId, QString title) override;

    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistChanges changes = {}) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<bool> star(ItemIds ids) override;
    QCoro::Task<bool> unstar(ItemIds ids) override;
    QCoro::Task<bool> setRating(int rating, ItemIds ids) override;
    QCoro::Task<> scrobble(QString songId, bool submission, qint64 timeMs) override;

    QString getStreamUrl(const QString &songId, AudioFormat format,
                         const std::optional<QString> &mediaSourceId,
                         AudioQuality quality) override;
    QString getCoverUrl(const QString &id, const std::optional<QString> &title,
                        const std::optional<QString> &artist,
                        const std::optional<QString> &coverArtId,
                        CoverType type = kSongCover) override;

private:
    // The current account; fails when there is none.
    std::shared_ptr<ServerCredential> account() const;

    // A request of the native interface: `path` under the line in use, with
    // the bearer headers of the last login. Ids in `path` must be encoded.
    HttpRequest nativeRequest(const QString &path, QueryParams query = {},
                              QString method = QStringLiteral("GET")) const;
    QCoro::Task<HttpResponse> native(QString path, QueryParams query = {},
                                     QString method = QStringLiteral("GET"));
    QCoro::Task<HttpResponse> nativeJson(QString path, QString method, QJsonValue body);
    // A GET of the native interface whose answer `read` turns into rows off the loop.
    template <typename Record>
    QCoro::Task<QList<Record>> nativeRows(QString path, QueryParams query,
                                          std::function<QList<Record>(const HttpResponse &)> read);
    // How the rows of a native list read: which record they are, the key of
    // their id (a row without one is left out and reported), and whether an
    // answer without a body counts as an empty list rather than a failure.
    struct NativeList {
        ListedRecord record;
        QLatin1StringView idKey = QLatin1StringView("id");
        bool emptyBodyIsEmptyList = false;
    };
    // The rows of a native list, each object turned into a record by `map`,
    // given the texts the rows of the answer share when it takes them.
    template <typename Record, typename Map>
    QCoro::Task<QList<Record>> nativeList(QString path, QueryParams query, NativeList list,
                                          Map map);

    // The GET of "rest/<method>" signed with the login's salt and token; the
    // object under "subsonic-response". A "failed" envelope raises its error.
    QCoro::Task<QJsonObject> rest(QString method, QueryParams params = {});
    // Like rest(), also handing back the HTTP status for the callers that test it.
    QCoro::Task<std::pair<int, QJsonObject>> restWithStatus(QString method, QueryParams params);
    QueryParams restSignature() const;

    QCoro::Task<bool> signIn();
    QCoro::Task<QList<Song>> subsonicSongs(QString method, QString listKey, QueryParams params);
};
