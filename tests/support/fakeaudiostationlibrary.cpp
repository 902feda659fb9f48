/*
 * Keeps a small music library as JSON objects and answers list, lookup and edit calls on it with
 * the data part of a server reply. The library is loaded from a fixture or converted from a
 * FakeLibrary; both give songs in the same nested shape, which the tag and rating helpers read.
 * List calls filter and sort where they support it, then cut out a page. Playlists store song ids
 * only, which are matched to songs when a playlist is looked up. Free functions wrap the data in a
 * success or failure envelope. Nothing here locks, so a caller that shares a library must do so.
 */
#include "fakeaudiostationlibrary.h"

#include "fakelibrary.h"
#include "fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The fallback covers a missing parameter as well as one that is not a number. The flag is needed
// because toInt() returns 0 on failure, which could not be told from a real 0. Negative numbers
// pass through unchanged.
int intParam(const FakeAudioStationLibrary::Params &params, const QString &name, int fallback)
{
    bool ok = false;
    const int value = params.value(name).toInt(&ok);
    return ok ? value : fallback;
}

// The page [offset, offset + limit) of a list; no limit means to the end.
template <typename T>
QList<T> page(const QList<T> &all, const FakeAudioStationLibrary::Params &params,
              const QString &prefix = QString())
{
    // Clamped to the list, so an offset past the end gives an empty page instead of a negative
    // count. The prefix selects the keys: "songs_" reads "songs_offset" and "songs_limit".
    const int offset = qBound(0, intParam(params, prefix + u"offset"_s, 0), int(all.size()));
    const int limit = intParam(params, prefix + u"limit"_s, -1);
    // Of ten entries, offset 8 with limit 5 gives min(5, 2) = 2, and offset 20 is clamped to 10
    // and gives none. Any negative limit counts as no limit, while 0 gives an empty page.
    const int count = limit < 0 ? int(all.size()) - offset : qMin(limit, int(all.size()) - offset);
    return all.mid(offset, count);
}

QJsonArray toArray(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &object : objects)
        array.append(object);
    return array;
}

// A level that is missing turns into an empty object, so a song without tags gives an empty string
// instead of failing.
QString tagOf(const QJsonObject &song, const QString &key)
{
    return song.value(u"additional"_s)
        .toObject()
        .value(u"song_tag"_s)
        .toObject()
        .value(key)
        .toString();
}

// A song with no rating block counts as rated 0, the same as one whose rating was set to 0.
int ratingOf(const QJsonObject &song)
{
    return song.value(u"additional"_s)
        .toObject()
        .value(u"song_rating"_s)
        .toObject()
        .value(u"rating"_s)
        .toInt();
}

// The answer carries only the additional blocks the request asked for, as the
// server does; the playlist form prefixes them with "songs_".
QJsonObject withAdditional(QJsonObject song, const QString &additional, const QString &prefix)
{
    // The song was passed by value, so trimming it here leaves the library's own entry complete.
    const QJsonObject all = song.value(u"additional"_s).toObject();
    QJsonObject kept;
    for (const QString &name : additional.split(u',', Qt::SkipEmptyParts)) {
        // With the prefix "songs_", the name "songs_song_tag" looks up "song_tag"; a name without
        // the prefix is taken as it is. An empty prefix matches any name and removes nothing.
        const QString key = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
        // Blocks the song does not have are left out silently. When nothing was asked for, the
        // song still carries an empty "additional" object.
        if (all.contains(key))
            kept.insert(key, all.value(key));
    }
    song.insert(u"additional"_s, kept);
    return song;
}

} // namespace

QString fakeAudioStationFixturePath(const QString &name)
{
    return fixturePath(u"audiostation/"_s + name);
}

QByteArray fakeAudioStationFixture(const QString &name)
{
    QFile file(fakeAudioStationFixturePath(name));
    // A missing fixture ends the test program at once, as qFatal() does not return; callers
    // therefore never have to handle a failed read of this kind.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray fakeAudioStationSuccess(const QJsonObject &data)
{
    QJsonObject answer{{u"success"_s, true}};
    // An empty object leaves "data" out altogether, which is how edits that return nothing are
    // answered. A lookup that finds nothing still has its empty list as a key, so its "data"
    // stays.
    if (!data.isEmpty())
        answer.insert(u"data"_s, data);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray fakeAudioStationFailure(int code)
{
    return QJsonDocument(
               QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, code}}}, {u"success"_s, false}})
        .toJson(QJsonDocument::Compact);
}

