/*
 * Checks how a lyric gets translated, from the signature on one request to the merged text of a
 * whole song. The Baidu and Google translators talk to a fake HTTP server, whose recorded requests
 * are then read back. translateLyrics is mostly driven with a translator that answers from a
 * table, an overlay that records its calls, and a cache the test owns and compares afterwards.
 * Each test starts from fresh default settings, and a slot ending in _data supplies the rows for
 * the test of the same name.
 */
#include "servers/musicserversettings.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "lyrics/lyrictranslator.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Answers from a table and records what it was asked; a line answered with
// "!fail" fails the request.
class TableTranslator : public LyricTranslator {
public:
    // A text that is not in the table is answered with itself, which translateLyrics treats as no
    // translation.
    QHash<QString, QString> answers;
    QStringList asked;

    // The co_return makes this a coroutine, so a failure is not thrown at the call: the exception
    // is held in the task and comes out where the task is awaited. The text is recorded before its
    // answer is looked up, so a failed request counts as asked too.
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage) override
    {
        asked.append(text);
        const QString answer = answers.value(text, text);
        if (answer == u"!fail"_s)
            throw std::runtime_error("service down");
        co_return TranslationResult{answer};
    }
};

struct OverlayRecord {
    QStringList shown;
    QList<double> progress;
    int closes = 0;

    // Both callbacks keep a pointer to this record, so it has to stay in place until the task
    // using the overlay has finished.
    TranslationOverlay overlay()
    {
        return {[this](double p, const QString &text) {
                    progress.append(p);
                    shown.append(text);
                },
                [this] { ++closes; }};
    }
};

// The languages and src are the same whatever was asked; only dst varies. The tests expecting a
// translation send other texts than "x", so they also show that src need not match the question.
QByteArray baiduReply(const QString &dst)
{
    return QJsonDocument(QJsonObject{{u"from"_s, u"en"_s},
                                     {u"to"_s, u"zh"_s},
                                     {u"trans_result"_s, QJsonArray{QJsonObject{{u"src"_s, u"x"_s},
                                                                                {u"dst"_s, dst}}}}})
        .toJson();
}

} // namespace

