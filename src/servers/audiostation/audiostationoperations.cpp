// The library operations of the Audio Station connector.
#include "audiostationapi.h"
#include "audiostationmapping.h"

#include "core/utils.h"
#include "servers/serverconfig.h"
#include "servers/serverdates.h"

#include <QJsonArray>
#include <QSet>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Sent as the limit of each playlist request, but nothing depends on getting that many:
// getPlaylistSongs moves on by the number of entries that came, so a server with a smaller page of
// its own is still read to the end.
constexpr int kPlaylistPageSize = 500;
// No playlist holds this many entries; a server that never stops answering
// new pages is cut off here.
constexpr int kPlaylistEntryBound = 500'000;
// Used by the song list and by getSong, so that a song read alone asks for the same extra blocks
// as a listed one. fetchPlaylistSongPage asks for the same three, each with a "songs_" prefix; a
// block added here has to be added there too.
const QString kSongAdditional = u"song_tag,song_audio,song_rating"_s;

// Title and artist of a cover URL are encoded like a URI component: letters,
// digits and - _ . ! ~ * ' ( ) stay, every other UTF-8 byte is escaped.
QString uriComponent(const QString &text)
{
    // toPercentEncoding keeps letters, digits and - . _ ~ by itself; the second argument adds the
    // other characters to keep. "AC/DC & Co" becomes "AC%2FDC%20%26%20Co", so a name with "&"
    // cannot end its parameter early.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// The opening of a "list" request over the whole library; paging follows it.
QueryParams libraryListParams(const QString &api, const QString &sortBy, const QString &additional)
{
    // Holds neither offset nor limit: the callers append them, and getArtists leaves both out on
    // purpose to get the complete list in one answer.
    return {{u"sort_by"_s, sortBy},   {u"sort_direction"_s, u"ASC"_s},
            {u"method"_s, u"list"_s}, {u"library"_s, u"all"_s},
            {u"api"_s, api},          {u"additional"_s, additional},
            {u"version"_s, u"3"_s}};
}

} // namespace

// Turns the rows of an answer into songs and drops those without an id. Only a playlist page
// passes an offset, and with it each song gets a removeId. With a "skipped" counter the dropped
// rows are only counted and the caller reports them; without one they are reported at once.
QList<Song> AudioStationApi::songsOf(const QJsonArray &entries, std::optional<int> playlistOffset,
                                     qint64 *skipped) const
{
    QList<Song> songs;
    songs.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        if (!hasAudioStationId(entry)) {
            if (skipped)
                ++*skipped;
            else
                skipRow(ListedRecord::song, u"id"_s);
            continue;
        }
        // Positions count the rows left out too: they are the server's.
        Song song = songFromAudioStationJson(entry, int(i));
        // The row's zero-based position in the whole playlist, not in the page: row 3 of the page
        // read at offset 500 gets "503". Because i also counts dropped rows, the number stays
        // right after a row without an id.
        if (playlistOffset)
            song.removeId = QString::number(*playlistOffset + i);
        songs.append(std::move(song));
    }
    return songs;
}

// Shared by albums and artists. Unlike songsOf it drops no row, since these entries have no id to
// check; the mapper gets the row's position instead, counted from 0 within this answer. A mapper
// that throws fails the whole list, not just its row.
template <typename Record>
QCoro::Task<QList<Record>> AudioStationApi::listEntries(QString apiName, QueryParams params,
                                                        QString key,
                                                        Record (*map)(const QJsonObject &, int))
{
    // Both captures are copies, so the function handed to readApi does not refer back to this
    // coroutine's parameters.
    std::function<QList<Record>(const QJsonObject &)> read = [key, map](const QJsonObject &data) {
        QList<Record> records;
        const QJsonArray entries = data.value(key).toArray();
        records.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            records.append(map(entries.at(i).toObject(), int(i)));
        return records;
    };
    // No value from readApi becomes an empty list below. An exception is not caught here and
    // reaches whoever awaits getAlbums or getArtists.
    std::optional<QList<Record>> records =
        co_await readApi(std::move(apiName), std::move(params), false, std::move(read));
    co_return records.value_or(QList<Record>());
}

