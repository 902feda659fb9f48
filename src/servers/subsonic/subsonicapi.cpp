#include "subsonicapi.h"
#include "servers/mserror.h"

#include "core/logging.h"
#include "servers/hostprobe.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverauth.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"
#include "servers/subsonic/subsonicmapping.h"

using namespace Qt::StringLiterals;

namespace {

// A row without an id cannot be stored or asked for again: it is left out.
bool hasId(const XmlElement &element)
{
    return !element.attribute(u"id").value_or(QString()).isEmpty();
}

} // namespace

QList<Song> SubsonicApi::songsNamed(const std::optional<XmlElement> &payload,
                                    QStringView name) const
{
    QList<Song> songs;
    if (!payload)
        return songs;
    for (const XmlElement &child : payload->children) {
        if (child.name != name)
            continue;
        if (!hasId(child)) {
            skipRow(ListedRecord::song, u"id"_s);
            continue;
        }
        songs.append(songFromSubsonicElement(child));
    }
    return songs;
}

SubsonicApi::SubsonicApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient)
    : MusicServerApi(MusicServerType::subsonic, server, httpClient)
{
}

QueryParams SubsonicApi::signature() const
{
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::unknown), u"No account for this server"_s);
    return authQueryParams(*credential, MusicServerType::subsonic);
}

QCoro::Task<HttpResponse> SubsonicApi::call(QString method, QueryParams params, QueryParams auth,
                                            std::optional<int> timeoutMs)
{
    QueryParams query = auth.isEmpty() ? signature() : std::move(auth);
    query.append(params);
    HttpRequest request = makeRequest(u"rest/"_s + method, std::move(query));
    request.timeoutMs = timeoutMs;
    co_return co_await httpClient()->send(std::move(request));
}

SubsonicResponse SubsonicApi::envelopeOf(const HttpResponse &response)
{
    return response.data.value<SubsonicResponse>();
}

QCoro::Task<bool> SubsonicApi::login()
{
    co_return co_await ping();
}

QCoro::Task<bool> SubsonicApi::ping()
{
    // Held for the whole call: the probe below needs the connector by shared_ptr.
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    std::optional<HttpError> timedOut;
    try {
        co_await call(u"ping"_s, {}, {}, MusicServerClient::boundedRequestMs());
    } catch (const HttpError &error) {
        if (error.kind() != HttpErrorKind::connectionTimeout || server()->hosts.size() < 2)
            throw;
        timedOut = error;
    }
    if (timedOut) {
        // The probe's requests carry requestExtra, so a line answering with a
        // Subsonic error envelope does not count as answering.
        const std::optional<QString> line = co_await probeHosts(self, u"rest/ping"_s, signature());
        if (!line)
            throw *timedOut;
    }
    connected = true;
    co_return true;
}

QCoro::Task<MusicServerInfo> SubsonicApi::getServerInfo()
{
    MusicServerInfo info;
    info.scanStatus = ScanStatus{};

    const SubsonicResponse scan = envelopeOf(co_await call(u"getScanStatus"_s));
    if (scan.payload) {
        // Other servers' last-scan attribute is not read.
        info.scanStatus = scanStatusFromSubsonicElement(*scan.payload, scan.type == u"navidrome"_s);
    }
    co_await call(u"ping"_s);
    info.type = scan.type.value_or(QString());
    info.serverVersion = scan.serverVersion.value_or(QString());

    const std::shared_ptr<ServerConfig> config = server();
    config->info = info;
    saveRegistry();
    co_return info;
}

QCoro::Task<QList<Song>> SubsonicApi::getSongs(int end, int start, SongQuery query)
{
    // The sort, artist and starred-only wishes have no counterpart in a plain
    // search: every page comes in the server's search order.
    Q_UNUSED(query);
    // An empty quoted phrase matches every song.
    const QueryParams params = {{u"query"_s, u"\"\""_s},
                                {u"artistCount"_s, u"0"_s},
                                {u"albumCount"_s, u"0"_s},
                                {u"songCount"_s, QString::number(end - start)},
                                {u"artistOffset"_s, u"0"_s},
                                {u"albumOffset"_s, u"0"_s},
                                {u"songOffset"_s, QString::number(start)}};
    const HttpResponse response = co_await call(u"search2"_s, params);
    if (response.statusCode != 200)
        co_return QList<Song>{};
    co_return songsNamed(envelopeOf(response).payload, u"song"_s);
}

