#pragma once

#include "servers/musicserverapi.h"
#include "servers/plex/plexserverrecords.h"

#include <QStringList>
#include <QUrl>

#include <optional>

struct XmlElement;

// The connector of Plex servers. The user signs in to the Plex account
// service, which lists the account's servers; the chosen server's connections
// become the config's lines, and every library request then goes to that
// media server with the account token.
class PlexApi : public MusicServerApi {
public:
    PlexApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient);

    // Signs in; true when the config already has lines and resources. On a
    // first sign-in it stores the account's server resources and fails with
    // pleaseSelectPlexServer; false when the account offers no server.
    QCoro::Task<bool> login() override;
    // Rebuilds the lines from the chosen resource and probes them.
    QCoro::Task<bool> ping() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    // The first music ("artist") section, looked up once per api object.
    QCoro::Task<std::optional<PlexSection>> getMusicSection();

    QCoro::Task<QList<Song>> getSongs(int end, int start, SongQuery query = {}) override;
    QCoro::Task<std::optional<Song>> getSong(QString id) override;
    QCoro::Task<QList<Album>> getAlbums(int start, int end, QList<Sort> orders) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString id) override;
    QCoro::Task<QList<Artist>> getArtists() override;
    QCoro::Task<std::optional<Artist>> getArtist(QString id) override;
    QCoro::Task<QList<Playlist>> getPlaylists() override;
    QCoro::Task<QList<Song>> getPlaylistSongs(QString playlistId) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistChanges changes = {}) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<QList<Song>> getTopSongs(QString artistId, QString artistName, int count) override;
    QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count) override;
    QCoro::Task<bool> star(ItemIds ids) override;
    QCoro::Task<bool> unstar(ItemIds ids) override;
    // Ratings stay on the server's 0-10 scale; 10 marks a favourite.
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

    const std::optional<PlexSection> &musicSection() const { return m_musicSection; }

private:
    // A media-server request with the account's headers; the answer as XML.
    HttpRequest plexRequest(const QString &path, QueryParams query = {},
                            QString method = QStringLiteral("GET")) const;
    QCoro::Task<XmlElement> fetchXml(HttpRequest request);
    QCoro::Task<> sendOnly(HttpRequest request);
    QCoro::Task<XmlElement> fetchMetadata(QString id, bool extended);
    // An entry of a list as a record; none for one that lacks its key (it is
    // left out, and counted).
    std::optional<Song> trackOf(const XmlElement &track) const;
    std::optional<Artist> artistOf(const XmlElement &directory) const;
    QList<Artist> artistsOf(const QList<XmlElement> &items) const;
    // A list request whose entries `entry` maps off the loop, as they stream past.
    template <typename Record> struct Entries {
        QList<Record> records;
        qsizetype served = 0; // every entry of the container, left out or not
    };
    template <typename Record>
    QCoro::Task<Entries<Record>>
    readEntries(HttpRequest request,
                std::function<std::optional<Record>(const XmlElement &)> entry);
    std::function<std::optional<Song>(const XmlElement &)> trackEntries() const;
    QCoro::Task<QString> machineIdentifier();
    QCoro::Task<std::optional<LyricsInfo>> fetchLyric(QString streamId, QString artist,
                                                      QString title);
    HttpRequest accountRequest(const QString &path, QString method) const;
    QString accountToken() const;

    std::optional<PlexSection> m_musicSection;
};

// The ordered connection lines of the api's chosen resource. Fails without a
// chosen resource or without an account.
QStringList plexResourceHosts(const PlexApi &api);
