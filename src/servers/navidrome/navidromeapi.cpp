/*
 * Turns library calls into HTTP requests for a Navidrome server and maps the answers to records.
 * Requests go two ways: native ones carry the last login's bearer headers, while those under
 * "rest/" carry its signature in the query. signIn stores the token on the shared credential, and
 * request building reads the credential afresh, so a new login takes effect from the next request
 * built. List reads pass a reader to sendAndRead, which parses the body and drops rows without an
 * id; single records are parsed after the await. login and ping also move to another host when the
 * connection times out.
 */
#include "navidromeapi.h"

#include "core/clock.h"
#include "data/sharedtexts.h"
#include "servers/hostprobe.h"
#include "servers/httpclient.h"
#include "servers/loginrequestbody.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/navidrome/navidromemapping.h"
#include "servers/navidrome/navidromereplies.h"
#include "servers/serverauth.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

#include <QJsonArray>

#include <type_traits>

using namespace Qt::StringLiterals;
using namespace NavidromeReplies;

namespace {

// Serves both as the ping request and as the path by which login and ping probe the server's other
// hosts.
const QString kKeepAlivePath = u"api/keepalive/keepalive"_s;

QString decimal(qint64 number)
{
    return QString::number(number);
}

} // namespace

NavidromeApi::NavidromeApi(const std::shared_ptr<ServerConfig> &server, HttpClient *httpClient)
    : MusicServerApi(MusicServerType::navidrome, server, httpClient)
{
}

// Throws instead of returning null, so callers dereference the result directly and a request
// without an account fails before it is sent. The shared_ptr keeps the credential alive while a
// coroutine that holds it is suspended.
std::shared_ptr<ServerCredential> NavidromeApi::account() const
{
    std::shared_ptr<ServerCredential> credential = currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::unknown), u"No account for this server"_s);
    return credential;
}

// The headers are fixed when the request is built, so a request built before a sign-in still
// carries the earlier token. Build it right before sending.
HttpRequest NavidromeApi::nativeRequest(const QString &path, QueryParams query,
                                        QString method) const
{
    HttpRequest request = makeRequest(path, std::move(query), std::move(method));
    request.headers = authHeaders(*account(), MusicServerType::navidrome);
    return request;
}

template <typename Record>
QCoro::Task<QList<Record>>
NavidromeApi::nativeRows(QString path, QueryParams query,
                         std::function<QList<Record>(const HttpResponse &)> read)
{
    HttpRequest request = nativeRequest(path, std::move(query));
    // The rows are mapped from the body as the reader parses it.
    request.responseType = HttpResponseType::jsonByCaller;
    co_return co_await httpClient()->sendAndRead(std::move(request), std::move(read));
}

// Builds the reader for a native list and hands it to nativeRows. Map may take the object alone,
// as the album mapping does, or the object and the shared texts, as the song mappings do.
template <typename Record, typename Map>
QCoro::Task<QList<Record>> NavidromeApi::nativeList(QString path, QueryParams query,
                                                    NativeList list, Map map)
{
    // Read off the loop; the connector outlives the call, as its caller holds it.
    std::function<QList<Record>(const HttpResponse &)> read = [this, list,
                                                               map](const HttpResponse &response) {
        // The reader captures list and map by value, so it holds its own copies wherever it runs;
        // what it reaches through this must stay valid until the await ends.
        QList<Record> rows;
        const JsonReply reply = listReply(response);
        // After the reply, whose texts it keys on.
        SharedTexts shared;
        // Songs and playlists accept an answer without a body as no rows. Albums, artists and
        // playlist tracks leave the flag off and go through requiredList.
        const JsonView items = list.emptyBodyIsEmptyList ? listOrEmpty(response, reply.root())
                                                         : requiredList(response, reply.root());
        // An upper bound, as rows without an id are left out: three items of which one has no id
        // give two records.
        rows.reserve(items.size());
        items.forEach([&](const JsonView &item) {
            const JsonView object = objectOf(response, item);
            if (!hasNavidromeId(object, list.idKey)) {
                skipRow(list.record, QString(list.idKey));
                // Leaves the lambda for this item alone; the rows after it are still read.
                return;
            }
            // This must be decided at compile time, since a one-argument map would not compile in
            // the first branch, nor a two-argument map in the second.
            if constexpr (std::is_invocable_v<Map, const JsonView &, SharedTexts &>)
                rows.append(map(object, shared));
            else
                rows.append(map(object));
        });
        return rows;
    };
    co_return co_await nativeRows(std::move(path), std::move(query), std::move(read));
}

