// The library reads of both kinds.

#include "data/sharedtexts.h"
#include "servers/httpclient.h"
#include "servers/jellyfin/jellyfinapi.h"
#include "servers/jellyfin/jellyfinmapping.h"
#include "servers/jsonview.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

using namespace Qt::StringLiterals;

namespace {

// Sent as the field list of getArtists. The lists are constants here where both kinds share one
// request or, as with playlists, each kind has its own listing method; lists that differ by kind
// within a shared method come from dialect().
const QString kArtistFields = u"PrimaryImageAspectRatio,SortName,BasicSyncInfo"_s;
// Asked for on the similar artists of getArtist, which are mapped by the same artistsOf as the
// full artist list.
const QString kSimilarArtistFields = u"BasicSyncInfo,SortName,Overview,PrimaryImageAspectRatio"_s;
// For EmbyApi::getPlaylists, which asks once for each library view.
const QString kEmbyPlaylistFields =
    u"BasicSyncInfo,CanDelete,Container,PrimaryImageAspectRatio,ProductionYear,Status,EndDate,Prefix"_s;
// For JellyfinApi::getPlaylists, which asks once for the whole library.
const QString kJellyfinPlaylistFields = u"PrimaryImageAspectRatio,SortName,CanDelete"_s;

// Skipping a playlist listing would make the sync drop every playlist it
// lists as stale, so a reply other than 200 fails the read instead.
HttpError unexpectedStatus(const HttpResponse &response, const QString &what)
{
    // Built here and thrown by the caller. With status 500 and "the playlists" the text is
    // "Unexpected status 500 for the playlists"; request and response travel along in the error.
    return HttpError(HttpErrorKind::unknown, response.request, response, std::nullopt,
                     u"Unexpected status %1 for %2"_s.arg(response.statusCode).arg(what));
}

} // namespace

// The way every listing here takes: a method signs a request, pairs it with a reader from
// songRows, playlistRows or one of its own, and the reader turns the raw reply into records. The
// template's body is in this source file, so another source file that calls it has no definition
// to instantiate.
template <typename Record>
QCoro::Task<QList<Record>>
JellyfinApi::readRows(HttpRequest request, std::function<QList<Record>(const HttpResponse &)> read)
{
    // The rows are mapped from the body as the reader parses it.
    request.responseType = HttpResponseType::jsonByCaller;
    // Both are moved into the call, and the reader brings its own captures, so nothing here refers
    // back to the caller's locals.
    co_return co_await httpClient()->sendAndRead(std::move(request), std::move(read));
}

// A status other than 200 gives an empty list, so a caller cannot tell a refused song listing from
// an empty one. Playlists are treated differently, see playlistRows.
std::function<QList<Song>(const HttpResponse &)> JellyfinApi::songRows() const
{
    // The connector outlives the read: whoever awaits it holds it.
    return [this](const HttpResponse &response) {
        // Parsed whatever the status, as a decoded answer would be: a broken body fails.
        const JsonReply reply(response);
        // The views from root() point into the document that the reply holds, so the reply has to
        // stay alive until songsOf has copied everything into records.
        return response.statusCode == 200 ? songsOf(response, reply.root()) : QList<Song>();
    };
}

// Unlike songRows, the reader made here throws on a status other than 200. The text in `what`
// names the listing in that error.
std::function<QList<Playlist>(const HttpResponse &)> JellyfinApi::playlistRows(QString what) const
{
    // The owner is looked up here, on the loop: the account may change while
    // the answer is read.
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    // Without a signed-in account the owner is empty and the read goes on.
    const QString owner = credential ? credential->username : QString();
    // `what` and `owner` are captured by value because the reader runs after this function has
    // returned.
    return [this, what, owner](const HttpResponse &response) {
        const JsonReply reply(response);
        // An empty list is returned only for a 200 reply that lists no usable playlist; a caller
        // may take it as the server's real answer.
        if (response.statusCode != 200)
            throw unexpectedStatus(response, what);
        return playlistsOf(response, reply.root(), owner);
    };
}

