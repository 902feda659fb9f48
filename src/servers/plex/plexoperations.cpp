// The library operations of PlexApi: reads, playlist writes, ratings, play
// reports, lyrics, and the media URLs the player and the image loader fetch.

#include "servers/plex/plexapi.h"

#include "core/logging.h"
#include "core/utils.h"
#include "servers/httpclient.h"
#include "servers/musicserversettings.h"
#include "servers/plex/plexinterceptor.h"
#include "servers/plex/plexmapping.h"
#include "servers/plex/plexxml.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kLibraryIdentifier = u"com.plexapp.plugins.library"_s;
constexpr int kArtistPageSize = 500;
// The fixed end index getTopSongs hands to getSongs, which makes it the size of that list whatever
// count its caller names.
constexpr int kTopSongCount = 30;

// The metadata flags; the extended set adds the two refresh requests.
QueryParams metadataParams(bool extended)
{
    // includeRelated matters beyond the item itself: getArtist takes the similar artists from the
    // Related element of the reply. getSong asks without the extended set, getAlbum and getArtist
    // ask with it.
    QueryParams out;
    for (const char16_t *name :
         {u"includeConcerts", u"includeExtras", u"includeOnDeck", u"includePopularLeaves",
          u"includePreferences", u"includeChapters", u"includeStations", u"includeMarkers",
          u"includeExternalMedia", u"asyncAugmentMetadata", u"includeRelated", u"checkFiles"})
        out.append({QString::fromUtf16(name), u"1"_s});
    if (extended) {
        out.append({u"asyncRefreshAnalysis"_s, u"1"_s});
        out.append({u"asyncRefreshLocalMediaAgent"_s, u"1"_s});
    }
    return out;
}

QString sectionItemsPath(const PlexSection &section)
{
    return u"library/sections/"_s + encodePathSegment(section.key) + u"/all"_s;
}

QString libraryUri(const QString &machineIdentifier, const QStringList &ratingKeys)
{
    return u"server://"_s + machineIdentifier + u'/' + kLibraryIdentifier +
           u"/library/metadata/"_s + ratingKeys.join(u',');
}

QString describe(const std::exception &error)
{
    // The pointer form of dynamic_cast yields null for another exception type instead of throwing,
    // so an error that is no HttpError falls through to the general message.
    if (const auto *http = dynamic_cast<const HttpError *>(&error))
        return http->toString();
    return errorMessageOf(error);
}

int musicBitrate(AudioQuality quality)
{
    // There is no default branch, so a compiler that checks enum switches can point out a quality
    // added later; until it gets a case it ends at 192. The origin case is listed for
    // completeness: getStreamUrl returns the file's own URL before it would ask for a bitrate.
    switch (quality) {
    case AudioQuality::high:
        return 320;
    case AudioQuality::higher:
        return 256;
    case AudioQuality::low:
        return 128;
    case AudioQuality::standard:
    case AudioQuality::unknown:
    case AudioQuality::origin:
        break;
    }
    return 192;
}

// A path the server gave, made safe to put after the base URL: characters
// that would end the path or are not allowed in it get encoded, escapes the
// server already wrote stay as they are.
QString encodeServerPath(const QString &path)
{
    // The percent sign is in the list of kept characters, which is what leaves existing escapes
    // alone; '?' and '#' are not in it, as they would start a query or a fragment. For example
    // "/parts/7/a b#1%20c.mp3" becomes "/parts/7/a%20b%231%20c.mp3".
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/!$&'()*+,;=:@%"));
}

// Adds the '?' itself, so the URL passed in must not have a query yet.
QString withQuery(const QString &url, const QueryParams &query)
{
    return url + u'?' + QString::fromLatin1(encodeQuery(query));
}

// For callers that cannot go on without an account: the result is never null, as a missing
// credential ends in an exception.
std::shared_ptr<ServerCredential> requireCredential(const MusicServerApi &api)
{
    auto credential = api.currentCredential();
    if (!credential)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No Plex account"_s);
    return credential;
}