// Hands the response back without looking at its status. A caller for whom a status matters tests
// it itself, as getArtist does.
QCoro::Task<HttpResponse> NavidromeApi::native(QString path, QueryParams query, QString method)
{
    co_return co_await httpClient()->send(nativeRequest(path, std::move(query), std::move(method)));
}

QCoro::Task<HttpResponse> NavidromeApi::nativeJson(QString path, QString method, QJsonValue body)
{
    HttpRequest request = nativeRequest(path, {}, std::move(method));
    request.setJsonBody(body);
    co_return co_await httpClient()->send(std::move(request));
}

// Returns a fresh list that callers append their own parameters to, so the signature comes first
// in the query.
QueryParams NavidromeApi::restSignature() const
{
    return authQueryParams(*account(), MusicServerType::navidrome);
}

// A status other than 200 is paired with an empty object, so the object alone cannot tell a
// refused request from an empty envelope; test the first member where that matters.
QCoro::Task<std::pair<int, QJsonObject>> NavidromeApi::restWithStatus(QString method,
                                                                      QueryParams params)
{
    QueryParams query = restSignature();
    query.append(params);
    const HttpResponse response =
        co_await httpClient()->send(makeRequest(u"rest/"_s + method, std::move(query)));
    // Only a 200 carries an envelope worth reading; callers decide on the others.
    if (response.statusCode != 200)
        co_return std::pair<int, QJsonObject>(response.statusCode, QJsonObject());
    co_return std::pair<int, QJsonObject>(response.statusCode, subsonicEnvelope(response));
}

// Drops the status, so an answer other than 200 reaches the caller as an empty object. Use
// restWithStatus where the two must be told apart.
QCoro::Task<QJsonObject> NavidromeApi::rest(QString method, QueryParams params)
{
    co_return (co_await restWithStatus(std::move(method), std::move(params))).second;
}

// ---- login and session

QCoro::Task<bool> NavidromeApi::signIn()
{
    const std::shared_ptr<ServerCredential> credential = account();
    // Built with makeRequest and not nativeRequest, because the bearer token is what this request
    // is meant to obtain.
    HttpRequest request = makeRequest(u"auth/login"_s, {}, u"POST"_s);
    request.setJsonBody(loginRequestBody(*credential, MusicServerType::navidrome).toJson());
    request.timeoutMs = MusicServerClient::boundedRequestMs();
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    // A refused login leaves the earlier token, session end and connected flag as they were.
    if (response.statusCode != 200)
        co_return false;
    // The answer is read before any session state changes, so if loginAnswer throws, the session
    // is not extended.
    credential->navidromeToken = loginAnswer(response);
    // A login answered at 12:00:00 is taken as valid through 12:30:00. The time counts from the
    // answer, not from the sending of the request.
    sessionValidUntil = appClock().now().addSecs(kSessionSeconds);
    connected = true;
    saveRegistry();
    co_return true;
}

// Signs in on the host in use and, after a connection timeout, probes the others and tries once
// more. Returns false when the server answers with a status other than 200; transport errors are
// thrown.
QCoro::Task<bool> NavidromeApi::login()
{
    // Held for the whole call: the probe below needs the connector by shared_ptr.
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    // Called for its exception alone: without an account the call ends here, before any request or
    // probe.
    account();
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block, and the probe has to be awaited.
    std::optional<HttpError> timedOut;
    try {
        co_return co_await signIn();
    } catch (const HttpError &error) {
        // Probing helps only when there is another host to move to, so with a single host, or with
        // an error of another kind, the original exception goes to the caller.
        if (error.kind() != HttpErrorKind::connectionTimeout || server()->hosts.size() < 2)
            throw;
        timedOut = error;
    }
    // When the probe finds no host, the caller gets the first timeout, not an error from the
    // probe.
    if (!co_await probeHosts(self, kKeepAlivePath))
        throw *timedOut;
    connected = true;
    // This attempt is outside the try, so a second timeout is thrown to the caller and starts no
    // further probe.
    co_return co_await signIn();
}

