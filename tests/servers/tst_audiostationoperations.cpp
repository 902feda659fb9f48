/*
 * Runs the connector's library calls, from song pages to playlists, ratings, lyrics and media
 * URLs, against a fake Audio Station. A case signs in through the harness, calls an operation and
 * checks the result together with the parameters the fake received, and for writes also the fake's
 * library afterwards. Much of it is about paging, about servers that answer differently from what
 * was asked, and about telling an empty result from a failed one. Failures must stay visible
 * because, as the cases note, a short or empty list would make a sync drop stored data.
 */
#include "audiostationharness.h"
#include "fakelibrary.h"
#include "logcapture.h"
#include "servers/mserror.h"
#include "servers/serverauth.h"
#include "testenvironment.h"

#include <QJsonArray>

// Needed for the "paging" column below: Qt Test stores and fetches table values through the
// meta-type system.
Q_DECLARE_METATYPE(FakeAudioStationLibrary::PlaylistPaging)

namespace {
std::optional<QString> param(const FakeRequest &request, const QString &name)
{
    return FakeAudioStation::param(request, name);
}

// Gives the first value under the name, or a null string when there is none. A missing and an
// empty parameter look the same to the caller, which is enough for matching an API and a method.
QString paramValue(const QueryParams &params, const QString &name)
{
    for (const auto &[key, value] : params)
        if (key == name)
            return value;
    return {};
}
} // namespace

