/*
 * Checks how Subsonic replies become songs, albums, artists, playlists and lyrics, and which
 * requests the API sends to get them. A test usually sets canned replies on a FakeSubsonic, opens
 * a SubsonicSession on it, runs one API call through runTask and compares the outcome with records
 * built by the helpers at the top. It then often reads the recorded request back from the fake to
 * check its parameters. Comparisons go through RecordFields, so a difference in a field the
 * expected record leaves at its default also counts. The tests share a frozen application clock,
 * because records whose reply gives no time are expected to carry the current one.
 */
#include "core/clock.h"
#include "logcapture.h"
#include "data/albumrecords.h"
#include "data/songrecords.h"
#include "recordfields.h"
#include "servers/subsonic/subsonicmapping.h"
#include "servers/xmlpullreader.h"
#include "subsonicsession.h"
#include "testenvironment.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Reads a text without a zone as UTC and returns the same instant in local time. Parsing first
// yields a local time; setTimeSpec then keeps the clock reading and changes only its zone, so
// "2022-02-03T04:05:06" means 04:05:06 UTC whatever zone the machine runs in. The final conversion
// moves the reading, not the instant.
QDateTime utc(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    time.setTimeSpec(Qt::UTC);
    return time.toLocalTime();
}

// Reads a text without a zone as local time. It is the counterpart of utc() for fixture times that
// carry no zone and must be taken as they stand.
QDateTime local(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Serves both as the reading of the test clock and as the default time in the record builders
// below. The two must stay the same value, or records without a time of their own would no longer
// match.
const QDateTime frozenNow(QDate(2024, 5, 6), QTime(7, 8, 9));

// Builds a song holding the values expected when a reply leaves attributes out: disc 1, track 1,
// year 1970 and the frozen time. Tests then overwrite only what their fixture states.
Song song(const QString &id, const QString &title, const QString &album, const QString &albumId,
          const QString &artist, const QString &artistId)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = album;
    s.albumId = albumId;
    // Null and empty differ here: a null artist leaves the list empty, while an empty but non-null
    // one gives a list with one empty text. The id below follows the same rule.
    if (!artist.isNull())
        s.artists = {artist};
    if (!artistId.isNull())
        s.artistIds = {artistId};
    s.discNumber = 1;
    s.track = 1;
    s.year = 1970;
    s.createTime = frozenNow;
    return s;
}

// Works on its own copy and returns it with the alpha keys filled in. Call it after the last field
// is set, since a title or artist changed afterwards would leave keys that belong to the old text.
Song keyed(Song s)
{
    computeSongAlphaKeys(s);
    return s;
}

// The songs of the "searchResult2" fixture: one with every attribute, one with
// none but its id, one in Chinese without a zone on its time.
QList<Song> searchFixtureSongs()
{
    Song full = song(u"s1"_s, u"Track 2 of Night"_s, u"Night Drive"_s, u"al1"_s,
                     u"The Lamplighters"_s, u"ar1"_s);
    full.discNumber = 2;
    full.track = 2;
    full.year = 2011;
    full.coverArtId = u"cv1"_s;
    full.size = 8123456;
    full.contentType = u"audio/flac"_s;
    full.suffix = u"flac"_s;
    full.starred = utc(u"2022-02-03T04:05:06"_s);
    full.duration = 245;
    full.bitRate = 931;
    full.path = u"The Lamplighters/Night Drive/2-02 Track 2 of Night.flac"_s;
    full.playCount = 17;
    full.createTime = utc(u"2021-06-01T08:30:00.000"_s);
    full.type = u"music"_s;
    full.rating = 4;

    // Title, album and album id are empty texts, but the null artist arguments leave both artist
    // lists empty. Everything else stays at the builder's defaults, including the frozen time.
    const Song bare = song(u"s2"_s, u""_s, u""_s, u""_s, QString(), QString());

    Song chinese = song(u"s3"_s, u"晴天"_s, u"叶惠美"_s, u"al3"_s, u"周杰伦"_s, u"ar3"_s);
    chinese.track = 3;
    chinese.year = 2003;
    chinese.size = 4100000;
    chinese.contentType = u"audio/mpeg"_s;
    chinese.suffix = u"mp3"_s;
    chinese.duration = 269;
    chinese.bitRate = 128;
    chinese.path = u"周杰伦/叶惠美/03 晴天.mp3"_s;
    // Taken as local time because the fixture gives no zone; utc() here would shift the instant on
    // a machine that is not on UTC.
    chinese.createTime = local(u"2019-05-04T03:02:01"_s);
    chinese.type = u"music"_s;
    return {keyed(full), keyed(bare), keyed(chinese)};
}

// Builds an album with the defaults expected for missing attributes, under the same null rule for
// the artist as song().
Album album(const QString &id, const QString &title, const QString &artist, const QString &artistId)
{
    Album a;
    a.id = id;
    // The album's own id is the expected cover id. No test in this file overrides it, so the list
    // and single album reads are both held to it.
    a.coverArtId = id;
    a.title = title;
    if (!artist.isNull())
        a.artists = {artist};
    if (!artistId.isNull())
        a.artistIds = {artistId};
    a.year = 1970;
    a.createdTime = frozenNow;
    return a;
}

// Album counterpart of the song overload, and likewise the last step, once the title and artists
// are final.
Album keyed(Album a)
{
    computeAlbumAlphaKeys(a);
    return a;
}

// Builds an artist with a rating of 0 and, unless told otherwise, no albums. The index letter is
// passed in and not derived from the name, so a test states the expected letter outright.
Artist artist(const QString &id, const QString &name, const QString &indexType, int albumCount = 0)
{
    Artist a;
    a.id = id;
    a.name = name;
    a.indexType = indexType;
    a.albumCount = albumCount;
    a.rating = 0;
    return a;
}

// Both times start at the frozen clock, which is what a playlist without times in its reply is
// compared with.
Playlist playlist(const QString &id, const QString &name)
{
    Playlist p;
    p.id = id;
    p.name = name;
    p.createTime = frozenNow;
    p.updateTime = frozenNow;
    return p;
}