// The type is the server's number for the kind of item: getAlbums passes 9 and getArtists 8, while
// songListParams writes 10 for tracks. Size is a row count, not an end index, and a negative one
// is sent as 0.
QueryParams pageParams(const QString &type, int start, int size, bool advanced)
{
    QueryParams params{{u"type"_s, type}};
    if (advanced)
        params.append({u"includeAdvanced"_s, u"1"_s});
    params.append({u"includeCollections"_s, u"1"_s});
    params.append({u"includeExternalMedia"_s, u"1"_s});
    params.append({u"X-Plex-Container-Start"_s, QString::number(start)});
    params.append({u"X-Plex-Container-Size"_s, QString::number(std::max(0, size))});
    return params;
}

// The range is half open, so start 40 and end 100 ask for 60 rows from row 40. An end below start
// asks for 0 rows instead of a negative number.
QueryParams songListParams(int start, int end, const SongQuery &query)
{
    QString sort = listOrderKey(query.sort, MusicServerType::plex).value_or(QString());
    // The direction is a suffix of the sort key, not a parameter of its own, so it has to be added
    // before the key goes into the list.
    if (query.descending)
        sort += u":desc"_s;
    QueryParams params{{u"type"_s, u"10"_s},
                       {u"sort"_s, sort},
                       {u"includeCollections"_s, u"1"_s},
                       {u"includeExternalMedia"_s, u"1"_s},
                       {u"X-Plex-Container-Start"_s, QString::number(start)},
                       {u"X-Plex-Container-Size"_s, QString::number(std::max(0, end - start))}};
    if (query.artistId)
        params.append({u"artist.id"_s, *query.artistId});
    // Matches the value star() writes, so a song rated 9 is not among the starred ones.
    if (query.starredOnly)
        params.append({u"userRating"_s, u"10"_s});
    return params;
}

QueryParams oneParam(const QString &name, const QString &value)
{
    return {{name, value}};
}

QueryParams newPlaylistParams(const QString &name, const QString &machine)
{
    return {{u"type"_s, u"audio"_s},
            {u"title"_s, name},
            {u"smart"_s, u"0"_s},
            {u"uri"_s, libraryUri(machine, {})}};
}

QueryParams ratingParams(const QString &key, int rating)
{
    return {{u"key"_s, key},
            {u"identifier"_s, kLibraryIdentifier},
            {u"rating"_s, QString::number(rating)}};
}

QueryParams playReportParams(const QString &key)
{
    return {{u"key"_s, key}, {u"identifier"_s, kLibraryIdentifier}};
}

} // namespace

// A track that lacks a needed part is reported through skipRow and gives no value, which
// readEntries takes as a row to leave out. An exception from the mapping is different: it fails
// the whole list.
std::optional<Song> PlexApi::trackOf(const XmlElement &track) const
{
    if (const std::optional<QString> missing = plexTrackMissingPart(track)) {
        skipRow(ListedRecord::song, *missing);
        return std::nullopt;
    }
    return songFromPlexTrack(track);
}

std::optional<Artist> PlexApi::artistOf(const XmlElement &directory) const
{
    if (!plexItemHasKey(directory)) {
        skipRow(ListedRecord::artist, u"ratingKey"_s);
        return std::nullopt;
    }
    return artistFromPlexDirectory(directory);
}

// Keeps the server's order and drops the entries without a key, so the result can be shorter than
// the input.
QList<Artist> PlexApi::artistsOf(const QList<XmlElement> &items) const
{
    QList<Artist> artists;
    for (const XmlElement &directory : items) {
        if (std::optional<Artist> artist = artistOf(directory))
            artists.append(std::move(*artist));
    }
    return artists;
}

