/*
 * Checks how Plex XML answers become songs, albums, artists, playlists, lyrics, server details and
 * account data, and which connection lines and which server an account's resource list yields.
 * Data takes one path: a fixture file or an inline string is parsed into an XmlElement tree, a
 * mapping function turns an element of it into a record, and the record's fields are compared with
 * written-out values. The state the tests share is a manual clock, installed as the app clock for
 * the whole run, so times that default to now can be compared exactly. A recurring distinction is
 * that a missing attribute falls back to a default, while a present but unreadable number or date
 * can be refused with an exception.
 */
#include "core/clock.h"
#include "data/pinyin.h"
#include "fixtures.h"
#include "recordfields.h"
#include "servers/plex/plexaccount.h"
#include "servers/plex/plexmapping.h"
#include "servers/plex/plexserverrecords.h"
#include "servers/plex/plexxml.h"
#include "servers/serverconfig.h"
#include "testenvironment.h"

#include <QFile>
#include <QTimeZone>
#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Reads a file below the plex fixture directory as UTF-8 text. A file that cannot be opened aborts
// the whole run through qFatal, so it cannot pass for an empty answer, which is itself a tested
// input.
QString fixture(const QString &name)
{
    QFile file(fixturePath(u"plex/"_s + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Inline XML must be well formed here, or the parser throws before the mapping under test is
// reached.
XmlElement element(const QString &xml)
{
    return parsePlexXml(xml);
}

// Finds the first direct child with this ratingKey. The result is a reference into root.children,
// so the caller must keep the root in a named variable for as long as it uses the item. qFatal
// does not return, which is why nothing follows it.
const XmlElement &item(const XmlElement &root, const QString &ratingKey)
{
    for (const XmlElement &child : root.children) {
        if (child.attribute(u"ratingKey") == ratingKey)
            return child;
    }
    qFatal("no item %s", qPrintable(ratingKey));
}

// QDateTime compares the moment and not the zone, so these expected values hold in whatever time
// zone the tests run.
QDateTime seconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s).toLocalTime();
}

// A minimal track with one media part; `extra` lands on the Track element.
QString trackXml(const QString &extra)
{
    // The empty string for `extra` leaves a track with nothing but its ratingKey and the part,
    // which is what trackDefaults relies on.
    return u"<Track ratingKey=\"7\" %1><Media><Part key=\"/library/parts/7/f.mp3\"/></Media></Track>"_s
        .arg(extra);
}

// Builds a loopback connection. The port is passed beside the uri and is not checked against it,
// so callers must keep the two the same.
PlexConnection connection(QString uri, int port, bool local, bool relay)
{
    PlexConnection c;
    // The scheme has to be read before the uri is moved into the record further down; after the
    // move the parameter no longer holds it.
    c.protocol = QUrl(uri).scheme();
    c.address = u"127.0.0.1"_s;
    c.port = port;
    c.uri = std::move(uri);
    c.local = local;
    c.relay = relay;
    return c;
}

} // namespace

// Groups the mapping tests around one clock that stands still, because no test here moves it. A
// default of now therefore equals m_clock.now() to the millisecond, even when the two are read at
// different points of a test.
class TestPlexMapping : public QObject {
    Q_OBJECT

    ManualClock m_clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};

