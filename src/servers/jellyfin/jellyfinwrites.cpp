// Playlist edits, favourites, play reports, lyrics and media URLs of both kinds.

#include "servers/jellyfin/jellyfinapi.h"
#include "servers/jellyfin/jellyfinmapping.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A missing account and an account without a user id both give an empty string, so the callers
// send the user parameter in either case.
QString userIdOf(const std::shared_ptr<ServerCredential> &credential)
{
    return credential ? credential->userId.value_or(QString()) : QString();
}

// The base URL in its encoded form, so a line with a space or a non-ASCII
// host still gives a URL the player can open.
QString encodedBase(const QString &base)
{
    // The encoded form is pure ASCII, so reading it as Latin-1 loses nothing. A path "/my music/"
    // becomes "/my%20music/".
    return QString::fromLatin1(QUrl(base).toEncoded());
}

} // namespace

// Gives the new playlist's id. The two kinds take the same details in different places: Emby in
// the query, the other in a JSON body.
QCoro::Task<std::optional<QString>> JellyfinApi::createPlaylist(QString name)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    HttpRequest request;
    if (serverType() == MusicServerType::emby) {
        // "Ids" is an empty list, which sends no parameter at all.
        request = signedRequest(u"Playlists"_s, {{u"Name"_s, name}, {u"MediaType"_s, u"Audio"_s}},
                                u"POST"_s);
    } else {
        // No query here; name, empty song list and user all go in the body set next.
        request = signedRequest(u"Playlists"_s, {}, u"POST"_s);
        request.setJsonBody(QJsonObject{{u"Name"_s, name},
                                        {u"Ids"_s, QJsonArray()},
                                        {u"UserId"_s, userIdOf(currentCredential())},
                                        {u"MediaType"_s, u"Audio"_s}});
    }
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return std::nullopt;
    // A missing "Id" reads as undefined and fails the isString test. No result therefore does not
    // prove that no playlist was made: the server may have answered 200 without a usable id.
    const QJsonValue id = objectOf(response).value(u"Id"_s);
    co_return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

// Carries out one kind of change per call: songs to add come first, then entries to remove, then a
// new name. When several are set, only the first of them is sent, so a caller with more to change
// needs a call for each.
QCoro::Task<bool> JellyfinApi::updatePlaylist(QString playlistId, PlaylistChanges changes)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const QString path = u"Playlists/"_s + encodePathSegment(playlistId) + u"/Items"_s;
    if (!changes.songIdsToAdd.isEmpty()) {
        // Several songs go in one request, joined by commas: "a" and "b" send Ids as "a,b".
        HttpRequest request = signedRequest(path,
                                            {{u"Ids"_s, changes.songIdsToAdd.join(u',')},
                                             {u"UserId"_s, userIdOf(currentCredential())}},
                                            u"POST"_s);
        const HttpResponse response = co_await send(std::move(request));
        // These edits report success with 204, a reply without a body; any other status, 200
        // included, counts as failure.
        co_return response.statusCode == 204;
    }
    if (changes.entryIdsToRemove.isEmpty()) {
        // Reached with nothing to add or remove. Without a name either, there is no change to
        // make, no request is sent and the answer is false.
        if (!changes.name)
            co_return false;
        co_return co_await rename(playlistId, *changes.name);
    }
    // Same path as adding, told apart by the method. Removal goes by the ids of the playlist's
    // entries, adding by the ids of songs.
    HttpRequest request =
        signedRequest(path, {{u"entryIds"_s, changes.entryIdsToRemove.join(u',')}}, u"DELETE"_s);
    const HttpResponse response = co_await send(std::move(request));
    co_return response.statusCode == 204;
}

// The server replaces an item's metadata with the body it is sent: the item
// goes back as read, with only its name changed, so nothing else is blanked.
QCoro::Task<bool> JellyfinApi::rename(QString playlistId, QString name)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const QString id = encodePathSegment(playlistId);
    // Read through the user's path but written back below through the plain item path.
    HttpRequest read = signedRequest(userPath() + u"/Items/"_s + id);
    const HttpResponse current = co_await send(std::move(read));
    // Without the item as read there is nothing complete to send back, so a failed read stops
    // before the write.
    if (current.statusCode != 200)
        co_return false;
    QJsonObject item = objectOf(current);
    // Replaces the value already under this key; the other keys stay as they were read.
    item.insert(u"Name"_s, name);
    HttpRequest write = signedRequest(u"Items/"_s + id, {}, u"POST"_s);
    write.setJsonBody(item);
    const HttpResponse response = co_await send(std::move(write));
    co_return response.statusCode == 204;
}

