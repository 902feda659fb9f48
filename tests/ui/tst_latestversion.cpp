/*
 * Checks the path of a latest-version JSON file from its text to a stored record.
 * latestVersionInfoFromJson() is strict and throws on a bad field, whereas fetchLatestVersion()
 * turns a bad answer, a timeout or a wrong status into an empty optional. checkLatestVersion()
 * passes that result to a VersionUpdateNotifier and logs it, and isUpdateAvailable() compares a
 * record with the installed build. The file's address and the timeout sit in the shared
 * OutsideServices instance, which tests point at a local server and cleanup() puts back to its
 * defaults.
 */
#include "core/appruntime.h"
#include "core/logging.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "servers/outsideservices.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/appstate/latestversion.h"
#include "ui/components/toolbarmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<LatestVersionInfo>)

namespace {

// The accepted sample that the other cases are made from. The fetch table replaces the exact text
// "build":45 in it, so a space added there would leave that row with a good file.
const QByteArray kGoodFile =
    R"({"version":"1.2.0","build":45,"updateAt":"2024-05-01 12:00",)"
    R"("list":["修复下载","歌词翻译"],"enList":["Download fixes","Lyric translation"]})";

// What kGoodFile must read as. updateAt is not among these values, although a file without it is
// refused.
const LatestVersionInfo kGoodRecord{
    u"1.2.0"_s, 45, {u"修复下载"_s, u"歌词翻译"_s}, {u"Download fixes"_s, u"Lyric translation"_s}};

// The good file with one key's value replaced (or the key removed when `value` is empty).
QJsonObject goodWith(const QString &key, const QByteArray &value)
{
    QJsonObject json = QJsonDocument::fromJson(kGoodFile).object();
    // QJsonDocument parses an array or an object, not a bare value, so the value is wrapped and
    // taken out again: 45.5 becomes [45.5], whose first element is inserted. The same works for
    // null, strings and arrays.
    if (value.isEmpty())
        json.remove(key);
    else
        json.insert(key, QJsonDocument::fromJson("[" + value + "]").array().first());
    return json;
}

} // namespace

