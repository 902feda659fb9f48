/*
 * Checks how JSON objects from a Navidrome server, in its own form and in the Subsonic form,
 * become Song, Album and Artist records. Fixture objects are mapped as they stand or with single
 * keys changed or removed, and the results are compared with written-out values or an expected
 * parse error. The later tests instead run a whole set of mappings over the same object read from
 * a parsed page and from a QJsonObject, and ask only that both agree. A manual clock is installed
 * around each test, so times that fall back to the present can be compared exactly.
 */
#include "core/clock.h"
#include "fakenavidrome.h"
#include "jsonsources.h"
#include "servers/mserror.h"
#include "servers/navidrome/navidromemapping.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

QJsonObject item(const QString &fixture, int index)
{
    // A wrong index or a fixture that is no array gives an empty object here, not a crash, so the
    // mistake shows up later as a failed mapping or comparison.
    return FakeNavidrome::fixtureJson(fixture).array().at(index).toObject();
}

// Every mapping of one object, and whether it is listed by either id.
QStringList everyMapping(const JsonView &object)
{
    // The object goes through each mapping whether or not it is of that kind, so refusals are
    // compared as well as records. The position in the list tells which mapping differed when a
    // comparison reports an index.
    return {mappingOutcome([&] { return songFromNavidromeJson(object); }),
            mappingOutcome([&] { return songFromNavidromePlaylistEntry(object); }),
            mappingOutcome([&] { return songFromSubsonicJson(object); }),
            mappingOutcome([&] { return albumFromNavidromeJson(object); }),
            mappingOutcome([&] { return artistFromNavidromeJson(object); }),
            mappingOutcome([&] { return playlistFromNavidromeJson(object); }),
            mappingOutcome([&] { return similarArtistFromSubsonicJson(object); }),
            hasNavidromeId(object) ? u"listed"_s : u"left out"_s,
            hasNavidromeId(object, "mediaFileId"_L1) ? u"entry listed"_s : u"entry left out"_s};
}

QDateTime utc(const char *iso)
{
    // The Z suffix makes the parsed time UTC; the change to local time keeps the same instant.
    // QDateTime compares instants, so the expected values hold in whatever time zone the tests
    // run.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toLocalTime();
}

// Replaces (or with an undefined value removes) one key.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    // Undefined stands for an absent key, while Null goes to the other branch and is stored as a
    // real null. The object is taken by value, so calls can be nested without changing the
    // fixture's copy.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Passes only if the call throws an MSError of the parse error type; an exception of another type