std::function<QList<Song>(const QJsonObject &)> AudioStationApi::songListRows() const
{
    // The connector outlives the read: whoever awaits it holds it.
    return [this](const QJsonObject &data) { return songsOf(data.value(u"songs"_s).toArray()); };
}

// The one place that builds a song list request. The reader decides what is taken from the answer:
// getSongs and getTopSongs take the rows, getServerInfo only the total. A failure is always
// printed; passOnFailure then decides whether the caller sees the exception or just nullopt.
template <typename Result>
QCoro::Task<std::optional<Result>>
AudioStationApi::fetchSongList(int end, QString sortBy, std::optional<QString> artist, int start,
                               std::optional<int> ratingFilter, bool passOnFailure,
                               std::function<Result(const QJsonObject &)> read)
{
    QueryParams params = libraryListParams(u"SYNO.AudioStation.Song"_s, sortBy, kSongAdditional);
    // The range is half open: start 100 and end 150 send offset 100 and limit 50. When end is not
    // above start, as with end 0, no limit is sent at all, so the request itself sets no upper
    // bound.
    params.append({u"offset"_s, QString::number(start)});
    if (start < end)
        params.append({u"limit"_s, QString::number(end - start)});
    if (artist)
        params.append({u"artist"_s, *artist});
    if (ratingFilter)
        params.append({u"rating_filter"_s, QString::number(*ratingFilter)});
    try {
        co_return co_await readApi(u"SYNO.AudioStation.Song"_s, std::move(params), false,
                                   std::move(read));
    } catch (const std::exception &error) {
        printAudioStationConsoleLine(u"failed to load songs: "_s, error);
        if (passOnFailure)
            throw;
    }
    // Reached only after a failure that was printed and not passed on.
    co_return std::nullopt;
}

QCoro::Task<QList<Song>> AudioStationApi::getSongs(int end, int start, SongQuery query)
{
    // A sort order without a key for this server type falls back to the title, so the request
    // always carries a sort_by.
    const QString sortBy =
        listOrderKey(query.sort, MusicServerType::audioStation).value_or(u"title"_s);
    // Favourites are the songs rated 5, which is the rating star() writes. The two have to change
    // together.
    const std::optional<int> ratingFilter =
        query.starredOnly ? std::optional<int>(5) : std::nullopt;
    // A failed page is passed on: taken as an empty page, a forced library sync
    // would read it as the end of the library and drop every song after it.
    co_return (co_await fetchSongList(end, sortBy, std::nullopt, start, ratingFilter, true,
                                      songListRows()))
        .value_or(QList<Song>());
}

// Reads one song by its id. The server answers with a "songs" list here as well, and its first row
// is the song. Failures of the call are not caught and reach the caller.
QCoro::Task<std::optional<Song>> AudioStationApi::getSong(QString id)
{
    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Song"_s},
                       {u"method"_s, u"getinfo"_s},
                       {u"library"_s, u"all"_s},
                       {u"id"_s, id},
                       {u"additional"_s, kSongAdditional},
                       {u"version"_s, u"3"_s}};
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Song"_s, std::move(params), false);
    // A call without data and an answer without "songs" both end as an empty array, so one check
    // covers them.
    const QJsonArray songs = data ? data->value(u"songs"_s).toArray() : QJsonArray();
    if (songs.isEmpty())
        co_return std::nullopt;
    co_return songFromAudioStationJson(songs.first().toObject(), 0);
}

