/*
 * Pins the exact texts that library data is turned into: sort keys, pinyin, slash-separated lists,
 * times, real numbers, enumeration names and record dumps. Most cases are tables of an input and
 * its expected text, filled by a _data slot and read by the slot it is named after. The time cases
 * depend on the zone set in initTestCase, which runs first. The last test feeds the same values to
 * SharedTexts as UTF-16 and UTF-8 and compares the results with the plain values, then checks
 * which of them share a buffer.
 */
#include "core/enums.h"
#include "core/utils.h"
#include "data/albumrecords.h"
#include "data/encodings.h"
#include "data/pinyin.h"
#include "data/recordtext.h"
#include "data/sharedtexts.h"
#include "data/songrecords.h"
#include "testenvironment.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

class TestEncodings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other slots, data functions included, so the zone is set
    // before the first local QDateTime is built. Berlin is two hours ahead of UTC on 1 May 2024,
    // which gives the 13:45 and 11:45 pairs below.
    void initTestCase()
    {
        // Local times below are read in a zone with daylight saving, so a
        // conversion that skips the zone shows.
        qputenv("TZ", "Europe/Berlin");
    }

    // A key takes the first pinyin letter of each Chinese character and lower-cases Latin letters.
    // With padDigits, each run of fewer than ten digits is filled with zeros on the left to ten,
    // so that 2 sorts before 12 as text.
    void sortKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("padDigits");
        QTest::addColumn<QString>("key");
        // 第 (dì) gives d, 2 becomes 0000000002 and 集 (jí) gives j.
        QTest::newRow("title with a number") << u"第2集"_s << true << u"d0000000002j"_s;
        QTest::newRow("album title, no padding") << u"第2集"_s << false << u"d2j"_s;
        QTest::newRow("latin title") << u"Track 7"_s << true << u"track 0000000007"_s;
        // Each run is padded on its own, and the hyphen between them stays.
        QTest::newRow("two runs") << u"CD1-12"_s << true << u"cd0000000001-0000000012"_s;
        QTest::newRow("ten digits stay") << u"1234567890"_s << true << u"1234567890"_s;
        // A run longer than ten digits is neither cut nor padded.
        QTest::newRow("eleven digits stay") << u"12345678901x"_s << true << u"12345678901x"_s;
        QTest::newRow("mixed scripts") << u"Beyond 海阔天空"_s << false << u"beyond hktk"_s;
        QTest::newRow("kana and hangul stay") << u"さくら 사랑"_s << false << u"さくら 사랑"_s;
        // 長 can be read cháng or zhǎng; the key takes z from the second, as the full pinyin does
        // further down.
        QTest::newRow("traditional") << u"長風"_s << false << u"zf"_s;
        // 俔 reads qiàn by itself, xiàn as its simplified form 伣.
        QTest::newRow("traditional reads as simplified") << u"俔"_s << false << u"x"_s;
        // 乾 keeps the q of qián and does not turn into 干, which would give g.
        QTest::newRow("own simplified form") << u"乾坤"_s << false << u"qk"_s;
        // 〇 lies outside the main block of Chinese characters but still has to give l, from líng.
        QTest::newRow("ling") << u"二〇二四"_s << false << u"eles"_s;
        // This character takes two UTF-16 units and must give one letter, so the text has to be
        // read by code point.
        QTest::newRow("beyond the basic plane") << u"𠀀A"_s << false << u"ha"_s;
        QTest::newRow("slash and punctuation stay") << u"春风/大海!"_s << false << u"cf/dh!"_s;
        // Lower-casing goes beyond ASCII, and the accent is kept.
        QTest::newRow("accented capitals lower") << u"ÉCOLE"_s << false << u"école"_s;
        QTest::newRow("empty") << u""_s << true << u""_s;
        QTest::newRow("leading run") << u"7 Rings"_s << true << u"0000000007 rings"_s;
        QTest::newRow("latin, no padding") << u"Track 7"_s << false << u"track 7"_s;
        QTest::newRow("long trailing run") << u"X12345678901"_s << true << u"x12345678901"_s;
        // The characters @, [, ` and { sit directly beside A to Z and a to z in ASCII, so a letter
        // range that is one too wide changes this key.
        QTest::newRow("signs and brackets") << u"[AZ]@`{~"_s << true << u"[az]@`{~"_s;
        // Texts that are their own key, and ones that only just are not.
        QTest::newRow("already a key") << u"love night"_s << true << u"love night"_s;
        // Ten digits need no padding, so taking the key of a key gives the same text again.
        QTest::newRow("padded run stays") << u"track 0000000007"_s << true << u"track 0000000007"_s;
        QTest::newRow("short trailing run") << u"love 7"_s << true << u"love 0000000007"_s;
        // One digit short of ten, so exactly one zero is added.
        QTest::newRow("nine digits") << u"123456789"_s << true << u"0123456789"_s;
        QTest::newRow("trailing run, no padding") << u"love 7"_s << false << u"love 7"_s;
        // The one capital is the last character; a scan that stops early would take the text for
        // its own key.
        QTest::newRow("last capital") << u"love nighT"_s << false << u"love night"_s;
    }

    void sortKeys()
    {
        QFETCH(QString, text);
        QFETCH(bool, padDigits);
        QFETCH(QString, key);
        // This comparison cannot tell a null string from an empty one, hence the separate isNull
        // check after it.
        QCOMPARE(sortKey(text, padDigits), key);
        // A title without a key stays without one.
        QVERIFY(sortKey(QString(), padDigits).isNull());
    }

    void folderKeysAreUpperCase()
    {
        // Folder keys are built like padded sort keys, but in capitals.
        QCOMPARE(folderNameSortKey(u"abc 7"), u"ABC 0000000007"_s);
        // Padding counts the zero that is already there: 01 gets eight more, for ten digits in
        // all.
        QCOMPARE(folderNameSortKey(u"华语 01"), u"HY 0000000001"_s);
    }

    // The same text gives different keys by field: a song's title is padded, while its album name
    // and an album's title are not. Both records must agree on d2j and cfdh, or a song and its
    // album would sort apart.
    void songAndAlbumKeysJoinArtistsOneWay()
    {
        Song song;
        song.title = u"Track 7"_s;
        song.album = u"第2集"_s;
        // The names' keys are joined with nothing between them, cf and dh to cfdh. Taking the key
        // of the slash-joined names would give cf/dh instead.
        song.artists = {u"春风"_s, u"大海"_s};
        computeSongAlphaKeys(song);
        QCOMPARE(song.titleAlpha, u"track 0000000007"_s);
        QCOMPARE(song.artistAlpha, u"cfdh"_s);
        QCOMPARE(song.albumAlpha, u"d2j"_s);

        // Read back from its row, or written back after a play, the song
        // keeps the key the connector gave it, so it sorts where it did.
        LibrarySong stored(song);
        computeLibrarySongAlphaKeys(stored);
        QCOMPARE(stored.artistAlpha, u"cfdh"_s);

        Album album;
        album.title = u"第2集"_s;
        album.artists = song.artists;
        computeAlbumAlphaKeys(album);
        QCOMPARE(album.titleAlpha, u"d2j"_s);
        QCOMPARE(album.artistAlpha, u"cfdh"_s);
    }

    // Syllables are joined without spaces or tone marks, and whatever is not Chinese keeps its
    // case and spacing.
    void fullPinyin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pinyin");
        QTest::newRow("device name") << u"张三的MacBook Pro"_s << u"zhangsandeMacBook Pro"_s;
        // The letter ü is written as v, so 女绿 becomes nvlv.
        QTest::newRow("u with umlaut as v") << u"女绿"_s << u"nvlv"_s;
        QTest::newRow("traditional") << u"綠長"_s << u"lvzhang"_s;
        QTest::newRow("no Chinese") << u"Office-PC"_s << u"Office-PC"_s;
    }

    void fullPinyin()
    {
        QFETCH(QString, text);
        QFETCH(QString, pinyin);
        QCOMPARE(chineseToPinyin(text), pinyin);
    }

    // The written form has a slash before, between and after the names. Reading removes the outer
    // pair and splits the rest.
    void slashLists_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("readBack");
        QTest::newRow("two") << QStringList{u"A"_s, u"B"_s} << u"/A/B/"_s
                             << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("one") << QStringList{u"A"_s} << u"/A/"_s << QStringList{u"A"_s};
        // A name holding the separator cannot come back whole.
        QTest::newRow("AC/DC") << QStringList{u"AC/DC"_s} << u"/AC/DC/"_s
                               << QStringList{u"AC"_s, u"DC"_s};
        // An empty list does not survive the round trip: removing the outer slashes from // leaves
        // an empty text, which splits into one empty name.
        QTest::newRow("none") << QStringList{} << u"//"_s << QStringList{u""_s};
        // Removing the outer slashes leaves A//B, and the split keeps the empty name in the
        // middle.
        QTest::newRow("empty name between") << QStringList{u"A"_s, u""_s, u"B"_s} << u"/A//B/"_s
                                            << QStringList{u"A"_s, u""_s, u"B"_s};
        QTest::newRow("three") << QStringList{u"春风"_s, u"B"_s, u"C D"_s} << u"/春风/B/C D/"_s
                               << QStringList{u"春风"_s, u"B"_s, u"C D"_s};
    }

    void slashLists()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(QStringList, readBack);
        QCOMPARE(slashListText(items), text);
        QCOMPARE(parseSlashList(text), readBack);
    }

    void slashListEdges()
    {
        // An absent text gives no names at all, while an empty text, checked last, gives one empty
        // name.
        QCOMPARE(parseSlashList(std::nullopt), QStringList{});
        // An empty list becomes an invalid value here, where slashListText would write two
        // slashes.
        QVERIFY(!slashListOrNull({}).isValid());
        // Texts too short to carry the slashes are split as they are.
        QCOMPARE(parseSlashList(u"A"_s), QStringList{u"A"_s});
        QCOMPARE(parseSlashList(u""_s), QStringList{u""_s});
    }

    void timeTextsWrite()
    {
        const QDateTime local(QDate(2024, 5, 1), QTime(13, 45, 10, 123), Qt::LocalTime);
        // Local times are written without a suffix and UTC times with a Z, so the text alone tells
        // the reader which one it was.
        QCOMPARE(timeText(local), u"2024-05-01T13:45:10.123"_s);
        QCOMPARE(timeText(local.toUTC()), u"2024-05-01T11:45:10.123Z"_s);
        // The year is filled to four digits, and the milliseconds are written even when they are
        // zero.
        QCOMPARE(timeText(QDateTime(QDate(7, 1, 2), QTime(0, 0), Qt::UTC)),
                 u"0007-01-02T00:00:00.000Z"_s);
        // Another zone's time is written as the same instant in local time.
        const QDateTime tokyo(QDate(2024, 5, 1), QTime(20, 45, 10, 123), QTimeZone("Asia/Tokyo"));
        // 20:45 in Tokyo, at UTC+9, is 11:45 UTC and so 13:45 in Berlin.
        QCOMPARE(timeText(tokyo), u"2024-05-01T13:45:10.123"_s);
        // The form used in record texts differs in one place: a space instead of the T.
        QCOMPARE(recordTimeText(local), u"2024-05-01 13:45:10.123"_s);
        QCOMPARE(recordTimeText(local.toUTC()), u"2024-05-01 11:45:10.123Z"_s);
    }

    // Every text that can be read comes back as local time. An invalid QDateTime in the expected
    // column means that the parser must return no value.
    void timeTextsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: no time
        const QDateTime local(QDate(2024, 5, 1), QTime(13, 45, 10, 123), Qt::LocalTime);
        QTest::newRow("written form") << u"2024-05-01T13:45:10.123"_s << local;
        QTest::newRow("utc") << u"2024-05-01T11:45:10.123Z"_s << local;
        // 19:45 at +08:00 is 11:45 UTC, which is 13:45 in Berlin.
        QTest::newRow("offset") << u"2024-05-01T19:45:10.123+08:00"_s << local;
        QTest::newRow("offset without colon") << u"2024-05-01T11:45:10.123+0000"_s << local;
        QTest::newRow("blank for T") << u"2024-05-01 13:45:10.123"_s << local;
        // QDateTime holds milliseconds, so the final 456 microseconds are cut off.
        QTest::newRow("microseconds dropped") << u"2024-05-01T13:45:10.123456"_s << local;
        QTest::newRow("no fraction")
            << u"2024-05-01T13:45:10"_s << QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10));
        QTest::newRow("date alone") << u"2024-05-01"_s << QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        QTest::newRow("basic form")
            << u"20240501T134510"_s << QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10));
        QTest::newRow("empty") << u""_s << QDateTime();
        QTest::newRow("words") << u"yesterday"_s << QDateTime();
        // 2023 is not a leap year. The date is refused rather than rolled over to 1 March.
        QTest::newRow("no such day") << u"2023-02-29"_s << QDateTime();
        QTest::newRow("hour 25") << u"2024-05-01T25:00:00"_s << QDateTime();
        // One stray character after a complete time makes the whole text unreadable.
        QTest::newRow("trailing text") << u"2024-05-01T13:45:10x"_s << QDateTime();
    }

    void timeTextsRead()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseTimeText(text);
        // Comparing presence first also guards the dereference below, since a failing QCOMPARE
        // returns from the test.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected);
            // QDateTime equality compares instants, so a result left in UTC would pass the line
            // above; the time spec has to be checked by itself.
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        }
    }

    void realTexts()
    {
        QCOMPARE(realText(0.0), u"0.0"_s);
        QCOMPARE(realText(1.5), u"1.5"_s);
        // Whole numbers keep a .0, so the text still reads as a real number.
        QCOMPARE(realText(3.0), u"3.0"_s);
        QCOMPARE(realText(-0.25), u"-0.25"_s);
        // The sum is not exactly 0.3, and the text carries enough digits to read back as the same
        // double.
        QCOMPARE(realText(0.1 + 0.2), u"0.30000000000000004"_s);
    }

    void enumerationTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The enumeration text is computed while the table is being filled, so the test body has
        // just two strings to compare.
        const auto row = [](const char *name, QString text, const char *expected) {
            QTest::newRow(name) << text << QString::fromLatin1(expected);
        };
        row("download status", enumText(DownloadStatus::completed), "DownloadStatus.completed");
        row("quality", enumText(AudioQuality::unknown), "AudioQuality.unknown");
        row("server", enumText(MusicServerType::audioStation), "MusicServerType.audioStation");
        row("sort type", enumText(SortType::publishTimeDesc), "SortType.publishTimeDesc");
        row("play mode", enumText(PlayMode::one), "PlayMode.one");
        row("lyric display", enumText(DesktopLyricDisplayType::singleLineWithTranslation),
            "DesktopLyricDisplayType.singleLineWithTranslation");
        row("translation", enumText(TranslationType::none), "TranslationType.none");
        // The C++ name needs its trailing underscore because delete is a keyword; the text drops
        // it.
        row("value named after a keyword", enumText(PopupMenuType::delete_),
            "PopupMenuType.delete");
        row("not stored", enumText(LoginState::selectPlexServer), "LoginState.selectPlexServer");
        row("cast", enumText(CastState::disconnected), "CastState.disconnected");
    }

    void enumerationTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void storedIndexesOutsideTheRangeDoNotRead()
    {
        // Pins the number as well as the name, so moving this value within the enumeration fails
        // here. 4 is the highest index that still reads as a status.
        QCOMPARE(int(DownloadStatus::completed), 4);
        QCOMPARE(enumFromIndex<DownloadStatus>(4), DownloadStatus::completed);
        QCOMPARE(enumFromIndex<DownloadStatus>(5), std::nullopt);
        // Negative indexes are refused too, not just those past the end.
        QCOMPARE(enumFromIndex<AudioQuality>(-1), std::nullopt);
        QCOMPARE(enumCount<SortType>(), 13);
    }

    // Artists are joined by a slash without the outer pair. An empty list leaves nothing after its
    // label, while an unset optional prints null. The start and the end are compared separately,
    // so the fields between rating and removeId are not pinned.
    void songText()
    {
        Song song;
        song.id = u"s1"_s;
        song.title = u"T"_s;
        song.album = u"Al"_s;
        song.artists = {u"A"_s, u"B"_s};
        song.size = 1024;
        song.duration = 200;
        song.albumId = u"al1"_s;
        song.artistIds = {u"1"_s, u"2"_s};
        song.type = u"music"_s;
        song.createTime = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10, 123), Qt::UTC);
        song.trackGain = -6.5;
        const QString text = recordText(song);
        QVERIFY(text.startsWith(u"Song{id: s1, title: T, album: Al, artists: A/B, albumArtists: , "
                                "discNumber: null, discSubtitle: null, track: null, year: null, "
                                "coverArtId: null, size: 1024, contentType: null, suffix: null, "
                                "starred: null, duration: 200, bitRate: 0, path: null, "
                                "playCount: 0, createTime: 2024-05-01 13:45:10.123Z, "
                                "albumId: al1, artistIds: 1/2, albumArtistIds: , type: music, "
                                "lastPlayTime: null, lyric: null, rating: 0, "_s));
        QVERIFY(text.endsWith(u"removeId: null, albumPeak: 0.0, trackPeak: 0.0, albumGain: 0.0, "
                              "trackGain: -6.5, mediaSourceId: null}"_s));
        // A LibrarySong prints exactly as the Song it was made from.
        QCOMPARE(recordText(LibrarySong(song)), text);
    }

    void albumTexts()
    {
        LibraryAlbum album;
        album.id = u"a1"_s;
        album.title = u"T"_s;
        album.artists = {u"A"_s, u"B"_s};
        album.year = 1999;
        album.coverArtId = u"c"_s;
        album.duration = 60;
        album.createdTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
        album.artistIds = {u"1"_s, u"2"_s};
        album.songCount = 3;
        album.rating = 4.5; // not part of either form
        // The two forms label the artist fields differently, so %1 and %2 stand for the labels and
        // the rest is shared.
        const QString common = u"title: T, %1: A/B, year: 1999, coverArtId: c, duration: 60, "
                               "createdTime: 2024-01-02 03:04:05.006, %2: 1/2, songCount: 3"_s;
        // The cast makes recordText see the base type, which gives the plural labels and no cached
        // cover path.
        QCOMPARE(recordText(static_cast<const Album &>(album)),
                 u"Album{id: a1, "_s + common.arg(u"artists"_s, u"artistIds"_s) + u'}');
        QCOMPARE(recordText(album), u"Album{id: a1, "_s + common.arg(u"artist"_s, u"artistId"_s) +
                                        u", cachedCoverArtPath: null}"_s);
    }

    void artistAndPlaylistTexts()
    {
        Artist similar;
        similar.id = u"2"_s;
        similar.name = u"S"_s;
        similar.indexType = u"S"_s;
        LibraryArtist artist;
        artist.id = u"1"_s;
        artist.name = u"N"_s;
        // Set on purpose although the text leaves it out: a biography that slipped in would break
        // the comparison below.
        artist.biography = u"not shown"_s;
        artist.size = 1.5;
        artist.indexType = u"N"_s;
        QCOMPARE(recordText(artist),
                 u"Artist{id: 1, name: N, albumCount: 0, songCount: null, playCount: null, "
                 "rating: null, size: 1.5, artistImageUrl: null, indexType: N, playDate: null, "
                 "starred: null, similarArtists: null}"_s);
        // A similar artist is printed inside the brackets in the same full form, and its own unset
        // list ends the nesting with null.
        artist.similarArtists = {similar};
        QVERIFY(recordText(artist).endsWith(u"similarArtists: [Artist{id: 2, name: S, "
                                            "albumCount: 0, songCount: null, playCount: null, "
                                            "rating: null, size: null, artistImageUrl: null, "
                                            "indexType: S, playDate: null, starred: null, "
                                            "similarArtists: null}]}"_s));

        SongList list;
        list.id = u"p"_s;
        list.name = u"Mine"_s;
        list.songCount = 2;
        list.isPublic = true;
        list.owner = u"me"_s;
        list.createTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        list.updateTime = list.createTime;
        // The text calls the record Playlist and the field public, unlike the C++ names SongList
        // and isPublic.
        QCOMPARE(recordText(list),
                 u"Playlist{id: p, name: Mine, songCount: 2, duration: 0, public: true, owner: me, "
                 "createTime: 2024-01-02 03:04:05.000Z, updateTime: 2024-01-02 03:04:05.000Z}"_s);
    }

    // The outer parentheses keep the comma in the braces from splitting the macro's argument.
    void yearRangeText() { QCOMPARE((YearRange{1990, 1999}.text()), u"1990-1999"_s); }

    // Shared texts read as plain conversions would, whether they arrived as
    // UTF-16 or UTF-8, in whatever order and slot; one copy per text.
    void sharedTextsReadAsPlainConversions()
    {
        // The repeats at 0, 1 and 4 and at 3 and 7 should share a copy. The lower-case night
        // should not, and null stands next to empty because the two must stay distinct.
        const QList<QString> values = {u"Night"_s, u"Night"_s, u"night"_s, u"歌曲 31"_s,
                                       u"Night"_s, QString(),  u""_s,      u"歌曲 31"_s};
        // The UTF-8 stands in a reply that outlives the texts, as here.
        QList<QByteArray> replies;
        for (const QString &value : values)
            replies << value.toUtf8();
        SharedTexts texts;
        QList<QString> fromUtf16;
        QList<QString> fromUtf8;
        for (int i = 0; i < values.size(); ++i) {
            const QString &value = values.at(i);
            const QByteArray &utf8 = replies.at(i);
            // The slot varies so that equal texts meet under different ones: Night at 0, 1 and 4
            // uses slots 0, 1 and 1, and the song title at 3 and 7 uses slots 0 and 1.
            const int slot = i % 3;
            fromUtf16 << texts.text(QStringView(value), slot);
            fromUtf8 << texts.text(std::string_view(utf8.constData(), utf8.size()), slot);
            QCOMPARE(fromUtf16.last(), value);
            QCOMPARE(fromUtf8.last(), value);
            QCOMPARE(texts.list(QStringView(value), slot), QStringList{value});
            // The cached key has to match the unpadded form of sortKey, and be null exactly where
            // that one is.
            QCOMPARE(texts.sortKey(value, slot), sortKey(value, false));
            QCOMPARE(texts.sortKey(value, slot).isNull(), sortKey(value, false).isNull());
        }
        // Equal data pointers mean one buffer, which the comparisons of content above cannot show.
        QCOMPARE(fromUtf16[0].constData(), fromUtf16[4].constData());
        QCOMPARE(fromUtf8[0].constData(), fromUtf8[1].constData());
        QCOMPARE(fromUtf8[3].constData(), fromUtf8[7].constData());
        QVERIFY(fromUtf16[0].constData() != fromUtf16[2].constData());
        // Null and empty compare as equal, so these two checks are what tells them apart.
        QVERIFY(fromUtf16[5].isNull());
        QVERIFY(!fromUtf16[6].isNull());
        // A shared text changed by one holder leaves the others as they were.
        QString changed = fromUtf16[0];
        // QString copies its buffer when a shared one is changed, so neither the other holder nor
        // the copy kept in texts sees the added character.
        changed.append(u'!');
        QCOMPARE(fromUtf16[4], u"Night"_s);
        QCOMPARE(texts.text(u"Night", 0), u"Night"_s);
    }
};

VELLORIA_TEST_MAIN(TestEncodings)
#include "tst_encodings.moc"
