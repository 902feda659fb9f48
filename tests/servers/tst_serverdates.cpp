/*
 * Checks how a sort order becomes a server's own key, how date texts and second counts become
 * local times, and how a time is written by a pattern. The table-driven tests read rows filled by
 * the function of the same name ending in _data; values must be streamed in the order and type of
 * the declared columns. Where a helper has no answer the tests expect an empty optional, while a
 * second count out of range has to throw.
 */
#include "servers/serverdates.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

class TestServerDates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listOrderKeys_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key"); // null: the kind has no such order
        // Both enums travel as int and are cast back in listOrderKeys(), so the casts on the two
        // sides have to stay in step.
        const auto row = [](const char *name, Sort sort, MusicServerType kind, QString key) {
            QTest::newRow(name) << int(sort) << int(kind) << key;
        };
        row("subsonic newest", Sort::recentAdd, MusicServerType::subsonic, u"newest"_s);
        row("subsonic title", Sort::title, MusicServerType::subsonic, u"alphabeticalByName"_s);
        row("subsonic rating", Sort::rating, MusicServerType::subsonic, u"highest"_s);
        row("navidrome newest", Sort::recentAdd, MusicServerType::navidrome, u"createdAt"_s);
        row("jellyfin random", Sort::random, MusicServerType::jellyfin, u"Random"_s);
        row("emby title", Sort::title, MusicServerType::emby, u"SortName"_s);
        row("emby rating", Sort::rating, MusicServerType::emby, u"CommunityRating"_s);
        row("audio station newest", Sort::recentAdd, MusicServerType::audioStation, u"time"_s);
        // QString() is null, which an empty literal such as u""_s would not be; only null stands
        // for "no key expected".
        row("audio station rating", Sort::rating, MusicServerType::audioStation, QString());
        row("plex title", Sort::title, MusicServerType::plex, u"titleSort"_s);
        row("plex rating", Sort::rating, MusicServerType::plex, u"ratingCount"_s);
        row("plex random", Sort::random, MusicServerType::plex, u"random"_s);
    }

    void listOrderKeys()
    {
        QFETCH(int, sort);
        QFETCH(int, kind);
        QFETCH(QString, key);
        const auto actual = listOrderKey(Sort(sort), MusicServerType(kind));
        // Compared first, because a mismatch leaves the function here and the dereference below
        // then matches the expectation.
        QCOMPARE(actual.has_value(), !key.isNull());
        if (actual)
            QCOMPARE(*actual, key);
    }

    void parseServerDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        // Expected instants are built in UTC and converted, so the rows hold in whatever time zone
        // the test runs.
        const QDateTime utc(QDate(2024, 3, 5), QTime(6, 7, 8, 123), Qt::UTC);
        QTest::newRow("empty") << u""_s << QDateTime();
        QTest::newRow("no date") << u"yesterday"_s << QDateTime();
        QTest::newRow("month 13") << u"2024-13-01"_s << QDateTime();
        QTest::newRow("utc") << u"2024-03-05T06:07:08.123Z"_s << utc.toLocalTime();
        // Digits beyond the millisecond are dropped: .1234567 is expected as 123 ms.
        QTest::newRow("seven fraction digits")
            << u"2024-03-05T06:07:08.1234567Z"_s << utc.toLocalTime();
        // 14:07:08 at +08:00 is 06:07:08 UTC, the same instant as the row above.
        QTest::newRow("offset") << u"2024-03-05T14:07:08.123+08:00"_s << utc.toLocalTime();
        // Without a zone the text is taken as local time, so the expected value is built without a
        // UTC conversion.
        QTest::newRow("local") << u"2024-03-05 06:07:08"_s
                               << QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8));
        QTest::newRow("date only") << u"2024-03-05"_s << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        // The form most servers send, read without the general pattern.
        const QDateTime whole(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC);
        QTest::newRow("utc, whole seconds") << u"2024-03-05T06:07:08Z"_s << whole.toLocalTime();
        QTest::newRow("utc, lower case") << u"2024-03-05t06:07:08.123z"_s << utc.toLocalTime();
        // A fraction is a decimal part and no count of milliseconds: .1 means 100 ms, not 1 ms.
        QTest::newRow("utc, one fraction digit")
            << u"2024-03-05T06:07:08.1Z"_s << whole.addMSecs(100).toLocalTime();
        // A comma separates the fraction as well as a point does.
        QTest::newRow("local with a fraction")
            << u"2024-03-05T06:07:08,123"_s << QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 123));
        // 2024 is a leap year, yet February ends on the 29th; the day must be refused, not rolled
        // over into March.
        QTest::newRow("no such day") << u"2024-02-30T06:07:08Z"_s << QDateTime();
        QTest::newRow("no such hour") << u"2024-03-05T24:07:08Z"_s << QDateTime();
        QTest::newRow("a point without digits") << u"2024-03-05T06:07:08.Z"_s << QDateTime();
        QTest::newRow("padded with spaces") << u" 2024-03-05T06:07:08Z "_s << whole.toLocalTime();
    }

    void parseServerDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto actual = parseServerDate(text);
        QCOMPARE(actual.has_value(), expected.isValid());
        if (actual) {
            QCOMPARE(*actual, expected);
            // Equality of two QDateTime values compares instants, so a UTC result would pass the
            // line above; the time spec needs its own check.
            QCOMPARE(actual->timeSpec(), Qt::LocalTime);
        }
        QVERIFY(!parseServerDate(std::nullopt));
    }

    void secondsBecomeLocalTimes()
    {
        QVERIFY(!secondsToLocalTime(std::nullopt));
        QCOMPARE(secondsToLocalTime(1.5)->toMSecsSinceEpoch(), 1500);
        // 1.0009 s is 1000.9 ms; the part below a millisecond is cut, not rounded up to 1001.
        QCOMPARE(secondsToLocalTime(1.0009)->toMSecsSinceEpoch(), 1000);
        QCOMPARE(secondsToLocalTime(1700000000)->timeSpec(), Qt::LocalTime);
        QVERIFY_THROWS_EXCEPTION(std::range_error, secondsToLocalTime(9e12));
        // NaN compares false with any bound, so a plain range comparison can miss it.
        QVERIFY_THROWS_EXCEPTION(std::range_error, secondsToLocalTime(qQNaN()));
    }

    void datePatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // SSS pads to two digits only: 5 ms gives "05", while the 123 ms at the end of
        // datePatterns() keep three digits.
        QTest::newRow("lyric tag") << u"mm:ss.SSS"_s << u"03:07.05"_s;
        // Case matters: MM is the month (01) and mm the minute (03).
        QTest::newRow("play report") << u"yyyyMMddHHmmss"_s << u"20240102040307"_s;
        QTest::newRow("two-digit year") << u"yy-M-d"_s << u"24-1-2"_s;
        QTest::newRow("short tokens") << u"H:m:s.S"_s << u"4:3:7.5"_s;
    }

    void datePatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // Single-digit fields throughout, so padded and short tokens give different texts.
        const QDateTime time(QDate(2024, 1, 2), QTime(4, 3, 7, 5));
        QCOMPARE(formatDatePattern(time, pattern), expected);
        // Three digits stay three.
        QCOMPARE(formatDatePattern(time.addMSecs(118), u"ss.SSS"_s), u"07.123"_s);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it.
VELLORIA_TEST_MAIN(TestServerDates)
#include "tst_serverdates.moc"
