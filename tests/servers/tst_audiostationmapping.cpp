/*
 * Checks the functions that turn Audio Station JSON into the shared song, album, artist and
 * playlist records, with no server involved. Entries come from a fixture library or are written
 * inline, and withTag makes variants that differ in one value. The rules covered are defaults for
 * missing values, ids made from names and positions, and the refusal of numbers that are no
 * integers. A manual clock that never moves here stands in for the current time, so that time
 * stamps can be compared exactly.
 */
#include "core/clock.h"
#include "fakeaudiostationlibrary.h"
#include "servers/audiostation/audiostationmapping.h"
#include "servers/mserror.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {
// Returns a copy of the song with one value changed inside a block of "additional". The song is
// passed by value, so the caller's entry stays as it was and can serve for several rows. An
// undefined value removes the key, which is how the rows make a tag go missing.
QJsonObject withTag(QJsonObject song, const QString &block, const QString &key,
                    const QJsonValue &value)
{
    // toObject() gives an empty object for a missing key, so a block that is not there yet is
    // created on the way.
    QJsonObject additional = song.value(u"additional"_s).toObject();
    QJsonObject inner = additional.value(block).toObject();
    if (value.isUndefined())
        inner.remove(key);
    else
        inner.insert(key, value);
    // The two inner objects are copies. They have to be put back from the inside out, or the
    // change would be lost.
    additional.insert(block, inner);
    song.insert(u"additional"_s, additional);
    return song;
}
} // namespace