// Here end 0 or below means everything from start onwards; a positive end is exclusive, so start
// 20 and end 50 send offset 20 and limit 30.
QCoro::Task<QList<Album>> AudioStationApi::getAlbums(int start, int end, QList<Sort> orders)
{
    // The server's albums always come oldest first; the asked-for order is not used.
    Q_UNUSED(orders);
    const QString api = u"SYNO.AudioStation.Album"_s;
    QueryParams params = libraryListParams(api, u"time"_s, u"avg_rating"_s);
    params.append({u"offset"_s, QString::number(start)});
    if (end > 0)
        params.append({u"limit"_s, QString::number(end - start)});
    co_return co_await listEntries(api, std::move(params), u"albums"_s, albumFromAudioStationJson);
}

// Gives nullopt without asking the server, which knows albums by name and has no id to look one up
// by.
QCoro::Task<std::optional<Album>> AudioStationApi::getAlbum(QString id)
{
    Q_UNUSED(id);
    co_return std::nullopt;
}

QCoro::Task<QList<Artist>> AudioStationApi::getArtists()
{
    // One request for the whole list, so that an artist's id carries its
    // position in the complete name order.
    const QString api = u"SYNO.AudioStation.Artist"_s;
    co_return co_await listEntries(api, libraryListParams(api, u"name"_s, u"avg_rating"_s),
                                   u"artists"_s, artistFromAudioStationJson);
}

// As with getAlbum, there is no artist id the server could look up, so no request is made.
QCoro::Task<std::optional<Artist>> AudioStationApi::getArtist(QString id)
{
    Q_UNUSED(id);
    co_return std::nullopt;
}

// Reads the playlists in a single request with a high limit instead of paging. Rows without an id
// are reported and left out, because every later playlist request needs that id.
QCoro::Task<QList<Playlist>> AudioStationApi::getPlaylists()
{
    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                       {u"method"_s, u"list"_s},
                       {u"library"_s, u"all"_s},
                       {u"limit"_s, u"100000"_s},
                       {u"version"_s, u"3"_s}};
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    // Taken before the request is awaited and copied into the reader, so a change of credential
    // during the wait does not alter the owner. Without a credential the owner is empty.
    const QString owner = credential ? credential->username : QString();
    std::function<QList<Playlist>(const QJsonObject &)> read = [this,
                                                                owner](const QJsonObject &data) {
        QList<Playlist> playlists;
        const QJsonArray entries = data.value(u"playlists"_s).toArray();
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            if (!hasAudioStationId(entry)) {
                skipRow(ListedRecord::playlist, u"id"_s);
                continue;
            }
            playlists.append(playlistFromAudioStationJson(entry, owner));
        }
        return playlists;
    };
    co_return (co_await readApi(u"SYNO.AudioStation.Playlist"_s, std::move(params), false,
                                std::move(read)))
        .value_or(QList<Playlist>());
}

