/*
 * Reads songs, albums, artists, playlists and lyrics through the Navidrome client and compares the
 * results with the fake server's library or with prepared replies. Tests that need just the plain
 * library share one logged-in session over 60 songs, made once and cleared of recorded requests
 * before each run. Tests that replace a route build a fake of their own, because a replaced route
 * would stay in the shared one. Together they fix which faulty replies fail a whole read, which
 * lose a single item and which are accepted.
 */
#include "jsonsources.h"
#include "logcapture.h"
#include "navidromesession.h"
#include "servers/mserror.h"
#include "testenvironment.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the list, so comparing the result checks the order of the songs as well as
// which ones came.
QStringList songIds(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &song : songs)
        out << song.id;
    return out;
}

} // namespace

// The library reads against the fake, with the requests they send.
class TestNavidromeLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. If the login fails here, Qt Test does not run the test functions
    // at all, so they may take the session for granted.
    void initTestCase()
    {
        m_fake = std::make_unique<FakeNavidrome>(60);
        m_session = std::make_unique<NavidromeSession>(*m_fake);
        QVERIFY(m_session->logIn());
    }
    void cleanupTestCase()
    {
        // The session was built on the fake, so it goes first.
        m_session.reset();
        m_fake.reset();
    }
    // Runs before each test function and before each data row, so lastRequest() cannot return a
    // request of an earlier one. It clears the recorded requests and nothing else.
    void init() { m_fake->server().clearRequests(); }

    // The shared library has 60 songs, and the counts follow from that: the range 50 to 100 finds
    // the last 10, and 7 of the 60 are starred. The end comes before the start here, as in
    // getSongs().
    void songPages_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QString>("sortKey");
        QTest::addColumn<int>("count");
        QTest::newRow("first page, newest")
            << 20 << 0 << int(Sort::recentAdd) << false << u"createdAt"_s << 20;
        QTest::newRow("last page, by title")
            << 100 << 50 << int(Sort::title) << false << u"title"_s << 10;
        QTest::newRow("starred only") << 100 << 0 << int(Sort::rating) << true << u"rating"_s << 7;
        QTest::newRow("random") << 5 << 0 << int(Sort::random) << false << u"random"_s << 5;
    }

    void songPages()
    {
        QFETCH(int, end);
        QFETCH(int, start);
        QFETCH(int, sort);
        QFETCH(bool, starredOnly);
        QFETCH(QString, sortKey);
        QFETCH(int, count);
        SongQuery query;
        query.sort = Sort(sort);
        query.starredOnly = starredOnly;
        const TaskOutcome<QList<Song>> page = runTask(m_session->api->getSongs(end, start, query));
        QVERIFY(!page.failed());
        QCOMPARE(page.value->size(), count);
        QueryParams expected = {{u"_end"_s, QString::number(end)},
                                {u"_order"_s, u"ASC"_s},
                                {u"_sort"_s, sortKey},
                                {u"_start"_s, QString::number(start)}};
        // Added for the starred row alone, so the other rows also check that the parameter is not
        // sent when nobody asked for it.
        if (starredOnly)
            expected.append({u"starred"_s, u"true"_s});
        const FakeRequest request = *m_fake->server().lastRequest();
        QCOMPARE(request.path, u"/api/song"_s);
        QCOMPARE(request.query, expected);
        QCOMPARE(request.header(u"x-nd-authorization"_s), u"Bearer "_s + m_fake->lastToken());
        QVERIFY(request.header(u"x-nd-client-unique-id"_s));
        // The fake sends 1.37 s: whole seconds, cut toward zero.
        QCOMPARE(page.value->first().duration, 1);
        QCOMPARE(page.value->first().type, u"navidrome"_s);
    }

    // Songs and playlists take a successful reply without a body as an empty list. Albums and
    // artists are stricter: no body, or an object where the list should be, is a parse error.
    void songListWithoutBodyIsEmpty()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        fake.serve(u"GET"_s, u"/api/song"_s, FakeResponse::text({}, 200));
        fake.serve(u"GET"_s, u"/api/playlist"_s, FakeResponse::text({}, 200));
        QCOMPARE(runTask(session.api->getSongs(10, 0)).value->size(), 0);
        QCOMPARE(runTask(session.api->getPlaylists()).value->size(), 0);
        // The other lists must be lists.
        fake.serve(u"GET"_s, u"/api/album"_s, FakeResponse::text({}, 200));
        fake.serve(u"GET"_s, u"/api/artist"_s, FakeResponse::json(R"({"items":[]})"));
        QCOMPARE(failureInfo(runTask(session.api->getAlbums(0, 10, {})))->type,
                 MSExceptionType::responseParseError);
        QCOMPARE(failureInfo(runTask(session.api->getArtists()))->type,
                 MSExceptionType::responseParseError);
    }

    // A song that has its id but lacks its duration fails the whole read, and the good songs
    // before it are not returned. This differs from a missing id, which costs just the one item.
    void oneBadItemFailsThePage()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        QJsonArray songs = FakeNavidrome::fixtureJson(u"songs"_s).array();
        // A copy of the second song. The original stays complete in the array, so the appended
        // copy is the only thing wrong with the page.
        QJsonObject bad = songs.at(1).toObject();
        bad.remove(u"duration"_s);
        songs.append(bad);
        fake.serve(u"GET"_s, u"/api/song"_s, FakeResponse::json(QJsonDocument(songs).toJson()));
        QCOMPARE(failureInfo(runTask(session.api->getSongs(10, 0)))->type,
                 MSExceptionType::responseParseError);
    }

    // The shapes a list page may take, through every list read: a body that
    // says JSON and is not fails the read, JSON under another content type is
    // read all the same, and a number too big for the page parser still reads.
    void listReplyShapes_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray json = "application/json";
        // One object every list takes: a song, an album, an artist, a playlist, an entry.
        const QByteArray row =
            R"({"id":"a","mediaFileId":"a","title":"t","name":"n","album":"b","albumId":"c",)"
            R"("hasCoverArt":false,"size":1,"duration":1,"bitRate":1,"songCount":1,)"
            R"("ownerName":"o","public":false)";
        // The row text stops before its closing brace, so that a case can add keys to it, close
        // it, or leave it open.
        QTest::newRow("a list") << json << '[' + row + "}]" << u"a"_s;
        // Neither the object nor the list is closed, which makes the body invalid although its
        // content type promises JSON.
        QTest::newRow("not JSON") << json << '[' + row << u"failed: The answer is not valid JSON"_s;
        QTest::newRow("JSON as plain text")
            << QByteArray("text/plain") << '[' + row + "}]" << u"a"_s;
        // Valid JSON, but a single object where a list is expected; it is not taken as a list of
        // one.
        QTest::newRow("not a list") << json << row + '}' << u"failed: the reply is not a list"_s;
        // The good entry in front does not save the page: a bare number among the entries fails
        // the read.
        QTest::newRow("an entry that is no object")
            << json << '[' + row + "},1]" << u"failed: the reply holds no object"_s;
        // The first entry has a null "id" and an empty "mediaFileId", so it counts as having no id
        // whichever of the two keys a list goes by. It is dropped, and "a" remains.
        QTest::newRow("entries without an id")
            << json << QByteArray(R"([{"id":null,"mediaFileId":""},)") + row + "}]" << u"a"_s;
        QTest::newRow("a number past 64 bits")
            << json << '[' + row + R"(,"big":123456789012345678901234567890}])" << u"a"_s;
        // A key given twice reads as its last value, as QJsonDocument has it.
        QTest::newRow("a bad id given last")
            << json << '[' + row + R"(,"id":7}])" << u"failed: Response parse error"_s;
    }
    void listReplyShapes()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        // One reply serves all five lists, so they are held to the same rules and a list that
        // reads a body differently shows up at once.
        const FakeResponse reply = FakeResponse::bytes(body, contentType);
        for (const QString &path : {u"/api/song"_s, u"/api/album"_s, u"/api/artist"_s,
                                    u"/api/playlist"_s, u"/api/playlist/p1/tracks"_s})
            fake.serve(u"GET"_s, path, reply);
        // Turns the outcome of any list read into one text, either the ids or the failure, so that
        // lists of different item types can be compared with the same expected string.
        const auto read = [](auto task) {
            auto outcome = runTask(std::move(task));
            return listOutcome(outcome.failure, outcome.value);
        };
        const QStringList outcomes{
            read(session.api->getSongs(10, 0)), read(session.api->getAlbums(0, 10, {})),
            read(session.api->getArtists()), read(session.api->getPlaylists()),
            read(session.api->getPlaylistSongs(u"p1"_s))};
        for (const QString &outcome : outcomes)
            QVERIFY2(outcomeIs(outcome, expected), qPrintable(outcome));
    }

    // getAlbums() takes the start first and the end second, the other way round from getSongs().
    // The range 2 to 4 leaves out its end and gives two albums. Of the two sort keys just the
    // first is sent, and the order is DESC where songs by title go out as ASC.
    void albumsArtistsAndPlaylists()
    {
        const TaskOutcome<QList<Album>> albums =
            runTask(m_session->api->getAlbums(2, 4, {Sort::title, Sort::recentAdd}));
        QCOMPARE(albums.value->size(), 2);
        QCOMPARE(m_fake->server().lastRequest()->query, (QueryParams{{u"_start"_s, u"2"_s},
                                                                     {u"_end"_s, u"4"_s},
                                                                     {u"_order"_s, u"DESC"_s},
                                                                     {u"_sort"_s, u"title"_s}}));
        // An album uses its own id as the id of its cover.
        QCOMPARE(albums.value->first().coverArtId, albums.value->first().id);

        // An end of 0 together with a start of 0 asks for the whole list, so the size must match
        // the library's.
        const TaskOutcome<QList<Artist>> artists = runTask(m_session->api->getArtists());
        QCOMPARE(artists.value->size(), m_fake->library()->artists.size());
        QCOMPARE(m_fake->server().lastRequest()->query, (QueryParams{{u"_end"_s, u"0"_s},
                                                                     {u"_order"_s, u"ASC"_s},
                                                                     {u"_sort"_s, u"name"_s},
                                                                     {u"_start"_s, u"0"_s}}));

        const TaskOutcome<QList<Playlist>> playlists = runTask(m_session->api->getPlaylists());
        QCOMPARE(playlists.value->size(), 1);
        QCOMPARE(playlists.value->first().owner, u"alice"_s);
        // Unlike the artist list, this request names no order.
        QCOMPARE(
            m_fake->server().lastRequest()->query,
            (QueryParams{{u"_start"_s, u"0"_s}, {u"_end"_s, u"0"_s}, {u"_sort"_s, u"name"_s}}));
    }

    // A playlist entry has an id of its own besides that of the song it points to. The songs
    // returned must carry the song's id, since that is the one other calls can use.
    void playlistSongsAreTheMediaFiles()
    {
        const FakePlaylist &playlist = m_fake->library()->playlists.first();
        const TaskOutcome<QList<Song>> songs =
            runTask(m_session->api->getPlaylistSongs(playlist.id));
        QStringList expected;
        // The fake's playlist holds positions in the library's song list, not ids, so they are
        // looked up here.
        for (int s : playlist.songs)
            expected << m_fake->library()->songs.at(s).id;
        QCOMPARE(songIds(*songs.value), expected);
        QCOMPARE(songs.value->first().coverArtId, u"mf-"_s + expected.first());
        const FakeRequest request = *m_fake->server().lastRequest();
        QCOMPARE(request.path, u"/api/playlist/"_s + playlist.id + u"/tracks"_s);
        QCOMPARE(request.query, (QueryParams{{u"_end"_s, u"0"_s},
                                             {u"_order"_s, u"ASC"_s},
                                             {u"_sort"_s, u"id"_s},
                                             {u"_start"_s, u"0"_s},
                                             {u"playlist_id"_s, playlist.id}}));
    }

    void singleItems()
    {
        const FakeSong &first = m_fake->library()->songs.first();
        // Two layers have to be opened: the outcome's value, and inside it an optional that is
        // empty when the server has no such record.
        const TaskOutcome<std::optional<Song>> song = runTask(m_session->api->getSong(first.id));
        QCOMPARE(song.value->value().title, first.title);
        const TaskOutcome<std::optional<Album>> album = runTask(m_session->api->getAlbum(u"al2"_s));
        QCOMPARE(album.value->value().id, u"al2"_s);
        QCOMPARE(album.value->value().songCount, 10);
        // An unknown id is the server's error reply, not an empty record.
        const TaskOutcome<std::optional<Song>> missing =
            runTask(m_session->api->getSong(u"nope"_s));
        // The reply fits no more specific type and so becomes "unknown"; the server's own text is
        // kept as the message.
        QCOMPARE(failureInfo(missing)->type, MSExceptionType::unknown);
        QCOMPARE(errorMessageOf(*missing.failureAs<std::exception>()), u"data not found"_s);
    }

    // Every id that becomes part of a path, on every road that puts one there.
    void idsInPathsAreEncoded()
    {
        // Holds the characters that would change a path if sent as they are: a slash would add a
        // segment, a question mark would start the query, a hash would cut off the rest and a
        // percent sign would be read as an escape.
        const QString id = u"a/b?c#d %e"_s;
        const QString encoded = u"a%2Fb%3Fc%23d%20%25e"_s;
        // The outcomes are dropped on purpose. The fake knows no such id, and what counts is the
        // address that was asked for.
        runTask(m_session->api->getSong(id));
        runTask(m_session->api->getAlbum(id));
        runTask(m_session->api->getArtist(id));
        // Lyrics are read from the song's record, which is why the song address appears a second
        // time in the expected list.
        runTask(m_session->api->getLyrics(u"x"_s, 1, std::nullopt, id, u"t"_s));
        runTask(m_session->api->getPlaylistSongs(id));
        // The kind of change picks the request: added songs are a POST to the tracks, a new name
        // is a PUT on the playlist, and removed entries are a DELETE on the tracks. The three
        // calls test one kind each.
        runTask(m_session->api->updatePlaylist(id, PlaylistChanges{std::nullopt, {u"s1"_s}, {}}));
        runTask(m_session->api->updatePlaylist(id, PlaylistChanges{u"n"_s, {}, {}}));
        runTask(m_session->api->updatePlaylist(id, PlaylistChanges{std::nullopt, {}, {u"0"_s}}));
        runTask(m_session->api->deletePlaylist(id));
        QStringList targets;
        // The raw target is compared because the path is already decoded and would hide missing
        // escapes. Cutting at the first question mark removes the query and not part of the id,
        // whose own question mark is sent as %3F. The /rest/ request that getArtist() adds is
        // skipped, as its id goes into the query.
        for (const FakeRequest &request : m_fake->server().requests())
            if (request.path.startsWith(u"/api/"_s))
                targets << request.method + u' ' + request.target.section(u'?', 0, 0);
        QCOMPARE(targets,
                 (QStringList{u"GET /api/song/"_s + encoded, u"GET /api/album/"_s + encoded,
                              u"GET /api/artist/"_s + encoded, u"GET /api/song/"_s + encoded,
                              u"GET /api/playlist/"_s + encoded + u"/tracks"_s,
                              u"POST /api/playlist/"_s + encoded + u"/tracks"_s,
                              u"PUT /api/playlist/"_s + encoded,
                              u"DELETE /api/playlist/"_s + encoded + u"/tracks"_s,
                              u"DELETE /api/playlist/"_s + encoded}));
        // Found with the plain id, since requestsTo() matches the decoded path.
        const QList<FakeRequest> tracks =
            m_fake->server().requestsTo(u"/api/playlist/"_s + id + u"/tracks"_s);
        QVERIFY(!tracks.isEmpty());
        // The first match is the read by getPlaylistSongs(); in the query the id must arrive once
        // decoded as the same text.
        QCOMPARE(tracks.first().queryValue(u"playlist_id"_s), id);
    }

    // Items with only the keys the server always writes are read, their empty
    // marks as empty; an item without its id is left out, with a warning that
    // names the key alone, and the rest of its page stays.
    void itemsWithoutAnIdAreLeftOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("record");
        // The key whose absence drops an item. Playlist entries go by "mediaFileId", the other
        // lists by "id".
        QTest::addColumn<QString>("idKey");
        QTest::newRow("songs") << u"/api/song"_s << u"song"_s << u"id"_s;
        QTest::newRow("albums") << u"/api/album"_s << u"album"_s << u"id"_s;
        QTest::newRow("artists") << u"/api/artist"_s << u"artist"_s << u"id"_s;
        QTest::newRow("playlists") << u"/api/playlist"_s << u"playlist"_s << u"id"_s;
        QTest::newRow("playlist entries")
            << u"/api/playlist/pl-1/tracks"_s << u"song"_s << u"mediaFileId"_s;
    }

    void itemsWithoutAnIdAreLeftOut()
    {
        QFETCH(QString, path);
        QFETCH(QString, record);
        QFETCH(QString, idKey);
        // Has to exist before the reads, because the warning is written while they run.
        LogCapture log;
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        QJsonObject minimal = FakeNavidrome::fixtureJson(u"minimal_items"_s)[record].toObject();
        const bool entries = idKey == u"mediaFileId"_s;
        // Makes a playlist entry out of the song record: the song's id moves to "mediaFileId", and
        // "id" becomes the entry's own number.
        if (entries) {
            minimal.insert(u"mediaFileId"_s, minimal.value(u"id"_s));
            minimal.insert(u"id"_s, u"1"_s);
        }
        // Copied after the reshaping, so the two items differ in the missing key and in the name
        // set below, and nothing else can explain why one is left out.
        QJsonObject idless = minimal;
        idless.remove(idKey);
        idless.insert(record == u"artist"_s || record == u"album"_s || record == u"playlist"_s
                          ? u"name"_s
                          : u"title"_s,
                      u"Hidden Gem"_s);
        // The item without an id comes first, so the test also shows that reading goes on after
        // it.
        fake.serve(u"GET"_s, path,
                   FakeResponse::json(QJsonDocument(QJsonArray{idless, minimal}).toJson()));

        QStringList read;
        if (path == u"/api/song"_s) {
            // Copied into a local list, because the outcome returned by runTask() is a temporary.
            // A loop straight over *runTask(...).value would run on a list that is already gone.
            const QList<Song> songs = *runTask(session.api->getSongs(500, 0)).value;
            for (const Song &song : songs)
                read << song.id + u' ' + song.title;
            // The minimal record lacks a star and a play time, which must come out as no value and
            // not as some early date; the counts come out as 0.
            QCOMPARE(songs.first().starred, std::nullopt);
            QCOMPARE(songs.first().playCount, 0);
            QCOMPARE(songs.first().rating, 0);
            QCOMPARE(songs.first().lastPlayTime, std::nullopt);
        } else if (path == u"/api/album"_s) {
            const QList<Album> albums =
                *runTask(session.api->getAlbums(0, 500, {Sort::recentAdd})).value;
            for (const Album &album : albums)
                read << album.id + u' ' + album.title;
            QCOMPARE(albums.first().starred, std::nullopt);
            QCOMPARE(albums.first().artists, QStringList{u"X"_s});
        } else if (path == u"/api/artist"_s) {
            const QList<Artist> artists = *runTask(session.api->getArtists()).value;
            for (const Artist &artist : artists)
                read << artist.id + u' ' + artist.name;
            QCOMPARE(artists.first().albumCount, 0);
            QCOMPARE(artists.first().starred, std::nullopt);
        } else if (path == u"/api/playlist"_s) {
            // The explicit QList makes a new list that lives as long as the loop, while the
            // outcome it is copied from ends before the first step.
            for (const Playlist &playlist :
                 QList<Playlist>(*runTask(session.api->getPlaylists()).value))
                read << playlist.id + u' ' + playlist.name;
        } else {
            for (const Song &song :
                 QList<Song>(*runTask(session.api->getPlaylistSongs(u"pl-1"_s)).value))
                read << song.id + u' ' + song.title;
        }
        // For entries "id" is now the entry's number "1", so the expected song id is written out
        // instead of being read from the record.
        const QString kept = entries ? u"mf-1"_s : minimal.value(u"id"_s).toString();
        QCOMPARE(read, QStringList{kept + u" Only"_s});
        QVERIFY(log.contains(u"缺少 \""_s + idKey + u"\""_s));
        // The log may name the missing key but not the content of the item, so the title given to
        // the dropped item must not turn up.
        QVERIFY(!log.contains(u"Hidden Gem"_s));
    }

    // getArtist() joins two reads: the artist's record, and getArtistInfo for the biography and
    // the similar artists. Both routes are prepared so that each part of the result can be traced
    // to its source.
    void artistWithItsInfo()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        // The fixture is a list, while a read of one artist expects a bare object, so its first
        // entry is taken out.
        fake.serve(
            u"GET"_s, u"/api/artist/ar-11"_s,
            FakeResponse::json(
                QJsonDocument(FakeNavidrome::fixtureJson(u"artists"_s).array().first().toObject())
                    .toJson()));
        fake.serveFixture(u"GET"_s, u"/rest/getArtistInfo"_s, u"artistInfo"_s);
        const TaskOutcome<std::optional<Artist>> artist =
            runTask(session.api->getArtist(u"ar-11"_s));
        QVERIFY(!artist.failed());
        QCOMPARE((*artist.value)->name, u"The Quay"_s);
        QCOMPARE((*artist.value)->biography, std::optional(u"Formed on a harbour wall."_s));
        const QList<Artist> &similar = (*artist.value)->similarArtists;
        QCOMPARE(similar.size(), 2);
        QCOMPARE(similar.at(0).name, u"周 岚"_s);
        QCOMPARE(similar.at(0).artistImageUrl, std::optional(u"http://127.0.0.1/a22.jpg"_s));
        QCOMPARE(similar.at(1).indexType, u"#"_s);
        QCOMPARE(fake.server().requestsTo(u"/rest/getArtistInfo"_s).first().queryValue(u"id"_s),
                 u"ar-11"_s);

        // Info without a biography clears the one of the artist's own record.
        fake.serveFixture(u"GET"_s, u"/rest/getArtistInfo"_s, u"artistInfo_nobio"_s);
        // The same artist is read again with just the info route changed, so any difference from
        // the first result comes from the info.
        const TaskOutcome<std::optional<Artist>> plain =
            runTask(session.api->getArtist(u"ar-11"_s));
        QCOMPARE((*plain.value)->biography, std::nullopt);
        QVERIFY((*plain.value)->similarArtists.isEmpty());
    }

    // A failed read of the info keeps the artist that was read, with its own
    // biography and without similar artists; without the artist it is none.
    void aFailedInfoReadKeepsTheArtist_data()
    {
        // The failure column holds either the name of a fixture or "500", which stands for a plain
        // error status and is told apart in the test.
        QTest::addColumn<QString>("artistId");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("found");
        QTest::newRow("reply without artistInfo") << u"ar-11"_s << u"empty_envelope"_s << true;
        QTest::newRow("failed envelope") << u"ar-11"_s << u"failed_envelope"_s << true;
        QTest::newRow("status 500") << u"ar-11"_s << u"500"_s << true;
        QTest::newRow("unknown artist too") << u"ar-none"_s << u"500"_s << false;
    }

    void aFailedInfoReadKeepsTheArtist()
    {
        QFETCH(QString, artistId);
        QFETCH(QString, failure);
        QFETCH(bool, found);
        LogCapture log;
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        fake.serve(
            u"GET"_s, u"/api/artist/ar-11"_s,
            FakeResponse::json(
                QJsonDocument(FakeNavidrome::fixtureJson(u"artists"_s).array().first().toObject())
                    .toJson()));
        // An artist the server has no record of (a success without one).
        fake.serve(u"GET"_s, u"/api/artist/ar-none"_s, FakeResponse::text(QByteArray(), 204));
        // "500" is no fixture, so it is served as a text reply with that status, which also covers
        // an error body that is not JSON.
        if (failure == u"500"_s)
            fake.serve(u"GET"_s, u"/rest/getArtistInfo"_s, FakeResponse::text("down", 500));
        else
            fake.serveFixture(u"GET"_s, u"/rest/getArtistInfo"_s, failure);
        const TaskOutcome<std::optional<Artist>> artist = runTask(session.api->getArtist(artistId));
        // A failed info read does not fail the call, not even when the artist is missing too; that
        // case is a success with an empty optional.
        QVERIFY(!artist.failed());
        QCOMPARE(artist.value->has_value(), found);
        if (found) {
            QCOMPARE((*artist.value)->name, u"The Quay"_s);
            // This text comes from the artist's own record. The info fixture of the test above has
            // another one, so the two sources cannot be confused.
            QCOMPARE((*artist.value)->biography, std::optional(u"A band from the coast."_s));
            QVERIFY((*artist.value)->similarArtists.isEmpty());
        }
        // The warning is expected in all rows, the one without an artist included, so the info is
        // asked for even when there is no record to add it to.
        QVERIFY(log.contains(u"获取相似歌手失败"_s));
    }

    void topAndSimilarSongs()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        fake.serveFixture(u"GET"_s, u"/rest/getTopSongs"_s, u"topSongs"_s);
        fake.serveFixture(u"GET"_s, u"/rest/getSimilarSongs"_s, u"similarSongs_empty"_s);
        const TaskOutcome<QList<Song>> top =
            runTask(session.api->getTopSongs(u"ar-11"_s, u"The Quay"_s, 10));
        // The songs keep the order of the reply, and the sparse second one is kept as well.
        QCOMPARE(songIds(*top.value), (QStringList{u"2c4e6a8b0d1f3a5c7e9b"_s, u"bare"_s}));
        // The cover id is taken over as the reply gives it, with its suffix, and is not rebuilt
        // from the song's id.
        QCOMPARE(top.value->first().coverArtId,
                 std::optional(u"mf-2c4e6a8b0d1f3a5c7e9b_64b1f2a0"_s));
        // A reply without the list is an empty list.
        QVERIFY(runTask(session.api->getSimilarSongs(u"x"_s, 10)).value->isEmpty());
    }

    // The lyrics come from the song record found by id. The other arguments do not show in the
    // result: the title is the record's "Tidal Lines", not the "x" or "y" passed in.
    void lyricsFromTheSongRecord()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        fake.serve(
            u"GET"_s, u"/api/song/with"_s,
            FakeResponse::json(
                QJsonDocument(FakeNavidrome::fixtureJson(u"songs"_s).array().first().toObject())
                    .toJson()));
        fake.serveFixture(u"GET"_s, u"/api/song/without"_s, u"song_nolyrics"_s);

        const TaskOutcome<QList<LyricsInfo>> with =
            runTask(session.api->getLyrics(u"x"_s, 1, std::nullopt, u"with"_s, u"y"_s));
        QCOMPARE(with.value->size(), 1);
        const LyricsInfo &info = with.value->first();
        QCOMPARE(info.title, u"Tidal Lines"_s);
        QCOMPARE(info.artist, u"The Quay"_s);
        QCOMPARE(info.id, u"with"_s);
        QCOMPARE(info.plugin, u"Navidrome API"_s);
        // The timed lines are written as minutes, seconds and milliseconds, padded to fixed width:
        // 61,005 ms become 01:01.005. The last line ends in a line break too.
        QCOMPARE(info.lyric, u"[00:01.500] Out on the water\n[01:01.005] Lights on the quay\n"_s);

        const TaskOutcome<QList<LyricsInfo>> without =
            runTask(session.api->getLyrics(u"x"_s, 1, std::nullopt, u"without"_s, u"y"_s));
        // A song without lyrics still gives one entry, with an empty text, and not an empty list.
        // QCOMPARE treats null and empty strings as equal, so either passes.
        QCOMPARE(without.value->first().lyric, QString());
    }

private:
    // Declared before the session, so that even without cleanupTestCase() the session is destroyed
    // first; members are destroyed in reverse order.
    std::unique_ptr<FakeNavidrome> m_fake;
    std::unique_ptr<NavidromeSession> m_session;
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included after it, below this line.
VELLORIA_TEST_MAIN(TestNavidromeLibrary)
#include "tst_navidromelibrary.moc"