// is not caught here. The test macros return from this helper alone, so the calling test is marked
// failed but goes on with its next check.
template <typename F> void expectParseError(F &&map)
{
    try {
        map();
        QFAIL("the item was accepted");
    } catch (const MSError &e) {
        QCOMPARE(e.info().type, MSExceptionType::responseParseError);
    }
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. The clock is the only state the tests share.
class TestNavidromeMapping : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The clock is handed over as a pointer to a member,
    // so cleanup has to take it back before this object is gone.
    void init() { setAppClock(&m_clock); }
    void cleanup() { setAppClock(nullptr); }

    void fullSong()
    {
        const Song song = songFromNavidromeJson(item(u"songs"_s, 0));
        QCOMPARE(song.id, u"2c4e6a8b0d1f3a5c7e9b"_s);
        QCOMPARE(song.title, u"Tidal Lines"_s);
        QCOMPARE(song.albumId, u"al-9f1e"_s);
        QCOMPARE(song.artists, QStringList{u"The Quay"_s});
        QCOMPARE(song.albumArtistIds, QStringList{u"ar-11"_s});
        // The expected cover id is "mf-" followed by the song's own id; the Subsonic form of this
        // song carries a further suffix.
        QCOMPARE(song.coverArtId, std::optional(u"mf-2c4e6a8b0d1f3a5c7e9b"_s));
        QCOMPARE(song.discSubtitle, std::optional(u"Morning"_s));
        QCOMPARE(song.track, std::optional(3));
        QCOMPARE(song.year, std::optional(2019));
        QCOMPARE(song.size, qint64(8624113));
        // 215.73 s: whole seconds, cut toward zero.
        QCOMPARE(song.duration, 215);
        QCOMPARE(song.bitRate, 987);
        QCOMPARE(song.lastPlayTime, std::optional(utc("2024-02-10T08:30:00Z")));
        // "starred" false wins over a "starredAt" time.
        QCOMPARE(song.starred, std::nullopt);
        QCOMPARE(song.createTime, std::optional(utc("2023-04-18T21:14:05.123Z")));
        // Line times are written as minutes, seconds and three digits of milliseconds, so 61.005
        // seconds reads [01:01.005].
        QCOMPARE(song.lyric, std::optional(u"[00:01.500] Out on the water\n"
                                           u"[01:01.005] Lights on the quay\n"_s));
        QCOMPARE(song.rating, 4);
        QCOMPARE(song.trackGain, -6.25);
        QCOMPARE(song.albumGain, -7.5);
        QCOMPARE(song.trackPeak, 0.95);
        QCOMPARE(song.type, u"navidrome"_s);
        QCOMPARE(song.contentType, std::nullopt);
        QCOMPARE(song.removeId, std::nullopt);
        QVERIFY(!song.titleAlpha.isEmpty());
    }

    void sparseSong()
    {
        const Song song = songFromNavidromeJson(item(u"songs"_s, 1));
        QCOMPARE(song.coverArtId, std::nullopt);
        QCOMPARE(song.albumArtists, QStringList());
        // No "createdAt": no time, and not the current one either.
        QCOMPARE(song.createTime, std::nullopt);
        QCOMPARE(song.starred, std::optional(utc("2024-01-01T19:04:05Z")));
        QCOMPARE(song.year, std::optional(1970));
        QCOMPARE(song.track, std::nullopt);
        QCOMPARE(song.playCount, 0);
        QCOMPARE(song.lyric, std::nullopt);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at zero: these
        // three pass only for an exact 0.0.
        QCOMPARE(song.albumPeak, 0.0);
        QCOMPARE(song.trackGain, 0.0);
        QCOMPARE(song.albumGain, 0.0);
    }

    void badSongFailsTheItem_data()
    {
        // Each row spoils one key of the full song, which maps without error in fullSong, so a
        // failure can only come from that key.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no duration") << u"duration"_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("duration not a number") << u"duration"_s << QJsonValue(u"long"_s);
        QTest::newRow("no title") << u"title"_s << QJsonValue(QJsonValue::Undefined);
        // Differs from the row above: the key is present and holds null, and that must be refused
        // too.
        QTest::newRow("title null") << u"title"_s << QJsonValue(QJsonValue::Null);
        QTest::newRow("no hasCoverArt") << u"hasCoverArt"_s << QJsonValue(QJsonValue::Undefined);
        // A number written as text is refused for the size, though the duration accepts one.
        QTest::newRow("size as text") << u"size"_s << QJsonValue(u"100"_s);
        QTest::newRow("bitRate with a fraction") << u"bitRate"_s << QJsonValue(320.5);
        QTest::newRow("starred as text") << u"starred"_s << QJsonValue(u"true"_s);
        QTest::newRow("path a number") << u"path"_s << QJsonValue(7);
    }

    void badSongFailsTheItem()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const QJsonObject bad = with(item(u"songs"_s, 0), key, value);
        expectParseError([&] { songFromNavidromeJson(bad); });
    }

    void durationAsTextStillReads()
    {
        // A number's text form is read too: only the value matters.
        const QJsonObject song = with(item(u"songs"_s, 1), u"duration"_s, u"98.9"_s);
        // 98.9 must give 98; rounding would give 99.
        QCOMPARE(songFromNavidromeJson(song).duration, 98);
    }

    void subsonicSongs()
    {
        // The songs sit three keys deep. A missing key on the way gives an empty array, and the
        // checks below then fail on empty objects.
        const QJsonArray songs = FakeNavidrome::fixtureJson(u"topSongs"_s)
                                     .object()[u"subsonic-response"_s][u"topSongs"_s][u"song"_s]
                                     .toArray();
        const Song full = songFromSubsonicJson(songs.at(0).toObject());
        QCOMPARE(full.coverArtId, std::optional(u"mf-2c4e6a8b0d1f3a5c7e9b_64b1f2a0"_s));
        QCOMPARE(full.rating, 4);
        QCOMPARE(full.starred, std::optional(utc("2023-05-01T12:00:00Z")));
        QCOMPARE(full.lastPlayTime, std::optional(utc("2024-02-10T08:30:00Z")));
        QCOMPARE(full.contentType, std::optional(u"audio/flac"_s));
        QCOMPARE(full.type, u"music"_s);
        QCOMPARE(full.duration, 215);

        const Song bare = songFromSubsonicJson(songs.at(1).toObject());
        // An empty title is accepted from Subsonic, while the server's own form refuses a song
        // without one.
        QCOMPARE(bare.title, QString());
        QCOMPARE(bare.track, std::optional(1));
        QCOMPARE(bare.year, std::optional(1970));
        // Here the creation time falls back to the present, where the sparse song of the other
        // form has none. The comparison relies on the clock standing still between mapping and
        // check.
        QCOMPARE(bare.createTime, std::optional(m_clock.now()));
        QCOMPARE(bare.type, QString());
        QCOMPARE(bare.coverArtId, std::nullopt);
    }

    void albums()
    {
        const Album full = albumFromNavidromeJson(item(u"albums"_s, 0));
        QCOMPARE(full.id, u"al-9f1e"_s);
        // An album's cover id is its own id, with no prefix, unlike a song's.
        QCOMPARE(full.coverArtId, u"al-9f1e"_s);
        QCOMPARE(full.title, u"Harbour Lights"_s);
        QCOMPARE(full.year, 2019);
        QCOMPARE(full.duration, 2710);
        QCOMPARE(full.rating, 3.0);
        // "starred" false decides: the server keeps "starredAt" after an unstar.
        QCOMPARE(full.starred, std::nullopt);
        QCOMPARE(full.createdTime, utc("2023-04-18T21:14:05Z"));
        QCOMPARE(full.albumArtists, QStringList{u"The Quay"_s});

        const Album sparse = albumFromNavidromeJson(item(u"albums"_s, 1));
        QCOMPARE(sparse.year, 1970);
        QCOMPARE(sparse.duration, 0);
        // Starred without a time: since it was read.
        QCOMPARE(sparse.starred, std::optional(m_clock.now()));
        QCOMPARE(sparse.createdTime, m_clock.now());
        QVERIFY(!sparse.titleAlpha.isEmpty());
        // Without album artists of their own the artists are all there is.
        QCOMPARE(sparse.artists, QStringList{u"周 岚"_s});
        QCOMPARE(sparse.albumArtists, QStringList());
        // With the single artist name and id both removed, the artists must still be found: the
        // name "The Quay" and the id "ar-11", as in the full album.
        const Album newer = albumFromNavidromeJson(
            with(with(item(u"albums"_s, 0), u"artist"_s, QJsonValue::Undefined), u"artistId"_s,
                 QJsonValue::Undefined));
        QCOMPARE(newer.artists, QStringList{u"The Quay"_s});
        QCOMPARE(newer.artistIds, QStringList{u"ar-11"_s});

        // The song count and the id are required: a missing count or a null id fails the whole
        // album, even though the same sparse album is accepted above.
        expectParseError([] {
            albumFromNavidromeJson(
                with(item(u"albums"_s, 1), u"songCount"_s, QJsonValue::Undefined));
        });
        expectParseError(
            [] { albumFromNavidromeJson(with(item(u"albums"_s, 1), u"id"_s, QJsonValue::Null)); });
    }

    void artists()
    {
        const Artist full = artistFromNavidromeJson(item(u"artists"_s, 0));
        QCOMPARE(full.biography, std::optional(u"A band from the coast."_s));
        QCOMPARE(full.albumCount, 2);
        QCOMPARE(full.songCount, std::optional(21));
        QCOMPARE(full.rating, std::optional(5));
        QCOMPARE(full.size, std::optional(210032000.0));
        QCOMPARE(full.starred, std::optional(utc("2024-02-01T10:00:00Z")));
        QCOMPARE(full.artistImageUrl, std::nullopt);

        const Artist sparse = artistFromNavidromeJson(item(u"artists"_s, 1));
        QCOMPARE(sparse.starred, std::nullopt);
        QCOMPARE(sparse.songCount, std::nullopt);
        QCOMPARE(sparse.biography, std::nullopt);

        QStringList indexTypes;
        // The letters are collected in fixture order, so adding or moving one of the first four
        // artists changes the expected list.
        for (int i = 0; i < 4; ++i)
            indexTypes.append(artistFromNavidromeJson(item(u"artists"_s, i)).indexType);
        QCOMPARE(indexTypes, (QStringList{u"T"_s, u"Z"_s, u"#"_s, u"#"_s}));

        // The counts and the size are left out when zero.
        QJsonObject bare = item(u"artists"_s, 2);
        bare.remove(u"albumCount"_s);
        bare.remove(u"size"_s);
        bare.remove(u"starred"_s);
        const Artist empty = artistFromNavidromeJson(bare);
        QCOMPARE(empty.albumCount, 0);
        QCOMPARE(empty.size, std::nullopt);
        QCOMPARE(empty.starred, std::nullopt);
        expectParseError(
            [] { artistFromNavidromeJson(with(item(u"artists"_s, 1), u"size"_s, u"big"_s)); });
        // The text "1" would read as a number, yet an album count must not be text; a song's
        // duration is more lenient.
        expectParseError(
            [] { artistFromNavidromeJson(with(item(u"artists"_s, 1), u"albumCount"_s, u"1"_s)); });
    }

    // Current servers leave a key out while its value is empty: it reads as
    // that value. "starred" still decides over "starredAt" when both are there.
    void omittedKeysReadAsEmpty_data()
    {
        // The fixture column is an index into the songs, and the field column picks which part of
        // the result the test turns into text.
        QTest::addColumn<int>("fixture"); // 1: the favourite
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("starred: starredAt alone is no star")
            << 1 << QStringList{u"starred"_s} << u"starred"_s << u"none"_s;
        QTest::newRow("starred and starredAt")
            << 0 << QStringList{u"starred"_s, u"starredAt"_s} << u"starred"_s << u"none"_s;
        // The star itself remains, only its time is gone, so the song counts as starred since the
        // present moment.
        QTest::newRow("starredAt of a favourite")
            << 1 << QStringList{u"starredAt"_s} << u"starred"_s << u"now"_s;
        // The expected text joins two values: the play count, a space, then the last play time.
        QTest::newRow("playCount and playDate")
            << 0 << QStringList{u"playCount"_s, u"playDate"_s} << u"plays"_s << u"0 none"_s;
        QTest::newRow("rating") << 0 << QStringList{u"rating"_s} << u"rating"_s << u"0"_s;
        QTest::newRow("discSubtitle")
            << 0 << QStringList{u"discSubtitle"_s} << u"discSubtitle"_s << u"none"_s;
    }

    void omittedKeysReadAsEmpty()
    {
        QFETCH(int, fixture);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QJsonObject object = item(u"songs"_s, fixture);
        for (const QString &key : removed)
            object.remove(key);
        const Song song = songFromNavidromeJson(object);
        // A missing time is tested before the value is read. A time other than the clock's is
        // spelled out, so a failed row shows what was mapped.
        const auto dateText = [this](const std::optional<QDateTime> &time) {
            return !time ? u"none"_s : *time == m_clock.now() ? u"now"_s : time->toString();
        };
        QString got;
        // An unknown field name ends in the last branch and is checked as the disc subtitle, so a
        // row for a new field needs a branch of its own.
        if (field == u"starred"_s)
            got = dateText(song.starred);
        else if (field == u"plays"_s)
            got = QString::number(song.playCount) + u' ' + dateText(song.lastPlayTime);
        else if (field == u"rating"_s)
            got = QString::number(song.rating);
        else
            got = song.discSubtitle.value_or(u"none"_s);
        QCOMPARE(got, expected);
    }

    // The list reads map objects of a parsed page; the single reads, QJsonObjects.
    void fixtureObjectsMapAlikeFromAParsedPage_data()
    {
        QTest::addColumn<QString>("fixture");
        for (const char *name :
             {"songs", "albums", "artists", "playlists", "playlist_tracks", "minimal_items"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void fixtureObjectsMapAlikeFromAParsedPage()
    {
        QFETCH(QString, fixture);
        const JsonReply page(jsonAnswer(FakeNavidrome::fixture(fixture)));
        const QJsonDocument decoded = FakeNavidrome::fixtureJson(fixture);
        if (decoded.isObject()) { // items by name
            for (const QString &key : decoded.object().keys()) {
                // The view only points at these bytes, so they need a name that outlives the call;
                // a view of a temporary would dangle.
                const QByteArray name = key.toLatin1();
                QCOMPARE(everyMapping(page.root().value(QLatin1StringView(name))),
                         everyMapping(decoded[key].toObject()));
            }
            return;
        }
        // Without this an empty page would pass, since the loop below would compare nothing.
        QVERIFY(page.root().size() > 0);
        QCOMPARE(page.root().size(), decoded.array().size());
        qsizetype index = 0;
        // A failed comparison leaves only the lambda, so the remaining objects are still compared.
        // The index advances even then, which keeps both sides in step.
        page.root().forEach([&](const JsonView &object) {
            QCOMPARE(everyMapping(object), everyMapping(decoded[index++].toObject()));
        });
    }

    void subsonicSongsMapAlikeFromAParsedPage()
    {
        const JsonReply similar(jsonAnswer(FakeNavidrome::fixture(u"topSongs"_s)));
        const JsonView songs =
            similar.root().value("subsonic-response"_L1).value("topSongs"_L1).value("song"_L1);
        // Checked before the first song is taken, so a wrong path through the keys fails here.
        QCOMPARE(songs.size(), 2);
        QCOMPARE(everyMapping(songs.first()),
                 everyMapping(FakeNavidrome::fixtureJson(u"topSongs"_s)
                                  .object()[u"subsonic-response"_s][u"topSongs"_s][u"song"_s][0]
                                  .toObject()));
    }

    // Shapes the server may send, read from a parsed page and from a
    // QJsonObject: the same records, or the same failure.
    void objectShapesMapAlike_data()
    {
        QTest::addColumn<QByteArray>("text");
        // One object carries keys for songs, albums, artists and playlists together, so a single
        // row exercises several mappings.
        QTest::newRow("texts for numbers") << QByteArray(
            R"({"id":"a","title":"t","album":"b","albumId":"c","hasCoverArt":true,"size":"1",)"
            R"("duration":"98.9","bitRate":"320","songCount":"2","rating":"4","maxYear":"2001"})");
        QTest::newRow("numbers for texts") << QByteArray(
            R"({"id":7,"title":1,"name":2,"album":3,"albumId":4,"ownerName":5,"artist":6})");
        QTest::newRow("nulls") << QByteArray(
            R"({"id":"a","title":null,"album":"b","albumId":"c","hasCoverArt":false,"size":null,)"
            R"("duration":1,"bitRate":1,"starred":null,"playDate":null,"name":"n","songCount":0})");
        // The size is the largest unsigned 64-bit number, too big for a signed one, and
        // 9007199254740993 is 2^53 + 1, which a double turns into 9007199254740992. Both sources
        // must treat such values alike.
        QTest::newRow("big numbers") << QByteArray(
            R"({"id":"a","title":"t","album":"b","albumId":"c","hasCoverArt":false,)"
            R"("size":18446744073709551615,"duration":123456789012345678901234567890,"bitRate":1,)"
            R"("name":"n","songCount":9007199254740993,"public":true,"ownerName":"o"})");
        // Cutting -0.5 toward zero gives 0 and rounding down gives -1, so the two sources would
        // differ here if they cut differently.
        QTest::newRow("fractions") << QByteArray(
            R"({"id":"a","title":"t","album":"b","albumId":"c","hasCoverArt":true,"size":1.5,)"
            R"("duration":-0.5,"bitRate":128,"rgTrackGain":"-6.5","rgAlbumPeak":0.99,"playCount":2})");
        QTest::newRow("starred") << QByteArray(
            R"({"id":"a","name":"n","songCount":1,"starred":true,"starredAt":"2024-01-02T03:04:05Z",)"
            R"("playDate":"2024-02-03T04:05:06.789Z","createdAt":"bad date"})");
        // The row does not say which name counts, only that both sources choose the same one.
        QTest::newRow("a key twice")
            << QByteArray(R"({"id":"a","name":"first","name":"second","songCount":1})");
        // Separates the two id checks: "id" is present but empty, while "mediaFileId" has a value.
        QTest::newRow("empty and entry ids") << QByteArray(R"({"id":"","mediaFileId":"m1"})");
    }
    void objectShapesMapAlike()
    {
        QFETCH(QByteArray, text);
        // Only agreement is tested, so no expected records are written down; exact values belong
        // to the tests above.
        expectAlikeFromBothSources(text,
                                   [](const JsonView &object) { return everyMapping(object); });
    }

private:
    // Later than the fixture times expected above, so a fallback to the present cannot be mistaken
    // for a time that was read.
    ManualClock m_clock{QDateTime(QDate(2024, 6, 1), QTime(9, 30))};
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the class.
VELLORIA_TEST_MAIN(TestNavidromeMapping)
#include "tst_navidromemapping.moc"
