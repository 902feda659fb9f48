/*
 * Checks the text, hash, random, language and relative-time helpers with Qt Test. A slot ending in
 * _data fills a table, and the slot of the same name runs once per row, fetching the columns by
 * name. The language test writes state that outlasts it: setAppLanguage decides what pickText
 * returns, though pickText is not given a language. The relative-time test passes its language and
 * its present moment as arguments instead.
 */
#include "core/localization.h"
#include "core/relativetime.h"
#include "core/utils.h"
#include "testenvironment.h"

#include <QSet>

using namespace Qt::StringLiterals;

class TestUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A separate flag marks the absent value, because a null QString in the text column would
    // still be a present optional.
    void isBlankTable_data()
    {
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("none") << true << QString() << true;
        QTest::newRow("empty") << false << u""_s << true;
        QTest::newRow("spaces") << false << u"   "_s << true;
        // Blank reaches beyond ASCII: U+3000 here, and U+00A0 beside a tab in the next row.
        QTest::newRow("ideographic space") << false << QString(QChar(0x3000)) << true;
        QTest::newRow("no-break space and tab")
            << false << (QString(QChar(0xA0)) + u"\t"_s) << true;
        QTest::newRow("a") << false << u"a"_s << false;
        QTest::newRow("padded a") << false << u" a "_s << false;
    }

    void isBlankTable()
    {
        QFETCH(bool, none);
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(isBlank(none ? std::nullopt : std::optional<QString>(text)), blank);
    }

    void randomStringUsesTheWholeAlphabet()
    {
        // QString's comparison treats null and empty as equal, so either result passes for length
        // zero.
        QCOMPARE(randomString(0), QString());
        const QString alphabet =
            u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890"_s;
        QSet<QChar> seen;
        // 400 strings of 24 characters are 9600 draws, about 155 for each of the 62 characters, so
        // an even generator practically cannot miss one.
        for (int i = 0; i < 400; ++i) {
            const QString s = randomString(24);
            QCOMPARE(s.size(), 24);
            for (QChar c : s) {
                QVERIFY(alphabet.contains(c));
                seen.insert(c);
            }
        }
        QCOMPARE(seen.size(), 62);
    }

    void joinWithDashTable_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QVariant(u"A"_s) << QVariant(u"B"_s) << u"A - B"_s;
        QTest::newRow("second none") << QVariant(u"A"_s) << QVariant() << u"A"_s;
        QTest::newRow("both none") << QVariant() << QVariant() << u""_s;
        // A second text of nothing but spaces brings no dash, yet it is still appended: A plus two
        // spaces.
        QTest::newRow("blank keeps spaces") << QVariant(u"A"_s) << QVariant(u"  "_s) << u"A  "_s;
        QTest::newRow("first none") << QVariant() << QVariant(u"B"_s) << u"B"_s;
    }

    void joinWithDashTable()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(QString, expected);
        // An invalid QVariant stands for std::nullopt, as the table has no optional column.
        auto opt = [](const QVariant &v) {
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        QCOMPARE(joinWithDash(opt(first), opt(second)), expected);
    }

    void md5()
    {
        QCOMPARE(md5HexOfBytes(QByteArray()), u"d41d8cd98f00b204e9800998ecf8427e"_s);
        QCOMPARE(md5HexOfBytes("abc"), u"900150983cd24fb0d6963f7d28e17f72"_s);
        // The bytes are not valid UTF-8. The digest is 16 bytes, so its hex text has 32 digits
        // whatever the input length.
        QCOMPARE(md5HexOfBytes(QByteArray(1000, '\xff')).size(), 32);
    }

    void pairComparesFirstOnly()
    {
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        QVERIFY((Pair<int, QString>{1, u"a"_s} == Pair<int, QString>{1, u"b"_s}));
        QVERIFY(!(Pair<int, QString>{1, u"a"_s} == Pair<int, QString>{2, u"a"_s}));
    }

    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("language");
        // The first preference that is Chinese or English wins: fr-FR is passed over and zh-CN
        // gives zh. With neither in the list the answer is en.
        QTest::newRow("French then Chinese") << QStringList{u"fr-FR"_s, u"zh-CN"_s} << u"zh"_s;
        QTest::newRow("French then German") << QStringList{u"fr-FR"_s, u"de-DE"_s} << u"en"_s;
        QTest::newRow("Traditional Chinese") << QStringList{u"zh-Hant-TW"_s} << u"zh"_s;
        QTest::newRow("English first") << QStringList{u"en-GB"_s, u"zh-CN"_s} << u"en"_s;
        QTest::newRow("underscore form") << QStringList{u"zh_CN"_s} << u"zh"_s;
        QTest::newRow("nothing") << QStringList{} << u"en"_s;
    }

    void languageChoice()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, language);
        QCOMPARE(chooseAppLanguage(preferred), language);
    }

    void lookup()
    {
        QCOMPARE(lookupAppLocalizations(QLocale(QLocale::Chinese, QLocale::Taiwan)).localeName(),
                 u"zh"_s);
        QCOMPARE(lookupAppLocalizations(QLocale(QLocale::English, QLocale::UnitedStates))
                     .cannotOpenEmailApp(),
                 u"Cannot open email app"_s);
        QCOMPARE(lookupAppLocalizations(QLocale(QLocale::Chinese)).serverVersionLabel(),
                 u"服务器版本"_s);
        // An unsupported language throws here, whereas chooseAppLanguage falls back to English.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 lookupAppLocalizations(QLocale(QLocale::French)));
        QVERIFY(!AppLocalizationsDelegate::isSupported(QLocale(QLocale::French)));
    }

    void pickTextFollowsTheLanguage()
    {
        setAppLanguage(u"zh"_s);
        QCOMPARE(pickText(u"中"_s, u"en"_s), u"中"_s);
        setAppLanguage(u"en"_s);
        QCOMPARE(pickText(u"中"_s, u"en"_s), u"en"_s);
        // English was set last, so the true below comes from the cleared localizations.
        setCurrentLocalizations(nullptr);
        QVERIFY(isChineseForBackground());
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("now") << qint64(10) << u"a moment ago"_s << u"刚刚"_s;
        QTest::newRow("minute") << qint64(60) << u"a minute ago"_s << u"1 分钟前"_s;
        QTest::newRow("5 minutes") << qint64(300) << u"5 minutes ago"_s << u"5 分钟前"_s;
        QTest::newRow("3 hours") << qint64(3 * 3600) << u"3 hours ago"_s << u"3 小时前"_s;
        QTest::newRow("3 days") << qint64(3 * 86400) << u"3 days ago"_s << u"3 天前"_s;
        // 120 days at 30 days a month make 4 months.
        QTest::newRow("4 months") << qint64(120 * 86400) << u"4 months ago"_s << u"4 个月前"_s;
        QTest::newRow("3 years") << qint64(3 * 365 * 86400) << u"3 years ago"_s << u"3 年前"_s;
    }

    void relativeTime()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        registerChineseTimeMessages();
        // A fixed present keeps the results independent of the clock.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
        QCOMPARE(formatRelativeTime(now.addSecs(-secondsAgo), u"en"_s, now), english);
        QCOMPARE(formatRelativeTime(now.addSecs(-secondsAgo), u"zh"_s, now), chinese);
    }
};

VELLORIA_TEST_MAIN(TestUtils)
#include "tst_utils.moc"
