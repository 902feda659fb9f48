#pragma once

#include "servers/audiostation/quickconnectserverinfo.h"
#include "servers/httpclient.h"
#include "servers/musicserverapi.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>

// The connector of Audio Station servers, spoken through the server's web API
// under "webapi/": a session cookie and session id from a form sign-in (with a
// two-factor code and a trusted-device id), API paths from the server's API
// list, and QuickConnect when the server is known by its id only.
class AudioStationApi : public MusicServerApi {
public:
    AudioStationApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient);

    // A sign-in is taken as valid for this long; the keep-alive signs in again after it.
    static constexpr int kSessionSeconds = 600;

    // The "data" map of the server's API list, filled by the first request.
    const std::optional<QJsonObject> &apiInfo() const { return m_apiInfo; }

    QCoro::Task<bool> login() override;
    QCoro::Task<bool> ping() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;

    // The API's path under "webapi/"; none when the server does not list it.
    QCoro::Task<std::optional<QString>> apiPath(QString apiName);
    // One sign-in attempt.
    QCoro::Task<bool> authLogin();

    QCoro::Task<QList<Song>> getSongs(int end, int start, SongQuery query = {}) override;
    QCoro::Task<std::optional<Song>> getSong(QString id) override;
    QCoro::Task<QList<Album>> getAlbums(int start, int end, QList<Sort> orders) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString id) override;
    QCoro::Task<QList<Artist>> getArtists() override;
    QCoro::Task<std::optional<Artist>> getArtist(QString id) override;
    QCoro::Task<QList<Playlist>> getPlaylists() override;
    QCoro::Task<QList<Song>> getPlaylistSongs(QString playlistId) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // `entryIdsToRemove` holds the offset of the first entry to replace and the
    // number of entries to replace; the songs to add take their place.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistChanges changes = {}) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<QList<Song>> getTopSongs(QString artistId, QString artistName, int count) override;
    QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count) override;
    QCoro::Task<bool> star(ItemIds ids) override;
    QCoro::Task<bool> unstar(ItemIds ids) override;
    QCoro::Task<bool> setRating(int rating, ItemIds ids) override;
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

    // QuickConnect: looks the server up by its id (when it has one), makes the
    // answer's addresses its connection lines, and probes them.
    QCoro::Task<bool> connectViaQuickConnect();
    // None when the relay service does not know the server or cannot be reached.
    QCoro::Task<std::optional<QuickConnectServerInfo>>
    lookupQuickConnectServer(QString quickConnectId, std::optional<QString> site = std::nullopt);
    QCoro::Task<std::optional<QuickConnectServerInfo>>
    requestQuickConnectTunnel(QString quickConnectId, QString controlHost);

    // A relay that keeps sending the lookup on is given up after this many sites.
    static constexpr int kMaxQuickConnectSiteHops = 3;

private:
    // One request of the web API: GET with a query for reads, POST with a form
    // body for writes. None when the server does not list the API; otherwise
    // the answer's "data" map.
    QCoro::Task<std::optional<QJsonObject>> callApi(QString apiName, QueryParams params,
                                                    bool write);
    // The same request, its answer read off the loop: `read` turns the "data"
    // map into the caller's result there.
    template <typename Result>
    QCoro::Task<std::optional<Result>> readApi(QString apiName, QueryParams params, bool write,
                                               std::function<Result(const QJsonObject &)> read);
    // The request of callApi; none when the server does not list the API.
    QCoro::Task<std::optional<HttpRequest>> apiRequest(QString apiName, QueryParams params,
                                                       bool write);
    // One page of the song list, its "data" map read by `read` off the loop;
    // none when the server does not list the API, or (unless `passOnFailure`)
    // when the request failed.
    template <typename Result>
    QCoro::Task<std::optional<Result>>
    fetchSongList(int end, QString sortBy, std::optional<QString> artist, int start,
                  std::optional<int> ratingFilter, bool passOnFailure,
                  std::function<Result(const QJsonObject &)> read);
    // The entries under `key` of a list's "data" map, each made a record with
    // its position by `map`; none when the server does not list the API.
    template <typename Record>
    QCoro::Task<QList<Record>> listEntries(QString apiName, QueryParams params, QString key,
                                           Record (*map)(const QJsonObject &, int));
    // The songs of a song list page.
    std::function<QList<Song>(const QJsonObject &)> songListRows() const;
    // One page of a playlist's songs as the server sent them, with the
    // playlist's length when the server gives it.
    struct PlaylistSongPage {
        QJsonArray entries;
        QList<Song> songs;  // the entries as songs, placed at the page's offset
        qint64 skipped = 0; // entries left out of `songs`, not yet reported
        std::optional<int> total;
    };
    QCoro::Task<PlaylistSongPage> fetchPlaylistSongPage(QString playlistId, int offset);
    // Song entries of a list as songs, rows without an id left out (counted in
    // `skipped` when given, else reported); playlist entries take offset +
    // their position as their removeId.
    QList<Song> songsOf(const QJsonArray &entries, std::optional<int> playlistOffset = std::nullopt,
                        qint64 *skipped = nullptr) const;
    QCoro::Task<QList<LyricsInfo>> searchServerLyrics(QString title, QString artist, int limit);
    QCoro::Task<std::optional<QuickConnectServerInfo>>
    lookupQuickConnectServerAt(QString quickConnectId, std::optional<QString> site, int hops);
    QCoro::Task<QJsonObject> postToRelay(QString host, QJsonObject body);
    QString baseUrl() const;
    static QString encodedApiPath(const QString &path);
    QString knownApiPath(const QString &apiName) const;

    std::optional<QJsonObject> m_apiInfo;
};

template <typename Result>
QCoro::Task<std::optional<Result>>
AudioStationApi::readApi(QString apiName, QueryParams params, bool write,
                         std::function<Result(const QJsonObject &)> read)
{
    std::optional<HttpRequest> request =
        co_await apiRequest(std::move(apiName), std::move(params), write);
    if (!request)
        co_return std::nullopt;
    std::function<Result(const HttpResponse &)> fromData = [read](const HttpResponse &response) {
        return read(response.json().toObject().value(QStringLiteral("data")).toObject());
    };
    co_return co_await httpClient()->sendAndRead(std::move(*request), std::move(fromData));
}
