// Reads, writes, lyrics and media URLs of both kinds against the fakes.

#include "jellyfinworld.h"
#include "jsonsources.h"
#include "logcapture.h"
#include "servers/mserror.h"
#include "testenvironment.h"

#include <ctime>

using namespace Qt::StringLiterals;

// Runs the Jellyfin and Emby client against a fake HTTP server and checks both directions: the
// requests it sends and the records, failures or URLs it gives back. Each test builds its own
// JellyfinWorld, which ties a client (api) to a fake server (fake), so no route or stored item
// carries over between tests. The usual path is to sign in, override routes where a special answer
// is needed, run one call through valueOf or runTask, then look at world.requests() or the fake's
// items. Overrides come after signIn(), which therefore meets the fake's normal answers. Checks on
// requests().last() hold only until the next call that sends something.
Q_DECLARE_METATYPE(MusicServerType)
Q_DECLARE_METATYPE(QueryParams)

namespace {

// The two kinds differ only in ProductionYear, which is asked of Emby alone. The fake leaves out
// fields that were not requested, so dropping it here and in the client would also cost the year
// checked in readsMapTheirReplies.
const QString kEmbySongFields = u"AudioInfo,SortName,MediaSources,DateCreated,ProductionYear"_s;
const QString kJellyfinSongFields = u"AudioInfo,SortName,MediaSources,DateCreated"_s;

// Builds the parameters shared by the song listings and leaves Limit out on purpose: a read of the
// whole library must send none, so rows that page append it themselves.
QueryParams songQuery(const QString &fields, const QString &start,
                      const QString &sortBy = u"DateCreated"_s)
{
    return {{u"SortBy"_s, sortBy},
            {u"SortOrder"_s, u"Ascending"_s},
            {u"IncludeItemTypes"_s, u"Audio"_s},
            {u"Recursive"_s, u"true"_s},
            {u"Fields"_s, fields},
            {u"StartIndex"_s, start},
            {u"ImageTypeLimit"_s, u"1"_s},
            {u"EnableImageTypes"_s, u"Primary"_s}};
}

// Gives the newest albums first. Emby asks for one more field, ProductionYear, and one image type
// fewer, Banner. As in songQuery, Limit is left to the row that needs it.
QueryParams albumQuery(MusicServerType kind)
{
    const bool emby = kind == MusicServerType::emby;
    return {{u"SortBy"_s, u"DateCreated,SortName"_s},
            {u"SortOrder"_s, u"Descending"_s},
            {u"IncludeItemTypes"_s, u"MusicAlbum"_s},
            {u"Recursive"_s, u"true"_s},
            {u"Fields"_s, emby ? u"SortName,BasicSyncInfo,ChildCount,DateCreated,ProductionYear"_s
                               : u"SortName,BasicSyncInfo,ChildCount,DateCreated"_s},
            {u"ImageTypeLimit"_s, u"1"_s},
            {u"EnableImageTypes"_s,
             emby ? u"Primary,Backdrop,Thumb"_s : u"Primary,Backdrop,Banner,Thumb"_s},
            {u"StartIndex"_s, u"0"_s}};
}

QStringList idsOf(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &song : songs)
        out << song.id;
    return out;
}

} // namespace