// The library operations of the Audio Station connector against the fake server.
class TestAudioStationOperations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The columns follow getSongs(), which takes the end before the start. What is sent is the
    // start as offset and the difference as limit.
    void songPages_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("limit"); // "" when none is sent
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("ratingFilter");
        // End 1000 and start 500 give offset 500 and limit 1000 - 500 = 500.
        QTest::newRow("a page in the middle") << 1000 << 500 << int(Sort::recentAdd) << false
                                              << u"500"_s << u"500"_s << u"time"_s << QString();
        // A difference of zero means "no limit" and not "no songs", so the parameter is left out
        // instead of being sent as 0.
        QTest::newRow("end at start sends no limit")
            << 500 << 500 << int(Sort::title) << false << u"500"_s << QString() << u"title"_s
            << QString();
        // Favourites are the songs rated 5, so the filter asks the server for that rating.
        QTest::newRow("favourites only") << 500 << 0 << int(Sort::recentAdd) << true << u"0"_s
                                         << u"500"_s << u"time"_s << u"5"_s;
        QTest::newRow("no rating order: by title") << 10 << 0 << int(Sort::rating) << false
                                                   << u"0"_s << u"10"_s << u"title"_s << QString();
    }

    void songPages()
    {
        QFETCH(int, end);
        QFETCH(int, start);
        QFETCH(int, sort);
        QFETCH(bool, starredOnly);
        QFETCH(QString, offset);
        QFETCH(QString, limit);
        QFETCH(QString, sortBy);
        QFETCH(QString, ratingFilter);
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        SongQuery query;
        query.sort = Sort(sort);
        query.starredOnly = starredOnly;
        QVERIFY(!runTask(h.api->getSongs(end, start, query)).failed());
        const FakeRequest request = fake.requestsFor(u"SYNO.AudioStation.Song"_s, u"list"_s).last();
        QCOMPARE(request.method, u"GET"_s);
        QCOMPARE(request.queryValue(u"offset"_s), offset);
        // The table has no optional column, so a parameter that was not sent is read as an empty
        // string and compared with one.
        QCOMPARE(request.queryValue(u"limit"_s).value_or(QString()), limit);
        QCOMPARE(request.queryValue(u"sort_by"_s), sortBy);
        QCOMPARE(request.queryValue(u"rating_filter"_s).value_or(QString()), ratingFilter);
        // The tag, audio and rating blocks are sent only on request. Without them the mapping
        // would fill in its defaults for year, bit rate and rating.
        QCOMPARE(request.queryValue(u"additional"_s), u"song_tag,song_audio,song_rating"_s);
        QCOMPARE(request.queryValue(u"library"_s), u"all"_s);
        QCOMPARE(request.queryValue(u"version"_s), u"3"_s);
    }

    void songsAreMappedInAnswerOrder()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        const auto songs = runTask(h.api->getSongs(500, 0));
        QCOMPARE(songs.value->size(), 4);
        QCOMPARE(songs.value->at(0).id, u"music_101"_s);
        // The creation time adds one minute for each position, so the fourth song, at position 3,
        // gets 00:03.
        QCOMPARE(songs.value->at(3).createTime, QDateTime(QDate(1970, 1, 1), QTime(0, 3)));

        // A failed page fails the read: as an empty page it would end a forced
        // sync early and its stale-song step would drop the rest of the library.
        fake.failWhen([](const QueryParams &p) { return p.contains({u"method"_s, u"list"_s}); });
        QVERIFY(runTask(h.api->getSongs(500, 0)).failed());
    }

    void albumAndArtistLists()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // Here the start comes first and the end second, the reverse of getSongs(). Both are plain
        // ints, so swapped arguments would still compile.
        const auto albums = runTask(h.api->getAlbums(2500, 3000, {Sort::title}));
        QVERIFY(!albums.failed());
        FakeRequest request = fake.requestsFor(u"SYNO.AudioStation.Album"_s).last();
        QCOMPARE(request.queryValue(u"offset"_s), u"2500"_s);
        QCOMPARE(request.queryValue(u"limit"_s), u"500"_s);
        // The query asks for an order by title, but albums are requested by time all the same.
        QCOMPARE(request.queryValue(u"sort_by"_s), u"time"_s);
        // An empty range again sends no limit, and the server answers with its three albums.
        QVERIFY(runTask(h.api->getAlbums(0, 0, {})).value->size() == 3);
        QVERIFY(!fake.requestsFor(u"SYNO.AudioStation.Album"_s).last().queryValue(u"limit"_s));

        const auto artists = runTask(h.api->getArtists());
        QCOMPARE(artists.value->size(), 4);
        QCOMPARE(artists.value->at(0).name, u"[Unknown]"_s);
        // An artist's id ends with the position in the whole list. Artists are read in one request
        // without paging, which keeps these positions unique.
        QCOMPARE(artists.value->at(2).id, u"C&D feat. E 2"_s);
        request = fake.requestsFor(u"SYNO.AudioStation.Artist"_s).last();
        QVERIFY(!request.queryValue(u"offset"_s) && !request.queryValue(u"limit"_s));
        QCOMPARE(request.queryValue(u"sort_by"_s), u"name"_s);
    }

    void playlistsAndTheirSongs()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        const auto playlists = runTask(h.api->getPlaylists());
        QCOMPARE(playlists.value->size(), 2);
        QCOMPARE(playlists.value->at(0).owner, u"alice"_s);
        QCOMPARE(playlists.value->at(1).name, u"共享歌曲"_s);
        // The list of playlists is not paged either; one request with a very high limit fetches
        // it.
        QCOMPARE(fake.requestsFor(u"SYNO.AudioStation.Playlist"_s, u"list"_s)
                     .last()
                     .queryValue(u"limit"_s),
                 u"100000"_s);

        const auto songs = runTask(h.api->getPlaylistSongs(u"playlist_personal_normal/1"_s));
        QCOMPARE(songs.value->size(), 2);
        QCOMPARE(songs.value->at(0).id, u"music_102"_s);
        // An entry is removed by its place in the playlist, so removeId is the index and not the
        // song's id.
        QCOMPARE(songs.value->at(1).removeId, u"1"_s);
    }

    void longPlaylistIsReadInPages()
    {
        // With 1200 songs and pages of 500, the last page is only partly filled.
        FakeAudioStation fake(FakeAudioStationLibrary::fromFakeLibrary(FakeLibrary(1200)));
        QString id;
        // The callback sets id for the code below, so editLibrary has to run it before it returns.
        fake.editLibrary([&id](FakeAudioStationLibrary &library) {
            QStringList all;
            for (const QJsonObject &song : std::as_const(library.songs))
                all.append(song.value(u"id"_s).toString());
            id = library.addPlaylist(u"All of it"_s, all);
        });
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        const auto songs = runTask(h.api->getPlaylistSongs(id));
        QVERIFY(!songs.failed());
        QCOMPARE(songs.value->size(), 1200);
        // The places must run on across the pages: the first song of the second page has "500" and
        // not "0" again. Otherwise a removal would hit the wrong entry.
        for (int i = 0; i < 1200; ++i)
            QCOMPARE(songs.value->at(i).removeId, QString::number(i));
        QCOMPARE(songs.value->at(1199).id, u"s1200"_s);

        // Both pairs of paging keys, with the same values; the reading stops
        // at the length the server gives, without asking for an empty page.
        QStringList offsets;
        for (const FakeRequest &page :
             fake.requestsFor(u"SYNO.AudioStation.Playlist"_s, u"getinfo"_s)) {
            offsets.append(*page.queryValue(u"offset"_s));
            QCOMPARE(page.queryValue(u"songs_offset"_s), page.queryValue(u"offset"_s));
            QCOMPARE(page.queryValue(u"limit"_s), u"500"_s);
            QCOMPARE(page.queryValue(u"songs_limit"_s), u"500"_s);
            QCOMPARE(page.queryValue(u"id"_s), id);
        }
        // The third page starts at 1000 and reaches the total of 1200, so no request with offset
        // 1500 follows.
        QCOMPARE(offsets, (QStringList{u"0"_s, u"500"_s, u"1000"_s}));
    }

    // A server that does not page a playlist's songs answers all of them every
    // time: they are read once, in a bounded number of requests. A song the
    // playlist holds twice is kept twice.
    void playlistOfAServerThatDoesNotPage_data()
    {
        using Paging = FakeAudioStationLibrary::PlaylistPaging;
        // The "songs" column is the size of the library. The playlist holds one entry more,
        // because the test appends the first song a second time.
        QTest::addColumn<Paging>("paging");
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("requests");
        // The server sends everything and also gives the length, so the first answer is seen to be
        // complete, however long it is.
        QTest::newRow("with the length, short") << Paging::ignored << 12 << 1;
        QTest::newRow("with the length, long") << Paging::ignored << 1200 << 1;
        // Without a length the reader cannot know that it has everything. It asks once more, sees
        // that the server repeats itself and stops, so two requests are enough for 12 songs and
        // for 1200.
        QTest::newRow("without the length, short") << Paging::ignoredWithoutTotal << 12 << 2;
        QTest::newRow("without the length, long") << Paging::ignoredWithoutTotal << 1200 << 2;
        // A server that does page serves as the counterpart: 1201 entries arrive as 500, 500 and
        // 201.
        QTest::newRow("paged") << Paging::songsKeys << 1200 << 3;
    }

    void playlistOfAServerThatDoesNotPage()
    {
        QFETCH(FakeAudioStationLibrary::PlaylistPaging, paging);
        QFETCH(int, songs);
        QFETCH(int, requests);
        FakeAudioStation fake(FakeAudioStationLibrary::fromFakeLibrary(FakeLibrary(songs)));
        fake.setPlaylistPaging(paging);
        QStringList entries;
        QString id;
        // The id list is taken from the library itself, so the expected order is that of the
        // server.
        fake.editLibrary([&](FakeAudioStationLibrary &library) {
            for (const QJsonObject &song : std::as_const(library.songs))
                entries.append(song.value(u"id"_s).toString());
            entries.append(entries.first()); // the first song once more, at the end
            id = library.addPlaylist(u"Every song"_s, entries);
        });
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        const auto read = runTask(h.api->getPlaylistSongs(id));
        QVERIFY(!read.failed());
        QStringList got;
        for (const Song &song : *read.value)
            got.append(song.id);
        // Compares order and number. If repeated answers were filtered by song id, the deliberate
        // duplicate at the end would be lost as well.
        QCOMPARE(got, entries);
        // Places count from zero: a library of 12 songs gives 13 entries, and the last one has
        // place 12.
        QCOMPARE(read.value->last().removeId, QString::number(entries.size() - 1));
        QCOMPARE(fake.requestsFor(u"SYNO.AudioStation.Playlist"_s, u"getinfo"_s).size(), requests);
    }

    // Entries with only what the server always writes are read; one without
    // an id is left out, with a warning that names the key alone, and the
    // others keep their places.
    void entriesWithoutAnIdAreLeftOut_data()
    {
        // The value chooses the operation to call; the canned answers are the same for the three
        // rows.
        QTest::addColumn<QString>("list");
        QTest::newRow("songs") << u"songs"_s;
        QTest::newRow("playlists") << u"playlists"_s;
        QTest::newRow("playlist entries") << u"entries"_s;
    }

    void entriesWithoutAnIdAreLeftOut()
    {
        QFETCH(QString, list);
        FakeAudioStation fake;
        // Only four keys and no "additional" block, so the tags of this song have to come from
        // defaults.
        const QJsonObject song{{u"id"_s, u"music_9"_s},
                               {u"path"_s, u"/volume1/music/9.mp3"_s},
                               {u"title"_s, u"Only"_s},
                               {u"type"_s, u"file"_s}};
        const QJsonObject playlist{{u"id"_s, u"playlist_personal_normal/9"_s},
                                   {u"library"_s, u"personal"_s},
                                   {u"name"_s, u"Only"_s},
                                   {u"type"_s, u"normal"_s}};
        // Makes an entry without an id and gives it a title or name of its own, so that the log
        // can be searched for it later. The entry is passed by value, which leaves the original
        // whole.
        const auto withoutId = [](QJsonObject entry, const QString &nameKey) {
            entry.remove(u"id"_s);
            entry[nameKey] = u"Hidden Gem"_s;
            return entry;
        };
        // The faulty entry comes first on purpose. The good one then stands at place 1, which
        // shows whether skipped entries still count.
        const QJsonArray songs{withoutId(song, u"title"_s), song};
        QJsonObject withSongs = playlist;
        withSongs.insert(u"additional"_s, QJsonObject{{u"songs"_s, songs}, {u"songs_total"_s, 2}});
        // Sets a fixed answer for one API method. failWhen serves here for successful answers too:
        // it replaces the reply to any request that the condition accepts.
        const auto answerTo = [&fake](const QString &api, const QString &method,
                                      const QJsonObject &data) {
            fake.failWhen(
                [api, method](const QueryParams &params) {
                    return paramValue(params, u"api"_s) == api &&
                           paramValue(params, u"method"_s) == method;
                },
                FakeResponse::json(fakeAudioStationSuccess(data)));
        };
        answerTo(u"SYNO.AudioStation.Song"_s, u"list"_s,
                 QJsonObject{{u"songs"_s, songs}, {u"total"_s, 2}, {u"offset"_s, 0}});
        answerTo(
            u"SYNO.AudioStation.Playlist"_s, u"list"_s,
            QJsonObject{{u"playlists"_s, QJsonArray{withoutId(playlist, u"name"_s), playlist}}});
        answerTo(u"SYNO.AudioStation.Playlist"_s, u"getinfo"_s,
                 QJsonObject{{u"playlists"_s, QJsonArray{withSongs}}});
        // Created before the reads, so that their warnings are captured.
        LogCapture log;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());

        QStringList read;
        if (list == u"songs"_s) {
            // The list is copied out of the temporary outcome before the loop. Looping over the
            // temporary's value directly would leave a dangling reference.
            const QList<Song> listed = *runTask(h.api->getSongs(500, 0)).value;
            for (const Song &s : listed)
                read << s.id + u' ' + s.title;
            QCOMPARE(listed.first().year, std::optional(1970));
            QCOMPARE(listed.first().suffix, std::optional(u"mp3"_s));
        } else if (list == u"playlists"_s) {
            // The explicit QList makes a copy that lives as long as the loop, for the same reason
            // as the named lists in the other branches.
            for (const Playlist &p : QList<Playlist>(*runTask(h.api->getPlaylists()).value))
                read << p.id + u' ' + p.name;
        } else {
            const QList<Song> entries =
                *runTask(h.api->getPlaylistSongs(u"playlist_personal_normal/9"_s)).value;
            for (const Song &s : entries)
                read << s.id + u' ' + s.title;
            // Its place in the playlist, the entry left out counted.
            QCOMPARE(entries.first().removeId, std::optional(u"1"_s));
        }
        QCOMPARE(read.size(), 1);
        // Fits the three rows: the song reads "music_9 Only" and the playlist
        // "playlist_personal_normal/9 Only".
        QVERIFY(read.first().endsWith(u"9 Only"_s));
        // The warning names the missing key but must not give away the title or name of the entry.
        QVERIFY(log.contains(u"缺少 \"id\""_s));
        QVERIFY(!log.contains(u"Hidden Gem"_s));
    }

    void failedPlaylistPageFailsTheRead()
    {
        FakeAudioStation fake(FakeAudioStationLibrary::fromFakeLibrary(FakeLibrary(1200)));
        QString id;
        fake.editLibrary([&id](FakeAudioStationLibrary &library) {
            QStringList all;
            for (const QJsonObject &song : std::as_const(library.songs))
                all.append(song.value(u"id"_s).toString());
            id = library.addPlaylist(u"All of it"_s, all);
        });
        // Only the second page fails. The first has already brought 500 songs, which must not be
        // returned as if they were the playlist.
        fake.failWhen([](const QueryParams &p) {
            return p.contains({u"method"_s, u"getinfo"_s}) && p.contains({u"offset"_s, u"500"_s});
        });
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // A short list would replace the stored entries of the playlist.
        const auto songs = runTask(h.api->getPlaylistSongs(id));
        QVERIFY(songs.failed());
        QVERIFY(songs.failureAs<HttpError>());
        // Two requests: the good first page and the failed second one. There is no retry, and the
        // third page is not asked for.
        QCOMPARE(fake.requestsFor(u"SYNO.AudioStation.Playlist"_s, u"getinfo"_s).size(), 2);
    }

    // The two strings in "remove" are an offset and a count, not two places to remove. The
    // playlist starts as music_102, music_101. Each row gives the exact form sent and the entries
    // the server holds afterwards.
    void playlistWrites_data()
    {
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<QStringList>("add");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("formKeys");
        QTest::addColumn<QStringList>("formValues");
        QTest::addColumn<QStringList>("entriesAfter");
        // Offset 0 and count 1 take out music_102 and put music_201 in its place, so music_101
        // remains behind it.
        QTest::newRow("replace a range")
            << QStringList{u"0"_s, u"1"_s} << QStringList{u"music_201"_s} << QString()
            << QStringList{u"api"_s, u"method"_s, u"offset"_s, u"limit"_s,
                           u"id"_s,  u"songs"_s,  u"version"_s}
            << QStringList{u"SYNO.AudioStation.Playlist"_s, u"updatesongs"_s, u"0"_s, u"1"_s,
                           u"playlist_personal_normal/1"_s, u"music_201"_s,   u"3"_s}
            << QStringList{u"music_201"_s, u"music_101"_s};
        // Offset 1 and count 1 remove the second entry alone. "songs" is still sent, as an empty
        // value, since the form has the same keys for each update of songs.
        QTest::newRow("remove without adding")
            << QStringList{u"1"_s, u"1"_s} << QStringList{} << QString()
            << QStringList{u"api"_s, u"method"_s, u"offset"_s, u"limit"_s,
                           u"id"_s,  u"songs"_s,  u"version"_s}
            << QStringList{u"SYNO.AudioStation.Playlist"_s,
                           u"updatesongs"_s,
                           u"1"_s,
                           u"1"_s,
                           u"playlist_personal_normal/1"_s,
                           u""_s,
                           u"3"_s}
            << QStringList{u"music_102"_s};
        // With nothing to remove, offset -1 and limit 0 tell the server to add at the end. Several
        // ids go into one value, separated by commas.
        QTest::newRow("append") << QStringList{} << QStringList{u"music_201"_s, u"music_301"_s}
                                << QString()
                                << QStringList{u"api"_s, u"method"_s, u"offset"_s, u"limit"_s,
                                               u"id"_s,  u"songs"_s,  u"version"_s}
                                << QStringList{u"SYNO.AudioStation.Playlist"_s,
                                               u"updatesongs"_s,
                                               u"-1"_s,
                                               u"0"_s,
                                               u"playlist_personal_normal/1"_s,
                                               u"music_201,music_301"_s,
                                               u"3"_s}
                                << QStringList{u"music_102"_s, u"music_101"_s, u"music_201"_s,
                                               u"music_301"_s};
        // The ampersand, plus and percent signs have a meaning in a form body. The name arrives
        // whole only if they are escaped.
        QTest::newRow("rename with reserved characters")
            << QStringList{} << QStringList{} << u"Rock & Roll + 100% ?"_s
            << QStringList{u"api"_s, u"method"_s, u"id"_s, u"new_name"_s, u"version"_s}
            << QStringList{u"SYNO.AudioStation.Playlist"_s, u"rename"_s,
                           u"playlist_personal_normal/1"_s, u"Rock & Roll + 100% ?"_s, u"3"_s}
            << QStringList{u"music_102"_s, u"music_101"_s};
    }

    void playlistWrites()
    {
        QFETCH(QStringList, remove);
        QFETCH(QStringList, add);
        QFETCH(QString, name);
        QFETCH(QStringList, formKeys);
        QFETCH(QStringList, formValues);
        QFETCH(QStringList, entriesAfter);
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        PlaylistChanges changes;
        // The name stays unset when the row has none, because a name that is set asks for a
        // rename.
        if (!name.isEmpty())
            changes.name = name;
        changes.songIdsToAdd = add;
        changes.entryIdsToRemove = remove;
        const auto outcome =
            runTask(h.api->updatePlaylist(u"playlist_personal_normal/1"_s, changes));
        QVERIFY(!outcome.failed() && *outcome.value);

        const FakeRequest request = fake.requestsFor(u"SYNO.AudioStation.Playlist"_s).last();
        QCOMPARE(request.method, u"POST"_s);
        // The parameters of a write belong in the body; nothing may be left in the URL.
        QVERIFY(request.query.isEmpty());
        QueryParams expected;
        // Keys and values are parallel lists. Joined to pairs, they also check the order in which
        // the form is written.
        for (qsizetype i = 0; i < formKeys.size(); ++i)
            expected.append({formKeys.at(i), formValues.at(i)});
        QCOMPARE(FakeAudioStation::paramsOf(request), expected);
        // A correct form is only half of it: the fake carries the change out, so its library shows
        // whether the request meant the right thing.
        QCOMPARE(fake.library().playlist(u"playlist_personal_normal/1"_s)->songIds, entriesAfter);
        if (!name.isEmpty())
            QCOMPARE(
                fake.library().playlist(u"playlist_personal_normal/1"_s)->entry.value(u"name"_s),
                QJsonValue(name));
    }

    void createAndDeletePlaylists()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        const auto created = runTask(h.api->createPlaylist(u"Night & Day"_s));
        // The outcome holds an optional id, hence the two dereferences below: the first opens the
        // outcome's value, the second the id.
        QVERIFY(created.value->has_value());
        const FakeRequest create =
            fake.requestsFor(u"SYNO.AudioStation.Playlist"_s, u"create"_s).last();
        QCOMPARE(param(create, u"name"_s), u"Night & Day"_s);
        QCOMPARE(param(create, u"library"_s), u"personal"_s);
        QVERIFY(fake.library().playlist(**created.value));

        QVERIFY(*runTask(h.api->deletePlaylist(**created.value)).value);
        QVERIFY(!fake.library().playlist(**created.value));

        // A refused write is a failure, never a quiet false.
        const auto refused = runTask(h.api->deletePlaylist(u"no such list"_s));
        QVERIFY(refused.failed());
        // The server's own error code is kept, so the caller can tell a missing playlist from
        // other failures.
        QCOMPARE(refused.failureAs<HttpError>()->error()->code, u"SU_404"_s);
    }

    void ratingsAndFavourites()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // The album and artist ids are passed along to show that they are ignored: the server
        // rates songs only, so the one request carries just the song's id.
        QVERIFY(*runTask(h.api->star(ItemIds{u"music_201"_s, u"A B 0"_s, u"C&D 1"_s})).value);
        FakeRequest request = fake.requestsFor(u"SYNO.AudioStation.Song"_s, u"setrating"_s).last();
        QCOMPARE(param(request, u"rating"_s), u"5"_s);
        QCOMPARE(param(request, u"id"_s), u"music_201"_s);
        // Five parameters and no more, so the other two ids have not slipped in under some other
        // name.
        QCOMPARE(FakeAudioStation::paramsOf(request).size(), 5);
        QVERIFY(*runTask(h.api->unstar(ItemIds{u"music_201"_s, {}, {}})).value);
        request = fake.requestsFor(u"SYNO.AudioStation.Song"_s, u"setrating"_s).last();
        // Removing a favourite sets the rating to 0. Any lower rating the song had before it was
        // starred does not come back.
        QCOMPARE(param(request, u"rating"_s), u"0"_s);
        QVERIFY(*runTask(h.api->setRating(3, ItemIds{u"music_101"_s, {}, {}})).value);
        const auto song = runTask(h.api->getSong(u"music_101"_s));
        QCOMPARE((*song.value)->rating, 3);
        // A rating of 3 also ends the favourite state that this song had with its 5 in the
        // fixture.
        QVERIFY(!(*song.value)->starred);
        // A song that the server does not know gives an empty result, not a failure.
        QVERIFY(!runTask(h.api->getSong(u"music_999"_s)).value->has_value());
    }

    void topSongsByArtistName()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // The connector searches by the artist's name. The id "C&D 1" ends with a list position
        // that means nothing to the server.
        const auto songs = runTask(h.api->getTopSongs(u"C&D 1"_s, u"C&D"_s, 5));
        QCOMPARE(songs.value->size(), 1);
        const FakeRequest request = fake.requestsFor(u"SYNO.AudioStation.Song"_s, u"list"_s).last();
        QCOMPARE(request.queryValue(u"artist"_s), u"C&D"_s);
        // The request asks for 30 songs although the caller wants 5, so the limit sent is not the
        // count passed in.
        QCOMPARE(request.queryValue(u"limit"_s), u"30"_s);
        // queryValue() gives the decoded text, so the raw target is checked too: with a bare "&"
        // the name would end after the "C".
        QVERIFY(request.target.contains(u"artist=C%26D"_s));
    }

    void lyrics()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // This song has a lyric of its own, so it is the only result, and it carries the song's
        // id.
        const auto own =
            runTask(h.api->getLyrics(u"C&D"_s, 5, std::nullopt, u"music_101"_s, u"Opening"_s));
        QCOMPARE(own.value->size(), 1);
        QCOMPARE(own.value->first().plugin, u"AudioStation API"_s);
        QCOMPARE(own.value->first().id, u"music_101"_s);
        QVERIFY(own.value->first().lyric.startsWith(u"[00:01.00]"_s));

        // A blank lyric falls back on the server's search, each candidate once.
        const auto found =
            runTask(h.api->getLyrics(u"C&D"_s, 5, std::nullopt, u"music_102"_s, u"A B"_s));
        QCOMPARE(found.value->size(), 2);
        QCOMPARE(found.value->at(0).lyric, u"[00:02.00]Found once"_s);
        QCOMPARE(found.value->at(1).plugin, u"othersource"_s);
        // The search is made with the title and artist given by the caller, and their count of 5
        // goes out as the limit.
        const FakeRequest search = fake.requestsFor(u"SYNO.AudioStation.LyricsSearch"_s).last();
        QCOMPARE(search.queryValue(u"title"_s), u"A B"_s);
        QCOMPARE(search.queryValue(u"artist"_s), u"C&D"_s);
        QCOMPARE(search.queryValue(u"limit"_s), u"5"_s);
    }

    void serverInfo()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // The sign-in has saved once already; the counter is reset so that only the saves of
        // getServerInfo() are counted.
        h.saves = 0;
        const auto info = runTask(h.api->getServerInfo());
        QCOMPARE(info.value->type, u"Audio Station"_s);
        QCOMPARE(info.value->serverVersion, u"7.0.4-7092"_s);
        QCOMPARE(info.value->scanStatus->count, 4);
        QVERIFY(!info.value->scanStatus->scanning);
        // The answer is not only returned but also kept in the server's configuration, and that is
        // what the single save writes.
        QCOMPARE(h.config->info->scanStatus->count, 4);
        QCOMPARE(h.saves, 1);

        FakeAudioStation bare;
        bare.omitApis({u"SYNO.AudioStation.Info"_s});
        AudioStationHarness b({bare.baseUrl()});
        QVERIFY(b.login());
        b.saves = 0;
        const auto plain = runTask(b.api->getServerInfo());
        QCOMPARE(plain.value->type, u"Audio Station"_s);
        QCOMPARE(plain.value->scanStatus->count, 0);
        QVERIFY(!b.config->info);
        QCOMPARE(b.saves, 0);
        QVERIFY(bare.requestsFor(u"SYNO.AudioStation.Info"_s).isEmpty());
    }

    void unsupportedOperationsSendNothing()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        // Taken after the login, whose own requests must not count.
        const int before = fake.http().requestCount();
        QVERIFY(!runTask(h.api->getAlbum(u"A B 0"_s)).value->has_value());
        QVERIFY(!runTask(h.api->getArtist(u"C&D 1"_s)).value->has_value());
        QVERIFY(runTask(h.api->getSimilarSongs(u"music_101"_s, 10)).value->isEmpty());
        // Reads that the server cannot serve come back empty and a scrobble passes quietly, but a
        // deletion must fail: the caller would otherwise believe that the files are gone.
        QVERIFY(
            runTask(h.api->deleteItems({u"music_101"_s})).failureAs<UnsupportedOperationError>());
        QVERIFY(!runTask(h.api->scrobble(u"music_101"_s, true, 0)).failed());
        QCOMPARE(fake.http().requestCount(), before);
    }

    // An API the server does not list is treated as a missing feature, not as an error. Reads give
    // empty lists, writes give false or no id, and no request goes out on a guessed path.
    void missingApisGiveEmptyResults()
    {
        FakeAudioStation fake;
        fake.omitApis({u"SYNO.AudioStation.Playlist"_s, u"SYNO.AudioStation.Song"_s});
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        QVERIFY(runTask(h.api->getPlaylists()).value->isEmpty());
        QVERIFY(!runTask(h.api->createPlaylist(u"x"_s)).value->has_value());
        QVERIFY(!*runTask(h.api->deletePlaylist(u"x"_s)).value);
        QVERIFY(!*runTask(h.api->setRating(5, ItemIds{u"music_101"_s, {}, {}})).value);
        QVERIFY(runTask(h.api->getSongs(500, 0)).value->isEmpty());
        QVERIFY(fake.http().requestsTo(u"/webapi/AudioStation/playlist.cgi"_s).isEmpty());
    }

    void streamAndCoverUrls()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        // The session id is part of the URL, so before the sign-in there is no usable one and the
        // result is empty.
        const QString before = h.api->getCoverUrl(u"music_101"_s, {}, {}, {});
        QVERIFY(before.isEmpty()); // no session yet
        QVERIFY(h.login());
        const QString sid = fake.lastSid();
        const QString base = fake.baseUrl() + u"webapi/AudioStation/"_s;

        // Original quality streams the file as it is; the requested format, here opus, plays no
        // part.
        QCOMPARE(
            h.api->getStreamUrl(u"music_101"_s, AudioFormat::opus, {}, AudioQuality::origin),
            base +
                u"stream.cgi?api=SYNO.AudioStation.Stream&version=2&method=stream&id=music_101&_sid="_s +
                sid);
        // Any other quality than the original would need conversion; for high quality the URL asks
        // for mp3 even though the caller named aac.
        QCOMPARE(
            h.api->getStreamUrl(u"music_101"_s, AudioFormat::aac, {}, AudioQuality::high),
            base +
                u"stream.cgi/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&id=music_101&_sid="_s +
                sid);

        // An album's cover is found by album title and artist name. The id "A B 0" does not
        // appear, since its position is the connector's own addition.
        const QString album =
            h.api->getCoverUrl(u"A B 0"_s, u"A B"_s, u"C&D"_s, {}, CoverType::album);
        QCOMPARE(
            album,
            base +
                u"cover.cgi?api=SYNO.AudioStation.Cover&method=getcover&version=1&library=all&album_name=A%20B&album_artist_name=C%26D&_sid="_s +
                sid);
        // Characters outside ASCII and spaces are escaped, while brackets and the exclamation mark
        // stay as they are.
        QVERIFY(h.api->getCoverUrl(u"x"_s, {}, u"周 (live)!"_s, {}, CoverType::artist)
                    .contains(u"&artist_name=%E5%91%A8%20(live)!&_sid="_s));
        QCOMPARE(
            h.api->getCoverUrl(u"music_101"_s, {}, {}, {}),
            base +
                u"cover.cgi?api=SYNO.AudioStation.Cover&method=getsongcover&version=1&library=all&id=music_101&_sid="_s +
                sid);
        // The session id is not part of a cover's cache key.
        QCOMPARE(
            cacheKeyForUrl(album),
            u"/webapi/AudioStation/cover.cgi?api=SYNO.AudioStation.Cover&method=getcover&version=1&library=all&album_name=A%20B&album_artist_name=C%26D"_s);

        // The URLs work against the server as they are.
        for (const QString &url : {album, h.api->getStreamUrl(u"music_101"_s, AudioFormat::mp3, {},
                                                              AudioQuality::origin)}) {
            HttpRequest request;
            // Strict parsing takes the URL as written. The tolerant mode would repair bad escapes
            // and so hide a mistake in the URL builder.
            request.url = QUrl(url, QUrl::StrictMode);
            // The answers are media data, so they are taken as bytes and not parsed as JSON.
            request.responseType = HttpResponseType::bytes;
            const auto answer = runTask(h.client.send(request));
            QVERIFY2(!answer.failed(), qPrintable(url));
            QCOMPARE(answer.value->statusCode, 200);
        }
        // Seen from the server, the escaped names decode to the original ones, which closes the
        // circle from the record to the request.
        const FakeRequest cover = fake.requestsFor(u"SYNO.AudioStation.Cover"_s).last();
        QCOMPARE(cover.queryValue(u"album_name"_s), u"A B"_s);
        QCOMPARE(cover.queryValue(u"album_artist_name"_s), u"C&D"_s);
    }
};

VELLORIA_TEST_MAIN(TestAudioStationOperations)
#include "tst_audiostationoperations.moc"