// Maps one page to songs in the server's order. An item without an id is left out and the rest of
// the page is kept, but an "Id" or "Name" that is not text throws from the mapping and loses the
// whole page.
QList<Song> JellyfinApi::songsOf(const HttpResponse &response, const JsonView &reply) const
{
    // If this is not an array, size() is 0 and forEach visits nothing, so the result is an empty
    // list and not an error.
    const JsonView items = itemsOf(response, reply);
    QList<Song> songs;
    // One for the whole page, passed to each mapping, so that songs of the same page can share
    // their texts.
    SharedTexts shared;
    // An upper bound: skipped items leave some of the room unused.
    songs.reserve(items.size());
    items.forEach([&](const JsonView &item) {
        if (!hasItemId(item)) {
            // Tells which kind of record was left out and which key was missing.
            skipRow(ListedRecord::song, u"Id"_s);
            // Leaves the lambda for this item only; forEach goes on with the next one.
            return;
        }
        songs.append(songFromMediaItem(item, shared));
    });
    return songs;
}

// Serves the full list of getArtists and the similar artists of getArtist, with the same rule as
// songsOf: no id skips the item, a malformed one throws.
QList<Artist> JellyfinApi::artistsOf(const HttpResponse &response, const JsonView &reply) const
{
    const JsonView items = itemsOf(response, reply);
    QList<Artist> artists;
    artists.reserve(items.size());
    items.forEach([&](const JsonView &item) {
        if (!hasItemId(item)) {
            skipRow(ListedRecord::artist, u"Id"_s);
            return;
        }
        artists.append(artistFromMediaItem(item));
    });
    return artists;
}

// The owner is the same for the whole page, since the items do not name one. Items without an id
// are skipped as in songsOf.
QList<Playlist> JellyfinApi::playlistsOf(const HttpResponse &response, const JsonView &reply,
                                         const QString &owner) const
{
    QList<Playlist> playlists;
    itemsOf(response, reply).forEach([&](const JsonView &item) {
        if (!hasItemId(item)) {
            skipRow(ListedRecord::playlist, u"Id"_s);
            return;
        }
        playlists.append(playlistFromMediaItem(item, owner));
    });
    return playlists;
}

// Note the argument order: end comes before start, the reverse of getAlbums.
QCoro::Task<QList<Song>> JellyfinApi::getSongs(int end, int start, SongQuery query)
{
    // A coroutine keeps its arguments by value but `this` only as a pointer. This reference keeps
    // the connector alive while the coroutine is suspended, which the readers' captured `this`
    // relies on too. The object must be owned by a shared_ptr already, or shared_from_this throws.
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    // The artist id narrows nothing here: these servers list an artist's songs
    // through getTopSongs.
    QueryParams params{{u"SortBy"_s, listOrderKey(query.sort, serverType()).value_or(QString())},
                       {u"SortOrder"_s, u"Ascending"_s},
                       {u"IncludeItemTypes"_s, u"Audio"_s},
                       {u"Recursive"_s, u"true"_s},
                       {u"Fields"_s, dialect().songFields},
                       {u"StartIndex"_s, QString::number(start)},
                       {u"ImageTypeLimit"_s, u"1"_s},
                       {u"EnableImageTypes"_s, u"Primary"_s}};
    // The range is half open: start 50 and end 100 send StartIndex 50 and Limit 50. With end at or
    // below start no Limit is sent, and the listing is not cut short by the request.
    if (start < end)
        params.append({u"Limit"_s, QString::number(end - start)});
    if (query.starredOnly)
        params.append({u"isFavorite"_s, u"true"_s});
    co_return co_await readRows(signedRequest(userPath() + u"/Items"_s, std::move(params)),
                                songRows());
}

// A single item is read through send and objectOf instead of a row reader. A status other than 200
// gives no song, while a malformed item still throws.
QCoro::Task<std::optional<Song>> JellyfinApi::getSong(QString id)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    HttpRequest request = signedRequest(userPath() + u"/Items/"_s + encodePathSegment(id));
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return std::nullopt;
    // One song has no page to share texts with, hence the plain overload.
    co_return songFromMediaItem(objectOf(response));
}