// Uses the general item path, which knows nothing of playlists: the id given decides what is
// deleted.
QCoro::Task<bool> JellyfinApi::deletePlaylist(QString playlistId)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    HttpRequest request =
        signedRequest(u"Items/"_s + encodePathSegment(playlistId), {}, u"DELETE"_s);
    const HttpResponse response = co_await send(std::move(request));
    co_return response.statusCode == 204;
}

// One request for all the songs. The reply's status is not looked at, so the result is true once
// send returns, and a failure shows only as an exception.
QCoro::Task<bool> JellyfinApi::deleteItems(QStringList songIds)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    HttpRequest request = signedRequest(u"Items"_s, {{u"Ids"_s, songIds.join(u',')}}, u"DELETE"_s);
    co_await send(std::move(request));
    co_return true;
}

// Shared by star and unstar, which differ only in the method they pass: POST sets the mark and
// DELETE takes it away. It holds no reference to the connector itself; its callers keep one while
// they await it.
QCoro::Task<HttpResponse> JellyfinApi::favourite(ItemIds ids, QString method)
{
    // One target per call, the song before the album before the artist. An id counts as soon as it
    // is set, so with both a song and an album id only the song is marked.
    const std::optional<QString> target = ids.songId    ? ids.songId
                                          : ids.albumId ? ids.albumId
                                                        : ids.artistId;
    // Thrown inside a coroutine, so the caller meets it on awaiting the task. No request has been
    // sent by then.
    if (!target)
        throw std::invalid_argument("a favourite needs a song, album or artist id");
    HttpRequest request =
        signedRequest(userPath() + u"/FavoriteItems/"_s + encodePathSegment(*target), {}, method);
    co_return co_await send(std::move(request));
}

// Success is 200 here and in unstar, not the 204 that the playlist edits expect.
QCoro::Task<bool> JellyfinApi::star(ItemIds ids)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const QString method = u"POST"_s;
    co_return (co_await favourite(std::move(ids), method)).statusCode == 200;
}

QCoro::Task<bool> JellyfinApi::unstar(ItemIds ids)
{
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const QString method = u"DELETE"_s;
    co_return (co_await favourite(std::move(ids), method)).statusCode == 200;
}

// Each call marks the song as played at the given instant; the submission flag makes no
// difference.
QCoro::Task<> JellyfinApi::scrobble(QString songId, bool submission, qint64 timeMs)
{
    Q_UNUSED(submission);
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    // The play's instant in UTC: a local-calendar reading would be off by the
    // daylight-saving difference for half of the year.
    const QDateTime played = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    // Emby takes the digits run together, the other kind an ISO-like form: a timeMs of 0 gives
    // "1970-01-01T00:00:00.000". Neither text carries a zone, so the instant has to be in UTC
    // before it is formatted.
    const QString datePlayed = serverType() == MusicServerType::emby
                                   ? formatDatePattern(played, u"yyyyMMddHHmmss"_s)
                                   : played.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    HttpRequest request = signedRequest(userPath() + u"/PlayedItems/"_s + encodePathSegment(songId),
                                        {{u"datePlayed"_s, datePlayed}}, u"POST"_s);
    // The reply is dropped: a refused report goes unnoticed, while an exception from send still
    // reaches the caller.
    co_await send(std::move(request));
}

// Sends no request and always gives an empty list; EmbyApi has its own version that asks the
// server.
QCoro::Task<QList<LyricsInfo>> JellyfinApi::getLyrics(QString artist, int count,
                                                      std::optional<QString> mediaSourceId,
                                                      std::optional<QString> songId, QString title)
{
    // Jellyfin's songs carry their lyric in the song record.
    Q_UNUSED(artist);
    Q_UNUSED(count);
    Q_UNUSED(mediaSourceId);
    Q_UNUSED(songId);
    Q_UNUSED(title);
    co_return QList<LyricsInfo>();
}