// Audio Station answers into the shared records.
class TestAudioStationMapping : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The mapping reads the application clock for the time of a favourite and for creation times,
    // so the clock must be set before any mapping call.
    void init() { setAppClock(&m_clock); }
    void cleanup() { setAppClock(nullptr); }

    void songFromFixture()
    {
        const FakeAudioStationLibrary library = FakeAudioStationLibrary::fromFixture();
        // The second argument is the position in the answer; createTimesFollowThePosition shows
        // what it does.
        const Song song = songFromAudioStationJson(library.songs.at(0), 0);
        QCOMPARE(song.id, u"music_101"_s);
        QCOMPARE(song.title, u"Opening"_s);
        QCOMPARE(song.album, u"A B"_s);
        QCOMPARE(song.albumId, u"A B"_s); // the album's title, not an id
        QCOMPARE(song.artists, QStringList{u"C&D"_s});
        QCOMPARE(song.artistIds, QStringList{u"C&D"_s});
        QCOMPARE(song.albumArtists, QStringList{u"C&D"_s});
        QCOMPARE(song.path, u"/volume1/music/C&D/A B/01 Opening.flac"_s);
        QCOMPARE(song.type, u"file"_s);
        QCOMPARE(song.discNumber, 1);
        QCOMPARE(song.track, 1);
        QCOMPARE(song.year, 2001);
        QCOMPARE(song.size, 38012345);
        QCOMPARE(song.suffix, u"flac"_s);
        QCOMPARE(song.duration, 215);
        QCOMPARE(song.bitRate, 1411);
        QCOMPARE(song.rating, 5);
        // The server knows no favourites: a rating of 5 makes a song one, and the moment of
        // mapping serves as its date.
        QCOMPARE(song.starred, m_clock.now());
        QCOMPARE(song.playCount, 0);
        // These have no source in the answer and stay unset, which differs from an empty text.
        QVERIFY(!song.coverArtId && !song.removeId && !song.lyric && !song.contentType);
        QCOMPARE(song.titleAlpha, u"opening"_s);
        QCOMPARE(song.artistAlpha, u"c&d"_s);

        // The sort keys of Chinese titles are Latin letters, so they can be ordered together with
        // the lower-cased Latin ones above.
        const Song chinese = songFromAudioStationJson(library.songs.at(2), 0);
        QCOMPARE(chinese.titleAlpha, u"qt"_s);
        QCOMPARE(chinese.albumAlpha, u"yhm"_s);
    }

    // The base song has rating 4, 320 kbit/s, mp3 and the year 2001. A row made with withTag
    // changes one tag, so the column that differs shows the default or the rounding of that tag.
    void songDefaults_data()
    {
        const QJsonObject base = FakeAudioStationLibrary::fromFixture().songs.at(1);
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("year");
        QTest::newRow("rating 4 is no favourite") << base << 4 << false << 320 << u"mp3"_s << 2001;
        QTest::newRow("no bit rate")
            << withTag(base, u"song_audio"_s, u"bitrate"_s, QJsonValue::Undefined) << 4 << false
            << 0 << u"mp3"_s << 2001;
        // Bits per second are divided by 1000 and cut off, not rounded: 127999 gives 127, not 128.
        QTest::newRow("bit rate fraction dropped")
            << withTag(base, u"song_audio"_s, u"bitrate"_s, 127999) << 4 << false << 127 << u"mp3"_s
            << 2001;
        QTest::newRow("no container")
            << withTag(base, u"song_audio"_s, u"container"_s, QJsonValue::Undefined) << 4 << false
            << 320 << u"mp3"_s << 2001;
        QTest::newRow("no year") << withTag(base, u"song_tag"_s, u"year"_s, QJsonValue::Undefined)
                                 << 4 << false << 320 << u"mp3"_s << 1970;
        // An entry without tags gets the defaults together: rating 0, bit rate 0, mp3 and 1970.
        QTest::newRow("untagged") << FakeAudioStationLibrary::fromFixture().songs.at(3) << 0
                                  << false << 0 << u"mp3"_s << 1970;
    }

    void songDefaults()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(int, rating);
        QFETCH(bool, starred);
        QFETCH(int, bitRate);
        QFETCH(QString, suffix);
        QFETCH(int, year);
        const Song song = songFromAudioStationJson(entry, 0);
        QCOMPARE(song.rating, rating);
        QCOMPARE(song.starred.has_value(), starred);
        QCOMPARE(song.bitRate, bitRate);
        QCOMPARE(song.suffix, suffix);
        QCOMPARE(song.year, year);
    }

    void createTimesFollowThePosition()
    {
        const QJsonObject entry = FakeAudioStationLibrary::fromFixture().songs.at(0);
        const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
        QCOMPARE(songFromAudioStationJson(entry, 0).createTime, epoch);
        // Each position adds one minute to the epoch, so position 2 gives 120 seconds. Songs thus
        // keep the order of the answer when they are sorted by creation time.
        QCOMPARE(songFromAudioStationJson(entry, 2).createTime, epoch.addSecs(120));
    }

    // A text that looks like a number and a number with a fraction are both wrong types. They are
    // refused, not converted, unlike the missing values in songDefaults, which get defaults.
    void numbersMustBeIntegers_data()
    {
        const QJsonObject base = FakeAudioStationLibrary::fromFixture().songs.at(0);
        QTest::addColumn<QJsonObject>("entry");
        QTest::newRow("track as text") << withTag(base, u"song_tag"_s, u"track"_s, u"1"_s);
        QTest::newRow("duration with a fraction")
            << withTag(base, u"song_audio"_s, u"duration"_s, 215.5);
        QTest::newRow("rating as text") << withTag(base, u"song_rating"_s, u"rating"_s, u"5"_s);
    }

    void numbersMustBeIntegers()
    {
        QFETCH(QJsonObject, entry);
        try {
            songFromAudioStationJson(entry, 0);
            // Reached only when the mapping returned normally. An exception of another type is not
            // caught here and fails the test as well.
            QFAIL("the mapping took a number that is no integer");
        } catch (const MSError &error) {
            QCOMPARE(error.info().type, MSExceptionType::responseParseError);
        }
    }

    void albums()
    {
        const FakeAudioStationLibrary library = FakeAudioStationLibrary::fromFixture();
        const Album album = albumFromAudioStationJson(library.albums.at(0), 7);
        // The id is the title, a space and the position: "A B" at position 7 gives "A B 7". The
        // cover is looked up by the bare title, so the position must not get into coverArtId.
        QCOMPARE(album.id, u"A B 7"_s);
        QCOMPARE(album.title, u"A B"_s);
        QCOMPARE(album.coverArtId, u"A B"_s);
        QCOMPARE(album.artists, QStringList{u"C&D"_s});
        QCOMPARE(album.artistIds, QStringList{u"C&D"_s});
        QVERIFY(album.albumArtists.isEmpty());
        QCOMPARE(album.year, 2001);
        QCOMPARE(album.createdTime, m_clock.now());
        QCOMPARE(album.titleAlpha, u"a b"_s);

        // An empty album artist still wins over the display artist: only an absent one falls back.
        QCOMPARE(albumFromAudioStationJson(library.albums.at(1), 0).artists, QStringList{u""_s});
        // This album has no album artist at all, so the display artist is used, and its missing
        // year becomes 1970.
        const Album noYear = albumFromAudioStationJson(library.albums.at(2), 2);
        QCOMPARE(noYear.artists, QStringList{u"Various"_s});
        QCOMPARE(noYear.year, 1970);
    }

    // The id keeps the name exactly as the server sent it, while the shown name and the index
    // letter are tidied up.
    void artists_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("index");
        QTest::newRow("latin") << QJsonObject{{u"name"_s, u"Y Z"_s}} << 12 << u"Y Z 12"_s
                               << u"Y Z"_s << u"Y"_s;
        QTest::newRow("lower-case initial")
            << QJsonObject{{u"name"_s, u"abba"_s}} << 0 << u"abba 0"_s << u"abba"_s << u"A"_s;
        QTest::newRow("empty") << QJsonObject{{u"name"_s, u""_s}} << 3 << u" 3"_s << u"[Unknown]"_s
                               << u"#"_s;
        // Two blanks, the separator and the position give an id with three spaces before the 4.
        // Trimming it would make blank and empty names alike.
        QTest::newRow("blank") << QJsonObject{{u"name"_s, u"  "_s}} << 4 << u"   4"_s
                               << u"[Unknown]"_s << u"#"_s;
        // The index letter of a Chinese name is the first letter of its reading, here Z; names
        // that start with a digit go under "#".
        QTest::newRow("chinese") << QJsonObject{{u"name"_s, u"周杰伦"_s}} << 1 << u"周杰伦 1"_s
                                 << u"周杰伦"_s << u"Z"_s;
        QTest::newRow("digit") << QJsonObject{{u"name"_s, u"2Pac"_s}} << 5 << u"2Pac 5"_s
                               << u"2Pac"_s << u"#"_s;
    }

    void artists()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(int, position);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, index);
        const Artist artist = artistFromAudioStationJson(entry, position);
        QCOMPARE(artist.id, id);
        QCOMPARE(artist.name, name);
        QCOMPARE(artist.indexType, index);
        QCOMPARE(artist.albumCount, 0);
        QVERIFY(!artist.songCount && !artist.biography && !artist.starred);
    }

    void playlists()
    {
        const FakeAudioStationLibrary library = FakeAudioStationLibrary::fromFixture();
        const Playlist mine =
            playlistFromAudioStationJson(library.playlists.at(0).entry, u"alice"_s);
        // A playlist keeps the server's own id, with no position added, so it can be sent back in
        // later requests.
        QCOMPARE(mine.id, u"playlist_personal_normal/1"_s);
        QCOMPARE(mine.name, u"Road & Rain"_s);
        // The owner is the user name passed in, not something read from the entry.
        QCOMPARE(mine.owner, u"alice"_s);
        QVERIFY(mine.isPublic);
        QCOMPARE(mine.songCount, 0);
        QCOMPARE(mine.createTime, m_clock.now());

        const Playlist shared =
            playlistFromAudioStationJson(library.playlists.at(1).entry, u"alice"_s);
        QCOMPARE(shared.name, u"共享歌曲"_s);
        QCOMPARE(shared.id, u"playlist_shared_normal/2"_s);

        // A playlist without a name is refused with an exception; unlike a missing year, it has no
        // default.
        QVERIFY_THROWS_EXCEPTION(
            MSError, playlistFromAudioStationJson(QJsonObject{{u"id"_s, u"p"_s}}, u"alice"_s));
    }

private:
    ManualClock m_clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0))};
};

VELLORIA_TEST_MAIN(TestAudioStationMapping)
#include "tst_audiostationmapping.moc"