// Strips the parameters that go with every signed request and keeps the rest in the order sent, so
// comparing the result with a list checks presence, absence and order at once. removeOne drops a
// single occurrence, so an authentication key sent twice would remain and fail the comparison.
QStringList ownKeys(const FakeRequest &request)
{
    QStringList keys = request.queryKeys();
    for (const QString &auth : {u"u"_s, u"s"_s, u"t"_s, u"v"_s, u"c"_s})
        keys.removeOne(auth);
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row; the two must be renamed
// together.
class TestSubsonicReads : public QObject {
    Q_OBJECT

    ManualClock m_clock{frozenNow};

private Q_SLOTS:
    // Runs once before the first test, so the clock is frozen before any reply is mapped.
    void initTestCase() { setAppClock(&m_clock); }
    // The clock is a member of this object, so the application must let go of the pointer before
    // the object is destroyed.
    void cleanupTestCase() { setAppClock(nullptr); }

    void songsPageIsASearchOfEverything()
    {
        // The session is built on the fake, so the fake is declared first and, by the order of
        // destruction in C++, outlives it.
        FakeSubsonic fake;
        fake.serveFixture(u"search2"_s, u"searchResult2"_s);
        SubsonicSession session(fake);
        SongQuery query;
        // Both filters are set, yet the songs expected below include unstarred ones and one by
        // another artist, and the request carries no key for either. This pins down that a song
        // page is not narrowed by the query.
        query.starredOnly = true;
        query.artistId = u"ar1"_s;
        // getSongs takes the end of the range before its start. The range 500 to 1000 must become
        // songCount 1000 - 500 = 500 and songOffset 500.
        const auto outcome = runTask(session.api->getSongs(1000, 500, query));
        QVERIFY(!outcome.failed());
        QCOMPARE(RecordFields::of(*outcome.value), RecordFields::of(searchFixtureSongs()));
        const QList<Song> songs = *outcome.value;
        // The expected songs got their keys from computeSongAlphaKeys, so an error in that
        // function could cancel out in the comparison above. These literals state the actual
        // result: the initials of the Chinese texts, such as "qt" for a two-character title.
        QCOMPARE(songs[2].titleAlpha, u"qt"_s);
        QCOMPARE(songs[2].artistAlpha, u"zjl"_s);
        QCOMPARE(songs[2].albumAlpha, u"yhm"_s);

        const FakeRequest request = fake.requestsTo(u"search2"_s).first();
        QCOMPARE(ownKeys(request),
                 (QStringList{u"query"_s, u"artistCount"_s, u"albumCount"_s, u"songCount"_s,
                              u"artistOffset"_s, u"albumOffset"_s, u"songOffset"_s}));
        // The search text is a pair of quote characters, not an empty parameter.
        QCOMPARE(request.queryValue(u"query"_s), u"\"\""_s);
        QCOMPARE(request.queryValue(u"songCount"_s), u"500"_s);
        QCOMPARE(request.queryValue(u"songOffset"_s), u"500"_s);
        // Artists and albums are not wanted in a song page, so the search asks for none of them.
        QCOMPARE(request.queryValue(u"artistCount"_s), u"0"_s);
    }

    // A successful envelope with nothing inside is an empty page and not an error.
    void songPagesWithoutAPayloadAreEmpty()
    {
        FakeSubsonic fake;
        fake.serveXml(u"search2"_s, FakeSubsonicReplies::envelope({}));
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getSongs(500, 0));
        QVERIFY(!outcome.failed());
        QVERIFY(outcome.value->isEmpty());
    }

    // Rows share one copy of a text they repeat, next to each other or not,
    // and read exactly as they would alone: an empty attribute stays empty and
    // a missing one missing, and texts that differ only in case stay apart.
    void repeatedTextsAreSharedAndReadAsAlone()
    {
        // Rows s1, s2 and s4 repeat the same texts, with s3 between them carrying others. s5 has
        // its attributes present but empty, s6 lacks them, and s7 repeats the texts of s1 in
        // another case. The checks below address the rows by index, so s1 is songs[0] and the
        // order matters.
        const QByteArray rows =
            R"(<searchResult2>)"
            R"(<song id="s1" title="One" album="Night" albumId="al1" artist="Mira" artistId="ar1" coverArt="al1" contentType="audio/mpeg" suffix="mp3" type="music"/>)"
            R"(<song id="s2" title="Two" album="Night" albumId="al1" artist="Mira" artistId="ar1" coverArt="al1" contentType="audio/mpeg" suffix="mp3" type="music"/>)"
            R"(<song id="s3" title="Three" album="Dawn" albumId="al2" artist="Vale" artistId="ar2" coverArt="al2" contentType="audio/flac" suffix="flac" type="music"/>)"
            R"(<song id="s4" title="Four" album="Night" albumId="al1" artist="Mira" artistId="ar1" coverArt="al1" contentType="audio/mpeg" suffix="mp3" type="music"/>)"
            R"(<song id="s5" title="Five" album="" albumId="" artist="" artistId="" coverArt="" contentType="" suffix="" type=""/>)"
            R"(<song id="s6" title="Six"/>)"
            R"(<song id="s7" title="Seven" album="night" albumId="AL1" artist="mira" artistId="AR1"/>)"
            R"(</searchResult2>)";
        FakeSubsonic fake;
        fake.serveXml(u"search2"_s, FakeSubsonicReplies::envelope(rows));
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getSongs(500, 0));
        QVERIFY(!outcome.failed());
        const QList<Song> songs = *outcome.value;
        QCOMPARE(songs.size(), 7);

        // Each row read from a reply of its own.
        XmlPullReader reader(FakeSubsonicReplies::envelope(rows));
        QList<Song> alone;
        // Maps every song element directly through songFromSubsonicElement, bypassing the list
        // call. The result is the yardstick for the list: sharing texts between rows must not
        // change any field.
        for (auto token = reader.readNext(); token != XmlPullReader::Token::EndDocument;
             token = reader.readNext()) {
            if (token == XmlPullReader::Token::StartElement && reader.name() == u"song")
                alone.append(songFromSubsonicElement(XmlAttributeView(reader)));
        }
        QCOMPARE(RecordFields::of(songs), RecordFields::of(alone));

        // Comparing the data pointers, not the texts, proves that the storage is shared, since
        // equal texts in separate copies would have different addresses. Index 1 directly follows
        // the first row; index 3 comes after a row with other values, so remembering only the
        // previous row would not be enough.
        for (int i : {1, 3}) {
            QCOMPARE(songs[i].album.constData(), songs[0].album.constData());
            QCOMPARE(songs[i].albumId.constData(), songs[0].albumId.constData());
            QCOMPARE(songs[i].artists.constData(), songs[0].artists.constData());
            QCOMPARE(songs[i].albumAlpha.constData(), songs[0].albumAlpha.constData());
            QCOMPARE(songs[i].contentType->constData(), songs[0].contentType->constData());
        }
        // A lookup that ignored case would hand this row "Night" and "al1" from the first one.
        QCOMPARE(songs[6].album, u"night"_s);
        QCOMPARE(songs[6].albumId, u"AL1"_s);
        QCOMPARE(songs[6].artists, QStringList{u"mira"_s});
        QCOMPARE(songs[6].artistIds, QStringList{u"AR1"_s});

        const Song &empty = songs[4];
        const Song &missing = songs[5];
        // QString treats null and empty as equal in a comparison, so only isNull can tell a
        // missing attribute from an empty one.
        QVERIFY(!empty.album.isNull() && empty.album.isEmpty());
        QVERIFY(missing.album.isNull());
        // An empty artist attribute still yields one entry, and a missing one yields none. The
        // optional fields below draw the same line between a present empty text and nullopt.
        QCOMPARE(empty.artists, QStringList{QString()});
        QVERIFY(missing.artists.isEmpty());
        QCOMPARE(empty.coverArtId, std::optional<QString>(QString()));
        QCOMPARE(missing.coverArtId, std::nullopt);
        QCOMPARE(empty.contentType, std::optional<QString>(QString()));
        QCOMPARE(missing.contentType, std::nullopt);
        // Whether a key is null is compared with the directly mapped row, because the equality of
        // texts checked earlier would not notice null turning into empty.
        QCOMPARE(empty.albumAlpha.isNull(), alone[4].albumAlpha.isNull());
        QCOMPARE(missing.albumAlpha.isNull(), alone[5].albumAlpha.isNull());
        QCOMPARE(missing.artistAlpha.isNull(), alone[5].artistAlpha.isNull());
    }

    void oneSong_data()
    {
        // The names in the first column are reply fixtures. Only the first holds a song; the other
        // two are successful replies in which the song is absent.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("found");
        QTest::newRow("a song payload") << u"song"_s << true;
        QTest::newRow("a payload of another name") << u"album"_s << false;
        QTest::newRow("no payload") << u"ping"_s << false;
    }

    void oneSong()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, found);
        FakeSubsonic fake;
        fake.serveFixture(u"getSong"_s, fixture);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getSong(u"s7"_s));
        // A reply without the song is a successful call with no result, so this must hold in every
        // row. The outer optional tells whether the call gave a value, the inner one whether a
        // song was found.
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->has_value(), found);
        QCOMPARE(fake.requestsTo(u"getSong"_s).first().queryValue(u"id"_s), u"s7"_s);
        // The comparison below dereferences the inner optional, which is empty for these rows.
        if (!found)
            return;
        Song expected =
            song(u"s7"_s, u"Harbour Lights"_s, u"Coastline"_s, u"al7"_s, u"Mira Vale"_s, u"ar7"_s);
        expected.track = 7;
        expected.year = 2016;
        expected.coverArtId = u"cv7"_s;
        expected.size = 6100200;
        expected.contentType = u"audio/mpeg"_s;
        expected.suffix = u"mp3"_s;
        expected.duration = 211;
        expected.bitRate = 256;
        expected.path = u"Mira Vale/Coastline/07 Harbour Lights.mp3"_s;
        expected.createTime = utc(u"2020-01-15T12:00:00.000"_s);
        expected.type = u"music"_s;
        QCOMPARE(RecordFields::of(**outcome.value), RecordFields::of(keyed(expected)));
    }

    void albumList()
    {
        FakeSubsonic fake;
        fake.serveFixture(u"getAlbumList2"_s, u"albumList2"_s);
        SubsonicSession session(fake);
        // Here the start comes before the end, the reverse of getSongs: 40 to 60 must become size
        // 20 at offset 40. Two orders are given but one type is sent, that of the first, so the
        // title order wins over random.
        const auto outcome = runTask(session.api->getAlbums(40, 60, {Sort::title, Sort::random}));
        QVERIFY(!outcome.failed());

        Album full = album(u"al1"_s, u"Night Drive"_s, u"The Lamplighters"_s, u"ar1"_s);
        full.year = 2011;
        full.duration = 2894;
        full.songCount = 12;
        full.starred = utc(u"2022-02-03T04:05:06"_s);
        full.rating = 5;
        full.createdTime = utc(u"2021-06-01T08:30:00.000"_s);
        // The null artist leaves both artist lists empty, and the year stays at the default of
        // 1970.
        Album titled = album(u"al2"_s, u"Titled Album"_s, QString(), QString());
        titled.duration = 600;
        titled.songCount = 3;
        titled.createdTime = local(u"2019-05-04T03:02:01"_s);
        Album chinese = album(u"al3"_s, u"叶惠美"_s, u"周杰伦"_s, u"ar3"_s);
        chinese.year = 2003;
        chinese.duration = 3120;
        chinese.songCount = 11;
        chinese.createdTime = local(u"2019-05-04T03:02:01"_s);
        // The album without an id is left out.
        QCOMPARE(RecordFields::of(*outcome.value),
                 RecordFields::of(QList<Album>{keyed(full), keyed(titled), keyed(chinese)}));

        const FakeRequest request = fake.requestsTo(u"getAlbumList2"_s).first();
        QCOMPARE(ownKeys(request), (QStringList{u"type"_s, u"size"_s, u"offset"_s}));
        QCOMPARE(request.queryValue(u"type"_s), u"alphabeticalByName"_s);
        QCOMPARE(request.queryValue(u"size"_s), u"20"_s);
        QCOMPARE(request.queryValue(u"offset"_s), u"40"_s);
    }

    void albumListOrders_data()
    {
        // Pairs an order of the application with the type value the server must receive for it.
        QTest::addColumn<Sort>("sort");
        QTest::addColumn<QString>("type");
        QTest::newRow("random") << Sort::random << u"random"_s;
        QTest::newRow("recently added") << Sort::recentAdd << u"newest"_s;
        QTest::newRow("title") << Sort::title << u"alphabeticalByName"_s;
        QTest::newRow("rating") << Sort::rating << u"highest"_s;
    }

    void albumListOrders()
    {
        QFETCH(Sort, sort);
        QFETCH(QString, type);
        FakeSubsonic fake(30);
        SubsonicSession session(fake);
        // The range 0 to 2 must give exactly two albums whichever order is asked for. The fake
        // answers from a generated library here, not from a fixture.
        QCOMPARE(runTask(session.api->getAlbums(0, 2, {sort})).value->size(), 2);
        QCOMPARE(fake.requestsTo(u"getAlbumList2"_s).first().queryValue(u"type"_s), type);
    }

    // An empty list of orders leaves no type to ask for. The call must fail before any request
    // goes out, which the count of zero confirms.
    void albumListWithoutAnOrderSendsNothing()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        QVERIFY(runTask(session.api->getAlbums(0, 10, {})).failed());
        QCOMPARE(fake.server().requestCount(), 0);
    }

    void oneAlbum()
    {
        FakeSubsonic fake;
        fake.serveFixture(u"getAlbum"_s, u"album"_s);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getAlbum(u"al7"_s));
        // Covers both levels, a call that succeeded and an album that was found, before the double
        // dereference below.
        QVERIFY(outcome.value && outcome.value->has_value());
        Album expected = album(u"al7"_s, u"Coastline"_s, u"Mira Vale"_s, u"ar7"_s);
        expected.year = 2016;
        expected.duration = 410;
        expected.songCount = 2;
        expected.createdTime = utc(u"2020-01-15T12:00:00.000"_s);
        QCOMPARE(RecordFields::of(**outcome.value), RecordFields::of(keyed(expected)));

        // Serving the same method again replaces the earlier reply, so the second call of this
        // session sees a reply without an album. It must give an empty result inside a present
        // value.
        fake.serveFixture(u"getAlbum"_s, u"ping"_s);
        QCOMPARE(*runTask(session.api->getAlbum(u"al7"_s)).value, std::nullopt);
    }

    void artistsComeFromTheIndexesOnly()
    {
        FakeSubsonic fake;
        fake.serveFixture(u"getIndexes"_s, u"indexes"_s);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getArtists());
        QVERIFY(!outcome.failed());

        // A name starting with an accented letter is expected under "#", not under its base
        // letter. The digit name and the empty name go there too, while the Chinese name is
        // expected under the Latin letter "Z".
        Artist edith = artist(u"ar10"_s, u"Édith Marchand"_s, u"#"_s);
        edith.starred = utc(u"2023-07-08T09:10:11"_s);
        Artist lamplighters = artist(u"ar1"_s, u"The Lamplighters"_s, u"T"_s, 3);
        lamplighters.rating = 4;
        lamplighters.artistImageUrl = u"http://127.0.0.1/artist/ar1.jpg"_s;
        // The comparison covers the order as well, so the artists must come out in this sequence.
        const QList<Artist> expected = {artist(u"ar9"_s, u"99 Voices"_s, u"#"_s), edith,
                                        lamplighters, artist(u"ar3"_s, u"周杰伦"_s, u"Z"_s),
                                        artist(u"ar11"_s, u""_s, u"#"_s)};
        QCOMPARE(RecordFields::of(*outcome.value), RecordFields::of(expected));
        // The request must carry nothing besides the authentication parameters.
        QVERIFY(ownKeys(fake.requestsTo(u"getIndexes"_s).first()).isEmpty());
    }

    void artistWithItsInfo_data()
    {
        // Two replies are combined into one artist, so each row names both fixtures. The last
        // column holds one text per similar artist, in the form "id name index albumCount".
        QTest::addColumn<QString>("artistFixture");
        QTest::addColumn<QString>("infoFixture");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("biography"); // null: none
        QTest::addColumn<QStringList>("similar");

        // The biography contains markup characters that must arrive as plain text, with the
        // entities already resolved.
        QTest::newRow("biography and similar artists as elements")
            << u"artist"_s << u"artistInfo2"_s << true << u"The Lamplighters"_s
            << u"The Lamplighters are a <b>synth</b> duo from <Leeds>."_s
            << QStringList{u"ar7 Mira Vale M 2"_s, u"ar3 周杰伦 Z 14"_s};
        QTest::newRow("biography as an attribute of an empty info")
            << u"artist"_s << u"artistInfo2_attribute"_s << true << u"The Lamplighters"_s
            << u"Told in an attribute."_s << QStringList();
        QTest::newRow("an info without a biography")
            << u"artist"_s << u"lyrics_empty"_s << true << u"The Lamplighters"_s << QString()
            << QStringList();
        // The info alone is enough for a result: the artist is found, with an empty name and the
        // biography attached. The test recognises this case by the empty name.
        QTest::newRow("unknown artist, known info: the placeholder")
            << u"ping"_s << u"artistInfo2_attribute"_s << true << u""_s
            << u"Told in an attribute."_s << QStringList();
        // A failed read of the info keeps the artist that was read, without it.
        QTest::newRow("no info: the artist alone")
            << u"artist"_s << u"ping"_s << true << u"The Lamplighters"_s << QString()
            << QStringList();
        QTest::newRow("info refused: the artist alone")
            << u"artist"_s << u"error 70"_s << true << u"The Lamplighters"_s << QString()
            << QStringList();
        QTest::newRow("neither artist nor info: none")
            << u"ping"_s << u"ping"_s << false << QString() << QString() << QStringList();
    }

    void artistWithItsInfo()
    {
        QFETCH(QString, artistFixture);
        QFETCH(QString, infoFixture);
        QFETCH(bool, found);

        FakeSubsonic fake;
        fake.serveFixture(u"getArtist"_s, artistFixture);
        // An entry such as "error 70" is no fixture name. The prefix is six characters long, so
        // mid(6) leaves "70" as the code for an error envelope.
        if (infoFixture.startsWith(u"error "_s))
            fake.serveXml(u"getArtistInfo2"_s,
                          FakeSubsonicReplies::errorEnvelope(infoFixture.mid(6), u"gone"_s));
        else
            fake.serveFixture(u"getArtistInfo2"_s, infoFixture);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getArtist(u"ar1"_s));
        // Holds even when the info request is refused, as that failure must not reach the caller.
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->has_value(), found);

        // Both requests go out under one signature.
        const FakeRequest first = fake.requestsTo(u"getArtist"_s).first();
        const FakeRequest second = fake.requestsTo(u"getArtistInfo2"_s).first();
        // The whole query strings are compared, so the id and the authentication parameters, the
        // signature among them, must be identical in both requests.
        QCOMPARE(first.query, second.query);
        QCOMPARE(ownKeys(first), QStringList{u"id"_s});
        if (!found)
            return;

        QFETCH(QString, name);
        QFETCH(QString, biography);
        QFETCH(QStringList, similar);
        const Artist &got = **outcome.value;
        QCOMPARE(got.name, name);
        QCOMPARE(got.biography.value_or(QString()), biography);
        // value_or hides the difference between no biography and an empty one, so presence is
        // checked separately. A null text in the table stands for none.
        QCOMPARE(got.biography.has_value(), !biography.isNull());
        QStringList similarText;
        for (const Artist &a : got.similarArtists)
            similarText << u"%1 %2 %3 %4"_s.arg(a.id, a.name, a.indexType).arg(a.albumCount);
        QCOMPARE(similarText, similar);
        // The placeholder has none of the fields the artist fixture supplies, so it gets its own
        // checks and skips the full comparison.
        if (name.isEmpty()) {
            QCOMPARE(got.indexType, u"#"_s);
            QCOMPARE(got.albumCount, 0);
            QVERIFY(!got.rating);
            return;
        }
        Artist expected = artist(u"ar1"_s, name, u"T"_s, 3);
        expected.starred = utc(u"2022-02-03T04:05:06"_s);
        expected.rating = 5;
        expected.artistImageUrl = u"http://127.0.0.1/artist/ar1.jpg"_s;
        // Both fields were checked against the table above. Copying them over lets the full
        // comparison cover the remaining fields without building them a second time.
        expected.biography = got.biography;
        expected.similarArtists = got.similarArtists;
        QCOMPARE(RecordFields::of(got), RecordFields::of(expected));
    }

    void playlists()
    {
        FakeSubsonic fake;
        fake.serveFixture(u"getPlaylists"_s, u"playlists"_s);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getPlaylists());
        QVERIFY(!outcome.failed());

        // The first playlist states its fields, including a change time with milliseconds that
        // must survive. The second is expected to have equal creation and change times, and the
        // third relies on the builder's defaults, both times being the frozen clock.
        Playlist trip = playlist(u"pl1"_s, u"Road Trip"_s);
        trip.owner = u"alice"_s;
        trip.isPublic = true;
        trip.songCount = 3;
        trip.duration = 655;
        trip.createTime = utc(u"2023-01-02T03:04:05"_s);
        trip.updateTime = utc(u"2023-02-03T04:05:06.789"_s);
        Playlist closed = playlist(u"pl2"_s, u"Private"_s);
        closed.owner = u"alice"_s;
        closed.createTime = utc(u"2023-01-02T03:04:05"_s);
        closed.updateTime = closed.createTime;
        QCOMPARE(RecordFields::of(*outcome.value),
                 RecordFields::of(QList<Playlist>{trip, closed, playlist(u"pl3"_s, u""_s)}));
    }

    void playlistSongsInPlaylistOrder()
    {
        FakeSubsonic fake;
        fake.serveFixture(u"getPlaylist"_s, u"playlist"_s);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getPlaylistSongs(u"pl1"_s));
        QVERIFY(!outcome.failed());
        QStringList ids;
        for (const Song &s : *outcome.value)
            ids << s.id;
        // The same song stands at both ends of the playlist. A repeated entry must neither be
        // merged with the first nor moved.
        QCOMPARE(ids, (QStringList{u"s7"_s, u"s1"_s, u"s7"_s}));
        Song first =
            song(u"s7"_s, u"Harbour Lights"_s, u"Coastline"_s, u"al7"_s, u"Mira Vale"_s, u"ar7"_s);
        first.track = 7;
        first.duration = 211;
        first.type = u"music"_s;
        QCOMPARE(RecordFields::of(outcome.value->first()), RecordFields::of(keyed(first)));
        QCOMPARE(fake.requestsTo(u"getPlaylist"_s).first().queryValue(u"id"_s), u"pl1"_s);
    }

    void topAndSimilarSongs()
    {
        FakeSubsonic fake;
        fake.serveFixture(u"getTopSongs"_s, u"topSongs"_s);
        fake.serveFixture(u"getSimilarSongs"_s, u"similarSongs"_s);
        SubsonicSession session(fake);

        // The call takes both an id and a name, but only the name and the count go to the server.
        // Similar songs below work the other way and are asked for by id.
        const auto top = runTask(session.api->getTopSongs(u"ar1"_s, u"The Lamplighters"_s, 10));
        QCOMPARE(top.value->size(), 2);
        QCOMPARE(top.value->at(1).starred, utc(u"2024-01-01T00:00:00"_s));
        const FakeRequest topRequest = fake.requestsTo(u"getTopSongs"_s).first();
        QCOMPARE(ownKeys(topRequest), (QStringList{u"artist"_s, u"count"_s}));
        QCOMPARE(topRequest.queryValue(u"artist"_s), u"The Lamplighters"_s);
        QCOMPARE(topRequest.queryValue(u"count"_s), u"10"_s);

        const auto similar = runTask(session.api->getSimilarSongs(u"s7"_s, 25));
        QCOMPARE(similar.value->size(), 1);
        QCOMPARE(similar.value->first().id, u"s8"_s);
        const FakeRequest similarRequest = fake.requestsTo(u"getSimilarSongs"_s).first();
        QCOMPARE(ownKeys(similarRequest), (QStringList{u"id"_s, u"count"_s}));
        QCOMPARE(similarRequest.queryValue(u"count"_s), u"25"_s);
    }

    void lyrics_data()
    {
        QTest::addColumn<QString>("fixture");
        // Five texts per lyrics entry, laid end to end in the order given here. An empty list
        // therefore means no entry at all, which differs from an entry whose lyric is empty.
        QTest::addColumn<QStringList>("expected"); // title, artist, id, plugin, lyric
        // The time tags and the line break must be kept, and the entity and the character data
        // must come out as plain characters.
        QTest::newRow("timed text with an entity and character data")
            << u"lyrics"_s
            << QStringList{u"Harbour Lights"_s, u"Mira Vale"_s, u""_s, u"Subsonic API"_s,
                           u"[00:01.00]Lights on the water\n[00:05.50]Ships & <harbours>"_s};
        QTest::newRow("a payload without text")
            << u"lyrics_empty"_s
            << QStringList{u"Harbour Lights"_s, u"Mira Vale"_s, u""_s, u"Subsonic API"_s, u""_s};
        QTest::newRow("no payload") << u"ping"_s << QStringList();
    }

    void lyrics()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        FakeSubsonic fake;
        fake.serveFixture(u"getLyrics"_s, fixture);
        SubsonicSession session(fake);
        // Only the artist and the title may show up in the request. The number, the source and the
        // missing optional have no parameter, which the key check at the end confirms.
        const auto outcome = runTask(session.api->getLyrics(u"Mira Vale"_s, 3, u"source"_s,
                                                            std::nullopt, u"Harbour Lights"_s));
        QVERIFY(!outcome.failed());
        QStringList got;
        for (const LyricsInfo &info : *outcome.value)
            got << info.title << info.artist << info.id << info.plugin << info.lyric;
        QCOMPARE(got, expected);
        const FakeRequest request = fake.requestsTo(u"getLyrics"_s).first();
        QCOMPARE(ownKeys(request), (QStringList{u"artist"_s, u"title"_s}));
    }

    // One attribute that must be a number and is not one fails the whole
    // call with a parse error, and nothing crashes.
    void malformedNumbersFailTheCall_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("payload");
        // The first row is sound and the second is not, yet the call has to fail as a whole and
        // not return the good row.
        QTest::newRow("song duration with a fraction")
            << u"search2"_s
            << QByteArray("<searchResult2><song id=\"1\"/><song id=\"2\" duration=\"3.5\"/>"
                          "</searchResult2>");
        QTest::newRow("song year as words")
            << u"search2"_s
            << QByteArray("<searchResult2><song id=\"1\" year=\"MMXI\"/>"
                          "</searchResult2>");
        // An attribute that is present but empty counts as malformed. This differs from a missing
        // one, which the builders' defaults stand for.
        QTest::newRow("song size empty") << u"search2"_s
                                         << QByteArray("<searchResult2><song id=\"1\" size=\"\"/>"
                                                       "</searchResult2>");
        // 99999999999 consists of digits only but exceeds 2147483647, the largest 32-bit integer,
        // so it must be refused and not wrapped or cut.
        QTest::newRow("song track beyond an integer")
            << u"search2"_s
            << QByteArray("<searchResult2><song id=\"1\" track=\"99999999999\"/>"
                          "</searchResult2>");
        QTest::newRow("album song count")
            << u"getAlbumList2"_s
            << QByteArray("<albumList2><album id=\"1\" songCount=\"many\"/></albumList2>");
        QTest::newRow("album rating as a word")
            << u"getAlbumList2"_s
            << QByteArray("<albumList2><album id=\"1\" userRating=\"high\"/></albumList2>");
        // "1e3" here and "0x10" in the next row would pass a reader that accepts exponents or
        // hexadecimal; plain decimal digits are required.
        QTest::newRow("artist album count")
            << u"getIndexes"_s
            << QByteArray("<indexes><index name=\"A\"><artist id=\"1\" name=\"A\" "
                          "albumCount=\"1e3\"/></index></indexes>");
        QTest::newRow("playlist duration")
            << u"getPlaylists"_s
            << QByteArray("<playlists><playlist id=\"1\" duration=\"0x10\"/></playlists>");
        QTest::newRow("playlist entry play count")
            << u"getPlaylist"_s
            << QByteArray("<playlist id=\"1\"><entry id=\"1\" playCount=\"-\"/></playlist>");
    }

    void malformedNumbersFailTheCall()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, payload);
        FakeSubsonic fake;
        fake.serveXml(method, FakeSubsonicReplies::envelope(payload));
        SubsonicSession session(fake);

        // The method name from the table selects the API call that sends that request. The final
        // branch handles getPlaylist, so a new method in the table needs a branch of its own.
        std::optional<MSErrorInfo> info;
        if (method == u"search2")
            info = failureInfo(runTask(session.api->getSongs(500, 0)));
        else if (method == u"getAlbumList2")
            info = failureInfo(runTask(session.api->getAlbums(0, 500, {Sort::recentAdd})));
        else if (method == u"getIndexes")
            info = failureInfo(runTask(session.api->getArtists()));
        else if (method == u"getPlaylists")
            info = failureInfo(runTask(session.api->getPlaylists()));
        else
            info = failureInfo(runTask(session.api->getPlaylistSongs(u"1"_s)));
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::responseParseError);
        QCOMPARE(info->code, u"CU_0001"_s);
    }

    // A list is mapped as it streams past, yet it fails as a whole reply does:
    // a page that breaks off after some rows gives none of them.
    void listsFailAsWholeReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<MSExceptionType>("type");
        QTest::addColumn<QString>("code");
        // Left open on purpose: each user of these rows appends its own ending. Both rows are
        // valid, so a failure can only come from what follows them or from the reply around them.
        const QByteArray rows = "<searchResult2><song id=\"1\"/><song id=\"2\"/>";
        const QByteArray page = FakeSubsonicReplies::envelope(rows + "</searchResult2>");
        const QByteArray xml = "text/xml; charset=utf-8";
        const auto parse = MSExceptionType::responseParseError;
        // Cutting just before the closing tag keeps both rows complete but leaves the list and the
        // envelope open.
        QTest::newRow("cut off after two rows")
            << page.left(page.indexOf("</searchResult2>")) << xml << parse << u"CU_0001"_s;
        // The 300 nested elements are all closed properly, so the XML is well formed and the depth
        // alone has to make it fail.
        QTest::newRow("nested far too deep inside a row")
            << FakeSubsonicReplies::envelope(
                   rows + "<song id=\"3\">" + QByteArray("<a>").repeated(300) +
                   QByteArray("</a>").repeated(300) + "</song></searchResult2>")
            << xml << parse << u"CU_0001"_s;
        // A second root element follows a complete envelope. The fault shows up only after the
        // whole list was read, and the page must still be withheld.
        QTest::newRow("more after the envelope")
            << page + "<subsonic-response/>" << xml << parse << u"CU_0001"_s;
        // The body is the valid page; only the declared content type differs.
        QTest::newRow("not XML by its type")
            << page << QByteArray("application/json") << parse << u"CU_0001"_s;
        // An error reported by the server keeps its own meaning: code 40 becomes the user name or
        // password error, with a code other than that of the parse errors.
        QTest::newRow("failed with the server's error")
            << FakeSubsonicReplies::errorEnvelope(u"40"_s, u"Wrong username or password."_s) << xml
            << MSExceptionType::invalidUsernameOrPassword << u"CU_0002"_s;
    }

    void listsFailAsWholeReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(MSExceptionType, type);
        QFETCH(QString, code);
        FakeSubsonic fake;
        FakeResponse reply = FakeResponse::xml(body);
        reply.contentType = contentType;
        fake.serve(u"search2"_s, reply);
        SubsonicSession session(fake);
        const TaskOutcome<QList<Song>> outcome = runTask(session.api->getSongs(500, 0));
        // No value at all may be present, not even a list with the rows read before the failure.
        QVERIFY(!outcome.value);
        const std::optional<MSErrorInfo> info = failureInfo(outcome);
        QVERIFY(info);
        QCOMPARE(info->type, type);
        QCOMPARE(info->code, code);
    }

    // A row that does not map fails its page only once the reply was read
    // whole and the page is taken: a reply that breaks off later fails for
    // its XML, and a success other than 200, which gives no songs, not at all.
    void aRowThatDoesNotMapFailsOnlyATakenPage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<QString>("failure"); // the start of the detail; empty: no songs
        // The detail names the attribute and the element, which tells this failure apart from the
        // XML error in the next row although both have the same type.
        QTest::newRow("taken") << 200 << false << u"attribute track of <song>"_s;
        // This reply has two faults, the bad track first and the missing end later. The XML error
        // must win although the bad row was met earlier.
        QTest::newRow("no XML after it") << 200 << true << u"Premature end of document"_s;
        QTest::newRow("another success status") << 203 << false << QString();
    }

    void aRowThatDoesNotMapFailsOnlyATakenPage()
    {
        QFETCH(int, status);
        QFETCH(bool, cutOff);
        QFETCH(QString, failure);
        QByteArray body = FakeSubsonicReplies::envelope(
            "<searchResult2><song id=\"1\"/><song id=\"2\" track=\"two\"/><song id=\"3\"/>"
            "</searchResult2>");
        // Everything from the closing tag of the list on is dropped, so all three rows, the bad
        // one included, are still in the reply.
        if (cutOff)
            body = body.left(body.indexOf("</searchResult2>"));
        FakeSubsonic fake;
        FakeResponse reply = FakeResponse::xml(body);
        reply.status = status;
        fake.serve(u"search2"_s, reply);
        SubsonicSession session(fake);
        const TaskOutcome<QList<Song>> outcome = runTask(session.api->getSongs(500, 0));
        // An empty expectation means the call succeeds with no songs, even though the reply
        // contains a row that cannot be mapped.
        if (failure.isEmpty()) {
            QVERIFY(!outcome.failed());
            QVERIFY(outcome.value->isEmpty());
            return;
        }
        const std::optional<MSErrorInfo> info = failureInfo(outcome);
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::responseParseError);
        // Only the start of the detail is compared, so the wording after it may change. The actual
        // text is printed on failure.
        QVERIFY2(info->data.toString().startsWith(failure), qPrintable(info->data.toString()));
    }

    // Rows with only what the schema makes every server write are read; a row
    // without an id is left out, with a warning that names the field alone.
    void rowsWithoutAnIdAreLeftOut_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("payload");
        // Shared by the album and playlist rows, which need both times to look like full server
        // output.
        const QByteArray times =
            R"( created="2024-01-01T00:00:00Z" changed="2024-01-02T00:00:00Z")";
        // Every payload pairs a row named "Only", whose id ends in 1, with a row named "Hidden
        // Gem" that has no id. The checks at the end rely on both names and on that digit, so new
        // payloads must follow the pattern.
        QTest::newRow("songs") << u"search2"_s
                               << QByteArray(R"(<searchResult2><song id="s1" isDir="false" )"
                                             R"(title="Only"/><song isDir="false" )"
                                             R"(title="Hidden Gem"/></searchResult2>)");
        QTest::newRow("albums") << u"getAlbumList2"_s
                                << QByteArray(R"(<albumList2><album id="al1" name="Only" )"
                                              R"(songCount="1" duration="60")" +
                                              times +
                                              R"(/><album name="Hidden Gem" )"
                                              R"(songCount="1" duration="60")" +
                                              times + "/></albumList2>");
        QTest::newRow("artists") << u"getIndexes"_s
                                 << QByteArray(R"(<indexes lastModified="1" ignoredArticles="">)"
                                               R"(<index name="O"><artist id="ar1" name="Only"/>)"
                                               R"(<artist name="Hidden Gem"/></index></indexes>)");
        QTest::newRow("playlists")
            << u"getPlaylists"_s
            << QByteArray(R"(<playlists><playlist id="pl1" name="Only" songCount="0" )"
                          R"(duration="0")" +
                          times + R"(/><playlist name="Hidden Gem" songCount="0" duration="0")" +
                          times + "/></playlists>");
        QTest::newRow("playlist entries")
            << u"getPlaylist"_s
            << QByteArray(R"(<playlist id="pl1" name="List" songCount="2" duration="0")" + times +
                          R"(><entry id="s1" isDir="false" title="Only"/>)"
                          R"(<entry isDir="false" title="Hidden Gem"/></playlist>)");
        QTest::newRow("similar artists")
            << u"getArtistInfo2"_s
            << QByteArray(R"(<artistInfo2><similarArtist id="ar1" name="Only" albumCount="1"/>)"
                          R"(<similarArtist name="Hidden Gem" albumCount="1"/></artistInfo2>)");
    }

    void rowsWithoutAnIdAreLeftOut()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, payload);
        // Created before the call, so that the warning written while the reply is mapped is
        // captured.
        LogCapture log;
        FakeSubsonic fake;
        fake.serveXml(method, FakeSubsonicReplies::envelope(payload));
        // Needed only for the similar artists, where getArtist requests the artist as well as the
        // info. The other rows do not ask for it.
        fake.serveFixture(u"getArtist"_s, u"artist"_s);
        SubsonicSession session(fake);
        QStringList read;
        // Reduces every kind of record to "id name", so one set of checks serves all the branches.
        const auto take = [&read](const QString &id, const QString &name) {
            read << id + u' ' + name;
        };
        if (method == u"search2"_s) {
            // The list is copied out of the outcome because runTask returns a temporary. Looping
            // over its value directly would leave a reference into an object already destroyed, as
            // the loop extends the life only of the list it is given.
            for (const Song &s : QList<Song>(*runTask(session.api->getSongs(500, 0)).value))
                take(s.id, s.title);
        } else if (method == u"getAlbumList2"_s) {
            for (const Album &a :
                 QList<Album>(*runTask(session.api->getAlbums(0, 500, {Sort::title})).value))
                take(a.id, a.title);
        } else if (method == u"getIndexes"_s) {
            for (const Artist &a : QList<Artist>(*runTask(session.api->getArtists()).value))
                take(a.id, a.name);
        } else if (method == u"getPlaylists"_s) {
            for (const Playlist &p : QList<Playlist>(*runTask(session.api->getPlaylists()).value))
                take(p.id, p.name);
        } else if (method == u"getPlaylist"_s) {
            for (const Song &s :
                 QList<Song>(*runTask(session.api->getPlaylistSongs(u"pl1"_s)).value))
                take(s.id, s.title);
        } else {
            // The named outcome lives through the loop, so its similar artists can be walked
            // without a copy.
            const auto artist = runTask(session.api->getArtist(u"ar9"_s));
            for (const Artist &a : artist.value->value().similarArtists)
                take(a.id, a.name);
        }
        QCOMPARE(read.size(), 1);
        // Matches "s1 Only", "al1 Only", "ar1 Only" and "pl1 Only" alike, so the row that survived
        // is the one with the id.
        QVERIFY(read.first().endsWith(u"1 Only"_s));
        // The warning has to say that "id" is missing, but the title of the dropped row must not
        // reach the log.
        QVERIFY(log.contains(u"缺少 \"id\""_s));
        QVERIFY(!log.contains(u"Hidden Gem"_s));
    }

    // What the library sync pages through, from the generated library.
    void generatedLibraryPagesThrough()
    {
        FakeSubsonic fake(1234);
        SubsonicSession session(fake);
        QSet<QString> songIds;
        // Reads the ranges 0 to 500, 500 to 1000 and 1000 to 1500. The last page is only partly
        // filled, with 1234 - 1000 = 234 songs, and must still succeed.
        for (int start = 0; start < 1500; start += 500) {
            const auto page = runTask(session.api->getSongs(start + 500, start));
            QVERIFY(!page.failed());
            for (const Song &s : *page.value)
                songIds.insert(s.id);
        }
        // The set drops duplicates, so pages that overlapped or left a gap would give fewer than
        // 1234 ids.
        QCOMPARE(songIds.size(), 1234);
        // One page of up to 500 is enough for the albums, as the generated library holds only 124.
        QCOMPARE(runTask(session.api->getAlbums(0, 500, {Sort::recentAdd})).value->size(), 124);
        QCOMPARE(runTask(session.api->getArtists()).value->size(), 25);
        const auto playlists = runTask(session.api->getPlaylists());
        QCOMPARE(playlists.value->size(), 24);
        // The id comes from the list just read, so the playlist request is tied to what the server
        // announced.
        const QString id = playlists.value->first().id;
        QCOMPARE(runTask(session.api->getPlaylistSongs(id)).value->size(), 50);
    }
};

// Supplies the program's entry point for the test class. The moc include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
VELLORIA_TEST_MAIN(TestSubsonicReads)
#include "tst_subsonicreads.moc"
