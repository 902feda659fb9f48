#include "subsonicapi.h"

#include "servers/mserror.h"

#include "core/logging.h"
#include "data/sharedtexts.h"
#include "servers/hostprobe.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverauth.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"
#include "servers/subsonic/subsonicmapping.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// A row without an id cannot be stored or asked for again: it is left out.
bool hasId(const XmlAttributeView &element)
{
    return !element.value(u"id").value_or(QStringView()).isEmpty();
}

// The rows of a list reply, mapped one by one as the envelope is read on a
// reply worker. Rows without an id are only counted there; they are reported
// when the page is taken, with the rows it keeps. A row that does not map
// fails the page when it is taken, not while the reply is still being read:
// a reply that is no XML further on fails as such, and a reply that gives no
// rows (another success status) does not fail for them.
template <typename Record> class SubsonicRows final : public SubsonicPayloadReader {
public:
    using Map = Record (*)(const XmlAttributeView &, SharedTexts &);
    // The rows are the payload's children named `name` (of any name when
    // empty), or with `within` the children of its children of that name.
    SubsonicRows(Map map, QString name, QString within = QString())
        : m_map(map), m_name(std::move(name)), m_within(std::move(within))
    {
    }

    // Room for the rows a page asks for, so that a full page is not moved
    // row by row each time the list grows. A larger count is not trusted.
    void expect(qsizetype rows) { m_rows.reserve(qBound(qsizetype(0), rows, qsizetype(1000))); }

    void element(int depth, const XmlAttributeView &element) override
    {
        if (!m_within.isEmpty()) {
            if (depth == 1) {
                m_inside = element.elementName() == m_within;
                return;
            }
            if (depth != 2 || !m_inside)
                return;
        } else if (depth != 1 || (!m_name.isEmpty() && element.elementName() != m_name)) {
            return;
        }
        // Rows after one that failed are not looked at, as none of them is kept.
        if (m_failure)
            return;
        if (!hasId(element)) {
            ++m_skipped;
            return;
        }
        try {
            m_rows.append(m_map(element, m_texts));
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    QList<Record> take(const MusicServerApi &api, ListedRecord kind)
    {
        for (qint64 i = 0; i < m_skipped; ++i)
            api.skipRow(kind, u"id"_s);
        // Freed here, on the reading thread: the reader itself may be dropped on the loop.
        m_texts = SharedTexts();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return std::move(m_rows);
    }

private:
    Map m_map;
    QString m_name;
    QString m_within;
    bool m_inside = false;
    QList<Record> m_rows;
    SharedTexts m_texts;
    qint64 m_skipped = 0;
    std::exception_ptr m_failure;
};

// The rows of a list request, read and mapped off the loop. With
// `onlyFrom200`, another success status gives no rows.
template <typename Record>
QCoro::Task<QList<Record>> readRows(const MusicServerApi *api, HttpRequest request,
                                    std::shared_ptr<SubsonicRows<Record>> rows, ListedRecord kind,
                                    bool onlyFrom200 = false)
{
    request.extra.insert(kSubsonicPayloadReaderKey,
                         QVariant::fromValue(std::shared_ptr<SubsonicPayloadReader>(rows)));
    // The connector outlives the call: whoever awaits it holds it.
    std::function<QList<Record>(const HttpResponse &)> take =
        [api, rows, kind, onlyFrom200](const HttpResponse &response) {
            if (onlyFrom200 && response.statusCode != 200)
                return QList<Record>();
            return rows->take(*api, kind);
        };
    co_return co_await api->httpClient()->sendAndRead(std::move(request), std::move(take));
}

// A mapper that shares nothing between rows, for the lists whose rows repeat little.
template <typename Record, Record (*map)(const XmlAttributeView &)>
Record unshared(const XmlAttributeView &element, SharedTexts &)
{
    return map(element);
}

std::shared_ptr<SubsonicRows<Song>> songRows(const QString &name, qsizetype expected = 0)
{
    auto rows = std::make_shared<SubsonicRows<Song>>(
        static_cast<Song (*)(const XmlAttributeView &, SharedTexts &)>(&songFromSubsonicElement),
        name);
    rows->expect(expected);
    return rows;
}

} // namespace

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

HttpRequest SubsonicApi::restRequest(const QString &method, QueryParams params,
                                     QueryParams auth) const
{
    QueryParams query = auth.isEmpty() ? signature() : std::move(auth);
    query.append(params);
    return makeRequest(u"rest/"_s + method, std::move(query));
}

QCoro::Task<HttpResponse> SubsonicApi::call(QString method, QueryParams params, QueryParams auth,
                                            std::optional<int> timeoutMs)
{
    HttpRequest request = restRequest(method, std::move(params), std::move(auth));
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
    co_return co_await readRows(this, restRequest(u"search2"_s, params),
                                songRows(u"song"_s, end - start), ListedRecord::song, true);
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
    // Every child of the list is an album, whatever its name.
    co_return co_await readRows(this, restRequest(u"getAlbumList2"_s, params),
                                std::make_shared<SubsonicRows<Album>>(
                                    &unshared<Album, &albumFromSubsonicElement>, QString()),
                                ListedRecord::album);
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
    // The artists are the children of the "index" elements, whatever their name.
    co_return co_await readRows(
        this, restRequest(u"getIndexes"_s, {}),
        std::make_shared<SubsonicRows<Artist>>(&unshared<Artist, &artistFromSubsonicElement>,
                                               QString(), u"index"_s),
        ListedRecord::artist);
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
    co_return co_await readRows(
        this, restRequest(u"getPlaylists"_s, {}),
        std::make_shared<SubsonicRows<Playlist>>(&unshared<Playlist, &playlistFromSubsonicElement>,
                                                 u"playlist"_s),
        ListedRecord::playlist);
}

QCoro::Task<QList<Song>> SubsonicApi::getPlaylistSongs(QString playlistId)
{
    const QueryParams params = {{u"id"_s, playlistId}};
    co_return co_await readRows(this, restRequest(u"getPlaylist"_s, params), songRows(u"entry"_s),
                                ListedRecord::song);
}

QCoro::Task<QList<Song>> SubsonicApi::getTopSongs(QString artistId, QString artistName, int count)
{
    // Servers look top songs up by the artist's name.
    Q_UNUSED(artistId);
    const QueryParams params = {{u"artist"_s, artistName}, {u"count"_s, QString::number(count)}};
    co_return co_await readRows(this, restRequest(u"getTopSongs"_s, params), songRows(u"song"_s),
                                ListedRecord::song);
}

QCoro::Task<QList<Song>> SubsonicApi::getSimilarSongs(QString songId, int count)
{
    const QueryParams params = {{u"id"_s, songId}, {u"count"_s, QString::number(count)}};
    co_return co_await readRows(this, restRequest(u"getSimilarSongs"_s, params),
                                songRows(u"song"_s), ListedRecord::song);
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