// A key missing from the fixture reads as an empty array and leaves that list empty.
FakeAudioStationLibrary FakeAudioStationLibrary::fromFixture()
{
    const QJsonObject root =
        QJsonDocument::fromJson(fakeAudioStationFixture(u"library.json"_s)).object();
    FakeAudioStationLibrary library;
    for (const QJsonValue &song : root.value(u"songs"_s).toArray())
        library.songs.append(song.toObject());
    for (const QJsonValue &album : root.value(u"albums"_s).toArray())
        library.albums.append(album.toObject());
    for (const QJsonValue &artist : root.value(u"artists"_s).toArray())
        library.artists.append(artist.toObject());
    for (const QJsonValue &value : root.value(u"playlists"_s).toArray()) {
        QJsonObject entry = value.toObject();
        PlaylistEntry playlist;
        // take() reads the ids and also removes them from the entry. The entry is sent as it is in
        // playlist lists, so the ids would show up there if they stayed.
        for (const QJsonValue &id : entry.take(u"songs"_s).toArray())
            playlist.songIds.append(id.toString());
        playlist.entry = entry;
        library.playlists.append(playlist);
    }
    return library;
}

// Follows the positions by which songs, albums and playlists refer to each other in the source and
// writes names and ids in their place. The positions must be valid, as at() does not tolerate one
// out of range.
FakeAudioStationLibrary FakeAudioStationLibrary::fromFakeLibrary(const FakeLibrary &source)
{
    FakeAudioStationLibrary library;
    for (const FakeSong &song : source.songs) {
        const FakeAlbum &album = source.albums.at(song.album);
        const QString artist = source.artists.at(song.artist).name;
        const QJsonObject tag{{u"album"_s, album.title}, {u"album_artist"_s, artist},
                              {u"artist"_s, artist},     {u"disc"_s, song.disc},
                              {u"track"_s, song.track},  {u"year"_s, album.year},
                              {u"genre"_s, u""_s},       {u"comment"_s, u""_s}};
        // The bit rate is scaled by 1000, so 128 becomes 128000. The file size is the same for all
        // songs, since the source has one audio size.
        const QJsonObject audio{{u"bitrate"_s, song.bitRate * 1000},
                                {u"channel"_s, 1},
                                {u"codec"_s, song.suffix},
                                {u"container"_s, song.suffix},
                                {u"duration"_s, song.durationSeconds},
                                {u"filesize"_s, source.audioSize()},
                                {u"frequency"_s, 8000}};
        // The path is filled by a single arg() call with four values. Chained calls would search
        // the text already inserted, so a title containing "%1" would be replaced in turn. A
        // starred song becomes rating 5, any other 0.
        library.songs.append(QJsonObject{
            {u"id"_s, song.id},
            {u"path"_s,
             u"/volume1/music/%1/%2/%3.%4"_s.arg(artist, album.title, song.title, song.suffix)},
            {u"title"_s, song.title},
            {u"type"_s, u"file"_s},
            {u"additional"_s,
             QJsonObject{{u"song_tag"_s, tag},
                         {u"song_audio"_s, audio},
                         {u"song_rating"_s, QJsonObject{{u"rating"_s, song.starred ? 5 : 0}}}}}});
    }
    for (const FakeAlbum &album : source.albums) {
        const QString artist = source.artists.at(album.artist).name;
        library.albums.append(QJsonObject{{u"name"_s, album.title},
                                          {u"album_artist"_s, artist},
                                          {u"display_artist"_s, artist},
                                          {u"year"_s, album.year}});
    }
    for (const FakeArtist &artist : source.artists)
        library.artists.append(QJsonObject{{u"name"_s, artist.name}});
    for (const FakePlaylist &playlist : source.playlists) {
        QStringList ids;
        // The source lists songs by position; the ids are stored instead, so that the playlist
        // does not depend on the order of the songs.
        for (int song : playlist.songs)
            ids.append(source.songs.at(song).id);
        library.playlists.append(PlaylistEntry{QJsonObject{{u"id"_s, playlist.id},
                                                           {u"library"_s, u"personal"_s},
                                                           {u"name"_s, playlist.name},
                                                           {u"path"_s, u""_s},
                                                           {u"sharing_status"_s, u"none"_s},
                                                           {u"type"_s, u"normal"_s}},
                                               ids});
    }
    return library;
}

QString FakeAudioStationLibrary::addPlaylist(const QString &name, const QStringList &songIds)
{
    // The number only goes up, so deleting a playlist does not free its id for the next one.
    const QString id = u"playlist_personal_normal/%1"_s.arg(m_nextPlaylist++);
    playlists.append(PlaylistEntry{QJsonObject{{u"id"_s, id},
                                               {u"library"_s, u"personal"_s},
                                               {u"name"_s, name},
                                               {u"path"_s, u""_s},
                                               {u"sharing_status"_s, u"none"_s},
                                               {u"type"_s, u"normal"_s}},
                                   songIds});
    return id;
}