// Fetches one page and keeps two views of it: the raw entries, which getPlaylistSongs counts and
// compares, and the songs made from them, which may be fewer.
QCoro::Task<AudioStationApi::PlaylistSongPage>
AudioStationApi::fetchPlaylistSongPage(QString playlistId, int offset)
{
    // The server pages a playlist's songs by "songs_offset" and "songs_limit";
    // "offset" and "limit" go along for servers that read those.
    QueryParams params{{u"method"_s, u"getinfo"_s},
                       {u"library"_s, u"all"_s},
                       {u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                       {u"id"_s, playlistId},
                       {u"additional"_s, u"songs_song_tag,songs_song_audio,songs_song_rating"_s},
                       {u"version"_s, u"3"_s},
                       {u"sort_direction"_s, u"ASC"_s},
                       {u"limit"_s, QString::number(kPlaylistPageSize)},
                       {u"offset"_s, QString::number(offset)},
                       {u"songs_limit"_s, QString::number(kPlaylistPageSize)},
                       {u"songs_offset"_s, QString::number(offset)}};
    std::function<PlaylistSongPage(const QJsonObject &)> read = [this,
                                                                 offset](const QJsonObject &data) {
        PlaylistSongPage page;
        const QJsonArray lists = data.value(u"playlists"_s).toArray();
        // An answer without a playlist needs no check of its own: first() of an empty array is an
        // undefined value, which turns into an empty object and then into an empty entry list.
        // getPlaylistSongs takes that as the end.
        const QJsonObject additional = lists.first().toObject().value(u"additional"_s).toObject();
        page.entries = additional.value(u"songs"_s).toArray();
        // Left-out rows are told of once the page is taken: a repeated page is not.
        page.songs = songsOf(page.entries, offset, &page.skipped);
        // The total is optional. If it is missing or not a number, page.total stays unset and the
        // loop ends on an empty or repeated page instead.
        const QJsonValue total = additional.value(u"songs_total"_s);
        if (total.isDouble())
            page.total = total.toInt();
        return page;
    };
    std::optional<PlaylistSongPage> page;
    try {
        page = co_await readApi(u"SYNO.AudioStation.Playlist"_s, std::move(params), false,
                                std::move(read));
    } catch (const std::exception &error) {
        // A failed page is not an end of the list: a short list would replace
        // the stored entries of the playlist.
        printAudioStationConsoleLine(u"failed to get playlist: "_s, error);
        throw;
    }
    co_return page.value_or(PlaylistSongPage());
}

// Walks the playlist page by page until a page is empty, a page repeats or the reported total is
// reached. With 1200 entries the offsets are 0, 500 and 1000; the last page brings 200, the offset
// reaches 1200 and a known total of 1200 saves a fourth request. An exception from any page leaves
// this method, so the caller never gets a partly read list.
QCoro::Task<QList<Song>> AudioStationApi::getPlaylistSongs(QString playlistId)
{
    QList<Song> songs;
    QJsonArray previous;
    int offset = 0;
    // Checked before each request, so the last page may carry the list somewhat past the bound.
    while (offset < kPlaylistEntryBound) {
        const PlaylistSongPage page = co_await fetchPlaylistSongPage(playlistId, offset);
        // A server that does not page answers the same page again. A playlist
        // may hold a song twice, so only a whole page repeated counts.
        if (page.entries.isEmpty() || (offset > 0 && page.entries == previous))
            break;
        songs.append(page.songs);
        for (qint64 i = 0; i < page.skipped; ++i)
            skipRow(ListedRecord::song, u"id"_s);
        // The next page starts after what came, however much that was.
        offset += int(page.entries.size());
        // Offset and total both count the server's entries. The size of the song list would not do
        // here: it falls behind as soon as a row without an id is dropped, and the end would be
        // missed.
        if (page.total && offset >= *page.total)
            break;
        // The raw entries are kept, not the songs: a repeated page read at another offset gives
        // its songs other removeIds, so the songs would not compare as equal.
        previous = page.entries;
    }
    co_return songs;
}

// Creates the playlist in the personal library and gives back its id. Nullopt means that the call
// brought no data or that its "id" is not a string.
QCoro::Task<std::optional<QString>> AudioStationApi::createPlaylist(QString name)
{
    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                       {u"method"_s, u"create"_s},
                       {u"name"_s, name},
                       {u"library"_s, u"personal"_s},
                       {u"version"_s, u"3"_s}};
    // The last argument is true for the calls here that change something on the server and false
    // for those that only read.
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Playlist"_s, std::move(params), true);
    if (!data || !data->value(u"id"_s).isString())
        co_return std::nullopt;
    co_return data->value(u"id"_s).toString();
}