// Qt Test runs the private slots, and a slot named like a test plus "_data" fills the table whose
// rows that test is run with. Q_OBJECT in a .cpp file needs the matching .moc include at the end
// of the file; without it the class does not link.
class TestJellyfinLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // Every read sends exactly its query set; Fields and Limit follow the kind
    // and the arguments. "{uid}" stands for the signed-in user's id.
    void readQueries_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        // An operation is a verb, for songs, starred and albums followed by two numbers that
        // readQueries passes on in the same order. A verb it does not know sends nothing, so the
        // row then fails on the request count.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QueryParams>("query");
        const auto jf = MusicServerType::jellyfin;
        const auto em = MusicServerType::emby;

        // getSongs(1000, 500) must ask for StartIndex 500 and Limit 500: the second argument is
        // the start, and the limit matches 1000 less 500.
        QueryParams page = songQuery(kJellyfinSongFields, u"500"_s);
        page.append({u"Limit"_s, u"500"_s});
        QTest::newRow("songs page") << jf << u"songs 1000 500"_s << u"/Users/{uid}/Items"_s << page;
        // With 0 and 0 the whole library is read: StartIndex stays 0 and no Limit may be sent, not
        // even a Limit of 0.
        QTest::newRow("all songs, emby fields") << em << u"songs 0 0"_s << u"/Users/{uid}/Items"_s
                                                << songQuery(kEmbySongFields, u"0"_s);
        // Sort::title must turn into SortName in place of DateCreated, and the starred flag into
        // isFavorite. The text "ignored" that the call also carries has no parameter here, so
        // sending it would fail the row.
        QueryParams starred = songQuery(kJellyfinSongFields, u"0"_s, u"SortName"_s);
        starred.append({u"Limit"_s, u"500"_s});
        starred.append({u"isFavorite"_s, u"true"_s});
        QTest::newRow("starred by title")
            << jf << u"starred 500 0"_s << u"/Users/{uid}/Items"_s << starred;

        // getAlbums takes its numbers the other way round from getSongs: albums 0 500 starts at 0,
        // while songs 500 0 does the same for songs. Swapping them in one call would still
        // compile, as both are plain integers.
        QueryParams albums = albumQuery(em);
        albums.append({u"Limit"_s, u"500"_s});
        QTest::newRow("albums page emby")
            << em << u"albums 0 500"_s << u"/Users/{uid}/Items"_s << albums;
        QTest::newRow("all albums jellyfin")
            << jf << u"albums 0 0"_s << u"/Users/{uid}/Items"_s << albumQuery(jf);

        // Artists are read from a path without the user in it, so the user's id has to travel as
        // the userId parameter; readQueries fills in the placeholder there too.
        const QueryParams artists{
            {u"SortBy"_s, u"SortName"_s},
            {u"SortOrder"_s, u"Ascending"_s},
            {u"Recursive"_s, u"true"_s},
            {u"Fields"_s, u"PrimaryImageAspectRatio,SortName,BasicSyncInfo"_s},
            {u"ImageTypeLimit"_s, u"1"_s},
            {u"StartIndex"_s, u"0"_s},
            {u"EnableImageTypes"_s, u"Primary,Backdrop,Banner,Thumb"_s},
            {u"userId"_s, u"{uid}"_s}};
        QTest::newRow("artists") << em << u"artists"_s << u"/Artists"_s << artists;

        // Only the fields differ by kind, so they are the one argument. The search goes by the
        // artist's name: neither the id "a1" nor the count 10 that readQueries passes to
        // getTopSongs may show up in the query.
        const auto top = [](const QString &fields) {
            return QueryParams{{u"SortBy"_s, u"CommunityRating,SortName"_s},
                               {u"SortOrder"_s, u"Descending"_s},
                               {u"IncludeItemTypes"_s, u"Audio"_s},
                               {u"Recursive"_s, u"true"_s},
                               {u"Fields"_s, fields},
                               {u"ImageTypeLimit"_s, u"1"_s},
                               {u"EnableImageTypes"_s, u"Primary,Backdrop,Banner,Thumb"_s},
                               {u"artists"_s, u"Aurora Vale"_s}};
        };
        QTest::newRow("top songs jellyfin")
            << jf << u"top"_s << u"/Users/{uid}/Items"_s
            << top(u"PrimaryImageAspectRatio,SortName,BasicSyncInfo,MediaSources"_s);
        QTest::newRow("top songs emby")
            << em << u"top"_s << u"/Users/{uid}/Items"_s
            << top(u"PrimaryImageAspectRatio,SortName,BasicSyncInfo,MediaSources,ProductionYear"_s);

        // The call asks for 50 similar songs, yet the query must carry Limit 3, so the count
        // handed to getSimilarSongs is not what reaches the server.
        QTest::newRow("similar songs")
            << em << u"similar"_s << u"/Items/1001/Similar"_s
            << QueryParams{
                   {u"Limit"_s, u"3"_s}, {u"Fields"_s, kEmbySongFields}, {u"userId"_s, u"{uid}"_s}};
        // The playlist id in the path is the fake's own first playlist, whose form depends on the
        // kind: a 32-digit id for Jellyfin, 4001 for Emby. The parameter is spelled "fields" in
        // lower case here, unlike in the song listings.
        QTest::newRow("playlist songs jellyfin")
            << jf << u"entries"_s << u"/Playlists/44444444444444444444444444440001/Items"_s
            << QueryParams{{u"fields"_s, u"SortName,CanDelete,MediaSources,DateCreated"_s},
                           {u"userId"_s, u"{uid}"_s}};
        QTest::newRow("playlist songs emby")
            << em << u"entries"_s << u"/Playlists/4001/Items"_s
            << QueryParams{
                   {u"fields"_s, u"SortName,CanDelete,MediaSources,DateCreated,ProductionYear"_s},
                   {u"userId"_s, u"{uid}"_s}};
        // Only Jellyfin has a row for playlists. Emby needs a request for its views and one more
        // per music view, which would break the rule of one request per read;
        // embyPlaylistsPerMusicView covers it.
        QTest::newRow("playlists jellyfin")
            << jf << u"playlists"_s << u"/Users/{uid}/Items"_s
            << QueryParams{{u"sortBy"_s, u"SortName"_s},
                           {u"sortOrder"_s, u"Ascending"_s},
                           {u"recursive"_s, u"true"_s},
                           {u"includeItemTypes"_s, u"Playlist"_s},
                           {u"fields"_s, u"PrimaryImageAspectRatio,SortName,CanDelete"_s},
                           {u"startIndex"_s, u"0"_s},
                           {u"mediaTypes"_s, u"Audio"_s}};
    }
    void readQueries()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QueryParams, query);
        JellyfinWorld world(kind);
        world.signIn();
        const QString uid = world.fake->userId();
        // Verbs without numbers split into a single word, so words[1] and words[2] may be read
        // only in the branches whose rows supply them.
        const QStringList words = operation.split(u' ');
        const QString firstPlaylist = world.fake->playlists().first()[u"Id"_s].toString();
        if (words[0] == u"songs"_s)
            valueOf(world.api->getSongs(words[1].toInt(), words[2].toInt()));
        else if (words[0] == u"starred"_s)
            QCOMPARE(idsOf(valueOf(world.api->getSongs(words[1].toInt(), words[2].toInt(),
                                                       SongQuery{Sort::title, u"ignored"_s, true})))
                         .size(),
                     2);
        else if (words[0] == u"albums"_s)
            QCOMPARE(
                valueOf(world.api->getAlbums(words[1].toInt(), words[2].toInt(), {Sort::recentAdd}))
                    .size(),
                3);
        else if (words[0] == u"artists"_s)
            QCOMPARE(valueOf(world.api->getArtists()).size(), 4);
        else if (words[0] == u"top"_s)
            QCOMPARE(valueOf(world.api->getTopSongs(u"a1"_s, u"Aurora Vale"_s, 10)).size(), 2);
        else if (words[0] == u"similar"_s)
            QCOMPARE(valueOf(world.api->getSimilarSongs(u"1001"_s, 50)).size(), 3);
        else if (words[0] == u"entries"_s)
            QCOMPARE(valueOf(world.api->getPlaylistSongs(firstPlaylist)).size(), 3);
        else if (words[0] == u"playlists"_s)
            QCOMPARE(valueOf(world.api->getPlaylists()).size(), 2);

        // The read must be the one request on record. This catches a client that pages on by
        // itself or repeats a request, and it relies on the sign-in leaving nothing in the list.
        QCOMPARE(world.requests().size(), 1);
        const FakeRequest request = world.requests().first();
        QCOMPARE(request.method, u"GET"_s);
        QCOMPARE(request.path, QString(path).replace(u"{uid}"_s, uid));
        // QFETCH made a local copy of the row's value, so the placeholder can be replaced in place
        // without touching the table. It has to happen before the comparison, as the user's id is
        // known only once the world exists.
        for (auto &[key, value] : query)
            value.replace(u"{uid}"_s, uid);
        // The whole set is compared, so a parameter too many fails the row just as a missing one
        // does.
        QCOMPARE(request.query, query);
    }

    // The fake leaves out what "Fields" does not ask for, as the servers do:
    // the mapped records show the kind's fields reached the server.
    void readsMapTheirReplies_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::newRow("jellyfin") << MusicServerType::jellyfin;
        QTest::newRow("emby") << MusicServerType::emby;
    }
    void readsMapTheirReplies()
    {
        QFETCH(MusicServerType, kind);
        JellyfinWorld world(kind);
        world.signIn();
        const QList<Song> songs = valueOf(world.api->getSongs(500, 0));
        QCOMPARE(songs.size(), 5);
        QCOMPARE(songs[0].year, 2019);
        QCOMPARE(songs[0].bitRate, 321);
        // createTime and mediaSourceId stand for DateCreated and MediaSources in the Fields list:
        // they are optional, and only a reply that was asked for those fields can fill them.
        QVERIFY(songs[0].createTime);
        QVERIFY(songs[0].mediaSourceId);

        const QList<Album> albums = valueOf(world.api->getAlbums(0, 500, {Sort::recentAdd}));
        QCOMPARE(albums[0].year, 2019);
        QCOMPARE(albums[0].songCount, 2);
        // The cover of an album is found differently by kind: for Emby it is the id of a song,
        // here the first one listed, for Jellyfin the album's own id.
        QCOMPARE(albums[0].coverArtId, kind == MusicServerType::emby ? songs[0].id : albums[0].id);

        const QList<Song> entries = valueOf(
            world.api->getPlaylistSongs(world.fake->playlists().first()[u"Id"_s].toString()));
        QCOMPARE(entries.size(), 3);
        // removeId must be the entry's PlaylistItemId, not the song's id. editPlaylistEntries
        // depends on it, since removal names entries. The third entry is checked so that an id
        // taken from the wrong position is noticed.
        QVERIFY(entries[2].removeId);
        QCOMPARE(
            *entries[2].removeId,
            world.fake
                ->playlistEntries(
                    world.fake->playlists().first()[u"Id"_s].toString())[2][u"PlaylistItemId"_s]
                .toString());

        const std::optional<Song> song = valueOf(world.api->getSong(songs[1].id));
        QVERIFY(song);
        QCOMPARE(song->title, u"Glass Harbour"_s);
        const std::optional<Album> album = valueOf(world.api->getAlbum(albums[1].id));
        QCOMPARE(album->title, u"夜航"_s);

        // Reading one artist takes a second request for the similar ones. The biography comes with
        // the artist, the two similar artists from the other reply.
        const std::optional<Artist> artist =
            valueOf(world.api->getArtist(songs[0].artistIds.first()));
        QVERIFY(artist);
        QVERIFY(artist->biography);
        QCOMPARE(artist->similarArtists.size(), 2);
        QCOMPARE(artist->similarArtists[0].indexType, u"B"_s);
        const QList<FakeRequest> similar =
            world.fake->http().requestsTo(u"/Artists/"_s + artist->id + u"/Similar"_s);
        // The path is built from the id that was read, so first() also proves that the follow-up
        // asked about this artist. The query pins a limit of 20 although getArtist is given no
        // count.
        QCOMPARE(similar.first().query,
                 (QueryParams{
                     {u"limit"_s, u"20"_s},
                     {u"Fields"_s, u"BasicSyncInfo,SortName,Overview,PrimaryImageAspectRatio"_s}}));
    }

    // An error status must surface as an HttpError that still holds the response, so callers can
    // tell a 404 from other failures. An empty optional is kept for the case tested next, a
    // success status without content.
    void unknownItemFailsWithTheServersAnswer()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        world.signIn();
        const TaskOutcome<std::optional<Song>> outcome = runTask(world.api->getSong(u"missing"_s));
        QCOMPARE(outcome.failureAs<HttpError>()->response()->statusCode, 404);
    }

    void otherSuccessStatusGivesEmptyResults()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        // 204 is a success, but not one that brings a list or an item. Songs and albums then read
        // as empty and a single song as none, without a failure; skippedPlaylistListingFails shows
        // that playlists must not follow this rule.
        world.fake->http().route(QString(), u"/Users/*"_s, FakeResponse::text(QByteArray(), 204));
        QVERIFY(valueOf(world.api->getSongs(500, 0)).isEmpty());
        QVERIFY(!valueOf(world.api->getSong(u"1001"_s)));
        QVERIFY(valueOf(world.api->getAlbums(0, 500, {Sort::recentAdd})).isEmpty());
    }

    // Losing the similar artists must not lose the artist that was read.
    void artistWithoutSimilarArtists_data()
    {
        // The two statuses take different ways through the client: 204 is a success without
        // content, 500 a server error. Both must end with the artist kept and an empty similar
        // list.
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        QTest::newRow("500") << 500;
    }

    void artistWithoutSimilarArtists()
    {
        QFETCH(int, status);
        JellyfinWorld world(MusicServerType::jellyfin);
        world.signIn();
        const QString id = world.fake->artists().first()[u"Id"_s].toString();
        // Only the similar-artists path is overridden. The artist itself is still answered by the
        // fake, so its name can be checked below.
        world.fake->http().get(u"/Artists/"_s + id + u"/Similar"_s,
                               FakeResponse::text(QByteArray(), status));
        const std::optional<Artist> artist = valueOf(world.api->getArtist(id));
        QVERIFY(artist);
        QCOMPARE(artist->name, u"Aurora Vale"_s);
        QVERIFY(artist->similarArtists.isEmpty());
        // Neither the artist nor its similar artists: none.
        world.fake->http().get(u"/Users/*"_s, FakeResponse::text(QByteArray(), 204));
        // Now the artist's own read brings nothing either, while the override for the similar
        // artists still stands. The result has to be an empty optional and not a failure, even in
        // the row where the second answer is a 500.
        QVERIFY(!valueOf(world.api->getArtist(id)));
    }

    // Items with only what the server always writes (it leaves null values
    // out) are read; an item without an "Id" is left out, with a warning that
    // names the key alone, and the rest of its list stays.
    void itemsWithoutAnIdAreLeftOut_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("list");
        // Two kinds times five lists give ten rows, named like "emby albums" or "jellyfin songs".
        for (const MusicServerType kind : {MusicServerType::jellyfin, MusicServerType::emby}) {
            for (const char *list : {"songs", "albums", "artists", "playlists", "entries"})
                QTest::addRow("%s %s", qPrintable(enumName(kind)), list)
                    << kind << QString::fromLatin1(list);
        }
    }

    void itemsWithoutAnIdAreLeftOut()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, list);
        // The capture starts before the client exists and outlives it, so no warning of the read
        // can slip past.
        LogCapture log;
        JellyfinWorld world(kind);
        world.signIn();
        const QJsonObject minimal{{u"Name"_s, u"Only"_s}, {u"ServerId"_s, u"srv"_s},
                                  {u"Id"_s, u"only1"_s},  {u"Type"_s, u"Audio"_s},
                                  {u"IsFolder"_s, false}, {u"PlaylistItemId"_s, u"e1"_s}};
        // The copy without an id gets its own name, so the last check can look for that name in
        // the log. It is put first in the reply: if the reader stopped at the bad item, "only1"
        // would be lost and the row would fail.
        QJsonObject idless = minimal;
        idless.remove(u"Id"_s);
        idless[u"Name"_s] = u"Hidden Gem"_s;
        const QByteArray reply =
            QJsonDocument(QJsonObject{{u"Items"_s, QJsonArray{idless, minimal}},
                                      {u"TotalRecordCount"_s, 2},
                                      {u"StartIndex"_s, 0}})
                .toJson();
        // The lists come from three places: songs, albums and playlists from below /Users, artists
        // from /Artists, and entries from /Playlists. All get the same reply, so each row tests
        // the same two items.
        world.fake->http().get(u"/Users/*"_s, FakeResponse::json(reply));
        world.fake->http().get(u"/Artists"_s, FakeResponse::json(reply));
        world.fake->http().get(u"/Playlists/*"_s, FakeResponse::json(reply));

        QStringList read;
        if (list == u"songs"_s) {
            const QList<Song> songs = valueOf(world.api->getSongs(500, 0));
            for (const Song &song : songs)
                read << song.id + u' ' + song.title;
            // The minimal item has neither a track number nor user data. The track then reads as
            // 1, while starred stays unset and is not turned into false, which keeps "unknown"
            // apart from "not a favourite".
            QCOMPARE(songs.first().track, std::optional(1));
            QCOMPARE(songs.first().starred, std::nullopt);
        } else if (list == u"albums"_s) {
            for (const Album &album : valueOf(world.api->getAlbums(0, 500, {Sort::recentAdd})))
                read << album.id + u' ' + album.title;
        } else if (list == u"artists"_s) {
            for (const Artist &artist : valueOf(world.api->getArtists()))
                read << artist.id + u' ' + artist.name;
        } else if (list == u"playlists"_s) {
            // Emby looks up its views before it lists playlists. The general reply would answer
            // that lookup too, and its items have no CollectionType of "music". One view is given
            // so that the list is read once and "only1" is expected once.
            if (kind == MusicServerType::emby) // the one music library view
                world.fake->http().get(
                    u"/Users/"_s + world.fake->userId() + u"/Views"_s,
                    FakeResponse::json(
                        QJsonDocument(
                            QJsonObject{{u"Items"_s, QJsonArray{QJsonObject{
                                                         {u"Id"_s, u"v1"_s},
                                                         {u"CollectionType"_s, u"music"_s}}}}})
                            .toJson()));
            for (const Playlist &playlist : valueOf(world.api->getPlaylists()))
                read << playlist.id + u' ' + playlist.name;
        } else {
            for (const Song &song : valueOf(world.api->getPlaylistSongs(u"p1"_s)))
                read << song.id + u' ' + song.title;
        }
        // Exactly one line may be left, so this fails both when the item without an id is kept and
        // when the good one is dropped with it.
        QCOMPARE(read, QStringList{u"only1 Only"_s});
        // The logged text is Chinese for: "Id" is missing. Rewording that message in the client
        // means changing it here as well.
        QVERIFY(log.contains(u"缺少 \"Id\""_s));
        QVERIFY(!log.contains(u"Hidden Gem"_s));
    }

    // The shapes a list page may take, through every list read: what is not
    // JSON, or not the JSON asked for, fails the read; items that cannot be
    // listed are left out; a number too big for the page parser still reads.
    void listReplyShapes_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // Expected is either "failed: " with the message, or the ids that were read; an empty text
        // means the read succeeded with nothing in the list.
        QTest::addColumn<QString>("expected");
        const QByteArray json = "application/json";
        QTest::newRow("not JSON") << json << QByteArray(R"({"Items":[)")
                                  << u"failed: The answer is not valid JSON"_s;
        // The body would parse, so it is the content type alone that makes this reply fail: the
        // client must not take JSON from an answer labelled as plain text.
        QTest::newRow("JSON as plain text")
            << QByteArray("text/plain") << QByteArray(R"({"Items":[{"Id":"a"}]})")
            << u"failed: The server's reply is not a JSON object"_s;
        QTest::newRow("a list") << json << QByteArray(R"([{"Id":"a"}])")
                                << u"failed: The server's reply is not a JSON object"_s;
        QTest::newRow("items not a list") << json << QByteArray(R"({"Items":{"Id":"a"}})")
                                          << u"failed: The server's reply is not a list of items"_s;
        // A missing Items and a null Items both count as an empty list, whereas the object in the
        // row above is a failure. Absence is allowed, a wrong type is not.
        QTest::newRow("no items") << json << QByteArray(R"({"TotalRecordCount":0})") << QString();
        QTest::newRow("null items") << json << QByteArray(R"({"Items":null})") << QString();
        // Of six entries only {"Id":"a"} is left. Numbers, texts, nulls and lists are no items,
        // and an item whose Id is null is treated like one without an Id.
        QTest::newRow("entries that are no items")
            << json << QByteArray(R"({"Items":[1,"x",null,[],{"Id":"a"},{"Id":null}]})") << u"a"_s;
        // The value is about 1.2e29, while 64 bits end near 1.8e19. It sits in a key the records
        // do not need, so the item must still come through.
        QTest::newRow("a number past 64 bits")
            << json << QByteArray(R"({"Items":[{"Id":"a","Big":123456789012345678901234567890}]})")
            << u"a"_s;
        // An item that has an id but a name of the wrong type fails the whole read, the good "a"
        // included. Only items that cannot be identified are skipped quietly.
        QTest::newRow("a bad item")
            << json << QByteArray(R"({"Items":[{"Id":"a"},{"Id":"b","Name":3}]})")
            << u"failed: media item: \"Name\" is not text"_s;
    }
    void listReplyShapes()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        JellyfinWorld world(MusicServerType::jellyfin);
        world.signIn();
        const FakeResponse reply = FakeResponse::bytes(body, contentType);
        world.fake->http().get(u"/Users/*"_s, reply);
        world.fake->http().get(u"/Artists"_s, reply);
        world.fake->http().get(u"/Playlists/*"_s, reply);
        // The tasks yield lists of different record types, hence the generic parameter. Each
        // outcome is reduced to one text by listOutcome, so songs, albums, artists and entries can
        // be held against the same expected value.
        const auto read = [](auto task) {
            auto outcome = runTask(std::move(task));
            return listOutcome(outcome.failure, outcome.value);
        };
        // Elements of a braced list are evaluated from left to right, so the reads run one after
        // another in this order. All four must agree, which keeps the list reads from drifting
        // apart in how they judge a reply.
        const QStringList outcomes{read(world.api->getSongs(500, 0)),
                                   read(world.api->getAlbums(0, 500, {Sort::recentAdd})),
                                   read(world.api->getArtists()),
                                   read(world.api->getPlaylistSongs(u"p1"_s))};
        for (const QString &outcome : outcomes)
            QVERIFY2(outcomeIs(outcome, expected), qPrintable(outcome));
    }

    void embyPlaylistsPerMusicView()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        const QList<Playlist> playlists = valueOf(world.api->getPlaylists());
        QCOMPARE(playlists.size(), 2);
        QCOMPARE(playlists[0].name, u"Road Trip"_s);
        QCOMPARE(playlists[0].owner, u"mira"_s);
        const QString items = u"/Users/"_s + world.fake->userId() + u"/Items"_s;
        // One request for the views, then one listing for each music view; two listings mean that
        // the fake has two such views. The order matters for the check below, which picks the
        // third request by its index.
        QCOMPARE(world.paths(), (QStringList{u"GET /Users/"_s + world.fake->userId() + u"/Views"_s,
                                             u"GET "_s + items, u"GET "_s + items}));
        // The third request is the second view's listing, so ParentId has to be 5003. Without a
        // ParentId, or with the first view's id again, one view would be asked twice and the other
        // not at all.
        QCOMPARE(
            world.requests()[2].query,
            (QueryParams{
                {u"sortBy"_s, u"SortName"_s},
                {u"sortOrder"_s, u"Ascending"_s},
                {u"ParentId"_s, u"5003"_s},
                {u"IncludeItemTypes"_s, u"Playlist"_s},
                {u"Recursive"_s, u"true"_s},
                {u"fields"_s,
                 u"BasicSyncInfo,CanDelete,Container,PrimaryImageAspectRatio,ProductionYear,Status,EndDate,Prefix"_s},
                {u"startIndex"_s, u"0"_s},
                {u"ImageTypeLimit"_s, u"1"_s},
                {u"EnableImageTypes"_s, u"Primary,Backdrop,Thumb"_s}}));

        // No music view: no playlist request at all.
        world.fake->http().clearRequests();
        // The only view left is of type "movies". After the records are cleared, the single path
        // that remains is the lookup of the views, which shows that no listing was tried. The
        // empty result is a true "none" here, unlike in the next test.
        world.fake->http().get(
            u"/Users/"_s + world.fake->userId() + u"/Views"_s,
            FakeResponse::json(R"({"Items":[{"Id":"5002","CollectionType":"movies"}]})"));
        QVERIFY(valueOf(world.api->getPlaylists()).isEmpty());
        QCOMPARE(world.paths().size(), 1);
    }

    // A listing that was skipped must not read as "no playlists": the sync
    // would drop every stored playlist as stale.
    void skippedPlaylistListingFails_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("skipped");
        // Here one of the two music views answers 204 and the other an empty list. A partial
        // answer must fail too, because playlists of the skipped view would look deleted.
        QTest::newRow("emby view") << MusicServerType::emby << u"5003"_s;
        QTest::newRow("emby views") << MusicServerType::emby << u"views"_s;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << QString();
    }
    void skippedPlaylistListingFails()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, skipped);
        JellyfinWorld world(kind);
        world.signIn();
        FakeJellyfin *fake = world.fake.get();
        const QString uid = fake->userId();
        if (skipped == u"views"_s) {
            fake->http().get(u"/Users/"_s + uid + u"/Views"_s,
                             FakeResponse::text(QByteArray(), 204));
        } else {
            // The handler picks its answer by ParentId. For "5003" only that view's listing is
            // skipped; with no view named, as for Jellyfin, every listing is. The value is
            // captured by copy because the handler runs later, when the request comes in.
            world.fake->http().route(u"GET"_s, u"/Users/"_s + uid + u"/Items"_s,
                                     [skipped](const FakeRequest &request) {
                                         const auto parent = request.queryValue(u"ParentId"_s);
                                         if (skipped.isEmpty() || parent == skipped)
                                             return FakeResponse::text(QByteArray(), 204);
                                         return FakeResponse::json(R"({"Items":[]})");
                                     });
        }
        // Only the failure itself counts here, so runTask is used and the outcome is not unpacked.
        QVERIFY(runTask(world.api->getPlaylists()).failed());
    }

    void createPlaylist_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::newRow("jellyfin") << MusicServerType::jellyfin;
        QTest::newRow("emby") << MusicServerType::emby;
    }
    void createPlaylist()
    {
        QFETCH(MusicServerType, kind);
        JellyfinWorld world(kind);
        world.signIn();
        const std::optional<QString> id = valueOf(world.api->createPlaylist(u"Late & Loud"_s));
        QVERIFY(id);
        // The new playlist is looked up in the fake by the returned id, so this proves both that
        // it was stored and that the id is the right one. The "&" in the name shows that it
        // survives encoding, in the query as well as in JSON.
        QCOMPARE(world.fake->item(*id)->value(u"Name"_s).toString(), u"Late & Loud"_s);
        const FakeRequest request = world.requests().first();
        QCOMPARE(request.method, u"POST"_s);
        QCOMPARE(request.path, u"/Playlists"_s);
        // Emby takes the new playlist as query parameters with an empty body, Jellyfin as a JSON
        // body with an empty query. Each side is checked for both, so sending the data twice would
        // fail.
        if (kind == MusicServerType::emby) {
            QCOMPARE(request.query,
                     (QueryParams{{u"Name"_s, u"Late & Loud"_s}, {u"MediaType"_s, u"Audio"_s}}));
            QVERIFY(request.body.isEmpty());
        } else {
            QVERIFY(request.query.isEmpty());
            QCOMPARE(bodyOf(request), (QJsonObject{{u"Name"_s, u"Late & Loud"_s},
                                                   {u"Ids"_s, QJsonArray()},
                                                   {u"UserId"_s, world.fake->userId()},
                                                   {u"MediaType"_s, u"Audio"_s}}));
        }
        // A 201 gives no id even though the body holds one: the status is judged before the reply
        // is read, and the caller sees an empty optional, not a failure.
        world.fake->http().route(u"POST"_s, u"/Playlists"_s,
                                 FakeResponse::json(R"({"Id":"x"})", 201));
        QVERIFY(!valueOf(world.api->createPlaylist(u"other"_s)));
    }

    void editPlaylistEntries()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        world.signIn();
        const QString playlist = world.fake->playlists().first()[u"Id"_s].toString();
        const QString uid = world.fake->userId();
        const QString second = world.fake->songs()[1][u"Id"_s].toString();
        const QString fifth = world.fake->songs()[4][u"Id"_s].toString();

        // Songs to add win over everything else the call carries.
        QVERIFY(valueOf(world.api->updatePlaylist(
            playlist, PlaylistChanges{u"ignored"_s, {second, fifth}, {u"e1"_s}})));
        QCOMPARE(world.requests().last().query,
                 (QueryParams{{u"Ids"_s, second + u',' + fifth}, {u"UserId"_s, uid}}));
        QCOMPARE(world.fake->playlistEntries(playlist).size(), 5);
        QCOMPARE(world.fake->item(playlist)->value(u"Name"_s).toString(), u"Road Trip"_s);

        // The entries are read again because the songs just added have entry ids that only the
        // server knows. Index 3 is the first added song, index 0 an old one; removing both takes
        // the list from 5 to 3.
        const QList<Song> entries = valueOf(world.api->getPlaylistSongs(playlist));
        QVERIFY(valueOf(world.api->updatePlaylist(
            playlist, PlaylistChanges{{}, {}, {*entries[0].removeId, *entries[3].removeId}})));
        const FakeRequest removal = world.requests().last();
        QCOMPARE(removal.method, u"DELETE"_s);
        QCOMPARE(removal.query, (QueryParams{{u"entryIds"_s, *entries[0].removeId + u',' +
                                                                 *entries[3].removeId}}));
        QCOMPARE(world.fake->playlistEntries(playlist).size(), 3);

        // The change is reported as not done when the answer is a 200, so the result follows the
        // exact status and not success in general. The task itself does not fail; it yields false.
        world.fake->http().route(u"POST"_s, u"/Playlists/*"_s,
                                 FakeResponse::text(QByteArray(), 200));
        QVERIFY(!valueOf(world.api->updatePlaylist(playlist, PlaylistChanges{{}, {second}, {}})));
    }

    // The server takes the whole body as the item's new metadata: only the
    // name may change.
    void renameKeepsEverythingElse_data() { createPlaylist_data(); }
    void renameKeepsEverythingElse()
    {
        QFETCH(MusicServerType, kind);
        JellyfinWorld world(kind);
        world.signIn();
        const std::optional<QString> id = valueOf(world.api->createPlaylist(u"Draft"_s));
        // This is a copy of the stored item taken before the rename. Comparing against it with
        // only Name changed makes any other field that gets lost or altered show up.
        const QJsonObject before = *world.fake->item(*id);
        world.fake->http().clearRequests();

        QVERIFY(valueOf(world.api->updatePlaylist(*id, PlaylistChanges{u"Final"_s, {}, {}})));
        QJsonObject expected = before;
        expected[u"Name"_s] = u"Final"_s;
        QCOMPARE(*world.fake->item(*id), expected);
        // The item has to be read first and then sent back whole. Posting a body with the name
        // alone would replace the rest of the metadata, so the GET must come before the POST.
        QCOMPARE(world.paths(),
                 (QStringList{u"GET /Users/"_s + world.fake->userId() + u"/Items/"_s + *id,
                              u"POST /Items/"_s + *id}));
        QVERIFY(world.requests().last().header(u"authorization"_s)->contains(u"Token="_s));
    }

    void deletions()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        QVERIFY(valueOf(world.api->deletePlaylist(u"4002"_s)));
        QVERIFY(!world.fake->item(u"4002"_s));
        // A playlist is deleted like any other item, by its id in the path, while deleteItems puts
        // its ids in the query.
        QCOMPARE(world.paths().last(), u"DELETE /Items/4002"_s);

        // Several items go into one request, joined by commas. Two of the five songs are gone
        // afterwards, which leaves 3.
        QVERIFY(valueOf(world.api->deleteItems({u"1004"_s, u"1005"_s})));
        QCOMPARE(world.requests().last().query, (QueryParams{{u"Ids"_s, u"1004,1005"_s}}));
        QCOMPARE(world.fake->songs().size(), 3);

        // As with playlist changes, a 200 here does not count as done: the call yields false
        // without failing.
        world.fake->http().route(u"DELETE"_s, u"/Items/*"_s, FakeResponse::text(QByteArray(), 200));
        QVERIFY(!valueOf(world.api->deletePlaylist(u"4001"_s)));
    }

    void favourites()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        world.signIn();
        const QString uid = world.fake->userId();
        const QString song = world.fake->songs()[1][u"Id"_s].toString();
        const QString album = world.fake->albums()[0][u"Id"_s].toString();
        // With a song and an album both given, the request has to name the song. The album's id is
        // used when it comes without a song, as the unstar call below shows.
        QVERIFY(valueOf(world.api->star(ItemIds{song, album, {}})));
        QCOMPARE(world.paths().last(), u"POST /Users/"_s + uid + u"/FavoriteItems/"_s + song);
        // Besides the path, the fake's own state is checked, so a request that was sent but had no
        // effect would be noticed.
        QVERIFY(world.fake->item(song)->value(u"UserData"_s)[u"IsFavorite"_s].toBool());

        QVERIFY(valueOf(world.api->unstar(ItemIds{{}, album, {}})));
        QCOMPARE(world.paths().last(), u"DELETE /Users/"_s + uid + u"/FavoriteItems/"_s + album);
        QVERIFY(world.requests().last().body.isEmpty() && world.requests().last().query.isEmpty());
    }

    // The date is the play's instant in UTC whatever the zone and season:
    // Berlin in July is two hours ahead, not the one it was in 1970.
    void scrobbleDateIsUtc_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("date");
        // Played at 10:00:00.250 UTC, which is 12:00 on a clock in Berlin. Taking off only one
        // hour, the offset of 1970, would send 11:00. Jellyfin gets the milliseconds; Emby's
        // compact form ends with the seconds.
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << u"2024-07-01T10:00:00.250"_s;
        QTest::newRow("emby") << MusicServerType::emby << u"20240701100000"_s;
    }
    void scrobbleDateIsUtc()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, date);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Setting the variable alone is not enough: tzset() makes the C library read TZ again, so
        // that local times in this process follow Berlin.
        tzset();
        JellyfinWorld world(kind);
        world.signIn();
        const QString song = world.fake->songs()[0][u"Id"_s].toString();
        // The instant is built in UTC, so it does not depend on the zone just set. Only the
        // client's own conversion can shift the date.
        const qint64 played =
            QDateTime(QDate(2024, 7, 1), QTime(10, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch();
        QVERIFY(!runTask(world.api->scrobble(song, true, played)).failed());
        qputenv("TZ", zone);
        tzset();
        const FakeRequest request = world.requests().last();
        QCOMPARE(request.path, u"/Users/"_s + world.fake->userId() + u"/PlayedItems/"_s + song);
        QCOMPARE(request.query, (QueryParams{{u"datePlayed"_s, date}}));
    }

    void lyrics()
    {
        JellyfinWorld jellyfin(MusicServerType::jellyfin);
        jellyfin.signIn();
        // Jellyfin must answer with an empty list right away. The check on the requests matters as
        // much as the result, since a lookup that was sent and found nothing would look the same
        // to the caller.
        QVERIFY(valueOf(jellyfin.api->getLyrics(u"a"_s, 1, u"m"_s, u"s"_s, u"t"_s)).isEmpty());
        QVERIFY(jellyfin.requests().isEmpty());

        JellyfinWorld emby(MusicServerType::emby);
        emby.signIn();
        // The media source and the song id make up the path, while artist and title come back in
        // the result as they were passed in.
        const QList<LyricsInfo> found = valueOf(emby.api->getLyrics(
            u"Aurora Vale"_s, 1, u"mediasource_1001"_s, u"1001"_s, u"Morning Light"_s));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].title, u"Morning Light"_s);
        QCOMPARE(found[0].artist, u"Aurora Vale"_s);
        QCOMPARE(found[0].id, u"1001"_s);
        QCOMPARE(found[0].plugin, u"Emby API"_s);
        // Each event becomes a line with its time as minutes and seconds: 61.234 seconds give
        // [01:01.234]. A start of zero is written with two decimals, the other times with three.
        QCOMPARE(found[0].lyric,
                 u"[00:00.00] First light\n[00:05.500] Over the bay\n[01:01.234] 天亮了"_s);

        // The device name from the host is encoded, and the token stays out of the URL.
        const FakeRequest request = emby.requests().last();
        QCOMPARE(request.path, u"/Items/1001/mediasource_1001/Subtitles/2/Stream.js"_s);
        // The raw target is checked, not the decoded value. An unencoded "&" in the device name
        // would end the parameter early and start a new one called " co"; the "&" on both sides
        // proves that the value is whole.
        QVERIFY2(request.target.contains(u"&Device=studio%20desk%20%26%20co&"_s),
                 qPrintable(request.target));
        QCOMPARE(request.queryValue(u"DeviceId"_s), u"dev-123"_s);
        QVERIFY(!request.target.contains(*emby.credential()->token));
        QVERIFY(request.header(u"authorization"_s)->contains(*emby.credential()->token));

        // No subtitle stream 2: the server's 404 fails the lookup; a 204 finds nothing.
        QVERIFY(runTask(emby.api->getLyrics(u"x"_s, 1, u"mediasource_1002"_s, u"1002"_s, u"y"_s))
                    .failed());
        emby.fake->http().route(u"GET"_s, u"/Items/*"_s, FakeResponse::text(QByteArray(), 204));
        QVERIFY(valueOf(emby.api->getLyrics(u"x"_s, 1, u"mediasource_1001"_s, u"1001"_s, u"y"_s))
                    .isEmpty());
    }

    // A redirect to another origin reaches it without the account's token.
    void redirectElsewhereCarriesNoToken()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        // A second fake server has its own port and is thus another origin, although both run on
        // the same machine.
        FakeHttpServer elsewhere;
        elsewhere.get(u"/Items/1001/mediasource_1001/Subtitles/2/Stream.js"_s,
                      FakeResponse::json(R"({"TrackEvents":[]})"));
        world.fake->http().route(
            u"GET"_s, u"/Items/*"_s,
            FakeResponse::redirect(
                elsewhere.url(u"Items/1001/mediasource_1001/Subtitles/2/Stream.js"_s).toEncoded()));
        // An empty event list still yields one result, while a 204 would yield none. The count of
        // 1 therefore shows that the redirect was followed and the other server's reply was used.
        QCOMPARE(valueOf(world.api->getLyrics(u"a"_s, 1, u"mediasource_1001"_s, u"1001"_s, u"t"_s))
                     .size(),
                 1);
        QCOMPARE(elsewhere.requestCount(), 1);
        const FakeRequest arrived = elsewhere.requests().first();
        // The account's token travels in the authorization header, so the header must be gone
        // altogether on the second request. The target is checked as well, in case the token were
        // moved into the URL.
        QVERIFY(!arrived.header(u"authorization"_s));
        QVERIFY(!arrived.target.contains(*world.credential()->token));
    }

    void mediaUrls_data()
    {
        // Quality and format are stored as integers because neither enum is declared as a metatype
        // in this file; mediaUrls casts them back.
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("tail");
        // The original file is asked for with static=true alone. The format, here aac, must leave
        // no trace in the URL, since no conversion takes place.
        QTest::newRow("origin") << int(AudioQuality::origin) << int(AudioFormat::aac)
                                << u"static=true"_s;
        QTest::newRow("high") << int(AudioQuality::high) << int(AudioFormat::mp3)
                              << u"audioCodec=mp3&audioBitRate=320000"_s;
        QTest::newRow("higher") << int(AudioQuality::higher) << int(AudioFormat::opus)
                                << u"audioCodec=opus&audioBitRate=256000"_s;
        QTest::newRow("standard") << int(AudioQuality::standard) << int(AudioFormat::aac)
                                  << u"audioCodec=aac&audioBitRate=192000"_s;
        // An unknown quality falls back to the standard bit rate of 192000, but keeps the format
        // that was asked for.
        QTest::newRow("unknown") << int(AudioQuality::unknown) << int(AudioFormat::mp3)
                                 << u"audioCodec=mp3&audioBitRate=192000"_s;
        QTest::newRow("low") << int(AudioQuality::low) << int(AudioFormat::mp3)
                             << u"audioCodec=mp3&audioBitRate=128000"_s;
    }
    void mediaUrls()
    {
        QFETCH(int, quality);
        QFETCH(int, format);
        QFETCH(QString, tail);
        // No sign-in is needed: the URLs are put together from the base address and the arguments
        // alone. The base ends with a slash, which is why the paths are appended without one.
        JellyfinWorld world(MusicServerType::jellyfin);
        const QString base = world.fake->baseUrl();
        QCOMPARE(
            world.api->getStreamUrl(u"1001"_s, AudioFormat(format), u"m"_s, AudioQuality(quality)),
            base + u"Audio/1001/stream?"_s + tail);
        // An id is one path segment, whatever it holds.
        QCOMPARE(
            world.api->getStreamUrl(u"a/b?c d"_s, AudioFormat(format), {}, AudioQuality(quality)),
            base + u"Audio/a%2Fb%3Fc%20d/stream?"_s + tail);
        // The cover's size is named differently by kind: fillHeight and fillWidth for Jellyfin,
        // maxHeight and maxWidth for Emby, both 600. The other three arguments do not appear in
        // the URL, whether they are filled or empty.
        QCOMPARE(world.api->getCoverUrl(u"2001"_s, u"t"_s, u"a"_s, u"c"_s),
                 base + u"Items/2001/Images/Primary?fillHeight=600&fillWidth=600"_s);
        JellyfinWorld emby(MusicServerType::emby);
        QCOMPARE(emby.api->getCoverUrl(u"2001"_s, {}, {}, {}),
                 emby.fake->baseUrl() + u"Items/2001/Images/Primary?maxHeight=600&maxWidth=600"_s);
        // Neither URL carries a credential: the player sends the headers.
        QVERIFY(world.requests().isEmpty());
    }
};

VELLORIA_TEST_MAIN(TestJellyfinLibrary)
#include "tst_jellyfinlibrary.moc"