// Sends the request and maps the entries of the reply one by one with the given function. The
// result holds the mapped records and, in served, how many entries the reply had; with 5 entries
// of which 2 are skipped, records has 3 and served is 5. Callers that page need that second
// number.
template <typename Record>
QCoro::Task<PlexApi::Entries<Record>>
PlexApi::readEntries(HttpRequest request,
                     std::function<std::optional<Record>(const XmlElement &)> entry)
{
    // The mapping function is copied into the reader, so the reader can be moved into the client
    // without referring to this coroutine's parameters.
    std::function<Entries<Record>(const HttpResponse &)> read =
        [entry](const HttpResponse &response) {
            Entries<Record> out;
            // An entry that does not map fails the list once it is read whole,
            // so that a reply that is no XML further on fails as such; the
            // entries after it are not mapped.
            std::exception_ptr failure;
            readPlexEntries(response.text(), [&out, &entry, &failure](const XmlElement &item) {
                // Counted before anything can skip or fail the entry, so that served tells what
                // the server sent and not what could be used.
                ++out.served;
                if (failure)
                    return;
                try {
                    if (std::optional<Record> record = entry(item))
                        out.records.append(std::move(*record));
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            // The records mapped before the failure are dropped with it: a caller gets either the
            // full list or the exception, never a part.
            if (failure)
                std::rethrow_exception(failure);
            return out;
        };
    co_return co_await httpClient()->sendAndRead(std::move(request), std::move(read));
}

// The returned function holds a bare this pointer, so a caller needs its own shared reference
// until the read is done; getSongs and getPlaylistSongs hold one in self.
std::function<std::optional<Song>(const XmlElement &)> PlexApi::trackEntries() const
{
    // The connector outlives the read: whoever awaits it holds it.
    return [this](const XmlElement &track) { return trackOf(track); };
}

// Mind the order of the arguments: end comes before start here, while getAlbums takes start first.
// Both are plain ints, so swapping them compiles.
QCoro::Task<QList<Song>> PlexApi::getSongs(int end, int start, SongQuery query)
{
    // Held in the coroutine's frame so that the object lives across the suspensions below, even if
    // the last outside owner lets go of it meanwhile. The other coroutines here that await
    // something on this object do the same.
    auto self = shared_from_this();
    const std::optional<PlexSection> section = co_await getMusicSection();
    if (!section)
        co_return QList<Song>();
    HttpRequest request =
        plexRequest(sectionItemsPath(*section), songListParams(start, end, query));
    co_return (co_await readEntries(std::move(request), trackEntries())).records;
}

// Gives back the root of the reply, not the item: callers take its first child and have to check
// for an empty root first. The id is taken by value because a reference could dangle once the
// coroutine is suspended.
QCoro::Task<XmlElement> PlexApi::fetchMetadata(QString id, bool extended)
{
    auto self = shared_from_this();
    HttpRequest request =
        plexRequest(u"library/metadata/"_s + encodePathSegment(id), metadataParams(extended));
    co_return co_await fetchXml(std::move(request));
}

QCoro::Task<std::optional<Song>> PlexApi::getSong(QString id)
{
    auto self = shared_from_this();
    const XmlElement root = co_await fetchMetadata(id, false);
    if (root.children.isEmpty())
        co_return std::nullopt;
    co_return songFromPlexTrack(root.children.first());
}

// The albums come in the order the server chooses, as the wanted orders are not sent. The size is
// end minus start, and pageParams turns a negative one into 0.
QCoro::Task<QList<Album>> PlexApi::getAlbums(int start, int end, QList<Sort> orders)
{
    Q_UNUSED(orders);
    auto self = shared_from_this();
    const std::optional<PlexSection> section = co_await getMusicSection();
    if (!section)
        co_return QList<Album>();
    HttpRequest request =
        plexRequest(sectionItemsPath(*section), pageParams(u"9"_s, start, end - start, true));
    // Spelled out as a std::function because readEntries deduces its record type from this
    // parameter, which it cannot do from a bare lambda.
    std::function<std::optional<Album>(const XmlElement &)> album =
        [this](const XmlElement &directory) -> std::optional<Album> {
        if (!plexItemHasKey(directory)) {
            skipRow(ListedRecord::album, u"ratingKey"_s);
            return std::nullopt;
        }
        return albumFromPlexDirectory(directory);
    };
    co_return (co_await readEntries(std::move(request), std::move(album))).records;
}

QCoro::Task<std::optional<Album>> PlexApi::getAlbum(QString id)
{
    auto self = shared_from_this();
    const XmlElement root = co_await fetchMetadata(id, true);
    if (root.children.isEmpty())
        co_return std::nullopt;
    co_return albumFromPlexDirectory(root.children.first());
}

// Reads the artists page by page until the server sends an empty page. With 1200 artists the
// requests start at 0, 500, 1000 and 1500; the third brings 200 rows and the fourth none, which
// ends the loop. A short page alone does not end it.
QCoro::Task<QList<Artist>> PlexApi::getArtists()
{
    auto self = shared_from_this();
    const std::optional<PlexSection> section = co_await getMusicSection();
    if (!section)
        co_return QList<Artist>();
    QList<Artist> artists;
    for (int start = 0;; start += kArtistPageSize) {
        HttpRequest request = plexRequest(sectionItemsPath(*section),
                                          pageParams(u"8"_s, start, kArtistPageSize, true));
        QList<Artist> page;
        // A page of rows that were all left out is not the end of the list.
        qsizetype served = 0;
        // Built anew for each page, since readEntries takes it by move.
        std::function<std::optional<Artist>(const XmlElement &)> artist =
            [this](const XmlElement &directory) { return artistOf(directory); };
        try {
            Entries<Artist> read = co_await readEntries(std::move(request), std::move(artist));
            served = read.served;
            page = std::move(read.records);
        } catch (const std::exception &error) {
            // Handing back the earlier pages as the whole list would make the
            // sync drop every artist of the missing pages from the library.
            printToConsole(u"artistsError: "_s + describe(error));
            throw;
        }
        // Tests the rows the server sent, not the artists kept, so a page with 500 keyless rows
        // adds nothing and the loop still goes on.
        if (served == 0)
            break;
        artists += page;
    }
    co_return artists;
}

// The similar artists are not asked for separately: they come nested in the same reply, as the
// children of a hub within the Related element. Without that element the artist is returned just
// as it was mapped.
QCoro::Task<std::optional<Artist>> PlexApi::getArtist(QString id)
{
    auto self = shared_from_this();
    const XmlElement root = co_await fetchMetadata(id, true);
    if (root.children.isEmpty())
        co_return std::nullopt;
    const XmlElement &item = root.children.first();
    Artist artist = artistFromPlexDirectory(item);
    const XmlElement *related = item.firstChild(u"Related");
    if (!related)
        co_return artist;
    for (const XmlElement &hub : related->children) {
        // A hub without a type attribute compares unequal as well and is passed over.
        if (hub.attribute(u"type") != u"artist"_s)
            continue;
        artist.similarArtists = artistsOf(hub.children);
        // One hub is enough: a later one of the same type would overwrite the list just set.
        break;
    }
    co_return artist;
}

QCoro::Task<QList<Playlist>> PlexApi::getPlaylists()
{
    auto self = shared_from_this();
    // Read before the request is made, so a missing account throws without asking the server. The
    // name is then copied into the mapping function, which gives every playlist of the list the
    // same owner.
    const QString owner = requireCredential(*this)->username;
    HttpRequest request = plexRequest(u"playlists"_s, oneParam(u"playlistType"_s, u"audio"_s));
    std::function<std::optional<Playlist>(const XmlElement &)> playlist =
        [this, owner](const XmlElement &item) -> std::optional<Playlist> {
        if (!plexItemHasKey(item)) {
            skipRow(ListedRecord::playlist, u"ratingKey"_s);
            return std::nullopt;
        }
        return playlistFromPlexPlaylist(item, owner);
    };
    co_return (co_await readEntries(std::move(request), std::move(playlist))).records;
}

QCoro::Task<QList<Song>> PlexApi::getPlaylistSongs(QString playlistId)
{
    auto self = shared_from_this();
    HttpRequest request = plexRequest(u"playlists/"_s + encodePathSegment(playlistId) + u"/items"_s,
                                      oneParam(u"type"_s, u"track"_s));
    co_return (co_await readEntries(std::move(request), trackEntries())).records;
}

// The identifier is kept with the server's configuration, so the server is asked just when that
// part is still missing. The value is read after the wait, since it relies on getServerInfo having
// filled config->info by then.
QCoro::Task<QString> PlexApi::machineIdentifier()
{
    auto self = shared_from_this();
    const auto config = server();
    if (!config->info || !config->info->plexServerInfo)
        co_await getServerInfo();
    const QString machine = config->info->plexServerInfo->machineIdentifier;
    co_return machine;
}

// Makes an empty playlist and returns the id the server gave it, or none if the reply holds no
// item. Songs are added afterwards through updatePlaylist, which needs that id.
QCoro::Task<std::optional<QString>> PlexApi::createPlaylist(QString name)
{
    auto self = shared_from_this();
    const QString machine = co_await machineIdentifier();
    HttpRequest request = plexRequest(u"playlists"_s, newPlaylistParams(name, machine), u"POST"_s);
    const XmlElement root = co_await fetchXml(std::move(request));
    if (root.children.isEmpty())
        co_return std::nullopt;
    co_return playlistFromPlexPlaylist(root.children.first(), requireCredential(*this)->username)
        .id;
}

// Songs to add are named by their rating keys and go out together in one URI; entries to remove
// are named by their ids within the playlist, so they are not interchangeable with song ids. The
// result is true even when there was nothing to change, so a failed request can show itself only
// as an exception.
QCoro::Task<bool> PlexApi::updatePlaylist(QString playlistId, PlaylistChanges changes)
{
    auto self = shared_from_this();
    const QString playlistPath = u"playlists/"_s + encodePathSegment(playlistId);
    // One kind of change per call: additions win over removals, removals over a new name.
    if (!changes.songIdsToAdd.isEmpty()) {
        const QString machine = co_await machineIdentifier();
        HttpRequest request =
            plexRequest(playlistPath + u"/items"_s,
                        oneParam(u"uri"_s, libraryUri(machine, changes.songIdsToAdd)), u"PUT"_s);
        co_await sendOnly(std::move(request));
    } else if (changes.entryIdsToRemove.isEmpty()) {
        if (changes.name) {
            HttpRequest request =
                plexRequest(playlistPath, oneParam(u"title"_s, *changes.name), u"PUT"_s);
            co_await sendOnly(std::move(request));
        }
    } else {
        // One request per entry, each awaited before the next is sent. An exception stops the
        // loop, and the entries removed up to then stay removed.
        for (const QString &entry : std::as_const(changes.entryIdsToRemove)) {
            HttpRequest request = plexRequest(
                playlistPath + u"/items/"_s + encodePathSegment(entry), QueryParams(), u"DELETE"_s);
            co_await sendOnly(std::move(request));
        }
    }
    co_return true;
}

QCoro::Task<bool> PlexApi::deletePlaylist(QString playlistId)
{
    auto self = shared_from_this();
    HttpRequest request =
        plexRequest(u"playlists/"_s + encodePathSegment(playlistId), QueryParams(), u"DELETE"_s);
    co_await sendOnly(std::move(request));
    co_return true;
}

// Stands on the library's own ratings: the artist's songs from the highest rating down, rows 0 to
// 30 without the last. The artist is matched by id alone.
QCoro::Task<QList<Song>> PlexApi::getTopSongs(QString artistId, QString artistName, int count)
{
    Q_UNUSED(artistName);
    Q_UNUSED(count);
    auto self = shared_from_this();
    SongQuery query;
    query.sort = Sort::rating;
    query.artistId = artistId;
    query.descending = true;
    co_return co_await getSongs(kTopSongCount, 0, query);
}

// Answers with an empty list without asking the server; as nothing is awaited, no shared reference
// is taken.
QCoro::Task<QList<Song>> PlexApi::getSimilarSongs(QString songId, int count)
{
    Q_UNUSED(songId);
    Q_UNUSED(count);
    co_return QList<Song>();
}

// The favourite mark and the rating are one value on the server, so starring a song rated 6
// overwrites the 6, and unstar then leaves 0 rather than bringing it back.
QCoro::Task<bool> PlexApi::star(ItemIds ids)
{
    auto self = shared_from_this();
    co_return co_await setRating(10, ids);
}

QCoro::Task<bool> PlexApi::unstar(ItemIds ids)
{
    auto self = shared_from_this();
    co_return co_await setRating(0, ids);
}

QCoro::Task<bool> PlexApi::setRating(int rating, ItemIds ids)
{
    auto self = shared_from_this();
    // Just one item is rated per call: the song if there is one, else the album, else the artist.
    // Ids holding both a song and its album leave the album's rating untouched.
    const std::optional<QString> key = ids.songId    ? ids.songId
                                       : ids.albumId ? ids.albumId
                                                     : ids.artistId;
    if (!key)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No item to rate"_s);
    HttpRequest request = plexRequest(u":/rate"_s, ratingParams(*key, rating), u"PUT"_s);
    co_await sendOnly(std::move(request));
    co_return true;
}

QCoro::Task<> PlexApi::scrobble(QString songId, bool submission, qint64 timeMs)
{
    Q_UNUSED(submission);
    Q_UNUSED(timeMs);
    auto self = shared_from_this();
    HttpRequest request = plexRequest(u":/scrobble"_s, playReportParams(songId));
    co_await sendOnly(std::move(request));
}

// A failure is logged and given back as no lyric, not thrown, so that one bad stream does not cost
// getLyrics the texts of the others.
QCoro::Task<std::optional<LyricsInfo>> PlexApi::fetchLyric(QString streamId, QString artist,
                                                           QString title)
{
    auto self = shared_from_this();
    try {
        HttpRequest request = plexRequest(u"library/streams/"_s + encodePathSegment(streamId),
                                          oneParam(u"format"_s, u"xml"_s));
        const XmlElement root = co_await fetchXml(std::move(request));
        if (root.children.isEmpty())
            co_return std::nullopt;
        // The reply nests twice: the root holds the stream element, and that one's children are
        // the lines turned into LRC text.
        const XmlElement &stream = root.children.first();
        LyricsInfo lyric;
        lyric.title = title;
        lyric.artist = artist;
        lyric.id = streamId;
        lyric.plugin = plexText(stream, u"provider", u"plex"_s);
        lyric.lyric = plexLyricToLrc(stream.children);
        co_return lyric;
    } catch (const std::exception &error) {
        printToConsole(u"lyricError: "_s + describe(error));
        co_return std::nullopt;
    }
}

QCoro::Task<QList<LyricsInfo>> PlexApi::getLyrics(QString artist, int count,
                                                  std::optional<QString> mediaSourceId,
                                                  std::optional<QString> songId, QString title)
{
    Q_UNUSED(count);
    Q_UNUSED(songId);
    auto self = shared_from_this();
    if (!mediaSourceId)
        throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No media source"_s);
    // The media source id is a list joined by commas, with the part key first and the lyric stream
    // ids after it. From "/parts/7/a.mp3,101,102" the streams 101 and 102 remain. Splitting gives
    // at least one element even for an empty string, so there is a first one to remove.
    QStringList streamIds = mediaSourceId->split(u',');
    streamIds.removeFirst(); // the part key
    // Tasks start at once: every stream is asked at the same time.
    std::vector<QCoro::Task<std::optional<LyricsInfo>>> lookups;
    lookups.reserve(size_t(streamIds.size()));
    for (const QString &streamId : std::as_const(streamIds))
        lookups.push_back(fetchLyric(streamId, artist, title));
    QList<LyricsInfo> lyrics;
    // Awaited in the order of the ids, so the lyrics keep that order whichever reply comes first.
    // The total wait is about that of the slowest stream, not the sum of them.
    for (auto &lookup : lookups) {
        if (std::optional<LyricsInfo> lyric = co_await std::move(lookup))
            lyrics.append(std::move(*lyric));
    }
    co_return lyrics;
}

// The quality decides between two kinds of URL: origin points at the media file itself and needs
// the media source id, any other quality points at the server's transcoder and needs just the song
// id. Both carry the account token in their query.
QString PlexApi::getStreamUrl(const QString &songId, AudioFormat format,
                              const std::optional<QString> &mediaSourceId, AudioQuality quality)
{
    Q_UNUSED(format);
    const QString token = accountToken();
    const QString base = currentHostUrl(*this);
    if (quality == AudioQuality::origin) {
        if (!mediaSourceId)
            throw MSError(MSErrorInfo(MSExceptionType::missingParameter), u"No media source"_s);
        // The base URL already ends in a slash, as the paths added to it below show, so the one
        // that starts the part key is cut off: "/parts/7/a.mp3,101" gives "parts/7/a.mp3".
        const QString partKey = mediaSourceId->section(u',', 0, 0).mid(1);
        return withQuery(base + encodeServerPath(partKey),
                         {{u"X-Plex-Token"_s, token}, {u"X-Plex-Platform"_s, u"MacOSX"_s}});
    }
    const MusicServerSettings *registry = server()->owner();
    // The session is random for each call, so two calls for the same song give different URLs and
    // the URL cannot serve as a key for the song. Without a registry the device fields are sent
    // empty. The path keeps its leading slash because it is a parameter value here, not a part of
    // the address.
    const QueryParams params{
        {u"path"_s, u"/library/metadata/"_s + songId},
        {u"directPlay"_s, u"1"_s},
        {u"fastSeek"_s, u"1"_s},
        {u"musicBitrate"_s, QString::number(musicBitrate(quality))},
        {u"session"_s, randomString(16)},
        {u"X-Plex-Client-Identifier"_s, registry ? registry->deviceId : QString()},
        {u"X-Plex-Token"_s, token},
        {u"X-Plex-Platform"_s, u"iOS"_s},
        {u"X-Plex-Platform-Version"_s, registry ? registry->osVersion : QString()},
        {u"X-Plex-Device"_s, registry ? registry->device : QString()}};
    return withQuery(base + u"music/:/transcode/universal/start"_s, params);
}

// Builds the address of a 600 by 600 picture whatever cover type is asked for, and an empty string
// if the item has no cover id.
QString PlexApi::getCoverUrl(const QString &id, const std::optional<QString> &title,
                             const std::optional<QString> &artist,
                             const std::optional<QString> &coverArtId, CoverType type)
{
    Q_UNUSED(id);
    Q_UNUSED(title);
    Q_UNUSED(artist);
    Q_UNUSED(type);
    if (!coverArtId)
        return QString();
    const QString token = accountToken();
    // The server fetches the inner URL itself; the token may ride along only
    // to a path of this server, never to an image address elsewhere.
    const bool ownPath = coverArtId->startsWith(u'/') && !coverArtId->startsWith(u"//"_s);
    const QString inner = ownPath ? *coverArtId + u"?X-Plex-Token="_s + token : *coverArtId;
    return withQuery(currentHostUrl(*this) + u"photo/:/transcode"_s, {{u"width"_s, u"600"_s},
                                                                      {u"height"_s, u"600"_s},
                                                                      {u"minSize"_s, u"1"_s},
                                                                      {u"upscale"_s, u"1"_s},
                                                                      {u"url"_s, inner},
                                                                      {u"X-Plex-Token"_s, token}});
}