private Q_SLOTS:
    void initTestCase() { setAppClock(&m_clock); }
    // The installed pointer refers to a member of this object, so it is taken back before the
    // object is destroyed.
    void cleanupTestCase() { setAppClock(nullptr); }

    // Maps three tracks from one answer: a fully described one, one with a fractional rating, and
    // one with few usable attributes.
    void tracksFromFixture()
    {
        const XmlElement root = parsePlexXml(fixture(u"server/tracks.xml"_s));

        const Song full = songFromPlexTrack(item(root, u"2001"_s));
        QCOMPARE(full.id, u"2001"_s);
        QCOMPARE(full.title, u"Runaway"_s);
        QCOMPARE(full.album, u"All My Demons Greeting Me as a Friend"_s);
        QCOMPARE(full.artists, QStringList{u"Aurora"_s});
        QCOMPARE(full.albumArtists, QStringList{u"Aurora"_s});
        QCOMPARE(full.artistIds, QStringList{u"900"_s});
        QCOMPARE(full.albumId, u"1000"_s);
        QCOMPARE(full.discNumber, 1);
        QCOMPARE(full.track, 3);
        QCOMPARE(full.year, 2016);
        QCOMPARE(full.coverArtId, u"/library/metadata/1000/thumb/1714000000"_s);
        QCOMPARE(full.size, 27312455);
        QCOMPARE(full.suffix, u"flac"_s);
        QCOMPARE(full.duration, 215); // 215,999 ms: the fraction is dropped
        QCOMPARE(full.bitRate, 1011);
        QCOMPARE(full.path, u"/data/music/Aurora/All My Demons/03 Runaway.flac"_s);
        QCOMPARE(full.playCount, 12);
        QCOMPARE(full.createTime, seconds(1690000000));
        QCOMPARE(full.lastPlayTime, seconds(1714500000));
        QCOMPARE(full.type, u"track"_s);
        // The removal id repeats the track's own ratingKey; the sync test expects the same pair of
        // equal values in the stored playlist entries.
        QCOMPARE(full.removeId, u"2001"_s);
        // A favourite without a rating time counts as starred now.
        QCOMPARE(full.rating, 10);
        QCOMPARE(full.starred, m_clock.now());
        // Gains of the first audio stream only; lyric streams without an id are skipped.
        QCOMPARE(full.trackGain, -8.25);
        QCOMPARE(full.trackPeak, 0.998871);
        QCOMPARE(full.albumGain, -7.5);
        QCOMPARE(full.albumPeak, 1.0);
        // The part key and a number, joined by a comma. Track 2003 below expects the bare key, so
        // the comma must go as well when there is no number to add.
        QCOMPARE(full.mediaSourceId, u"/library/parts/4001/1690000000/file.flac,81"_s);
        QVERIFY(!full.titleAlpha.isEmpty());

        // Song ratings are whole numbers and the fraction is cut off, not rounded: 7.5 becomes 7.
        // Albums keep 7.5, as albumsFromFixture shows. Below 10 the song is not starred.
        const Song rated = songFromPlexTrack(item(root, u"2002"_s));
        QCOMPARE(rated.rating, 7); // 7.5 on the server
        QCOMPARE(rated.starred, std::nullopt);
        // Without gain values the song reports 0.0, not an empty optional.
        QCOMPARE(rated.trackGain, 0.0);
        QCOMPARE(rated.mediaSourceId, u"/library/parts/4002/1690000001/file.mp3,4100"_s);

        const Song sparse = songFromPlexTrack(item(root, u"2003"_s));
        QCOMPARE(sparse.discNumber, std::nullopt); // "A" is no number
        QCOMPARE(sparse.year, 1970);
        QCOMPARE(sparse.size, 0);
        QCOMPARE(sparse.bitRate, 0);
        QCOMPARE(sparse.playCount, 0);
        QCOMPARE(sparse.lastPlayTime, std::nullopt);
        QCOMPARE(sparse.mediaSourceId, u"/library/parts/4003/1690000002/file.m4a"_s);
    }

    // Fixes what a track gets when its attributes are missing. Some fields fall back to a value,
    // such as "unknown" for the album id and 1970 for the year, while others stay empty optionals,
    // such as the cover and the creation time.
    void trackDefaults()
    {
        const Song song = songFromPlexTrack(element(trackXml(QString())));
        QCOMPARE(song.title, QString());
        QCOMPARE(song.artists, QStringList());
        QCOMPARE(song.albumId, u"unknown"_s);
        QCOMPARE(song.type, u"track"_s);
        // A missing disc number is 0, but an unreadable one, such as the "A" in tracksFromFixture,
        // is an empty optional. The two cases must stay apart.
        QCOMPARE(song.discNumber, 0);
        QCOMPARE(song.track, 0);
        QCOMPARE(song.year, 1970);
        QCOMPARE(song.coverArtId, std::nullopt);
        QCOMPARE(song.suffix, std::nullopt);
        QCOMPARE(song.createTime, std::nullopt);
        QCOMPARE(song.rating, 0);
    }

    // In the rows built with trackXml the media part is valid and one attribute is wrong, so the
    // exception can be traced to that attribute.
    void badTracksFail_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("no media") << u"<Track ratingKey=\"1\"/>"_s;
        QTest::newRow("media without part")
            << u"<Track ratingKey=\"1\"><Media><Stream/></Media></Track>"_s;
        // The text must be a whole number of milliseconds; cutting off the fraction applies to the
        // later step from milliseconds to seconds, not to the parsing.
        QTest::newRow("duration with fraction") << trackXml(u"duration=\"1.5\""_s);
        QTest::newRow("view count text") << trackXml(u"viewCount=\"many\""_s);
        QTest::newRow("date text") << trackXml(u"addedAt=\"2024-01-01\""_s);
        // This number still fits a 64-bit integer, so reading it succeeds. Multiplied by 1000 for
        // milliseconds it no longer fits, so the date step has to refuse it.
        QTest::newRow("date out of range") << trackXml(u"lastViewedAt=\"99999999999999999\""_s);
    }
    void badTracksFail()
    {
        QFETCH(QString, xml);
        // Parsed outside the checked expression, so a mistake in a row's XML is not taken for the
        // expected mapping failure.
        const XmlElement track = element(xml);
        QVERIFY_THROWS_EXCEPTION(std::exception, songFromPlexTrack(track));
    }

    // Maps albums from the fixture, then from inline elements for the missing and unreadable
    // attributes.
    void albumsFromFixture()
    {
        const XmlElement root = parsePlexXml(fixture(u"server/albums.xml"_s));
        const Album starred = albumFromPlexDirectory(item(root, u"1000"_s));
        QCOMPARE(starred.title, u"All My Demons Greeting Me as a Friend"_s);
        QCOMPARE(starred.artists, QStringList{u"Aurora"_s});
        QCOMPARE(starred.artistIds, QStringList{u"900"_s});
        QCOMPARE(starred.year, 2016);
        QCOMPARE(starred.songCount, 2);
        QCOMPARE(starred.duration, 0);
        QCOMPARE(starred.rating, 10.0);
        QCOMPARE(starred.starred, seconds(1714300000));
        QCOMPARE(starred.createdTime, seconds(1690000000));

        const Album half = albumFromPlexDirectory(item(root, u"1001"_s));
        // Starring an album needs a rating of 10 and a rating time, so 7.5 gives no star.
        QCOMPARE(half.rating, 7.5); // albums keep the fraction
        QCOMPARE(half.starred, std::nullopt);

        // Rated 10 but never given a rating time: not starred, unlike a song.
        const Album untimed = albumFromPlexDirectory(item(root, u"1002"_s));
        QCOMPARE(untimed.rating, 10.0);
        QCOMPARE(untimed.starred, std::nullopt);
        QCOMPARE(untimed.title, u"unknown"_s);
        QCOMPARE(untimed.year, 1970);
        QCOMPARE(untimed.coverArtId, QString());

        // An album without a creation date counts as created now, whereas a song without one has
        // no creation time at all. The same element also has no year and no leafCount and still
        // maps, so the failures below come from unreadable values, not from missing ones.
        const XmlElement undated = element(u"<Directory ratingKey=\"3\"/>"_s);
        QCOMPARE(albumFromPlexDirectory(undated).createdTime, m_clock.now());
        const XmlElement badYear = element(u"<Directory ratingKey=\"3\" year=\"MMIV\"/>"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, albumFromPlexDirectory(badYear));
        const XmlElement badCount = element(u"<Directory ratingKey=\"3\" leafCount=\"?\"/>"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, albumFromPlexDirectory(badCount));
    }

    // Artists use whole-number ratings like songs. The star time is checked with a rating of 10;
    // the artist rated 6 has none.
    void artists()
    {
        const XmlElement root = parsePlexXml(fixture(u"server/artists.xml"_s));
        const Artist aurora = artistFromPlexDirectory(item(root, u"900"_s));
        QCOMPARE(aurora.name, u"Aurora"_s);
        QCOMPARE(aurora.biography, u"Norwegian singer and songwriter."_s);
        QCOMPARE(aurora.artistImageUrl, u"/library/metadata/900/thumb/1714000000"_s);
        QCOMPARE(aurora.albumCount, 0);
        QCOMPARE(aurora.rating, 10);
        QCOMPARE(aurora.starred, seconds(1714200000));
        // The song count stays unset, which differs from the album count of 0 above: one means not
        // known, the other is a number.
        QCOMPARE(aurora.songCount, std::nullopt);

        const Artist chinese = artistFromPlexDirectory(item(root, u"901"_s));
        QCOMPARE(chinese.rating, 6);
        QCOMPARE(chinese.starred, std::nullopt);
        QCOMPARE(chinese.indexType, u"Z"_s);
    }

    // The index letter is A to Z or "#". Lower case is raised, and a Chinese title is filed under
    // the first letter of its pinyin, so the row starting with "zhou" gives Z. Digits, punctuation
    // and an empty title go to "#".
    void artistIndex_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("index");
        QTest::newRow("upper") << u"Aurora"_s << u"A"_s;
        QTest::newRow("lower") << u"aurora"_s << u"A"_s;
        QTest::newRow("chinese") << u"周杰伦"_s << u"Z"_s;
        QTest::newRow("digit") << u"2 Many Drums"_s << u"#"_s;
        QTest::newRow("punctuation") << u"!!!"_s << u"#"_s;
        // Accents are not folded: this title is filed under "#", not under O.
        QTest::newRow("accented") << u"Ólafur Arnalds"_s << u"#"_s;
        QTest::newRow("empty") << QString() << u"#"_s;
    }
    void artistIndex()
    {
        QFETCH(QString, title);
        QFETCH(QString, index);
        QCOMPARE(nameIndexLetter(title), index);
    }

    // The owner is expected to be the name passed as the second argument.
    void playlists()
    {
        const XmlElement root = parsePlexXml(fixture(u"server/playlists.xml"_s));
        const Playlist trip = playlistFromPlexPlaylist(item(root, u"5001"_s), u"alice"_s);
        QCOMPARE(trip.name, u"Road Trip"_s);
        QCOMPARE(trip.songCount, 2);
        QCOMPARE(trip.duration, 2746);
        QCOMPARE(trip.owner, u"alice"_s);
        QCOMPARE(trip.isPublic, false);
        QCOMPARE(trip.createTime, seconds(1700000000));
        QCOMPARE(trip.updateTime, seconds(1700003600));

        const Playlist empty = playlistFromPlexPlaylist(item(root, u"5002"_s), u"alice"_s);
        // The empty playlist expects a duration of 0 and now for both of its times, not empty
        // optionals.
        QCOMPARE(empty.duration, 0);
        QCOMPARE(empty.createTime, m_clock.now());
        QCOMPARE(empty.updateTime, m_clock.now());
    }

    // The zones have offsets that are not whole hours, one east and one west of UTC. Formatting a
    // line's offset as a local clock time would shift its minutes in them, so the same expected
    // text must come out for each row.
    void lyrics_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("utc") << QByteArray("UTC");
        QTest::newRow("quarter-hour offset") << QByteArray("Asia/Kathmandu");
        QTest::newRow("west") << QByteArray("America/St_Johns");
    }
    void lyrics()
    {
        QFETCH(QByteArray, zone);
        // The zone is process-wide state. tzset makes the C library read the changed TZ, so it
        // follows both changes of the variable.
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const XmlElement root = parsePlexXml(fixture(u"server/lyrics-4100.xml"_s));
        // The converter takes the list of Line elements, which are the children of the lyrics
        // element and not that element itself.
        const QString lrc = plexLyricToLrc(root.children.first().children);
        // Put back before the comparison, because a failing QCOMPARE returns from the slot at once
        // and the tests after it would run in the wrong zone.
        qputenv("TZ", savedZone);
        tzset();
        // The part after the dot is the number of milliseconds padded to at least two digits: 234
        // stays "234" and 5 becomes "05". The last line has a time but no text and keeps the space
        // after the bracket.
        QCOMPARE(lrc, u"[00:00.00] Howling at the moon\n"
                      u"[01:01.234] Running with the wolves\n"
                      u"[01:04.05] "_s);
    }

    void lyricEdges()
    {
        QCOMPARE(plexLyricToLrc({}), QString());
        const XmlElement late = element(
            u"<Lyrics><Line startOffset=\"3723004\"><Span text=\"late\"/></Line></Lyrics>"_s);
        // There is no hour field, so minutes run past 59: 3723004 ms is 3723 s and 4 ms, 3723 s is
        // 62 min 3 s, and the 4 ms are written as "04".
        QCOMPARE(plexLyricToLrc(late.children), u"[62:03.04] late"_s);
        const XmlElement bad = element(u"<Lyrics><Line startOffset=\"1s\"/></Lyrics>"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, plexLyricToLrc(bad.children));
    }

    // Checks the fields, then the printed form at its start, middle and end, so a change in the
    // order or spelling of the fields there shows up.
    void serverInfo()
    {
        const PlexServerInfo info =
            plexServerInfoFromXml(parsePlexXml(fixture(u"server/root.xml"_s)));
        QCOMPARE(info.machineIdentifier, u"9f2e41c0a7b3d8e5"_s);
        QCOMPARE(info.version, u"1.40.2.8395-c67dce28e"_s);
        QCOMPARE(info.friendlyName, u"Home Server"_s);
        QCOMPARE(info.ownerFeatures, (QStringList{u"home"_s, u"music"_s, u"lyrics"_s}));
        QCOMPARE(info.diagnostics, false); // only "1" is true
        QCOMPARE(info.updatedAt, QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
        QVERIFY(toString(info).startsWith(
            u"PlexServerInfo{allowCameraUpload: true, allowChannelAccess: true, "
            u"allowMediaDeletion: false,"_s));
        QVERIFY(toString(info).contains(u"ownerFeatures: [home, music, lyrics], photoAutoTag"_s));
        QVERIFY(toString(info).endsWith(u"version: 1.40.2.8395-c67dce28e, voiceSearch: true}"_s));

        // An answer without attributes is accepted: texts and lists are empty and the update time
        // is now. An unreadable count, as below, is still an error.
        const PlexServerInfo bare = plexServerInfoFromXml(element(u"<MediaContainer/>"_s));
        QCOMPARE(bare.version, QString());
        QCOMPARE(bare.ownerFeatures, QStringList());
        QCOMPARE(bare.updatedAt, m_clock.now());
        const XmlElement badCount =
            element(u"<MediaContainer transcoderActiveVideoSessions=\"two\"/>"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, plexServerInfoFromXml(badCount));
    }

    // The zeros test that a time of 0 is taken as the epoch and not as missing. contentChangedAt
    // is the exception among the times: it is kept and printed as the plain number 55.
    void section()
    {
        const XmlElement directory =
            element(u"<Directory key=\"3\" type=\"artist\" title=\"Music\" refreshing=\"1\" "
                    u"updatedAt=\"0\" createdAt=\"0\" scannedAt=\"0\" contentChangedAt=\"55\"/>"_s);
        const PlexSection s = plexSectionFromXml(directory);
        QCOMPARE(s.refreshing, true);
        // The expected text is formatted in local time as well, so it matches in whatever zone the
        // test runs. One arg call fills the three %1 places.
        const QString epoch =
            QDateTime::fromSecsSinceEpoch(0).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
        QCOMPARE(
            toString(s),
            u"PlexSection{key: 3, type: artist, title: Music, allowSync: false, "
            u"refreshing: true, agent: , scanner: , language: , uuid: , hidden: false, "
            u"updatedAt: %1, createdAt: %1, scannedAt: %1, contentChangedAt: 55}"_s.arg(epoch));
        // A missing scan time becomes now, in contrast to the "0" above.
        QCOMPARE(plexSectionFromXml(element(u"<Directory/>"_s)).scannedAt, m_clock.now());
    }

    // Covers text with no root element, text that is not XML, and a document that breaks off
    // before its elements are closed.
    void xmlFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("declaration only") << u"<?xml version=\"1.0\"?>"_s;
        QTest::newRow("json") << u"{\"error\": 1}"_s;
        QTest::newRow("unclosed") << u"<MediaContainer><Track>"_s;
    }
    // Lists are read entry by entry as they stream past, and fail alike.
    void xmlFailures()
    {
        QFETCH(QString, text);
        // The callback does nothing because the thrown error is what counts here, not the entries
        // delivered before it.
        const auto ignore = [](const XmlElement &) {};
        QVERIFY_THROWS_EXCEPTION(XmlParseError, parsePlexXml(text));
        QVERIFY_THROWS_EXCEPTION(XmlParseError, readPlexEntries(text, ignore));
        if (text.isEmpty()) {
            // Both readers must give the same message for empty text. This loop would not notice a
            // call that returns without throwing; the two checks above have already ruled that
            // out.
            for (bool streamed : {false, true}) {
                try {
                    streamed ? readPlexEntries(text, ignore) : parsePlexXml(text);
                } catch (const XmlParseError &error) {
                    QCOMPARE(QString::fromUtf8(error.what()), u"Empty XML document"_s);
                }
            }
        }
    }

    // Reads the same text once as a tree and once as a stream, and expects the stream to hand over
    // what the tree holds.
    void listEntriesStreamPastWhole()
    {
        const QString text = fixture(u"server/tracks.xml"_s);
        const XmlElement tree = parsePlexXml(text);
        QList<Song> streamed;
        const XmlElement root = readPlexEntries(text, [&streamed](const XmlElement &track) {
            streamed.append(songFromPlexTrack(track));
        });
        // The returned root keeps its attributes but not its entries, since those went to the
        // callback one at a time.
        QVERIFY(root.children.isEmpty());
        QCOMPARE(root.attributes, tree.attributes);
        // The sizes must be known to match before the loop, which uses one index for both lists.
        QCOMPARE(streamed.size(), tree.children.size());
        // Both sides go through the same mapping, so a difference would point to what streaming
        // delivered. Track 2001 is starred at now, and the two songs agree because the clock
        // stands still.
        for (qsizetype i = 0; i < streamed.size(); ++i)
            QCOMPARE(RecordFields::of(streamed.at(i)),
                     RecordFields::of(songFromPlexTrack(tree.children.at(i))));
    }

    // Checks a full sign-in answer, then an empty user element for the defaults, then three users
    // with one unreadable attribute.
    void signInAnswer()
    {
        const PlexUser user = plexUserFromXml(parsePlexXml(fixture(u"account/signin.xml"_s)));
        QCOMPARE(user.id, 48213907);
        QCOMPARE(user.authToken, u"acct-token-5Qm2Zx"_s);
        QCOMPARE(user.username, u"alice"_s);
        QCOMPARE(user.email, u"alice@example.com"_s);
        QCOMPARE(user.country, u"DE"_s);
        QCOMPARE(user.anonymous, false); // "" is not "1"
        QCOMPARE(user.home, true);
        QCOMPARE(user.homeSize, 2);
        QCOMPARE(user.joinedAt, seconds(1577836800));
        // Checked first because the lines below dereference the profile; a failing QVERIFY leaves
        // the slot before they run.
        QVERIFY(user.profile);
        QCOMPARE(user.profile->defaultSubtitleLanguage, u"de"_s);
        QCOMPARE(user.profile->defaultSubtitleForced, true);
        QCOMPARE(user.profile->autoSelectSubtitle, false);

        const PlexUser bare = plexUserFromXml(element(u"<user/>"_s));
        // These values are defaults for a user element with no attributes, not data from the
        // fixture. Email and profile stay empty, while the expiry time becomes now.
        QCOMPARE(bare.id, 1);
        QCOMPARE(bare.locale, u"zh"_s);
        QCOMPARE(bare.country, u"CN"_s);
        QCOMPARE(bare.homeSize, 1);
        QCOMPARE(bare.maxHomeSize, 15);
        QCOMPARE(bare.email, std::nullopt);
        QCOMPARE(bare.rememberExpiresAt, m_clock.now());
        QCOMPARE(bare.profile, std::nullopt);

        for (const QString &xml : {u"<user id=\"x1\"/>"_s, u"<user maxHomeSize=\"lots\"/>"_s,
                                   u"<user joinedAt=\"yesterday\"/>"_s}) {
            const XmlElement bad = element(xml);
            QVERIFY_THROWS_EXCEPTION(std::exception, plexUserFromXml(bad));
        }
    }

    void resources()
    {
        QString xml = fixture(u"account/resources.xml"_s);
        // The fixture holds placeholders where the ports belong, and they must be replaced before
        // parsing for the port to be read as a number.
        xml.replace(u"{{serverPort}}"_s, u"32400"_s).replace(u"{{closedPort}}"_s, u"32401"_s);
        const QList<PlexResource> servers = plexServerResourcesFromXml(parsePlexXml(xml));
        QCOMPARE(servers.size(), 2); // the player is no server
        QCOMPARE(servers[0].name, u"Home Server"_s);
        QCOMPARE(servers[0].product, u"Plex Media Server"_s);
        QCOMPARE(servers[0].owned, true);
        QCOMPARE(servers[0].createdAt, QDateTime(QDate(2021, 3, 14), QTime(9, 26, 53), Qt::UTC));
        QCOMPARE(servers[0].connections.size(), 2);
        QCOMPARE(servers[0].connections[1].port, 32400);
        QCOMPARE(servers[0].connections[1].local, true);
        QCOMPARE(servers[0].connections[1].uri, u"http://127.0.0.1:32400"_s);
        QCOMPARE(servers[1].owned, false);

        // The provides attribute is a comma-separated list. A resource that is both server and
        // player counts as a server, even with no connections.
        const XmlElement bare = element(
            u"<resources><resource name=\"Bare\" provides=\"server,player\"/></resources>"_s);
        const QList<PlexResource> one = plexServerResourcesFromXml(bare);
        QCOMPARE(one.size(), 1);
        QVERIFY(one[0].connections.isEmpty());
        QCOMPARE(one[0].createdAt, m_clock.now());
    }

    // Each row gives the ownership, the https requirement, the connections in the order received
    // and the expected lines in order. The lines come in two groups, the connections' own uris
    // first and their plain http forms second, with the same order inside both groups.
    void connectionLines_data()
    {
        QTest::addColumn<bool>("owned");
        QTest::addColumn<bool>("httpsRequired");
        QTest::addColumn<QList<PlexConnection>>("connections");
        QTest::addColumn<QStringList>("lines");

        const PlexConnection local = connection(u"https://127.0.0.1:1001"_s, 1001, true, false);
        const PlexConnection remote = connection(u"https://127.0.0.1:1002"_s, 1002, false, false);
        const PlexConnection relay = connection(u"https://127.0.0.1:1003"_s, 1003, false, true);
        const PlexConnection localRelay = connection(u"https://127.0.0.1:1004"_s, 1004, true, true);
        const PlexConnection plainLocal = connection(u"http://127.0.0.1:1005"_s, 1005, true, false);

        // The remote connection is listed first on purpose: sorting must turn 1002, 1001 into
        // 1001, 1002, and the http group repeats that order.
        QTest::newRow("owned: https lines first, local before remote")
            << true << false << QList{remote, local}
            << QStringList{u"https://127.0.0.1:1001/"_s, u"https://127.0.0.1:1002/"_s,
                           u"http://127.0.0.1:1001/"_s, u"http://127.0.0.1:1002/"_s};
        QTest::newRow("shared: local connections skipped")
            << false << false << QList{local, remote, relay}
            << QStringList{u"https://127.0.0.1:1002/"_s, u"https://127.0.0.1:1003/"_s,
                           u"http://127.0.0.1:1002/"_s, u"http://127.0.0.1:1003/"_s};
        // Port 1004 is marked both local and relay. If it counted as local it would come before
        // 1002, but it is placed after the remote one.
        QTest::newRow("owned: a local relay is a relay")
            << true << false << QList{localRelay, remote}
            << QStringList{u"https://127.0.0.1:1002/"_s, u"https://127.0.0.1:1004/"_s,
                           u"http://127.0.0.1:1002/"_s, u"http://127.0.0.1:1004/"_s};
        // For a shared server the local mark decides, even on a relay, so nothing remains.
        QTest::newRow("shared: a local relay is skipped")
            << false << false << QList{localRelay} << QStringList();
        // The connection's own uri is already http, so its entry in the first group and its http
        // form in the second are equal. Duplicates are kept.
        QTest::newRow("plain uri gives its line twice")
            << true << false << QList{plainLocal}
            << QStringList{u"http://127.0.0.1:1005/"_s, u"http://127.0.0.1:1005/"_s};
        // The requirement also removes a connection whose own uri is plain, so port 1005 gives no
        // line at all and 1002 gives just its https line.
        QTest::newRow("https required: no plain line") << true << true << QList{plainLocal, remote}
                                                       << QStringList{u"https://127.0.0.1:1002/"_s};
        QTest::newRow("no connections")
            << true << false << QList<PlexConnection>() << QStringList();
    }
    // Compares whole lists, so the order, the duplicates and the trailing slash of each line are
    // part of the check.
    void connectionLines()
    {
        QFETCH(bool, owned);
        QFETCH(bool, httpsRequired);
        QFETCH(QList<PlexConnection>, connections);
        QFETCH(QStringList, lines);
        PlexResource resource;
        resource.owned = owned;
        resource.httpsRequired = httpsRequired;
        resource.connections = connections;
        QCOMPARE(plexConnectionLines(resource), lines);
    }

    // The selection is a name looked up in the resource list. It yields nothing with no name
    // chosen, with no list yet, and with a name the list does not hold; it does not fall back to
    // the first server.
    void selectedResource()
    {
        PlexResource first;
        first.name = u"Home Server"_s;
        PlexResource second;
        second.name = u"Friend Server"_s;
        ServerConfig config({ServerCredential(u"alice"_s)}, {}, MusicServerType::plex);
        QCOMPARE(selectedPlexResource(config), std::nullopt);
        config.selectedPlexResourceName = u"Friend Server"_s;
        QCOMPARE(selectedPlexResource(config), std::nullopt); // no resource list yet
        config.plexResources = QList{first, second};
        QCOMPARE(selectedPlexResource(config)->name, u"Friend Server"_s);
        config.selectedPlexResourceName = u"Gone"_s;
        QCOMPARE(selectedPlexResource(config), std::nullopt);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below.
VELLORIA_TEST_MAIN(TestPlexMapping)
#include "tst_plexmapping.moc"