// The latest-version file, its record and the check, over loopback.
class TestLatestVersion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // The instance is shared by the whole process. One test lowers the timeout to 300 ms and
        // others set an address, which later tests would otherwise inherit.
        OutsideServices::instance() = OutsideServices();
        AppLog::resetForTests();
    }

    void recordFromJson_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("build");
        QTest::newRow("the good file") << u"build"_s << QByteArray("45") << true << 45;
        // JSON cannot tell these apart from 45.
        QTest::newRow("45.0 reads as 45") << u"build"_s << QByteArray("45.0") << true << 45;
        QTest::newRow("4.5e1 reads as 45") << u"build"_s << QByteArray("4.5e1") << true << 45;
        // A fraction is refused, not rounded to 45 or 46.
        QTest::newRow("a fraction") << u"build"_s << QByteArray("45.5") << false << 0;
        QTest::newRow("build as a string") << u"build"_s << QByteArray("\"45\"") << false << 0;
        // 3000000000 is above 2147483647, the largest 32-bit int, and must be refused instead of
        // wrapping to a negative build.
        QTest::newRow("build past an int") << u"build"_s << QByteArray("3000000000") << false << 0;
        QTest::newRow("build missing") << u"build"_s << QByteArray() << false << 0;
        QTest::newRow("updateAt missing") << u"updateAt"_s << QByteArray() << false << 0;
        QTest::newRow("updateAt a number")
            << u"updateAt"_s << QByteArray("1714564800") << false << 0;
        QTest::newRow("version a number") << u"version"_s << QByteArray("1.2") << false << 0;
        // A key that is present but null is refused just like a missing one.
        QTest::newRow("version null") << u"version"_s << QByteArray("null") << false << 0;
        QTest::newRow("list a string") << u"list"_s << QByteArray("\"修复\"") << false << 0;
        // One wrong entry refuses the whole file; it is not skipped to keep "ok".
        QTest::newRow("a note not a string")
            << u"enList"_s << QByteArray("[\"ok\", 3]") << false << 0;
        QTest::newRow("enList missing") << u"enList"_s << QByteArray() << false << 0;
        // The key must be there, but its list may be empty.
        QTest::newRow("empty notes are notes") << u"list"_s << QByteArray("[]") << true << 45;
    }

    void recordFromJson()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        QFETCH(int, build);
        const QJsonObject json = goodWith(key, value);
        if (!accepted) {
            // The build column has no meaning for refused rows; their 0 is just a filler.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, latestVersionInfoFromJson(json));
            return;
        }
        const LatestVersionInfo info = latestVersionInfoFromJson(json);
        QCOMPARE(info.build, build);
        // No accepted row changes version or enList, so both can be compared with the fixed
        // sample. The Chinese list is left out because one accepted row empties it.
        QCOMPARE(info.version, u"1.2.0"_s);
        QCOMPARE(info.enChangelog, kGoodRecord.enChangelog);
    }

    // Whatever the host answers, the fetch gives a record or none, and
    // never fails.
    void fetchOverLoopback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("record");
        QTest::newRow("the file, as JSON")
            << 200 << kGoodFile << QByteArray("application/json") << true;
        // The content type does not decide: a body served as plain bytes is still parsed.
        QTest::newRow("the file, as a download host sends it")
            << 200 << kGoodFile << QByteArray("application/octet-stream") << true;
        QTest::newRow("404") << 404 << QByteArray("not here") << QByteArray("text/plain") << false;
        // The body is good here, so this row shows that the status alone is enough to give no
        // record.
        QTest::newRow("500 with the file")
            << 500 << kGoodFile << QByteArray("application/json") << false;
        // Valid JSON, but its top level is not an object.
        QTest::newRow("an array") << 200 << QByteArray("[1,2]") << QByteArray("application/json")
                                  << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QByteArray("text/html")
                                  << false;
        // The constant is copied before the replacement and stays as it is for the other rows. The
        // parser's refusal of 45.5 must end as "no record", not as a failed task.
        QTest::newRow("build 45.5")
            << 200 << QByteArray(kGoodFile).replace("\"build\":45", "\"build\":45.5")
            << QByteArray("application/json") << false;
    }

    void fetchOverLoopback()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, record);
        FakeHttpServer host;
        FakeResponse reply = FakeResponse::text(body, status);
        // Set after text() has built the reply, so that the row's type is the one sent.
        reply.contentType = contentType;
        host.get(u"/velloria/latest_version.json"_s, reply);
        OutsideServices::instance().latestVersionFile =
            host.url(u"/velloria/latest_version.json"_s).toString();
        const TaskOutcome<std::optional<LatestVersionInfo>> outcome = runTask(fetchLatestVersion());
        // The result has two layers: the task did not fail, and its value is itself an optional.
        // The arrow below reaches that inner optional, and the double star reaches the record.
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->has_value(), record);
        if (record)
            QCOMPARE(**outcome.value, kGoodRecord);
        // One request even for the 404 and 500 rows, so a bad answer is not retried.
        QCOMPARE(host.requestsTo(u"/velloria/latest_version.json"_s).size(), 1);
        QCOMPARE(host.lastRequest()->method, u"GET"_s);
    }

    void aHugeReplyIsNotRead()
    {
        FakeHttpServer host;
        // Shared with the reply, so the test can read how much the server sent after the fetch has
        // ended.
        auto sent = std::make_shared<std::atomic<qint64>>(0);
        // The good file, then 60 MB of blanks: valid JSON, far too large.
        FakeResponse reply = FakeResponse::json(kGoodFile)
                                 .paddedWith(60LL * 1024 * 1024, ' ')
                                 .countingSentBytes(sent);
        host.get(u"/velloria/latest_version.json"_s, reply);
        OutsideServices::instance().latestVersionFile =
            host.url(u"/velloria/latest_version.json"_s).toString();
        const auto outcome = runTask(fetchLatestVersion());
        QVERIFY(!outcome.failed());
        QVERIFY(!outcome.value->has_value());
        // The bound is far below the 60 MB on offer but leaves room for bytes sent before the
        // client stops. A fetch that read the whole body and then dropped it would pass the checks
        // above and fail here.
        QVERIFY(*sent < 16LL * 1024 * 1024);
    }

    void longTextsAreCut()
    {
        // The value is JSON text, so the 10000 nines need their own quotes to be read as a string.
        QJsonObject json = goodWith(u"version"_s, '"' + QByteArray(10000, '9') + '"');
        QJsonArray notes;
        for (int i = 0; i < 5000; ++i)
            notes.append(QString(2000, u'改'));
        json.insert(u"list"_s, notes);
        const LatestVersionInfo info = latestVersionInfoFromJson(json);
        // Oversized texts are shortened, not refused: 10000 characters to at most 64, 5000 notes
        // to at most 50, and each note of 2000 to at most 500.
        QVERIFY(info.version.size() <= 64);
        QVERIFY(info.changelog.size() <= 50);
        for (const QString &line : info.changelog)
            QVERIFY(line.size() <= 500);
    }

    void aHostThatNeverAnswersGivesNone()
    {
        FakeHttpServer host;
        host.get(u"/velloria/latest_version.json"_s, FakeResponse::hanging());
        OutsideServices::instance().latestVersionFile =
            host.url(u"/velloria/latest_version.json"_s).toString();
        // Short, so that the test ends soon; the server holds its answer back and the timeout has
        // to end the fetch.
        OutsideServices::instance().latestVersionTimeoutMs = 300;
        const auto outcome = runTask(fetchLatestVersion());
        QVERIFY(!outcome.failed());
        QVERIFY(!outcome.value->has_value());
        // Called after the outcome is checked, so that no answer can arrive before the timeout.
        host.releaseHangs();
    }

    void noAddressAsksNobody()
    {
        OutsideServices::instance().latestVersionFile = QString();
        const auto outcome = runTask(fetchLatestVersion());
        QVERIFY(!outcome.failed());
        QVERIFY(!outcome.value->has_value());
    }

    // The check keeps the record, then a failed one replaces it with none;
    // each logs the version it found.
    void theCheckStoresAndLogsItsResult()
    {
        // Starts capturing before the check runs, so that its log line is caught.
        LogCapture log;
        FakeHttpServer host;
        host.get(u"/velloria/latest_version.json"_s, FakeResponse::json(kGoodFile));
        OutsideServices::instance().latestVersionFile =
            host.url(u"/velloria/latest_version.json"_s).toString();
        VersionUpdateNotifier notifier;
        int changes = 0;
        // Counts the signals; a check that finds nothing must raise one too, as the second half
        // shows.
        connect(&notifier, &VersionUpdateNotifier::changed, this, [&changes] { ++changes; });

        QVERIFY(!runTask(checkLatestVersion(&notifier)).failed());
        QCOMPARE(notifier.latest(), std::optional<LatestVersionInfo>(kGoodRecord));
        QCOMPARE(changes, 1);
        QVERIFY(log.contains(u"最新版本: 1.2.0"_s));

        // Registering the path again replaces its earlier answer, so the same address now gives a
        // 404.
        host.get(u"/velloria/latest_version.json"_s, FakeResponse::text("gone", 404));
        QVERIFY(!runTask(checkLatestVersion(&notifier)).failed());
        QVERIFY(!notifier.latest());
        QCOMPARE(changes, 2);
        QVERIFY(log.contains(u"最新版本: null"_s));
    }

    // A notifier gone during the fetch is left alone.
    void aNotifierGoneDuringTheCheck()
    {
        FakeHttpServer host;
        // The delay keeps the answer away until the notifier has been deleted.
        host.get(u"/velloria/latest_version.json"_s, FakeResponse::json(kGoodFile).withDelay(100));
        OutsideServices::instance().latestVersionFile =
            host.url(u"/velloria/latest_version.json"_s).toString();
        auto *notifier = new VersionUpdateNotifier();
        // The notifier is alive when the check is called and is deleted before the task is
        // awaited. The check must therefore notice that it is gone before storing the result, not
        // use the pointer it was given.
        auto check = checkLatestVersion(notifier);
        delete notifier;
        QVERIFY(!runTask(std::move(check)).failed());
    }

    void updateAvailableAgainstBuild45_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("available");
        QTest::newRow("not a number") << u"abc"_s << false;
        // 0 is less than 45, yet it offers no update: it counts as a build without a number, not
        // as a very old one.
        QTest::newRow("0: an unnumbered build") << u"0"_s << false;
        QTest::newRow("44: older") << u"44"_s << true;
        // The record must be strictly newer, so 45 against 45 gives nothing.
        QTest::newRow("45: the same") << u"45"_s << false;
    }

    void updateAvailableAgainstBuild45()
    {
        QFETCH(QString, installed);
        QFETCH(bool, available);
        QCOMPARE(isUpdateAvailable(installed, kGoodRecord), available);
        // Without a record there is no update to offer, whatever is installed.
        QVERIFY(!isUpdateAvailable(installed, std::nullopt));
    }
};

VELLORIA_TEST_MAIN(TestLatestVersion)
#include "tst_latestversion.moc"