class TestLyricTranslator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppSettings::useFreshDefaultsForTests(); }

    // Qt Test runs this after each data row as well as after each plain test, even a failed one,
    // so changed settings or log state cannot leak into the next row.
    void cleanup()
    {
        AppSettings::resetForTests();
        AppLog::resetForTests();
    }

    void baiduSign_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sign");
        QTest::newRow("service's own example")
            << u"2015063000000001"_s << u"apple"_s << u"1435660288"_s << u"12345678"_s
            << u"f89f9594663708c1605f3d736d01d2d4"_s;
        QTest::newRow("text as UTF-8") << u"id"_s << u"你好，世界"_s << u"Ab3xY9"_s << u"k"_s
                                       << u"80c7a15fa5445a4562297a8c7967a67e"_s;
        QTest::newRow("all empty") << QString() << QString() << QString() << QString()
                                   << u"d41d8cd98f00b204e9800998ecf8427e"_s;
    }

    // The expected signs are literals. That matters because baiduSendsASignedRequestToItsAddress
    // computes its expected value with sign() itself and would not notice a change in the
    // algorithm.
    void baiduSign()
    {
        QFETCH(QString, appId);
        QFETCH(QString, text);
        QFETCH(QString, salt);
        QFETCH(QString, key);
        QFETCH(QString, sign);
        QCOMPARE(BaiduLyricTranslator::sign(appId, text, salt, key), sign);
    }

    void theSettingsChooseTheTranslator_data()
    {
        QTest::addColumn<TranslationType>("type");
        // A null text stands for an unset value.
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<QString>("made");
        // The id and key are filled in here to show that credentials alone do not switch
        // translation on.
        QTest::newRow("off") << TranslationType::none << u"i"_s << u"k"_s << QString();
        QTest::newRow("google") << TranslationType::google << QString() << QString() << u"google"_s;
        QTest::newRow("baidu") << TranslationType::baidu << u"i"_s << u"k"_s << u"baidu"_s;
        // A key of one space is set, not null, yet it has to count as missing; a test for null
        // alone would create a translator here.
        QTest::newRow("baidu, blank key")
            << TranslationType::baidu << u"i"_s << u" "_s << QString();
        QTest::newRow("baidu, no id") << TranslationType::baidu << QString() << u"k"_s << QString();
    }

    void theSettingsChooseTheTranslator()
    {
        QFETCH(TranslationType, type);
        QFETCH(QString, appId);
        QFETCH(QString, appKey);
        QFETCH(QString, made);
        CustomApiSettings settings;
        settings.translationType = type;
        if (!appId.isNull())
            settings.translationAppId = appId;
        if (!appKey.isNull())
            settings.translationAppKey = appKey;
        const std::unique_ptr<LyricTranslator> translator = createLyricTranslator(settings);
        // Stays null when no translator was made, because dynamic_cast on a null pointer gives
        // null. That is what the rows with a null "made" compare against.
        QString kind;
        if (dynamic_cast<GoogleLyricTranslator *>(translator.get()))
            kind = u"google"_s;
        else if (dynamic_cast<BaiduLyricTranslator *>(translator.get()))
            kind = u"baidu"_s;
        QCOMPARE(kind, made);
    }

    void baiduSendsASignedRequestToItsAddress()
    {
        FakeHttpServer service;
        service.get(u"/api/trans/vip/translate"_s, FakeResponse::json(baiduReply(u"你好"_s)));
        CustomApiSettings settings;
        settings.translationType = TranslationType::baidu;
        settings.translationAppId = u"app1"_s;
        settings.translationAppKey = u"key1"_s;
        settings.translationBaiduUrl = service.baseUrl();
        const auto translator = createLyricTranslator(settings);
        // The ampersand has to be escaped in the URL. Unescaped, it would end the q value after
        // "hello " and add a stray key to the query, failing the checks below.
        QCOMPARE(runTask(translator->translate(u"hello & bye"_s, TargetLanguage::zhCn)).value->text,
                 u"你好"_s);
        runTask(translator->translate(u"hello"_s, TargetLanguage::enUs));

        const QList<FakeRequest> requests = service.requestsTo(u"/api/trans/vip/translate"_s);
        QCOMPARE(requests.size(), 2);
        const FakeRequest &first = requests.at(0);
        QCOMPARE(first.queryKeys(),
                 QStringList({u"q"_s, u"from"_s, u"to"_s, u"appid"_s, u"salt"_s, u"sign"_s}));
        QCOMPARE(first.queryValue(u"q"_s), u"hello & bye"_s);
        QCOMPARE(first.queryValue(u"from"_s), u"auto"_s);
        QCOMPARE(first.queryValue(u"to"_s), u"zh"_s);
        QCOMPARE(first.queryValue(u"appid"_s), u"app1"_s);
        // The salt cannot be known in advance, so it is read from the request and used to work out
        // the expected sign. That sign covers the plain text, not its URL-escaped form.
        const QString salt = first.queryValue(u"salt"_s).value();
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9]{6}$"_s).match(salt).hasMatch());
        QCOMPARE(first.queryValue(u"sign"_s),
                 BaiduLyricTranslator::sign(u"app1"_s, u"hello & bye"_s, salt, u"key1"_s));
        QCOMPARE(requests.at(1).queryValue(u"to"_s), u"en"_s);
        // The second request must not reuse the first one's salt.
        QVERIFY(requests.at(1).queryValue(u"salt"_s) != salt);
    }

    // The reply is untrusted: whatever is wrong with it gives "" and a log line.
    void aBaiduFailureGivesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body is a good reply, so the status alone has to make this request fail.
        QTest::newRow("server error") << 500 << baiduReply(u"x"_s);
        QTest::newRow("broken JSON") << 200 << QByteArray("{\"trans_result\": [");
        QTest::newRow("error reply")
            << 200 << QByteArray(R"({"error_code":"54001","error_msg":"Invalid Sign"})");
        QTest::newRow("no entry") << 200
                                  << QByteArray(R"({"from":"en","to":"zh","trans_result":[]})");
        // One line was asked for, so exactly one entry is accepted; neither the first entry nor a
        // joined text may be used.
        QTest::newRow("two entries for one line")
            << 200
            << QByteArray(R"({"from":"en","to":"zh","trans_result":[{"src":"a","dst":"A"},)"
                          R"({"src":"b","dst":"B"}]})");
        QTest::newRow("dst not a text")
            << 200 << QByteArray(R"({"from":"en","to":"zh","trans_result":[{"src":"a","dst":7}]})");
    }

    void aBaiduFailureGivesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpServer service;
        service.get(u"/api/trans/vip/translate"_s, FakeResponse::json(body, status));
        LogCapture log;
        BaiduLyricTranslator translator(u"a"_s, u"k"_s, service.baseUrl());
        const TaskOutcome<TranslationResult> result =
            runTask(translator.translate(u"hello"_s, TargetLanguage::zhCn));
        // The Baidu translator handles its own errors: the task ends normally with an empty text,
        // and the log is the only trace. Google's differs, as its task fails on a bad reply.
        QVERIFY(!result.failed());
        QCOMPARE(result.value->text, QString());
        QVERIFY(log.contains(u"百度翻译请求异常："_s));
    }

    void googleDetectsTheSourceAndJoinsTheSegments()
    {
        FakeHttpServer service;
        // The first element of the reply is the list of segments, and each segment opens with its
        // translated part. "Hallo " and "Welt" are joined without a separator, since the space
        // already belongs to the first one.
        service.get(
            u"/translate_a/single"_s,
            FakeResponse::json(R"([[["Hallo ","Hello ",null],["Welt","world",null]],null,"en"])"));
        // This constructor takes the full address with its path, while the Baidu one takes a base
        // address and adds the path itself.
        GoogleLyricTranslator translator(service.url(u"/translate_a/single"_s).toString());
        QCOMPARE(runTask(translator.translate(u"Hello world"_s, TargetLanguage::zhCn)).value->text,
                 u"Hallo Welt"_s);
        // value(0) gives an empty request when none arrived, so the comparisons below fail instead
        // of reading past the end of the list.
        const FakeRequest request = service.requestsTo(u"/translate_a/single"_s).value(0);
        QCOMPARE(request.queryValue(u"sl"_s), u"auto"_s);
        QCOMPARE(request.queryValue(u"tl"_s), u"zh-cn"_s);
        QCOMPARE(request.queryValue(u"q"_s), u"Hello world"_s);
        runTask(translator.translate(u"x"_s, TargetLanguage::enUs));
        QCOMPARE(service.requestsTo(u"/translate_a/single"_s).value(1).queryValue(u"tl"_s),
                 u"en"_s);

        // The new answer has to replace the one registered above for the same path. Both the
        // cut-off JSON and the object in place of a list must fail the task.
        service.get(u"/translate_a/single"_s, FakeResponse::json("[[[\"Hallo"));
        QVERIFY(runTask(translator.translate(u"Hello"_s, TargetLanguage::zhCn)).failed());
        service.get(u"/translate_a/single"_s, FakeResponse::json(R"({"text":"Hallo"})"));
        QVERIFY(runTask(translator.translate(u"Hello"_s, TargetLanguage::zhCn)).failed());
    }

    void linesAreTranslatedInOrderWithProgressAndCache()
    {
        TableTranslator translator;
        translator.answers = {{u"one"_s, u"一"_s}, {u"two"_s, u"二"_s}, {u"same"_s, u"same"_s}};
        TranslationCache cache{{u"cached"_s, u"缓存"_s}};
        OverlayRecord overlay;
        // The lyric has seven distinct times, which gives the total of 7. The time at 2 s already
        // has a second line and the one at 4 s has three, so neither is sent.
        const QString lyric = u"[by]Someone\n"
                              "[00:03.00]two\n"
                              "[00:01.00]one\n"
                              "[00:02.00]done\n[00:02.00]已译\n"
                              "[00:04.00]a\n[00:04.00]b\n[00:04.00]c\n"
                              "[00:05.00]cached\n"
                              "[00:06.00]one\n"
                              "[00:07.00]same"_s;
        const QString result = *runTask(translateLyrics(overlay.overlay(), lyric,
                                                        TargetLanguage::zhCn, &translator, &cache))
                                    .value;
        // Parse order (text order), each untranslated text asked once.
        QCOMPARE(translator.asked, QStringList({u"two"_s, u"one"_s, u"same"_s}));
        // The overlay is updated only for times that are really sent, with their place in text
        // order: "two" is 1, "one" is 2 and "same" is 7. Places 3 to 6 are already translated,
        // have three lines, or come from the cache, including the second "one", whose answer was
        // stored at place 2.
        QCOMPARE(overlay.shown, QStringList({u"1/7"_s, u"2/7"_s, u"7/7"_s}));
        QCOMPARE(overlay.progress, QList<double>({1.0 / 7, 2.0 / 7, 1.0}));
        QCOMPARE(overlay.closes, 1);
        QCOMPARE(result, u"[by]Someone\n"
                         "[00:01.000]one\n[00:01.000]一\n"
                         "[00:02.000]done\n[00:02.000]已译\n"
                         "[00:03.000]two\n[00:03.000]二\n"
                         "[00:04.000]a\n[00:04.000]b\n[00:04.000]c\n"
                         "[00:05.000]cached\n[00:05.000]缓存\n"
                         "[00:06.000]one\n[00:06.000]一\n"
                         "[00:07.000]same"_s);
        // A translation equal to its line is not kept, so it is asked again.
        QCOMPARE(cache, TranslationCache(
                            {{u"cached"_s, u"缓存"_s}, {u"one"_s, u"一"_s}, {u"two"_s, u"二"_s}}));
        translator.asked.clear();
        // The second run passes an overlay without callbacks, which has to be accepted, and
        // profits from the cache that the first run filled.
        runTask(translateLyrics({}, lyric, TargetLanguage::zhCn, &translator, &cache));
        QCOMPARE(translator.asked, QStringList({u"same"_s}));
    }

    void aTranslatedLyricSendsNothing()
    {
        TableTranslator translator;
        OverlayRecord overlay;
        TranslationCache cache;
        // The time already has three fraction digits, so the comparison holds whether the lyric is
        // returned as it is or rebuilt.
        const QString lyric = u"[00:01.000]a\n[00:01.000]甲"_s;
        QCOMPARE(*runTask(translateLyrics(overlay.overlay(), lyric, TargetLanguage::zhCn,
                                          &translator, &cache))
                      .value,
                 lyric);
        QVERIFY(translator.asked.isEmpty());
        QVERIFY(overlay.shown.isEmpty());
        const QString untimed = u"just words"_s;
        QCOMPARE(*runTask(translateLyrics(overlay.overlay(), untimed, TargetLanguage::zhCn,
                                          &translator, &cache))
                      .value,
                 untimed);
    }

    // A failed or malformed answer leaves its line untranslated and uncached;
    // the lines after it keep their own translations.
    void badAnswersTranslateNothing()
    {
        TableTranslator translator;
        // "down" fails by exception, "empty" gives nothing, and "split" holds a line break with a
        // time tag of its own. Inserted as it stands, that last answer would add a line at 9 s
        // that the song does not have, so its line count is checked first.
        translator.answers = {{u"down"_s, u"!fail"_s},
                              {u"empty"_s, QString()},
                              {u"split"_s, u"甲\n[00:09.000]乙"_s},
                              {u"fine"_s, u"好"_s}};
        TranslationCache cache;
        LogCapture log;
        const QString result =
            *runTask(translateLyrics({},
                                     u"[00:01.00]down\n[00:02.00]empty\n[00:03.00]split\n"
                                     "[00:04.00]fine"_s,
                                     TargetLanguage::zhCn, &translator, &cache))
                 .value;
        QCOMPARE(result, u"[00:01.000]down\n[00:02.000]empty\n[00:03.000]split\n"
                         "[00:04.000]fine\n[00:04.000]好"_s);
        QCOMPARE(cache, TranslationCache({{u"fine"_s, u"好"_s}}));
        QVERIFY(log.contains(u"歌词API异常："_s));
        QVERIFY(log.contains(u"service down"_s));
        QVERIFY(log.contains(u"译文的行数不对"_s));
    }

    // The same through the Baidu form on loopback: its "" is no translation.
    void aFailingBaiduServiceAddsNoEmptyLines()
    {
        FakeHttpServer service;
        // Both answers arrive with the same default status; only the body tells the good one from
        // the bad one.
        service.route(u"GET"_s, u"/api/trans/vip/translate"_s, [](const FakeRequest &request) {
            if (request.queryValue(u"q"_s) == u"good"_s)
                return FakeResponse::json(baiduReply(u"好"_s));
            return FakeResponse::json("not json");
        });
        // The base address ends in a slash here, and the request must still reach the route above.
        BaiduLyricTranslator translator(u"a"_s, u"k"_s, service.baseUrl() + u"/"_s);
        TranslationCache cache;
        LogCapture log;
        const QString result = *runTask(translateLyrics({}, u"[00:01.00]bad\n[00:02.00]good"_s,
                                                        TargetLanguage::zhCn, &translator, &cache))
                                    .value;
        QCOMPARE(result, u"[00:01.000]bad\n[00:02.000]good\n[00:02.000]好"_s);
        // The empty answer must not be stored, or "bad" would not be asked again on a later run.
        QCOMPARE(cache, TranslationCache({{u"good"_s, u"好"_s}}));
        QVERIFY(log.contains(u"百度翻译请求异常："_s));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, as done below.
VELLORIA_TEST_MAIN(TestLyricTranslator)
#include "tst_lyrictranslator.moc"
