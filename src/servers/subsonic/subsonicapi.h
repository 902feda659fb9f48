#pragma once

#include "servers/musicserverapi.h"
#include "servers/subsonic/subsonicresponse.h"

// A server that speaks the Subsonic REST API: protocol 1.15.0, token
// authentication, XML replies. Keeps no session: every request signs itself
// with a new salt and token.
class SubsonicApi : public MusicServerApi {
public:
    SubsonicApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient);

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
    // A fresh salt and token for the current account; fails when there is none.
    QueryParams signature() const;
    // The GET of "rest/<method>" with the operation's parameters after `auth`
    // (a fresh signature when empty).
    HttpRequest restRequest(const QString &method, QueryParams params, QueryParams auth = {}) const;
    // That request sent; the answer's data is its SubsonicResponse.
    QCoro::Task<HttpResponse> call(QString method, QueryParams params = {}, QueryParams auth = {},
                                   std::optional<int> timeoutMs = std::nullopt);
    // The envelope of an answer that went through the interceptor.
    static SubsonicResponse envelopeOf(const HttpResponse &response);

    QCoro::Task<> sendStarring(QString method, ItemIds ids);
    // The base URL of the line in use + "rest/<method>?" + the encoded query.
    QString mediaUrl(const QString &method, const QueryParams &params) const;
};
