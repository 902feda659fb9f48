// The fake's library: the fixture files, or one generated to a size.

#include "fakejellyfin.h"
#include "fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives a null document, which reads as an empty object or array. A
// missing fixture thus shows up as an empty part of the library, not as an error.
QJsonDocument readFixture(const QString &kind, const QString &name)
{
    QFile file(fixturePath(kind + u'/' + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// A document without an "Items" array gives an empty list.
QList<QJsonObject> itemsOf(const QJsonDocument &document)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : document.object().value(u"Items"_s).toArray())
        out.append(entry.toObject());
    return out;
}

// Builds the Name and Id pairs by which items point to their artists. The input pairs have the id
// first.
QJsonArray references(const QList<QPair<QString, QString>> &idsAndNames)
{
    QJsonArray out;
    for (const auto &[id, name] : idsAndNames)
        out.append(QJsonObject{{u"Name"_s, name}, {u"Id"_s, id}});
    return out;
}

QString isoUtc(const QDateTime &time)
{
    // Three digits of milliseconds plus four fixed zeros make the seven decimals of the format:
    // nine o'clock on 1 January 2024 becomes 2024-01-01T09:00:00.0000000Z. The conversion to UTC
    // has to come first, because the Z is a literal.
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'0000Z'"_s);
}

// The user's data of an item. The server leaves out what is null (the last
// play of an item never played).
QJsonObject userData(bool favourite, int plays, const QDateTime &lastPlayed)
{
    QJsonObject data{{u"PlaybackPositionTicks"_s, 0},
                     {u"PlayCount"_s, plays},
                     {u"IsFavorite"_s, favourite},
                     {u"Played"_s, plays > 0}};
    // lastPlayed is read only here, so callers that pass 0 plays may hand in an invalid date.
    if (plays > 0)
        data.insert(u"LastPlayedDate"_s, isoUtc(lastPlayed));
    return data;
}

// A file name part of a title: no folder separators.
QString pathPart(const QString &title)
{
    // Works on a copy, as replace() changes the string in place. "A/B" becomes "A_B" and stays one
    // folder or file name.
    return QString(title).replace(u'/', u'_').replace(u'\\', u'_');
}

} // namespace

void FakeJellyfin::loadFixtures()
{
    // The name of the kind is also the name of the fixture folder.
    const QString kind = enumName(m_kind);
    Library library;
    library.songs = itemsOf(readFixture(kind, u"songs.json"_s));
    library.albums = itemsOf(readFixture(kind, u"albums.json"_s));
    library.artists = itemsOf(readFixture(kind, u"artists.json"_s));
    library.playlists = itemsOf(readFixture(kind, u"playlists.json"_s));
    // Each playlist gets a list even if its file is missing, since answer() takes a playlist
    // without one for unknown. Id 12 reads playlist_items_12.json.
    for (const QJsonObject &playlist : std::as_const(library.playlists)) {
        const QString id = playlist[u"Id"_s].toString();
        library.entries.insert(id,
                               itemsOf(readFixture(kind, u"playlist_items_"_s + id + u".json"_s)));
    }
    library.artistDetail = readFixture(kind, u"artist.json"_s).object();
    library.similarArtists = itemsOf(readFixture(kind, u"similar_artists.json"_s));
    library.views = readFixture(kind, u"views.json"_s).object();
    library.scheduledTasks = readFixture(kind, u"scheduled_tasks.json"_s).array();
    library.systemInfo = readFixture(kind, u"system_info.json"_s).object();
    library.authReply = readFixture(kind, u"authenticate.json"_s).object();
    const QStringList lyricFiles = QDir(fixturePath(kind)).entryList({u"subtitles_*.json"_s});
    for (const QString &file : lyricFiles) {
        // Cuts the 10 characters of "subtitles_" and the 5 of ".json", so subtitles_345.json gives
        // the song id 345.
        const QString songId = file.mid(10).chopped(5);
        library.subtitles.insert(songId, readFixture(kind, file).object());
    }
    // The files are read into a local library without the lock; only the swap needs it, so no
    // request sees a half-loaded one.
    QMutexLocker lock(&m_mutex);
    m_library = std::move(library);
}