// Returns the first entry with that id, or null. The pointer leads into the list, so it must not
// be kept across a call that adds or removes playlists.
const FakeAudioStationLibrary::PlaylistEntry *
FakeAudioStationLibrary::playlist(const QString &id) const
{
    for (const PlaylistEntry &entry : playlists)
        if (entry.entry.value(u"id"_s).toString() == id)
            return &entry;
    return nullptr;
}

FakeAudioStationLibrary::PlaylistEntry *FakeAudioStationLibrary::playlist(const QString &id)
{
    return const_cast<PlaylistEntry *>(std::as_const(*this).playlist(id));
}

// Works in the order filter, sort, reverse, page. Filtering must come before paging so that
// offsets count matching songs and "total" gives their number rather than the size of the page.
QJsonObject FakeAudioStationLibrary::songList(const Params &params) const
{
    QList<QJsonObject> matching;
    // What counts is that the parameter is present: an empty "artist" selects the songs with no
    // artist, whereas a missing one selects all.
    const bool byArtist = params.contains(u"artist"_s);
    const bool byRating = params.contains(u"rating_filter"_s);
    const int rating = intParam(params, u"rating_filter"_s, 0);
    for (const QJsonObject &song : songs) {
        if (byArtist && tagOf(song, u"artist"_s) != params.value(u"artist"_s))
            continue;
        // A filter of 0 means unrated songs only, any other value means at least that many. Of
        // songs rated 0, 3 and 5, filter 0 keeps the first and filter 4 keeps the last. Text that
        // is not a number acts like 0.
        if (byRating && (rating == 0 ? ratingOf(song) != 0 : ratingOf(song) < rating))
            continue;
        matching.append(song);
    }
    if (params.value(u"sort_by"_s) == u"title"_s)
        std::stable_sort(matching.begin(), matching.end(), [](const auto &l, const auto &r) {
            // Compares by character code and not by locale, so "Zebra" sorts before "apple". Songs
            // with equal titles keep their library order.
            return l.value(u"title"_s).toString() < r.value(u"title"_s).toString();
        });
    // Independent of "sort_by": without a title sort this turns the library order around.
    if (params.value(u"sort_direction"_s) == u"DESC"_s)
        std::reverse(matching.begin(), matching.end());
    QList<QJsonObject> shown;
    for (const QJsonObject &song : page(matching, params))
        shown.append(withAdditional(song, params.value(u"additional"_s), QString()));
    // The offset is echoed as requested, not as clamped for the page: offset 20 in a list of ten
    // comes back as 20 with no songs.
    return QJsonObject{{u"offset"_s, intParam(params, u"offset"_s, 0)},
                       {u"songs"_s, toArray(shown)},
                       {u"total"_s, int(matching.size())}};
}

// The id is compared as a whole, so one call looks up one id. An unknown id gives an empty "songs"
// list, and the caller reports that as a success.
QJsonObject FakeAudioStationLibrary::songInfo(const Params &params) const
{
    QJsonArray found;
    for (const QJsonObject &song : songs)
        if (song.value(u"id"_s).toString() == params.value(u"id"_s))
            found.append(withAdditional(song, params.value(u"additional"_s), QString()));
    return QJsonObject{{u"songs"_s, found}};
}

// Only the page parameters are read; the albums come in the order in which they were loaded.
QJsonObject FakeAudioStationLibrary::albumList(const Params &params) const
{
    return QJsonObject{{u"albums"_s, toArray(page(albums, params))},
                       {u"offset"_s, intParam(params, u"offset"_s, 0)},
                       {u"total"_s, int(albums.size())}};
}

QJsonObject FakeAudioStationLibrary::artistList(const Params &params) const
{
    // Sorting works on a copy, as the method is const and the stored order is what a request
    // without "sort_by" gets.
    QList<QJsonObject> sorted = artists;
    if (params.value(u"sort_by"_s) == u"name"_s)
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &l, const auto &r) {
            return l.value(u"name"_s).toString() < r.value(u"name"_s).toString();
        });
    return QJsonObject{{u"artists"_s, toArray(page(sorted, params))},
                       {u"offset"_s, intParam(params, u"offset"_s, 0)},
                       {u"total"_s, int(artists.size())}};
}

QJsonObject FakeAudioStationLibrary::playlistList(const Params &params) const
{
    QList<QJsonObject> entries;
    // Only the descriptive entry goes into the list; song ids are left out, and a client has to
    // ask for the playlist itself to get its songs.
    for (const PlaylistEntry &entry : playlists)
        entries.append(entry.entry);
    return QJsonObject{{u"offset"_s, intParam(params, u"offset"_s, 0)},
                       {u"playlists"_s, toArray(page(entries, params))},
                       {u"total"_s, int(entries.size())}};
}

