/*
 * Checks how items from Jellyfin and Emby replies become songs, albums, artists and playlists, and
 * how timed subtitle events become lyric text. JSON comes from fixture files or from literals in
 * the test rows, goes through the mapping functions, and is compared with expected fields or an
 * expected failure. A second group maps the same JSON twice, once from a parsed page and once from
 * QJsonObjects, and requires equal outcomes. The tests share one manual clock, installed before
 * the first test and removed after the last, so dates stamped during mapping are predictable.
 */
#include "core/clock.h"
#include "data/pinyin.h"
#include "fixtures.h"
#include "jsonsources.h"
#include "servers/jellyfin/jellyfinmapping.h"
#include "testenvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// An unopenable file aborts the whole run through qFatal, but text that does not parse comes back
// as an empty object, so a broken fixture shows up as failing field comparisons. The array case
// keeps a top-level list from turning into an empty object.
QJsonValue fixture(const QString &kind, const QString &name)
{
    QFile file(fixturePath(kind + u'/' + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Hands out the undecoded bytes, so the parsed-page tests can feed the same file to JsonReply that
// fixture() decodes with QJsonDocument.
QByteArray fixtureText(const QString &kind, const QString &name)
{
    QFile file(fixturePath(kind + u'/' + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Every mapping of one item, and whether it is listed at all.
QStringList everyMapping(const JsonView &item, MusicServerType kind)
{
    // Each mapping runs whatever the item really is, a song item through the album mapping too,
    // because two sources have to agree even on items of the wrong sort. The order of the five
    // texts is fixed, so the position of a difference tells which mapping caused it. Only the
    // album mapping depends on the server kind.
    return {mappingOutcome([&] { return songFromMediaItem(item); }),
            mappingOutcome([&] { return albumFromMediaItem(item, kind); }),
            mappingOutcome([&] { return artistFromMediaItem(item); }),
            mappingOutcome([&] { return playlistFromMediaItem(item, u"mira"_s); }),
            hasItemId(item) ? u"listed"_s : u"left out"_s};
}

// An index past the end of "Items" does not stop here: QJsonValue yields undefined and toObject()
// turns that into an empty object.
QJsonObject item(const QString &kind, const QString &name, int index)
{
    return fixture(kind, name)[u"Items"_s][index].toObject();
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a test with its rows through the
// _data suffix. Since the Q_OBJECT class lives in a source file, the moc output has to be included
// at the end.
class TestJellyfinMapping : public QObject {
    Q_OBJECT

private:
    // One clock serves all tests and is not reset between them, so a test that moves it leaves it
    // moved. Compare with m_clock.now(), not with the starting time.
    ManualClock m_clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};

private Q_SLOTS:
    void initTestCase()
    {
        // A zone whose offset is not a whole number of hours shows any
        // position that was read as local time.
        qputenv("TZ", "Asia/Kathmandu");
        // Has to follow the change of TZ, since this call makes the C library take over the new
        // zone, here UTC+05:45.
        tzset();
        setAppClock(&m_clock);
    }
    // The application clock is a bare pointer to a member of this object, so it is taken back
    // before the object goes away.
    void cleanupTestCase() { setAppClock(nullptr); }

    // The values of a row must follow the order of the columns and match their types exactly,
    // which is why sizes are written as qint64(...) and missing texts as QString().
    void songFields_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<int>("disc");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("year");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lyric");
        QTest::addColumn<QString>("mediaSourceId");
        QTest::addColumn<int>("playCount");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<bool>("created");

        // Rounded up: 2,000,000,001 ticks are 201 s, 320,001 bit/s are 321 kbit/s.
        QTest::newRow("full") << u"jellyfin"_s << 0 << u"11111111111111111111111111110001"_s << 201
                              << 321 << 1 << 3 << 2019 << qint64(31457280) << u"flac"_s
                              << u"/music/Aurora Vale/Dawn/03 Morning Light.flac"_s
                              << u"[00:01.00]First light\n[00:05.50]Over the bay"_s
                              << u"11111111111111111111111111110001"_s << 4 << true << true;
        // Only the first source's lyric stream counts; a "Commentary" subtitle is no lyric.
        QTest::newRow("lyric only from first source")
            << u"jellyfin"_s << 1 << u"11111111111111111111111111110002"_s << 180 << 256 << 1 << 4
            << 2019 << qint64(5767168) << u"mp3"_s
            << u"/music/Aurora Vale/Dawn/04 Glass Harbour.mp3"_s << QString()
            << u"11111111111111111111111111110002"_s << 0 << false << true;
        QTest::newRow("no disc, track, year or bit rate")
            << u"emby"_s << 2 << u"1003"_s << 245 << 0 << 1 << 1 << 1970 << qint64(8388608)
            << u"m4a"_s << u"D:\\Music\\北岛乐队\\夜航.m4a"_s << QString() << u"mediasource_1003"_s
            << 2 << false << true;
        // A creation date that cannot be read leaves createTime empty and does not fail the item;
        // the other fields keep their values.
        QTest::newRow("unreadable date")
            << u"emby"_s << 3 << u"1004"_s << 124 << 192 << 2 << 1 << 2020 << qint64(4194304)
            << u"ogg"_s << u"/music/Loose Ends/Crossing.ogg"_s << QString() << u"mediasource_1004"_s
            << 1 << true << false;
        // Without a media source the size and bit rate are 0, and path, lyric and source id stay
        // empty. Without user data the play count is 0 and the song is no favourite.
        QTest::newRow("no media sources or user data")
            << u"jellyfin"_s << 4 << u"11111111111111111111111111110005"_s << 0 << 0 << 1 << 1
            << 1970 << qint64(0) << QString(u""_s) << QString() << QString() << QString() << 0
            << false << false;
    }
    void songFields()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        const Song song = songFromMediaItem(item(kind, u"songs.json"_s, index));
        QTEST(song.id, "id");
        QTEST(song.duration, "duration");
        QTEST(song.bitRate, "bitRate");
        // value() throws on an empty optional, so disc, track, year and suffix must be set for
        // every row. Path, lyric and source id may be missing and go through value_or() instead.
        QTEST(song.discNumber.value(), "disc");
        QTEST(song.track.value(), "track");
        QTEST(song.year.value(), "year");
        QTEST(song.size, "size");
        QTEST(song.suffix.value(), "suffix");
        QTEST(song.path.value_or(QString()), "path");
        QTEST(song.lyric.value_or(QString()), "lyric");
        QTEST(song.mediaSourceId.value_or(QString()), "mediaSourceId");
        QTEST(song.playCount, "playCount");
        // Only the presence of the two dates is compared here; the moment stamped on a favourite
        // is covered by favouritesAndMissingDatesUseTheClock().
        QTEST(song.starred.has_value(), "starred");
        QTEST(song.createTime.has_value(), "created");
        QCOMPARE(song.rating, 0);
        QCOMPARE(song.trackGain, 0.0);
        QVERIFY(!song.removeId);
    }

    void songReferencesAndKeys()
    {
        // This is the item of the "unreadable date" row, which is why createTime is expected to be
        // empty below.
        const Song song = songFromMediaItem(item(u"emby"_s, u"songs.json"_s, 3));
        QCOMPARE(song.artists, (QStringList{u"3 Doors Ahead"_s, u"Émile Roux"_s}));
        QCOMPARE(song.artistIds, (QStringList{u"3003"_s, u"3004"_s}));
        QCOMPARE(song.albumArtistIds, (QStringList{u"3003"_s, u"3004"_s}));
        QCOMPARE(song.albumId, u"2003"_s);
        QCOMPARE(song.type, u"Audio"_s);
        QCOMPARE(song.contentType, u"Audio"_s);
        QCOMPARE(song.coverArtId, u"cafe0003"_s);
        QCOMPARE(song.createTime, std::nullopt);

        const Song chinese = songFromMediaItem(item(u"jellyfin"_s, u"songs.json"_s, 2));
        // The sort key is made of pinyin initials: 夜航 is read "ye hang", which gives "yh". Latin
        // titles keep their whole text in lower case, as "loose ends" shows further down.
        QCOMPARE(chinese.titleAlpha, u"yh"_s);
        // The zone set in initTestCase() matters here: 21:30 taken as local time would come out as
        // 15:45 UTC.
        QCOMPARE(chinese.lastPlayTime->toUTC(),
                 QDateTime(QDate(2024, 2, 11), QTime(21, 30), Qt::UTC));

        const Song entry = songFromMediaItem(
            item(u"jellyfin"_s, u"playlist_items_44444444444444444444444444440001.json"_s, 1));
        // The id for removing an entry belongs to its place in a playlist, so it is set for
        // playlist items only; songFields() expects none on songs from the plain list.
        QCOMPARE(entry.removeId, u"9e9e9e9e9e9e9e9e9e9e9e9e9e9e0002"_s);
    }

    // The reply has no favourite date: each mapping stamps its own moment,
    // and a missing album or playlist date falls back to it as well.
    void favouritesAndMissingDatesUseTheClock()
    {
        const QJsonObject songItem = item(u"jellyfin"_s, u"songs.json"_s, 0);
        const QDateTime first = *songFromMediaItem(songItem).starred;
        QCOMPARE(first, m_clock.now());
        // Mapping the same object again after 90 s must give a stamp 90 s later, which shows that
        // the clock is read on each call and that no earlier stamp is kept.
        m_clock.advanceMs(90'000);
        QCOMPARE(*songFromMediaItem(songItem).starred, first.addSecs(90));

        const Album album =
            albumFromMediaItem(item(u"jellyfin"_s, u"albums.json"_s, 2), MusicServerType::jellyfin);
        // The clock has already moved on by now, so this also fails if the fallback were the time
        // at which the test began.
        QCOMPARE(album.createdTime, m_clock.now());
        const Playlist empty =
            playlistFromMediaItem(item(u"emby"_s, u"playlists.json"_s, 1), u"mira"_s);
        QCOMPARE(empty.createTime, m_clock.now());
        QCOMPARE(empty.updateTime, m_clock.now());
        QVERIFY(artistFromMediaItem(item(u"emby"_s, u"artists.json"_s, 0)).starred.has_value());
        QVERIFY(!artistFromMediaItem(item(u"emby"_s, u"artists.json"_s, 1)).starred.has_value());
    }

    void albumCoverPerKind()
    {
        // The same item gives cover 1001 under the Emby kind and 2001 under the Jellyfin kind, so
        // the kind argument alone decides which id is taken.
        const Album emby =
            albumFromMediaItem(item(u"emby"_s, u"albums.json"_s, 0), MusicServerType::emby);
        QCOMPARE(emby.coverArtId, u"1001"_s);
        const Album embyOwn =
            albumFromMediaItem(item(u"emby"_s, u"albums.json"_s, 1), MusicServerType::emby);
        QCOMPARE(embyOwn.coverArtId, u"2002"_s);
        // Jellyfin ignores the key even when an item carries it.
        const Album jellyfin =
            albumFromMediaItem(item(u"emby"_s, u"albums.json"_s, 0), MusicServerType::jellyfin);
        QCOMPARE(jellyfin.coverArtId, u"2001"_s);

        QCOMPARE(emby.title, u"Dawn"_s);
        QCOMPARE(emby.year, 2019);
        QCOMPARE(emby.duration, 381);
        QCOMPARE(emby.songCount, 2);
        QCOMPARE(emby.rating, 0.0);
        QVERIFY(!emby.starred);
        // The 123 ms have to survive; a date cut to whole seconds would not compare equal.
        QCOMPARE(emby.createdTime.toUTC(),
                 QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 123), Qt::UTC));
        const Album loose =
            albumFromMediaItem(item(u"emby"_s, u"albums.json"_s, 2), MusicServerType::emby);
        // Albums without a year get 1970, just as songs do.
        QCOMPARE(loose.year, 1970);
        QCOMPARE(loose.artists, (QStringList{u"3 Doors Ahead"_s, u"Émile Roux"_s}));
        QCOMPARE(loose.titleAlpha, u"loose ends"_s);
        QCOMPARE(songFromMediaItem(item(u"jellyfin"_s, u"songs.json"_s, 0)).artistAlpha,
                 u"aurora vale"_s);
    }

    void artistIndexType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("index");
        QTest::newRow("latin") << u"Aurora Vale"_s << u"A"_s;
        QTest::newRow("lower-case") << u"aurora"_s << u"A"_s;
        // 北 is read "bei", so the name is filed under B along with Latin names.
        QTest::newRow("chinese") << u"北岛乐队"_s << u"B"_s;
        QTest::newRow("digit") << u"3 Doors Ahead"_s << u"#"_s;
        // Accents are not stripped: É does not count as E and shares "#" with digits and the empty
        // name.
        QTest::newRow("accented") << u"Émile Roux"_s << u"#"_s;
        QTest::newRow("empty") << QString() << u"#"_s;
    }
    void artistIndexType()
    {
        QFETCH(QString, name);
        QTEST(nameIndexLetter(name), "index");
    }

    void artistFields()
    {
        // This fixture is one bare object without an "Items" list, so it is read through fixture()
        // and not through item().
        const Artist artist =
            artistFromMediaItem(fixture(u"jellyfin"_s, u"artist.json"_s).toObject());
        QCOMPARE(artist.id, u"33333333333333333333333333330001"_s);
        QCOMPARE(artist.name, u"Aurora Vale"_s);
        QCOMPARE(artist.biography, u"Aurora Vale writes songs about harbours and early trains."_s);
        QCOMPARE(artist.albumCount, 1);
        QCOMPARE(artist.songCount, 2);
        QCOMPARE(artist.playCount, 0);
        QCOMPARE(artist.indexType, u"A"_s);
        // The mapping leaves these optionals empty; it does not fill them with zeros or empty
        // texts.
        QVERIFY(!artist.rating && !artist.size && !artist.artistImageUrl && !artist.playDate);

        // An id alone is enough for an artist. The missing name becomes an empty one, which in
        // turn puts the artist under "#".
        const Artist bare = artistFromMediaItem(QJsonObject{{u"Id"_s, u"x"_s}});
        QCOMPARE(bare.name, QString());
        QCOMPARE(bare.indexType, u"#"_s);
        QCOMPARE(bare.albumCount, 0);
        QVERIFY(!bare.biography);
    }

    void playlistFields()
    {
        const Playlist playlist =
            playlistFromMediaItem(item(u"jellyfin"_s, u"playlists.json"_s, 0), u"mira"_s);
        QCOMPARE(playlist.id, u"44444444444444444444444444440001"_s);
        QCOMPARE(playlist.name, u"Road Trip"_s);
        QCOMPARE(playlist.songCount, 3);
        QCOMPARE(playlist.duration, 569);
        // The owner is the user name passed in by the caller.
        QCOMPARE(playlist.owner, u"mira"_s);
        QVERIFY(!playlist.isPublic);
        // Creation and update dates differ in this fixture, so mixing up the two keys would be
        // noticed.
        QCOMPARE(playlist.createTime.toUTC(),
                 QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(playlist.updateTime.toUTC(),
                 QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    }

    void trackEvents()
    {
        const QJsonArray events =
            fixture(u"emby"_s, u"subtitles_1001.json"_s)[u"TrackEvents"_s].toArray();
        // Events are joined by line breaks, with none after the last line. The third event lies
        // past one minute, so it checks the split into minutes and seconds.
        QCOMPARE(trackEventsToLrc(events),
                 u"[00:00.00] First light\n[00:05.500] Over the bay\n[01:01.234] 天亮了"_s);
        QCOMPARE(trackEventsToLrc({}), QString());
        // Past the first hour the minutes keep counting, so later lines stay later.
        const QJsonArray late{
            QJsonObject{{u"StartPositionTicks"_s, 37'230'050'000.0}, {u"Text"_s, u"x"_s}}};
        // The event starts 3,723 whole seconds in, which is 62 minutes and 3 seconds.
        QCOMPARE(trackEventsToLrc(late), u"[62:03.05] x"_s);
    }

    // Each row spoils one value only, so the key in the message can be meant for nothing else. The
    // other rows carry a valid id, because a bad id is itself a failure.
    void malformedItemsFail_data()
    {
        QTest::addColumn<QJsonObject>("item");
        // The failure names the key, so a bad page can be told apart in the log.
        QTest::addColumn<QString>("key");
        QTest::newRow("numeric id") << QJsonObject{{u"Id"_s, 17}} << u"Id"_s;
        QTest::newRow("numeric name")
            << QJsonObject{{u"Id"_s, u"a"_s}, {u"Name"_s, 3}} << u"Name"_s;
        QTest::newRow("text ticks")
            << QJsonObject{{u"Id"_s, u"a"_s}, {u"RunTimeTicks"_s, u"100"_s}} << u"RunTimeTicks"_s;
        QTest::newRow("text track")
            << QJsonObject{{u"Id"_s, u"a"_s}, {u"IndexNumber"_s, u"3"_s}} << u"IndexNumber"_s;
        // The type is right here but 1e30 fits no int, so the range has to be checked before the
        // conversion.
        QTest::newRow("year beyond range")
            << QJsonObject{{u"Id"_s, u"a"_s}, {u"ProductionYear"_s, 1e30}} << u"ProductionYear"_s;
        // For nested values the message names the inner key, "Bitrate", and not the "MediaSources"
        // list around it.
        QTest::newRow("text bit rate")
            << QJsonObject{{u"Id"_s, u"a"_s},
                           {u"MediaSources"_s, QJsonArray{QJsonObject{{u"Bitrate"_s, u"fast"_s}}}}}
            << u"Bitrate"_s;
        QTest::newRow("numeric artist name")
            << QJsonObject{{u"Id"_s, u"a"_s},
                           {u"ArtistItems"_s, QJsonArray{QJsonObject{{u"Name"_s, 5}}}}}
            << u"Name"_s;
        QTest::newRow("text play count")
            << QJsonObject{{u"Id"_s, u"a"_s},
                           {u"UserData"_s, QJsonObject{{u"PlayCount"_s, u"many"_s}}}}
            << u"PlayCount"_s;
    }
    void malformedItemsFail()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QString, key);
        // QFAIL records the failure and returns, so a mapping that succeeds cannot pass unnoticed.
        // Only MediaItemError is caught; an exception of another type does not count as the
        // expected failure.
        try {
            songFromMediaItem(item);
            QFAIL("the item was mapped");
        } catch (const MediaItemError &e) {
            // The key is searched for together with its quotes, so a message about "AlbumId" does
            // not pass for one about "Id".
            QVERIFY2(QString::fromUtf8(e.what()).contains(u'"' + key + u'"'), e.what());
        }
    }

    // The list reads map items of a parsed page; the single reads, QJsonObjects.
    void fixtureItemsMapAlikeFromAParsedPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        const QStringList lists{u"songs.json"_s, u"albums.json"_s, u"artists.json"_s,
                                u"playlists.json"_s, u"similar_artists.json"_s};
        // Two kinds times five files give ten rows, and the two playlist files below bring them to
        // twelve. Those are added by hand because their names contain the playlist id, which
        // differs per kind.
        for (const QString &kind : {u"jellyfin"_s, u"emby"_s}) {
            for (const QString &file : lists)
                QTest::addRow("%s %s", qPrintable(kind), qPrintable(file)) << kind << file;
        }
        QTest::newRow("jellyfin entries")
            << u"jellyfin"_s << u"playlist_items_44444444444444444444444444440001.json"_s;
        QTest::newRow("emby entries") << u"emby"_s << u"playlist_items_4001.json"_s;
    }
    void fixtureItemsMapAlikeFromAParsedPage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        const MusicServerType type =
            kind == u"emby"_s ? MusicServerType::emby : MusicServerType::jellyfin;
        const JsonReply page(jsonAnswer(fixtureText(kind, file)));
        const JsonView items = page.root().value("Items"_L1);
        const QJsonArray decoded = fixture(kind, file)[u"Items"_s].toArray();
        // With no items the loop below would compare nothing and the test would pass.
        QVERIFY(items.size() > 0);
        // Equal sizes are needed before the loop, which uses its own counter to index the decoded
        // array.
        QCOMPARE(items.size(), decoded.size());
        qsizetype index = 0;
        // Inside the lambda a failed QCOMPARE leaves only the lambda, so the remaining entries are
        // still visited. The counter is raised before the comparison and therefore stays in step.
        items.forEach([&](const JsonView &entry) {
            const JsonView object(decoded.at(index++).toObject());
            // Favourites and missing dates are stamped during mapping; the two sides still agree
            // because the manual clock stands still between the calls.
            QCOMPARE(everyMapping(entry, type), everyMapping(object, type));
        });
    }

    // Shapes the servers may send, read from a parsed page and from a
    // QJsonObject: the same records, or the same failure.
    void itemShapesMapAlike_data()
    {
        // No row states an expected result. What counts is that both sources agree, so a row where
        // both fail in the same way passes.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("texts where numbers belong")
            << QByteArray(R"({"Id":"a","RunTimeTicks":"100","IndexNumber":"3"})");
        QTest::newRow("numbers where texts belong")
            << QByteArray(R"({"Id":"a","Name":"x","Album":5,"AlbumId":7,"Type":true,)"
                          R"("DateCreated":12,"Overview":[]})");
        QTest::newRow("nulls") << QByteArray(
            R"({"Id":"a","Name":null,"IndexNumber":null,"UserData":null,"MediaSources":null,)"
            R"("ArtistItems":null,"DateCreated":null,"ChildCount":null})");
        QTest::newRow("numeric id") << QByteArray(R"({"Id":17,"Name":"x"})");
        QTest::newRow("empty id") << QByteArray(R"({"Id":"","Name":"x"})");
        // This is 2^64 - 1, which is more than a signed 64-bit integer can hold.
        QTest::newRow("largest 64-bit ticks")
            << QByteArray(R"({"Id":"a","RunTimeTicks":18446744073709551615})");
        QTest::newRow("ticks past 64 bits")
            << QByteArray(R"({"Id":"a","RunTimeTicks":123456789012345678901234567890})");
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: a source
        // going through double would read ...992. The child count is the largest 32-bit int, and
        // the bit rate divided by 1000 is 2^32, just beyond 32 bits.
        QTest::newRow("big whole numbers")
            << QByteArray(R"({"Id":"a","RunTimeTicks":9007199254740993,"ChildCount":2147483647,)"
                          R"("MediaSources":[{"Size":9007199254740993,"Bitrate":4294967296000}]})");
        QTest::newRow("fractions and signs")
            << QByteArray(R"({"Id":"a","IndexNumber":-2.7,"ParentIndexNumber":0,)"
                          R"("ProductionYear":2019.9,"RunTimeTicks":-1e3,"ChildCount":1E1})");
        // A plain literal: moc misreads this one as a raw string.
        QTest::newRow("escapes") << QByteArray("{\"Id\":\"\\u00e9\\ud83c\\udfb5\","
                                               "\"Name\":\"a\\\"b\\\\c\\n\\/d\","
                                               "\"Album\":\"\\u5317\\u5c9b\"}");
        // JSON parsers may differ on repeated keys, so both sources have to pick the same one of
        // the two names.
        QTest::newRow("a key twice") << QByteArray(R"({"Id":"a","Name":"first","Name":"second"})");
        QTest::newRow("nested of other shapes") << QByteArray(
            R"({"Id":"a","UserData":[],"ArtistItems":{"Name":"x"},)"
            R"("AlbumArtists":[null,"x",{"Name":"n","Id":null}],"MediaSources":[null]})");
        // The first lyric stream has a null text and the second a real one, and a second source
        // follows, so both readers must choose the same stream and the same source.
        QTest::newRow("media source details") << QByteArray(
            R"({"Id":"a","MediaSources":[{"Size":1.5e3,"Bitrate":128000.4,"Container":"mp3",)"
            R"("MediaStreams":[{"Type":"Audio"},{"Type":"Subtitle","Title":"Lyrics","Extradata":null},)"
            R"({"Type":"Subtitle","Title":"Lyrics","Extradata":"x"}]},{"Size":1}]})");
        QTest::newRow("user data") << QByteArray(
            R"({"Id":"a","UserData":{"IsFavorite":1,"PlayCount":2.5,"LastPlayedDate":"2024-01-02T03:04:05Z"}})");
        QTest::newRow("favourite") << QByteArray(R"({"Id":"a","UserData":{"IsFavorite":true}})");
        QTest::newRow("emby cover") << QByteArray(R"({"Id":"a","PrimaryImageItemId":3})");
    }
    void itemShapesMapAlike()
    {
        QFETCH(QByteArray, text);
        // Each row runs for both kinds because the album mapping treats the cover key differently
        // for each.
        for (const MusicServerType kind : {MusicServerType::jellyfin, MusicServerType::emby})
            expectAlikeFromBothSources(
                text, [kind](const JsonView &item) { return everyMapping(item, kind); });
    }

    // Qt Test finds rows by the name of the test, so the shared table has to be called from a
    // function with the matching name.
    void malformedItemsFailFromAParsedPage_data() { malformedItemsFail_data(); }
    void malformedItemsFailFromAParsedPage()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QString, key);
        // The item is written out as text and parsed again, so the same faults now reach the
        // mapping through a parsed page.
        const JsonReply page(jsonAnswer(QJsonDocument(item).toJson()));
        try {
            songFromMediaItem(page.root());
            QFAIL("the item was mapped");
        } catch (const MediaItemError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u'"' + key + u'"'), e.what());
        }
    }

    void singleObjectsMapAlikeFromAParsedPage()
    {
        const JsonReply artist(jsonAnswer(fixtureText(u"jellyfin"_s, u"artist.json"_s)));
        QCOMPARE(everyMapping(artist.root(), MusicServerType::jellyfin),
                 everyMapping(fixture(u"jellyfin"_s, u"artist.json"_s).toObject(),
                              MusicServerType::jellyfin));
        const JsonReply events(jsonAnswer(fixtureText(u"emby"_s, u"subtitles_1001.json"_s)));
        // The expected text is the one from trackEvents(), which reads the same fixture as a
        // QJsonArray.
        QCOMPARE(trackEventsToLrc(events.root().value("TrackEvents"_L1)),
                 u"[00:00.00] First light\n[00:05.500] Over the bay\n[01:01.234] 天亮了"_s);
    }

    // Null is not a wrong type: a null track number falls back to 1, whereas the text "3" in
    // malformedItemsFail_data() makes the item fail.
    void nullReadsAsMissing()
    {
        const Song song = songFromMediaItem(QJsonObject{{u"Id"_s, u"a"_s},
                                                        {u"Name"_s, QJsonValue::Null},
                                                        {u"IndexNumber"_s, QJsonValue::Null}});
        QCOMPARE(song.title, QString());
        QCOMPARE(song.track, 1);
    }
};

VELLORIA_TEST_MAIN(TestJellyfinMapping)
#include "tst_jellyfinmapping.moc"