// Sends exactly one of three requests: replace a range, add songs, or rename. The first one that
// applies wins, so a new name given together with songs is not sent. A caller that wants both has
// to call twice.
QCoro::Task<bool> AudioStationApi::updatePlaylist(QString playlistId, PlaylistChanges changes)
{
    QueryParams params;
    if (!changes.entryIdsToRemove.isEmpty()) {
        if (changes.entryIdsToRemove.size() != 2)
            throw std::invalid_argument(
                "Audio Station replaces a range of entries: give its offset and its length");
        // The two strings are the range's offset and length, not two entry ids. "3" and "2" with
        // songs a and b put a and b in place of the entries at positions 3 and 4. With no songs to
        // add, "songs" is empty and the range is simply taken out.
        params = {{u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                  {u"method"_s, u"updatesongs"_s},
                  {u"offset"_s, changes.entryIdsToRemove.at(0)},
                  {u"limit"_s, changes.entryIdsToRemove.at(1)},
                  {u"id"_s, playlistId},
                  {u"songs"_s, changes.songIdsToAdd.join(u',')},
                  {u"version"_s, u"3"_s}};
    } else if (!changes.songIdsToAdd.isEmpty()) {
        // The same method as above, but with a range of length 0: no stored entry gives way, the
        // songs are only added.
        params = {{u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                  {u"method"_s, u"updatesongs"_s},
                  {u"offset"_s, u"-1"_s},
                  {u"limit"_s, u"0"_s},
                  {u"id"_s, playlistId},
                  {u"songs"_s, changes.songIdsToAdd.join(u',')},
                  {u"version"_s, u"3"_s}};
    } else {
        params = {{u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                  {u"method"_s, u"rename"_s},
                  {u"id"_s, playlistId},
                  {u"new_name"_s, changes.name.value_or(QString())},
                  {u"version"_s, u"3"_s}};
    }
    // Whatever the three requests answer, only the presence of data counts as success; its content
    // is not read.
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Playlist"_s, std::move(params), true);
    co_return data.has_value();
}

QCoro::Task<bool> AudioStationApi::deletePlaylist(QString playlistId)
{
    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Playlist"_s},
                       {u"method"_s, u"delete"_s},
                       {u"version"_s, u"3"_s},
                       {u"id"_s, playlistId}};
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Playlist"_s, std::move(params), true);
    co_return data.has_value();
}

// The server is asked for the artist's songs by name, in title order, so this is a plain list and
// not a ranking. It holds at most the 30 songs requested, whatever count says. A failure is
// printed and gives an empty list.
QCoro::Task<QList<Song>> AudioStationApi::getTopSongs(QString artistId, QString artistName,
                                                      int count)
{
    Q_UNUSED(artistId);
    Q_UNUSED(count);
    co_return (
        co_await fetchSongList(30, u"title"_s, artistName, 0, std::nullopt, false, songListRows()))
        .value_or(QList<Song>());
}

// Always empty, and no request is made.
QCoro::Task<QList<Song>> AudioStationApi::getSimilarSongs(QString songId, int count)
{
    Q_UNUSED(songId);
    Q_UNUSED(count);
    co_return QList<Song>{};
}

// Only the song id is handed on. Album and artist ids in the same call are dropped, because the
// rating request takes a song.
QCoro::Task<bool> AudioStationApi::star(ItemIds ids)
{
    // A favourite is a song rated 5 on this server.
    co_return co_await setRating(5, ItemIds{ids.songId, std::nullopt, std::nullopt});
}

// Writes the rating 0, so it clears whatever rating the song had: a song rated 3 loses its 3 too.
QCoro::Task<bool> AudioStationApi::unstar(ItemIds ids)
{
    co_return co_await setRating(0, ItemIds{ids.songId, std::nullopt, std::nullopt});
}

// Also carries star and unstar. The rating goes to the server as given, without a range check
// here, and only the song id of the three ids is read.
QCoro::Task<bool> AudioStationApi::setRating(int rating, ItemIds ids)
{
    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Song"_s},
                       {u"method"_s, u"setrating"_s},
                       {u"id"_s, ids.songId.value_or(QString())},
                       {u"rating"_s, QString::number(rating)},
                       {u"version"_s, u"3"_s}};
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Song"_s, std::move(params), true);
    co_return data.has_value();
}

QCoro::Task<> AudioStationApi::scrobble(QString songId, bool submission, qint64 timeMs)
{
    // The server keeps no play reports; the local library counts the play.
    Q_UNUSED(songId);
    Q_UNUSED(submission);
    Q_UNUSED(timeMs);
    co_return;
}

// Asks first for the lyrics the server has for this song id and falls back to a search by title
// and artist when they are blank. Count limits only that search. An exception from the first call
// reaches the caller, while one from the search ends as an empty list.
QCoro::Task<QList<LyricsInfo>> AudioStationApi::getLyrics(QString artist, int count,
                                                          std::optional<QString> mediaSourceId,
                                                          std::optional<QString> songId,
                                                          QString title)
{
    Q_UNUSED(mediaSourceId);
    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Lyrics"_s},
                       {u"method"_s, u"getlyrics"_s},
                       {u"id"_s, songId.value_or(QString())},
                       {u"version"_s, u"2"_s}};
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Lyrics"_s, std::move(params), false);
    if (!data)
        co_return QList<LyricsInfo>{};
    const QJsonValue lyric = data->value(u"lyrics"_s);
    // Anything but a string is treated like blank text and leads to the search. No data at all has
    // already ended the method above, without a search.
    if (isBlank(lyric.isString() ? std::optional<QString>(lyric.toString()) : std::nullopt))
        co_return co_await searchServerLyrics(title, artist, count);
    // The id here is the song's own, while the results of searchServerLyrics carry the id of the
    // search hit.
    co_return QList<LyricsInfo>{LyricsInfo{title, artist, songId.value_or(QString()),
                                           u"AudioStation API"_s, lyric.toString()}};
}