// Takes several orders, tried in the sequence given, and adds the name as the last one.
QCoro::Task<QList<Album>> JellyfinApi::getAlbums(int start, int end, QList<Sort> orders)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    QStringList sortBy;
    for (const Sort order : std::as_const(orders)) {
        // An order this kind of server has no key for is dropped, and the others keep their
        // sequence.
        if (const std::optional<QString> key = listOrderKey(order, serverType()))
            sortBy.append(*key);
    }
    // Settles ties between albums equal in the orders before it, and is the only key when none of
    // them was usable. It must come last, or it would decide ahead of the requested orders.
    sortBy.append(u"SortName"_s);
    QueryParams params{{u"SortBy"_s, sortBy.join(u',')},
                       {u"SortOrder"_s, u"Descending"_s},
                       {u"IncludeItemTypes"_s, u"MusicAlbum"_s},
                       {u"Recursive"_s, u"true"_s},
                       {u"Fields"_s, dialect().albumFields},
                       {u"ImageTypeLimit"_s, u"1"_s},
                       {u"EnableImageTypes"_s, dialect().albumImageTypes},
                       {u"StartIndex"_s, QString::number(start)}};
    // An end of 0 means no limit. Start 40 and end 60 send Limit 20; a positive end has to be
    // above start, since only its sign is tested here.
    if (end > 0)
        params.append({u"Limit"_s, QString::number(end - start)});
    // Written in place because the mapping also needs the server's kind. As with songs, a status
    // other than 200 gives an empty list.
    std::function<QList<Album>(const HttpResponse &)> read = [this](const HttpResponse &response) {
        QList<Album> albums;
        const JsonReply reply(response);
        if (response.statusCode != 200)
            return albums;
        const JsonView items = itemsOf(response, reply.root());
        albums.reserve(items.size());
        items.forEach([&](const JsonView &item) {
            if (!hasItemId(item)) {
                skipRow(ListedRecord::album, u"Id"_s);
                return;
            }
            albums.append(albumFromMediaItem(item, serverType()));
        });
        return albums;
    };
    co_return co_await readRows(signedRequest(userPath() + u"/Items"_s, std::move(params)),
                                std::move(read));
}

QCoro::Task<std::optional<Album>> JellyfinApi::getAlbum(QString id)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    HttpRequest request = signedRequest(userPath() + u"/Items/"_s + encodePathSegment(id));
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return albumFromMediaItem(objectOf(response), serverType());
}

// Asks from index 0 without a Limit, so all artists come in one reply. The path is not below
// userPath(), so the user goes in the query, as an empty id when no account or user id is known.
QCoro::Task<QList<Artist>> JellyfinApi::getArtists()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    HttpRequest request = signedRequest(
        u"Artists"_s,
        {{u"SortBy"_s, u"SortName"_s},
         {u"SortOrder"_s, u"Ascending"_s},
         {u"Recursive"_s, u"true"_s},
         {u"Fields"_s, kArtistFields},
         {u"ImageTypeLimit"_s, u"1"_s},
         {u"StartIndex"_s, u"0"_s},
         {u"EnableImageTypes"_s, u"Primary,Backdrop,Banner,Thumb"_s},
         {u"userId"_s, credential ? credential->userId.value_or(QString()) : QString()}});
    std::function<QList<Artist>(const HttpResponse &)> read = [this](const HttpResponse &response) {
        const JsonReply reply(response);
        return response.statusCode == 200 ? artistsOf(response, reply.root()) : QList<Artist>();
    };
    co_return co_await readRows(std::move(request), std::move(read));
}

// Makes two requests, and only the failure of both gives nothing. If the item answers with another
// status but the similar artists can be read, the result is an artist with just the id, "#" as
// index and the similar ones.
QCoro::Task<std::optional<Artist>> JellyfinApi::getArtist(QString id)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    Artist artist;
    artist.id = id;
    artist.indexType = u"#"_s;
    // This request stands outside the try block: an exception from it, or from mapping its item,
    // reaches the caller.
    HttpRequest itemRequest = signedRequest(userPath() + u"/Items/"_s + encodePathSegment(id));
    const HttpResponse item = co_await send(std::move(itemRequest));
    const bool found = item.statusCode == 200;
    if (found)
        artist = artistFromMediaItem(objectOf(item));

    // When the similar artists cannot be read, the artist that was read stays,
    // without them.
    try {
        HttpRequest similarRequest =
            signedRequest(u"Artists/"_s + encodePathSegment(id) + u"/Similar"_s,
                          {{u"limit"_s, u"20"_s}, {u"Fields"_s, kSimilarArtistFields}});
        const HttpResponse similar = co_await send(std::move(similarRequest));
        // Turned into an exception so that a bad status, a failed request and a malformed item all
        // end in the one handler below.
        if (similar.statusCode != 200)
            throw std::runtime_error("status " + std::to_string(similar.statusCode));
        // The temporary reply lives until the end of this statement, long enough for artistsOf to
        // finish with its views. The assignment happens only after the whole list was mapped, so a
        // throw leaves no partial list.
        artist.similarArtists = artistsOf(similar, JsonReply(similar).root());
    } catch (const std::exception &e) {
        logSimilarArtistsFailure(e);
        // With neither request successful, only the placeholder filled in above is left, which is
        // not worth returning.
        if (!found)
            co_return std::nullopt;
    }
    co_return artist;
}