// Checks the connection, signing in first if the session is over. Nothing here moves
// sessionValidUntil, so frequent pings do not postpone the next sign-in.
QCoro::Task<bool> NavidromeApi::ping()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerCredential> credential = account();
    // A token by itself is not enough: the session end must be known and not yet passed. With an
    // end of 12:30:00.000, a ping at exactly that time still sends the keepalive, and one a
    // millisecond later goes to login.
    const bool sessionLasts =
        credential->navidromeToken && sessionValidUntil && *sessionValidUntil >= appClock().now();
    if (!sessionLasts)
        co_return co_await login();

    std::optional<HttpError> timedOut;
    try {
        HttpRequest request = nativeRequest(kKeepAlivePath);
        request.timeoutMs = MusicServerClient::boundedRequestMs();
        co_await httpClient()->send(std::move(request));
        connected = true;
        co_return true;
    } catch (const HttpError &error) {
        // The same rule as in login: a connection timeout with at least two hosts leads to a
        // probe, and everything else is rethrown.
        if (error.kind() != HttpErrorKind::connectionTimeout || server()->hosts.size() < 2)
            throw;
        timedOut = error;
    }
    // Unlike login, a successful probe ends the ping without a new sign-in; the current token and
    // session end stay in use.
    if (!co_await probeHosts(self, kKeepAlivePath))
        throw *timedOut;
    connected = true;
    co_return true;
}