QCoro::Task<std::optional<Song>> SubsonicApi::getSong(QString id)
{
    const QueryParams params = {{u"id"_s, id}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getSong"_s, params));
    if (!reply.payload || reply.payload->name != u"song"_s)
        co_return std::nullopt;
    co_return songFromSubsonicElement(*reply.payload);
}

QCoro::Task<QList<Album>> SubsonicApi::getAlbums(int start, int end, QList<Sort> orders)
{
    if (orders.isEmpty())
        throw std::invalid_argument("getAlbums needs an order");
    const QString type = listOrderKey(orders.first(), MusicServerType::subsonic).value();
    const QueryParams params = {{u"type"_s, type},
                                {u"size"_s, QString::number(end - start)},
                                {u"offset"_s, QString::number(start)}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getAlbumList2"_s, params));
    QList<Album> albums;
    if (reply.payload) {
        for (const XmlElement &child : reply.payload->children) {
            if (!hasId(child)) {
                skipRow(ListedRecord::album, u"id"_s);
                continue;
            }
            albums.append(albumFromSubsonicElement(child));
        }
    }
    co_return albums;
}

QCoro::Task<std::optional<Album>> SubsonicApi::getAlbum(QString id)
{
    const QueryParams params = {{u"id"_s, id}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getAlbum"_s, params));
    if (!reply.payload)
        co_return std::nullopt;
    co_return albumFromSubsonicElement(*reply.payload);
}

QCoro::Task<QList<Artist>> SubsonicApi::getArtists()
{
    printToConsole(u"rest/getIndexes not support keyword search"_s);
    const SubsonicResponse reply = envelopeOf(co_await call(u"getIndexes"_s));
    QList<Artist> artists;
    if (!reply.payload)
        co_return artists;
    for (const XmlElement &index : reply.payload->children) {
        if (index.name != u"index"_s)
            continue;
        for (const XmlElement &artist : index.children) {
            if (!hasId(artist)) {
                skipRow(ListedRecord::artist, u"id"_s);
                continue;
            }
            artists.append(artistFromSubsonicElement(artist));
        }
    }
    co_return artists;
}

QCoro::Task<std::optional<Artist>> SubsonicApi::getArtist(QString id)
{
    Artist artist;
    artist.indexType = u"#"_s;
    // Both requests carry the same signature.
    const QueryParams auth = signature();
    const QueryParams params = {{u"id"_s, id}};

    const SubsonicResponse found = envelopeOf(co_await call(u"getArtist"_s, params, auth));
    if (found.payload)
        artist = artistFromSubsonicElement(*found.payload);

    // The biography and the similar artists: when their read fails, the
    // artist that was read stays, without them.
    std::optional<QString> biography;
    QList<Artist> similarArtists;
    try {
        const SubsonicResponse info = envelopeOf(co_await call(u"getArtistInfo2"_s, params, auth));
        if (!info.payload)
            throw std::runtime_error("no artist info in the reply");
        if (info.payload->children.isEmpty())
            biography = info.payload->attribute(u"biography"_s);
        for (const XmlElement &child : info.payload->children) {
            if (child.name == u"biography"_s) {
                biography = child.text;
            } else if (child.name == u"similarArtist"_s) {
                if (!hasId(child)) {
                    skipRow(ListedRecord::artist, u"id"_s);
                    continue;
                }
                similarArtists.append(artistFromSubsonicElement(child));
            }
        }
    } catch (const std::exception &e) {
        logSimilarArtistsFailure(e);
        if (!found.payload)
            co_return std::nullopt;
        co_return artist;
    }
    if (biography)
        artist.biography = biography;
    artist.similarArtists = similarArtists;
    co_return artist;
}

QCoro::Task<QList<Playlist>> SubsonicApi::getPlaylists()
{
    const SubsonicResponse reply = envelopeOf(co_await call(u"getPlaylists"_s));
    QList<Playlist> playlists;
    if (reply.payload) {
        for (const XmlElement &child : reply.payload->children) {
            if (child.name != u"playlist"_s)
                continue;
            if (!hasId(child)) {
                skipRow(ListedRecord::playlist, u"id"_s);
                continue;
            }
            playlists.append(playlistFromSubsonicElement(child));
        }
    }
    co_return playlists;
}

QCoro::Task<QList<Song>> SubsonicApi::getPlaylistSongs(QString playlistId)
{
    const QueryParams params = {{u"id"_s, playlistId}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getPlaylist"_s, params));
    co_return songsNamed(reply.payload, u"entry"_s);
}

QCoro::Task<QList<Song>> SubsonicApi::getTopSongs(QString artistId, QString artistName, int count)
{
    // Servers look top songs up by the artist's name.
    Q_UNUSED(artistId);
    const QueryParams params = {{u"artist"_s, artistName}, {u"count"_s, QString::number(count)}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getTopSongs"_s, params));
    co_return songsNamed(reply.payload, u"song"_s);
}

QCoro::Task<QList<Song>> SubsonicApi::getSimilarSongs(QString songId, int count)
{
    const QueryParams params = {{u"id"_s, songId}, {u"count"_s, QString::number(count)}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getSimilarSongs"_s, params));
    co_return songsNamed(reply.payload, u"song"_s);
}

QCoro::Task<QList<LyricsInfo>> SubsonicApi::getLyrics(QString artist, int count,
                                                      std::optional<QString> mediaSourceId,
                                                      std::optional<QString> songId, QString title)
{
    Q_UNUSED(count);
    Q_UNUSED(mediaSourceId);
    const QueryParams params = {{u"artist"_s, artist}, {u"title"_s, title}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"getLyrics"_s, params));
    if (!reply.payload)
        co_return QList<LyricsInfo>{};
    co_return QList<LyricsInfo>{
        {title, artist, songId.value_or(QString()), u"Subsonic API"_s, reply.payload->text}};
}