void FakeJellyfin::serveLibrary(const FakeLibrary &source)
{
    // Held to the end, because the lists are emptied and refilled in place.
    QMutexLocker lock(&m_mutex);
    const bool emby = m_kind == MusicServerType::emby;
    // The views are not replaced, so the fixture's first view serves as the parent of generated
    // Emby playlists. Jellyfin playlists get no ParentId.
    const QString musicView = emby ? m_library.views[u"Items"_s][0][u"Id"_s].toString() : QString();
    Library &library = m_library;
    // Only the music is cleared. The views, the tasks, the system info and the sign-in reply stay,
    // and so do tokens already issued.
    library.songs.clear();
    library.albums.clear();
    library.artists.clear();
    library.playlists.clear();
    library.entries.clear();
    library.subtitles.clear();
    library.similarArtists.clear();
    library.artistDetail = {};

    // Artists, albums and songs refer to each other by position in the source lists; this turns
    // such a position into the one-element array the replies use.
    const auto artistRef = [&](int artist) {
        return references({{source.artists[artist].id, source.artists[artist].name}});
    };
    // Counted in one pass each, before the artists are built. Songs count for their own artist and
    // albums for the album's artist, so a guest on someone else's album has songs but perhaps no
    // album.
    QList<int> albumsOfArtist(source.artists.size(), 0);
    QList<int> songsOfArtist(source.artists.size(), 0);
    for (const FakeSong &song : source.songs)
        ++songsOfArtist[song.artist];
    for (const FakeAlbum &album : source.albums)
        ++albumsOfArtist[album.artist];

    for (qsizetype a = 0; a < source.artists.size(); ++a) {
        const FakeArtist &artist = source.artists[a];
        library.artists.append({{u"Name"_s, artist.name},
                                {u"Id"_s, artist.id},
                                {u"SortName"_s, artist.name.toLower()},
                                {u"Type"_s, u"MusicArtist"_s},
                                {u"IsFolder"_s, true},
                                {u"AlbumCount"_s, albumsOfArtist[a]},
                                {u"SongCount"_s, songsOfArtist[a]},
                                {u"UserData"_s, userData(artist.starred, 0, QDateTime())}});
    }
    for (const FakeAlbum &album : source.albums) {
        // Run times are sent in ticks of 100 ns, 10 million to the second. Songs of 180 and 200
        // seconds make 3,800,000,000 ticks, more than 32 bits hold, so the product is computed as
        // a double.
        qint64 seconds = 0;
        for (int song : album.songs)
            seconds += source.songs[song].durationSeconds;
        library.albums.append({{u"Name"_s, album.title},
                               {u"Id"_s, album.id},
                               {u"DateCreated"_s, isoUtc(album.created)},
                               {u"SortName"_s, album.title.toLower()},
                               {u"RunTimeTicks"_s, double(seconds) * 10'000'000},
                               {u"ProductionYear"_s, album.year},
                               {u"Type"_s, u"MusicAlbum"_s},
                               {u"ChildCount"_s, album.songs.size()},
                               {u"ArtistItems"_s, artistRef(album.artist)},
                               {u"AlbumArtists"_s, artistRef(album.artist)},
                               {u"UserData"_s, userData(album.starred, 0, QDateTime())}});
    }
    // Songs are appended in source order, so a position in source.songs is also valid in
    // library.songs. The playlists below and the audio lookup in answer() depend on it.
    for (const FakeSong &song : source.songs) {
        const FakeAlbum &album = source.albums[song.album];
        const FakeArtist &artist = source.artists[song.artist];
        // Gives paths such as /music/Artist/Album/03 Title.flac. The track number is padded to two
        // digits and the disc number is not part of the path.
        const QString path = u"/music/"_s + pathPart(artist.name) + u'/' + pathPart(album.title) +
                             u'/' + QString::number(song.track).rightJustified(2, u'0') + u' ' +
                             pathPart(song.title) + u'.' + song.suffix;
        // On Emby the media source has an id of its own with a prefix; on Jellyfin it equals the
        // song's id. The bit rate is multiplied up, so 320 becomes 320000.
        const QJsonObject mediaSource{
            {u"Id"_s, emby ? u"mediasource_"_s + song.id : song.id},
            {u"Path"_s, path},
            {u"Container"_s, song.suffix},
            {u"Size"_s, double(source.audioSize())},
            {u"Bitrate"_s, song.bitRate * 1000},
            {u"MediaStreams"_s, QJsonArray{QJsonObject{{u"Type"_s, u"Audio"_s}, {u"Index"_s, 0}}}}};
        // The stored song holds the optional fields too; listReply() strips those a client did not
        // ask for. Year and album artist come from the album, the artist from the song. The last
        // play is set ten days after the song was added, so it does not depend on the clock.
        library.songs.append(
            {{u"Name"_s, song.title},
             {u"Id"_s, song.id},
             {u"DateCreated"_s, isoUtc(song.created)},
             {u"SortName"_s, song.title.toLower()},
             {u"RunTimeTicks"_s, double(song.durationSeconds) * 10'000'000},
             {u"ProductionYear"_s, album.year},
             {u"IndexNumber"_s, song.track},
             {u"ParentIndexNumber"_s, song.disc},
             {u"Type"_s, u"Audio"_s},
             {u"Artists"_s, QJsonArray{artist.name}},
             {u"ArtistItems"_s, artistRef(song.artist)},
             {u"Album"_s, album.title},
             {u"AlbumId"_s, album.id},
             {u"AlbumArtists"_s, artistRef(album.artist)},
             {u"UserData"_s, userData(song.starred, song.playCount, song.created.addDays(10))},
             {u"MediaSources"_s, QJsonArray{mediaSource}}});
    }
    for (const FakePlaylist &playlist : source.playlists) {
        QList<QJsonObject> entries;
        qint64 seconds = 0;
        for (qsizetype i = 0; i < playlist.songs.size(); ++i) {
            // Copies the finished song, so the songs must be built before the playlists.
            QJsonObject entry = library.songs.at(playlist.songs[i]);
            // Numbered by position, starting at 1: the second entry of playlist p is p-2. A song
            // that appears twice so has two entry ids and each can be removed alone.
            entry[u"PlaylistItemId"_s] = QString(playlist.id + u'-' + QString::number(i + 1));
            seconds += source.songs[playlist.songs[i]].durationSeconds;
            entries.append(entry);
        }
        QJsonObject item{
            {u"Name"_s, playlist.name},
            {u"Id"_s, playlist.id},
            {u"DateCreated"_s, isoUtc(QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC))},
            {u"SortName"_s, playlist.name.toLower()},
            {u"RunTimeTicks"_s, double(seconds) * 10'000'000},
            {u"Type"_s, u"Playlist"_s},
            {u"ChildCount"_s, entries.size()},
            {u"MediaType"_s, u"Audio"_s}};
        // Lets a query for playlists under the music view find this one, as userItems() compares
        // ParentId.
        if (emby)
            item[u"ParentId"_s] = musicView;
        library.playlists.append(item);
        library.entries.insert(playlist.id, entries);
    }
    // Keeps a copy of the source, which also turns on streaming: answer() looks the song up here
    // to get its audio.
    m_generated = source;
}