// Combines the scan status from the Subsonic side with the song total from the native side, then
// stores the result on the server record.
QCoro::Task<MusicServerInfo> NavidromeApi::getServerInfo()
{
    account(); // no account, no request
    // Both at once; each is awaited whatever the other does.
    QCoro::Task<std::pair<int, QJsonObject>> scanTask =
        restWithStatus(u"getScanStatus"_s, QueryParams());
    // A one-song page, asked for its total count alone.
    const QueryParams onePage = {{u"_end"_s, u"1"_s},
                                 {u"_order"_s, u"ASC"_s},
                                 {u"_sort"_s, u"title"_s},
                                 {u"_start"_s, u"0"_s}};
    // A QCoro task starts running when it is created, so both requests are under way before the
    // first await below.
    QCoro::Task<HttpResponse> songTask = native(u"api/song"_s, onePage);
    std::exception_ptr failure;
    std::optional<std::pair<int, QJsonObject>> scan;
    std::optional<HttpResponse> songs;
    try {
        scan = co_await std::move(scanTask);
    } catch (...) {
        // Kept rather than thrown at once, so that the song request is still awaited. If both
        // fail, the scan's error is the one reported.
        failure = std::current_exception();
    }
    try {
        songs = co_await std::move(songTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Past this point both optionals hold a value, which the dereferences below rely on.
    if (failure)
        std::rethrow_exception(failure);

    MusicServerInfo info = serverInfoFromEnvelope(scan->second);
    // The song resource's count, not the scanner's, is what the sync compares.
    bool ok = false;
    // A header that is missing or not a number fails the conversion and gives a count of 0, while
    // " 1234 " is trimmed and gives 1234.
    const int total = songs->header(u"X-Total-Count"_s).value_or(QString()).trimmed().toInt(&ok);
    info.scanStatus->count = ok ? total : 0;
    server()->info = info;
    saveRegistry();
    co_return info;
}

// ---- library reads

QCoro::Task<QList<Song>> NavidromeApi::getSongs(int end, int start, SongQuery query)
{
    // "album_id" is left out: without a value it never restricts the list.
    QueryParams params = {
        {u"_end"_s, decimal(end)},
        {u"_order"_s, u"ASC"_s},
        {u"_sort"_s, listOrderKey(query.sort, MusicServerType::navidrome).value_or(u"createdAt"_s)},
        {u"_start"_s, decimal(start)}};
    if (query.starredOnly)
        params.append({u"starred"_s, u"true"_s});
    // Song pages share their texts; an answer without a body is an empty page.
    co_return co_await nativeList<Song>(
        u"api/song"_s, std::move(params),
        {.record = ListedRecord::song, .emptyBodyIsEmptyList = true},
        [](const JsonView &object, SharedTexts &shared) {
            return songFromNavidromeJson(object, shared);
        });
}

QCoro::Task<std::optional<Song>> NavidromeApi::getSong(QString id)
{
    // Encoded because a slash in the id would otherwise split it into two path segments.
    const HttpResponse response = co_await native(u"api/song/"_s + encodePathSegment(id));
    co_return songFromNavidromeJson(objectOf(response, replyJson(response)));
}

// Takes start before end, the reverse of getSongs; both are ints, so swapped arguments would
// compile unnoticed.
QCoro::Task<QList<Album>> NavidromeApi::getAlbums(int start, int end, QList<Sort> orders)
{
    // Just the first order is used, and an empty list means most recently added. The direction is
    // fixed to descending, whatever the sort.
    const Sort sort = orders.isEmpty() ? Sort::recentAdd : orders.first();
    const QueryParams params = {
        {u"_start"_s, decimal(start)},
        {u"_end"_s, decimal(end)},
        {u"_order"_s, u"DESC"_s},
        {u"_sort"_s, listOrderKey(sort, MusicServerType::navidrome).value_or(u"createdAt"_s)}};
    co_return co_await nativeList<Album>(u"api/album"_s, params, {.record = ListedRecord::album},
                                         albumFromNavidromeJson);
}

QCoro::Task<std::optional<Album>> NavidromeApi::getAlbum(QString id)
{
    const HttpResponse response = co_await native(u"api/album/"_s + encodePathSegment(id));
    co_return albumFromNavidromeJson(objectOf(response, replyJson(response)));
}

QCoro::Task<QList<Artist>> NavidromeApi::getArtists()
{
    const QueryParams params = {{u"_end"_s, u"0"_s},
                                {u"_order"_s, u"ASC"_s},
                                {u"_sort"_s, u"name"_s},
                                {u"_start"_s, u"0"_s}};
    co_return co_await nativeList<Artist>(u"api/artist"_s, params, {.record = ListedRecord::artist},
                                          artistFromNavidromeJson);
}

// Joins two reads. If both succeed, the artist has everything; if only the native one does, it
// lacks the details; if only the details do, a bare artist with index "#" carries them; if neither
// does, the result is none. An exception from the native read is outside the try and reaches the
// caller.
QCoro::Task<std::optional<Artist>> NavidromeApi::getArtist(QString id)
{
    Artist artist;
    artist.indexType = u"#"_s;
    const HttpResponse own = co_await native(u"api/artist/"_s + encodePathSegment(id));
    const bool found = own.statusCode == 200;
    if (found)
        artist = artistFromNavidromeJson(objectOf(own, replyJson(own)));

    // The biography and the similar artists come from the Subsonic side; when
    // that read fails, the artist that was read stays, without them.
    std::optional<QString> biography;
    // Gathered in locals and assigned after the try, so a failure halfway through the details
    // cannot leave the artist partly filled.
    QList<Artist> similarArtists;
    try {
        const QueryParams params = {{u"id"_s, id}};
        const std::pair<int, QJsonObject> reply =
            co_await restWithStatus(u"getArtistInfo"_s, params);
        // Thrown to the handler below, so that a bad status, a missing object and a failed request
        // share one way out.
        if (reply.first != 200)
            throw std::runtime_error("status " + std::to_string(reply.first));
        const QJsonValue info = reply.second.value(u"artistInfo"_s);
        if (!info.isObject())
            throw std::runtime_error("no artistInfo in the reply");
        const QJsonObject details = info.toObject();
        const QJsonValue text = details.value(u"biography"_s);
        if (text.isString())
            biography = text.toString();
        // A missing or non-array value becomes an empty array, so an artist without similar ones
        // is not a failure.
        const QJsonArray similars = details.value(u"similarArtist"_s).toArray();
        for (const QJsonValue &similar : similars) {
            const QJsonObject object = similar.toObject();
            if (!hasNavidromeId(object)) {
                skipRow(ListedRecord::artist, u"id"_s);
                continue;
            }
            similarArtists.append(similarArtistFromSubsonicJson(object));
        }
    } catch (const std::exception &e) {
        logSimilarArtistsFailure(e);
        if (!found)
            co_return std::nullopt;
        co_return artist;
    }
    // Replaces whatever the native record held, also with no value when the details have no
    // biography text.
    artist.biography = biography;
    artist.similarArtists = similarArtists;
    co_return artist;
}

QCoro::Task<QList<Playlist>> NavidromeApi::getPlaylists()
{
    const QueryParams params = {
        {u"_start"_s, u"0"_s}, {u"_end"_s, u"0"_s}, {u"_sort"_s, u"name"_s}};
    co_return co_await nativeList<Playlist>(
        u"api/playlist"_s, params, {.record = ListedRecord::playlist, .emptyBodyIsEmptyList = true},
        playlistFromNavidromeJson);
}

// Reads the playlist's track entries, not plain songs, hence the different id key and mapping from
// getSongs.
QCoro::Task<QList<Song>> NavidromeApi::getPlaylistSongs(QString playlistId)
{
    const QueryParams params = {{u"_end"_s, u"0"_s},
                                {u"_order"_s, u"ASC"_s},
                                {u"_sort"_s, u"id"_s},
                                {u"_start"_s, u"0"_s},
                                {u"playlist_id"_s, playlistId}};
    // A track entry's song is the one its "mediaFileId" names.
    co_return co_await nativeList<Song>(
        u"api/playlist/"_s + encodePathSegment(playlistId) + u"/tracks"_s, params,
        {.record = ListedRecord::song, .idKey = "mediaFileId"_L1},
        [](const JsonView &object, SharedTexts &shared) {
            return songFromNavidromePlaylistEntry(object, shared);
        });
}

// Signs and addresses the request as restWithStatus does, but parses the answer inside the reader.
// The songs are taken from the "song" array under listKey, for example "topSongs", in the
// envelope. A status other than 200 gives an empty list.
QCoro::Task<QList<Song>> NavidromeApi::subsonicSongs(QString method, QString listKey,
                                                     QueryParams params)
{
    QueryParams query = restSignature();
    query.append(params);
    HttpRequest request = makeRequest(u"rest/"_s + method, std::move(query));
    request.responseType = HttpResponseType::jsonByCaller;
    // Read off the loop like the native lists; only a 200 carries an envelope worth reading.
    std::function<QList<Song>(const HttpResponse &)> read = [this, key = listKey.toLatin1()](
                                                                const HttpResponse &response) {
        QList<Song> songs;
        const JsonReply reply = listReply(response);
        if (response.statusCode != 200)
            return songs;
        const JsonView list =
            subsonicEnvelope(response, reply.root()).value(QLatin1StringView(key)).value("song"_L1);
        list.forEach([&](const JsonView &object) {
            if (!hasNavidromeId(object)) {
                skipRow(ListedRecord::song, u"id"_s);
                return;
            }
            songs.append(songFromSubsonicJson(object));
        });
        return songs;
    };
    co_return co_await httpClient()->sendAndRead(std::move(request), std::move(read));
}

// The server is asked by artist name, so the id plays no part and the name must be the one the
// server knows.
QCoro::Task<QList<Song>> NavidromeApi::getTopSongs(QString artistId, QString artistName, int count)
{
    Q_UNUSED(artistId);
    const QueryParams params = {{u"artist"_s, artistName}, {u"count"_s, decimal(count)}};
    co_return co_await subsonicSongs(u"getTopSongs"_s, u"topSongs"_s, params);
}

QCoro::Task<QList<Song>> NavidromeApi::getSimilarSongs(QString songId, int count)
{
    const QueryParams params = {{u"id"_s, songId}, {u"count"_s, decimal(count)}};
    co_return co_await subsonicSongs(u"getSimilarSongs"_s, u"similarSongs"_s, params);
}

// Reads the song by its id and wraps its lyric in a list of exactly one entry. A song without a
// lyric still gives that entry, with empty text, so callers must check the text and not the list
// size.
QCoro::Task<QList<LyricsInfo>> NavidromeApi::getLyrics(QString artist, int count,
                                                       std::optional<QString> mediaSourceId,
                                                       std::optional<QString> songId, QString title)
{
    // The lyric travels in the song's own record.
    Q_UNUSED(artist);
    Q_UNUSED(count);
    Q_UNUSED(mediaSourceId);
    Q_UNUSED(title);
    const QString id = songId.value_or(QString());
    const HttpResponse response = co_await native(u"api/song/"_s + encodePathSegment(id));
    const Song song = songFromNavidromeJson(objectOf(response, replyJson(response)));
    LyricsInfo info;
    info.title = song.title;
    // Several artists become one text: "A" and "B" give "A/B".
    info.artist = song.artists.join(u'/');
    info.id = id;
    info.plugin = u"Navidrome API"_s;
    info.lyric = song.lyric.value_or(QString());
    co_return QList<LyricsInfo>{info};
}