// Looks lyrics up by title and artist. The full text is asked for along with the hits, so no
// further request per hit is needed.
QCoro::Task<QList<LyricsInfo>> AudioStationApi::searchServerLyrics(QString title, QString artist,
                                                                   int limit)
{
    QList<LyricsInfo> found;
    try {
        QueryParams params{{u"api"_s, u"SYNO.AudioStation.LyricsSearch"_s},
                           {u"method"_s, u"searchlyrics"_s},
                           {u"title"_s, title},
                           {u"artist"_s, artist},
                           {u"limit"_s, QString::number(limit)},
                           {u"additional"_s, u"full_lyrics"_s},
                           {u"version"_s, u"2"_s}};
        const std::optional<QJsonObject> data =
            co_await callApi(u"SYNO.AudioStation.LyricsSearch"_s, std::move(params), false);
        if (!data)
            co_return found;
        // Keeps the first hit for each id, in the server's order. Hits without an id all count as
        // the same empty id, so only the first of them stays.
        QSet<QString> seen;
        for (const QJsonValue &value : data->value(u"lyrics"_s).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString id = entry.value(u"id"_s).toString();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            found.append(LyricsInfo{
                entry.value(u"title"_s).toString(), entry.value(u"artist"_s).toString(), id,
                entry.value(u"plugin"_s).toString(),
                entry.value(u"additional"_s).toObject().value(u"full_lyrics"_s).toString()});
        }
    } catch (const std::exception &error) {
        printAudioStationConsoleLine(u"failed to search lyrics: "_s, error);
        // Drops what was collected before the failure, so the caller gets either the complete
        // result or an empty list.
        found.clear();
    }
    co_return found;
}

// Collects the version and the number of songs in two requests, then stores the result with the
// server's entry. The song count may fail without harm; a failure of the version request leaves
// the method and nothing is stored.
QCoro::Task<MusicServerInfo> AudioStationApi::getServerInfo()
{
    MusicServerInfo info;
    info.type = u"Audio Station"_s;
    // Has to be set before the count is written through it further down.
    info.scanStatus = ScanStatus{};
    // Without a path for the Info API the caller gets just the type and an empty scan status, and
    // what is stored for the server stays as it was.
    if (!co_await apiPath(u"SYNO.AudioStation.Info"_s))
        co_return info;

    QueryParams params{{u"api"_s, u"SYNO.AudioStation.Info"_s},
                       {u"version"_s, u"1"_s},
                       {u"method"_s, u"getinfo"_s}};
    const std::optional<QJsonObject> data =
        co_await callApi(u"SYNO.AudioStation.Info"_s, std::move(params), false);
    if (data)
        info.serverVersion = data->value(u"version_string"_s).toString();
    // Reads the total the server reports beside the rows. The request below asks for the range 0
    // to 1, that is limit 1, because the row itself is not needed.
    std::function<int(const QJsonObject &)> total = [](const QJsonObject &page) {
        return page.value(u"total"_s).toInt();
    };
    const std::optional<int> count =
        co_await fetchSongList(1, u"title"_s, std::nullopt, 0, std::nullopt, false, total);
    if (count)
        info.scanStatus->count = *count;
    // Assigned before saveRegistry, so that the save already includes the new info.
    server()->info = info;
    saveRegistry();
    co_return info;
}