// The whole library in one request. A status other than 200 throws from the reader.
QCoro::Task<QList<Playlist>> JellyfinApi::getPlaylists()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    QueryParams params{{u"sortBy"_s, u"SortName"_s},
                       {u"sortOrder"_s, u"Ascending"_s},
                       {u"recursive"_s, u"true"_s},
                       {u"includeItemTypes"_s, u"Playlist"_s},
                       {u"fields"_s, kJellyfinPlaylistFields},
                       {u"startIndex"_s, u"0"_s},
                       {u"mediaTypes"_s, u"Audio"_s}};
    co_return co_await readRows(signedRequest(userPath() + u"/Items"_s, std::move(params)),
                                playlistRows(u"the playlists"_s));
}

// Asks view by view and joins the lists in the order of the views.
QCoro::Task<QList<Playlist>> EmbyApi::getPlaylists()
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::optional<QStringList> views = co_await musicViews();
    // Views that could not be read are an error, for the same reason as a bad status in
    // playlistRows. A list of views that was read but is empty gives an empty result.
    if (!views)
        throw std::runtime_error("The music library views could not be read");
    QList<Playlist> playlists;
    for (const QString &view : *views) {
        QueryParams params{{u"sortBy"_s, u"SortName"_s},
                           {u"sortOrder"_s, u"Ascending"_s},
                           {u"ParentId"_s, view},
                           {u"IncludeItemTypes"_s, u"Playlist"_s},
                           {u"Recursive"_s, u"true"_s},
                           {u"fields"_s, kEmbyPlaylistFields},
                           {u"startIndex"_s, u"0"_s},
                           {u"ImageTypeLimit"_s, u"1"_s},
                           {u"EnableImageTypes"_s, u"Primary,Backdrop,Thumb"_s}};
        // Awaited one after the other. If one view fails, its exception ends the loop and the
        // playlists gathered so far are dropped, so the caller gets a complete list or none.
        playlists += co_await readRows(signedRequest(userPath() + u"/Items"_s, std::move(params)),
                                       playlistRows(u"the playlists of a library view"_s));
    }
    co_return playlists;
}

// No SortBy is sent, so the songs keep the order in which the server returns them.
QCoro::Task<QList<Song>> JellyfinApi::getPlaylistSongs(QString playlistId)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    HttpRequest request = signedRequest(
        u"Playlists/"_s + encodePathSegment(playlistId) + u"/Items"_s,
        {{u"fields"_s, dialect().playlistSongFields},
         {u"userId"_s, credential ? credential->userId.value_or(QString()) : QString()}});
    co_return co_await readRows(std::move(request), songRows());
}

// The artist is matched by name, through the "artists" parameter; the id plays no part.
QCoro::Task<QList<Song>> JellyfinApi::getTopSongs(QString artistId, QString artistName, int count)
{
    Q_UNUSED(artistId);
    Q_UNUSED(count);
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    // No limit: every song of the artist, best rated first.
    QueryParams params{{u"SortBy"_s, u"CommunityRating,SortName"_s},
                       {u"SortOrder"_s, u"Descending"_s},
                       {u"IncludeItemTypes"_s, u"Audio"_s},
                       {u"Recursive"_s, u"true"_s},
                       {u"Fields"_s, dialect().topSongFields},
                       {u"ImageTypeLimit"_s, u"1"_s},
                       {u"EnableImageTypes"_s, u"Primary,Backdrop,Banner,Thumb"_s},
                       {u"artists"_s, artistName}};
    co_return co_await readRows(signedRequest(userPath() + u"/Items"_s, std::move(params)),
                                songRows());
}

// The number asked for is fixed at 3, whatever count the caller passes.
QCoro::Task<QList<Song>> JellyfinApi::getSimilarSongs(QString songId, int count)
{
    Q_UNUSED(count);
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    HttpRequest request = signedRequest(
        u"Items/"_s + encodePathSegment(songId) + u"/Similar"_s,
        {{u"Limit"_s, u"3"_s},
         {u"Fields"_s, dialect().songFields},
         {u"userId"_s, credential ? credential->userId.value_or(QString()) : QString()}});
    co_return co_await readRows(std::move(request), songRows());
}