// Gives at most one lyric. The title and artist in it are the caller's own values, not the
// server's, and are not used to search.
QCoro::Task<QList<LyricsInfo>> EmbyApi::getLyrics(QString artist, int count,
                                                  std::optional<QString> mediaSourceId,
                                                  std::optional<QString> songId, QString title)
{
    Q_UNUSED(count);
    const std::shared_ptr<MusicServerApi> self = shared_from_this();
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    // Each step may be null, and then the identity values below are sent as empty strings. The
    // pointer owns nothing, so it is read only before the first co_await.
    const MusicServerSettings *registry =
        credential && credential->owner() ? credential->owner()->owner() : nullptr;
    // The client's identity travels in the query as the server expects it; the
    // token stays in the authorization header, out of the URL.
    const QueryParams identity{
        {u"MediaBrowser Client"_s, registry ? registry->clientName : QString()},
        {u"Device"_s, registry ? registry->deviceName : QString()},
        {u"DeviceId"_s, registry ? registry->deviceId : QString()},
        {u"Version"_s, registry ? registry->clientVersion : QString()}};
    // Song "7" with media source "9" gives "Items/7/9/Subtitles/2/Stream.js". A missing id leaves
    // its segment empty; the request is sent all the same.
    const QString path = u"Items/"_s + encodePathSegment(songId.value_or(QString())) + u'/' +
                         encodePathSegment(mediaSourceId.value_or(QString())) +
                         u"/Subtitles/2/Stream.js"_s;
    HttpRequest request = signedRequest(path, identity);
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return QList<LyricsInfo>();
    LyricsInfo info;
    info.title = title;
    info.artist = artist;
    info.id = songId.value_or(QString());
    info.plugin = u"Emby API"_s;
    // A reply without "TrackEvents" reads as an empty array, so a 200 answer still gives one
    // entry, whatever its lyric holds.
    info.lyric = trackEventsToLrc(objectOf(response).value(u"TrackEvents"_s).toArray());
    co_return QList<LyricsInfo>{info};
}

// Only builds the text of the URL and sends nothing. The quality decides between the file as
// stored and a conversion to the given format with a bit rate.
QString JellyfinApi::getStreamUrl(const QString &songId, AudioFormat format,
                                  const std::optional<QString> &mediaSourceId, AudioQuality quality)
{
    Q_UNUSED(mediaSourceId);
    std::optional<QString> bitRate;
    // There is no default case, so a compiler that checks enum switches can point out a quality
    // added later.
    switch (quality) {
    case AudioQuality::high:
        bitRate = u"320000"_s;
        break;
    case AudioQuality::higher:
        bitRate = u"256000"_s;
        break;
    // An unknown quality is treated as the standard one.
    case AudioQuality::standard:
    case AudioQuality::unknown:
        bitRate = u"192000"_s;
        break;
    case AudioQuality::low:
        bitRate = u"128000"_s;
        break;
    // Leaves bitRate unset, which keeps the parameter out of the URL.
    case AudioQuality::origin:
        break;
    }
    // The path is appended directly, so the host URL has to end with a slash.
    QString url = encodedBase(currentHostUrl(*this)) + u"Audio/"_s + encodePathSegment(songId) +
                  u"/stream?"_s;
    // For song "42", origin gives "Audio/42/stream?static=true". High quality with a format named
    // "mp3" gives "Audio/42/stream?audioCodec=mp3&audioBitRate=320000". The format is ignored for
    // origin.
    url += quality == AudioQuality::origin ? u"static=true"_s
                                           : u"audioCodec="_s + encodePathSegment(enumName(format));
    // Can start with "&" because one of the two parameters above is always written first.
    if (bitRate)
        url += u"&audioBitRate="_s + *bitRate;
    return url;
}

// The id alone picks the image, so it has to be that of the item which holds the cover. The
// requested cover type does not change the size, which is fixed by the dialect.
QString JellyfinApi::getCoverUrl(const QString &id, const std::optional<QString> &title,
                                 const std::optional<QString> &artist,
                                 const std::optional<QString> &coverArtId, CoverType type)
{
    Q_UNUSED(title);
    Q_UNUSED(artist);
    Q_UNUSED(coverArtId);
    Q_UNUSED(type);
    // coverSize follows the question mark as it is, so it must already be a complete, encoded
    // query.
    return encodedBase(currentHostUrl(*this)) + u"Items/"_s + encodePathSegment(id) +
           u"/Images/Primary?"_s + dialect().coverSize;
}