// Builds the URL without a request. An empty string means that no stream URL can be made yet: the
// API path is not known or there is no session.
QString AudioStationApi::getStreamUrl(const QString &songId, AudioFormat format,
                                      const std::optional<QString> &mediaSourceId,
                                      AudioQuality quality)
{
    // Every transcoded stream of this server is MP3.
    Q_UNUSED(format);
    Q_UNUSED(mediaSourceId);
    const QString path = knownApiPath(u"SYNO.AudioStation.Stream"_s);
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    // Without a session there is nothing the server would stream.
    if (path.isEmpty() || !credential || !credential->audioStationToken)
        return {};
    // The query is put together as plain text, so both values are escaped first; a "+" left as it
    // is could be read as a space by the server.
    const QString id = uriComponent(songId);
    const QString sid = uriComponent(credential->audioStationToken->sid);
    const QString prefix = baseUrl() + u"webapi/"_s + encodedApiPath(path);
    if (quality == AudioQuality::origin)
        return prefix + u"?api=SYNO.AudioStation.Stream&version=2&method=stream&id="_s + id +
               u"&_sid="_s + sid;
    // Every quality other than origin gets this same MP3 URL; the chosen quality itself is not
    // sent.
    return prefix +
           u"/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&id="_s + id +
           u"&_sid="_s + sid;
}

// Builds a cover URL without a request. The type decides how the item is named: a song by its id,
// an album by title and album artist, an artist by name alone. Without a session the result is
// empty.
QString AudioStationApi::getCoverUrl(const QString &id, const std::optional<QString> &title,
                                     const std::optional<QString> &artist,
                                     const std::optional<QString> &coverArtId, CoverType type)
{
    Q_UNUSED(coverArtId);
    // An unknown path does not end the method as it does in getStreamUrl: a fixed path takes its
    // place.
    QString path = knownApiPath(u"SYNO.AudioStation.Cover"_s);
    if (path.isEmpty())
        path = u"AudioStation/cover.cgi"_s;
    const std::shared_ptr<ServerCredential> credential = currentCredential();
    if (!credential || !credential->audioStationToken)
        return {};
    const QString sid = uriComponent(credential->audioStationToken->sid);
    const QString prefix = baseUrl() + u"webapi/"_s + encodedApiPath(path);
    const QString common = u"?api=SYNO.AudioStation.Cover&method="_s;
    switch (type) {
    case CoverType::album:
        return prefix + common + u"getcover&version=1&library=all&album_name="_s +
               uriComponent(title.value_or(QString())) + u"&album_artist_name="_s +
               uriComponent(artist.value_or(QString())) + u"&_sid="_s + sid;
    case CoverType::artist:
        return prefix + common + u"getcover&version=1&library=all&artist_name="_s +
               uriComponent(artist.value_or(QString())) + u"&_sid="_s + sid;
    case CoverType::song:
        return prefix + common + u"getsongcover&version=1&library=all&id="_s + uriComponent(id) +
               u"&_sid="_s + sid;
    }
    // Reached only by a type that none of the cases handles. A new CoverType needs its own case,
    // or its covers get an empty URL.
    return {};
}