// Resolves the stored ids to songs, cuts out a page if the paging mode says so, and returns the
// playlist as the only element of a "playlists" array. An unknown id gives no value, which is
// different from a playlist with no songs.
std::optional<QJsonObject> FakeAudioStationLibrary::playlistInfo(const Params &params,
                                                                 PlaylistPaging paging) const
{
    const PlaylistEntry *entry = playlist(params.value(u"id"_s));
    if (!entry)
        return std::nullopt;
    // Built once so that resolving the ids does not search the whole song list for each of them.
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < songs.size(); ++i)
        byId.insert(songs.at(i).value(u"id"_s).toString(), i);
    QList<QJsonObject> entrySongs;
    // Keeps the playlist's order and repeats a song that is listed twice. Ids with no song in the
    // library are skipped and so do not count towards the total either.
    for (const QString &id : entry->songIds)
        if (byId.contains(id))
            entrySongs.append(songs.at(byId.value(id)));
    // The playlist's own "offset" and "limit" do not page its songs.
    const bool paged = paging == PlaylistPaging::songsKeys;
    // With five songs, "songs_offset" 3 and "songs_limit" 10 show the last two. In the other modes
    // the same request gets all five, and the offset is reported as 0.
    QJsonArray shown;
    for (const QJsonObject &song : paged ? page(entrySongs, params, u"songs_"_s) : entrySongs)
        shown.append(withAdditional(song, params.value(u"additional"_s), u"songs_"_s));
    QJsonObject additional{{u"songs"_s, shown},
                           {u"songs_offset"_s, paged ? intParam(params, u"songs_offset"_s, 0) : 0}};
    // In this mode the client is not told how many songs there are, and has to notice by itself
    // that its page parameters had no effect.
    if (paging != PlaylistPaging::ignoredWithoutTotal)
        additional.insert(u"songs_total"_s, int(entrySongs.size()));
    // The paged songs go into a copy of the entry, so they do not end up in the stored playlist.
    QJsonObject info = entry->entry;
    info.insert(u"additional"_s, additional);
    return QJsonObject{{u"playlists"_s, QJsonArray{info}}};
}

QString FakeAudioStationLibrary::createPlaylist(const QString &name)
{
    return addPlaylist(name, {});
}

bool FakeAudioStationLibrary::renamePlaylist(const QString &id, const QString &name)
{
    PlaylistEntry *entry = playlist(id);
    if (!entry)
        return false;
    entry->entry.insert(u"name"_s, name);
    return true;
}

bool FakeAudioStationLibrary::deletePlaylist(const QString &id)
{
    for (qsizetype i = 0; i < playlists.size(); ++i)
        if (playlists.at(i).entry.value(u"id"_s).toString() == id) {
            // Returns right after the removal, as the positions behind it have moved and the loop
            // index would no longer fit.
            playlists.removeAt(i);
            return true;
        }
    return false;
}

// Replaces a stretch of the playlist: `limit` songs from `offset` on are removed and the new ids
// put in their place. With a, b, c, d, offset 1, limit 2 and the new song x, the result is a, x,
// d. No new ids means a plain removal, limit 0 a plain insertion. The ids are not checked against
// the library.
bool FakeAudioStationLibrary::updatePlaylistSongs(const QString &id, int offset, int limit,
                                                  const QStringList &songIds)
{
    PlaylistEntry *entry = playlist(id);
    if (!entry)
        return false;
    // Any negative offset appends, and the limit is then ignored.
    if (offset < 0) {
        entry->songIds.append(songIds);
        return true;
    }
    // An offset equal to the size is allowed and adds at the end. The check has to come before the
    // removal, so that a rejected call leaves the playlist as it was.
    if (offset > entry->songIds.size() || limit < 0)
        return false;
    // The count is cut to what is left after the offset, so a limit that is too large removes up
    // to the end.
    entry->songIds.remove(offset, qMin(limit, int(entry->songIds.size()) - offset));
    // Each id goes one place further than the one before, which keeps the order of the given list.
    for (qsizetype i = 0; i < songIds.size(); ++i)
        entry->songIds.insert(offset + i, songIds.at(i));
    return true;
}

bool FakeAudioStationLibrary::setRating(const QString &songId, int rating)
{
    for (QJsonObject &song : songs) {
        if (song.value(u"id"_s).toString() != songId)
            continue;
        // value() returns a copy of the nested object, so the changed block must be written back
        // into the song. Inserting into the copy keeps the other blocks, such as the tags.
        QJsonObject additional = song.value(u"additional"_s).toObject();
        additional.insert(u"song_rating"_s, QJsonObject{{u"rating"_s, rating}});
        song.insert(u"additional"_s, additional);
        return true;
    }
    // Tells the caller that no song has this id; nothing has been changed then.
    return false;
}
