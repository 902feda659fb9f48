/*
 * Exercises the Subsonic connector over HTTP against fake servers, from the single reply up to the
 * session. The lower tests send a request through an HttpClient with the interceptor and look at
 * the result or the HttpError it leaves. The upper ones call the API of a SubsonicSession and then
 * inspect the requests the fake has recorded, the connection state and the saved server
 * information. Both levels rely on failures arriving as an HttpError, which may carry an
 * MSErrorInfo with a type and a code.
 */
#include "fakehttpserver.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"
#include "servers/serverauth.h"
#include "servers/subsonic/subsonicinterceptor.h"
#include "servers/subsonic/subsonicresponse.h"
#include "subsonicsession.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// The smallest successful reply. Some failure rows reuse it, so that the content type, the HTTP
// status or a cut end is the only thing wrong.
const QByteArray okPing =
    "<?xml version=\"1.0\"?>\n<subsonic-response "
    "xmlns=\"http://subsonic.org/restapi\" status=\"ok\" version=\"1.15.0\"/>";

// The error element is inserted as raw XML; callers must pass it well-formed and escaped.
QByteArray failedEnvelope(const QByteArray &errorElement)
{
    return "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"failed\" "
           "version=\"1.15.0\">" +
           errorElement + "</subsonic-response>";
}

} // namespace

class TestSubsonic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every way a Subsonic reply can end: the envelope, its error codes, and
    // the transport failures the interceptor turns into server errors.
    void replyOutcomes_data()
    {
        // The column order here is the order in which add() streams its arguments; the helpers
        // below all end in add().
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("hasInfo"); // a failure carrying an MSErrorInfo
        QTest::addColumn<MSExceptionType>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        const QByteArray xml = "text/xml; charset=UTF-8";
        const auto add = [&](const char *name, int status, const QByteArray &contentType,
                             const QByteArray &body, bool succeeds, bool hasInfo,
                             MSExceptionType type, const QString &code, const QString &message) {
            QTest::newRow(name) << status << contentType << body << succeeds << hasInfo << type
                                << code << message;
        };
        // The last three values are fillers: replyOutcomes() returns on success before it fetches
        // them.
        const auto ok = [&](const char *name, const QByteArray &contentType,
                            const QByteArray &body) {
            add(name, 200, contentType, body, true, false, MSExceptionType::unknown, {}, {});
        };
        // HTTP status 200 on purpose: the failure is told by the envelope alone.
        const auto code = [&](const char *name, const QByteArray &body, MSExceptionType type,
                              const QString &expectedCode, const QString &message) {
            add(name, 200, xml, body, false, true, type, expectedCode, message);
        };
        // Unreadable replies share one type, code and message, whatever made them unreadable.
        const auto parseError = [&](const char *name, int status, const QByteArray &contentType,
                                    const QByteArray &body) {
            add(name, status, contentType, body, false, true, MSExceptionType::responseParseError,
                u"CU_0001"_s, u"Response parse error"_s);
        };

        ok("ok, text/xml with a charset", xml, okPing);
        ok("ok, application/xml", "application/xml", okPing);
        // A status other than "ok" is a failure even when the server does not say why.
        code("failed without an error child",
             "<subsonic-response status=\"failed\" version=\"1.15.0\"/>",
             MSExceptionType::serverError, u"SU_"_s,
             u"The server answered with the status \"failed\" and gave no error message"_s);
        // The unrelated child shows that neither a known status nor an empty envelope is needed to
        // get this message.
        code("unknown status without an error child",
             "<subsonic-response status=\"busy\" version=\"1.15.0\"><x/></subsonic-response>",
             MSExceptionType::serverError, u"SU_"_s,
             u"The server answered with the status \"busy\" and gave no error message"_s);

        // Codes with a type of their own map to a fixed code. The others stay a serverError and
        // keep the server's number behind "SU_", so 44 becomes "SU_44".
        const struct {
            const char *name;
            const char *code;
            MSExceptionType type;
            const char *expected;
        } codes[] = {
            {"code 10", "10", MSExceptionType::missingParameter, "CT_0003"},
            {"code 20", "20", MSExceptionType::clientVersionTooLow, "CU_0004"},
            {"code 30", "30", MSExceptionType::serverVersionTooLow, "SU_0002"},
            {"code 40", "40", MSExceptionType::invalidUsernameOrPassword, "CU_0002"},
            {"code 41", "41", MSExceptionType::unsupportedAuthenticationMethod, "CU_0005"},
            {"code 50", "50", MSExceptionType::insufficientPermissions, "CU_0006"},
            {"code 60", "60", MSExceptionType::trialExpired, "SU_0003"},
            {"code 70", "70", MSExceptionType::serverError, "SU_70"},
            {"code 0", "0", MSExceptionType::serverError, "SU_0"},
            {"code 44", "44", MSExceptionType::serverError, "SU_44"},
        };
        for (const auto &c : codes)
            code(c.name,
                 failedEnvelope("<error code=\"" + QByteArray(c.code) +
                                "\" message=\"Told by the server\"/>"),
                 c.type, QString::fromLatin1(c.expected), u"Told by the server"_s);
        // With no number to append, the bare prefix "SU_" is left.
        code("error without a code", failedEnvelope("<error message=\"No code\"/>"),
             MSExceptionType::serverError, u"SU_"_s, u"No code"_s);
        code("error without a message", failedEnvelope("<error code=\"40\"/>"),
             MSExceptionType::invalidUsernameOrPassword, u"CU_0002"_s, QString());
        // An error child is enough for a failure even where the status is absent.
        code("no status, with an error child",
             "<subsonic-response version=\"1.15.0\"><error code=\"50\" message=\"m\"/>"
             "</subsonic-response>",
             MSExceptionType::insufficientPermissions, u"CU_0006"_s, u"m"_s);

        // With neither a status nor an error there is nothing to judge by, so the reply is refused
        // and not taken for a success.
        parseError("no status, no error child", 200, xml,
                   "<subsonic-response version=\"1.15.0\"><song id=\"1\"/></subsonic-response>");
        // The body is the valid okPing; the content type alone makes it unreadable.
        parseError("JSON content type", 200, "application/json", okPing);
        parseError("no subsonic-response element", 200, xml, "<html><p>Hi</p></html>");
        parseError("not XML", 200, xml, "subsonic-response status=ok");
        // Cutting the last four bytes, 0"/>, leaves the version attribute and the element open.
        parseError("truncated XML", 200, xml, okPing.left(okPing.size() - 4));
        // Well-formed, but deep enough to exhaust the stack of a recursive reader.
        parseError("nested far too deep", 200, xml,
                   "<subsonic-response status=\"ok\">" + QByteArray("<a>").repeated(100000) +
                       QByteArray("</a>").repeated(100000) + "</subsonic-response>");

        // The page has a title, a heading and a paragraph, so the 500 row shows which of them
        // becomes the message: the heading.
        const QByteArray page = "<html><head><title>Oops</title></head><body>"
                                "<h1>HTTP Status 500 - Internal Server Error</h1>"
                                "<p>The server broke.</p></body></html>";
        // The status decides before the body does: even a good envelope sent with 404 is "not
        // found".
        add("404 with an envelope", 404, xml, okPing, false, true, MSExceptionType::notFound,
            u"SU_0004"_s, u"Not found"_s);
        add("404 with a page", 404, "text/html", page, false, true, MSExceptionType::notFound,
            u"SU_0004"_s, u"Not found"_s);
        add("500 page with a heading", 500, "text/html", page, false, true,
            MSExceptionType::unknown, u"SU_0001"_s, u"HTTP Status 500 - Internal Server Error"_s);
        // Without a heading the text of the paragraph serves as the message.
        add("503 page with a paragraph only", 503, "text/html",
            "<html><body><p>Down for maintenance</p></body></html>", false, true,
            MSExceptionType::unknown, u"SU_0001"_s, u"Down for maintenance"_s);
        // One line end after the closing tag is enough for the page to give no message; the
        // failure then carries no error info, just as plain text does.
        add("500 page followed by a line end", 500, "text/html", page + "\n", false, false,
            MSExceptionType::unknown, {}, {});
        add("500 plain text", 500, "text/plain", "broken", false, false, MSExceptionType::unknown,
            {}, {});
    }

    void replyOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeds);
        QFETCH(bool, hasInfo);

        FakeHttpServer server;
        FakeResponse response = FakeResponse::text(body, status);
        // Replaces the content type set by text(), since it is one of the inputs under test.
        response.contentType = contentType;
        server.get(u"/rest/ping"_s, response);

        HttpClient client;
        client.addInterceptor(std::make_shared<SubsonicInterceptor>());
        HttpRequest request;
        request.url = server.url(u"rest/ping"_s);
        // The interceptor tells by this entry whose reply it sees; otherKindsPassUntouched() sets
        // another kind and gets no conversion.
        request.extra = {{u"type"_s, u"subsonic"_s}};
        const auto outcome = runTask(client.send(request));

        QCOMPARE(outcome.failed(), !succeeds);
        if (succeeds) {
            // On success the raw body has been replaced by the parsed envelope.
            QVERIFY(outcome.value->data.canConvert<SubsonicResponse>());
            return;
        }
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->error().has_value(), hasInfo);
        // Without error info the plain HTTP failure must come through with its status, so that a
        // caller still learns of the 500.
        if (!hasInfo) {
            QCOMPARE(error->kind(), HttpErrorKind::badResponse);
            QCOMPARE(error->response()->statusCode, status);
            return;
        }
        QFETCH(MSExceptionType, type);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(error->error()->type, type);
        QCOMPARE(error->error()->code, code);
        // The fallback text keeps a missing message apart from an empty one.
        QCOMPARE(error->message().value_or(u"<none>"_s), message);
    }

    // Another kind's replies are none of this interceptor's business.
    void otherKindsPassUntouched()
    {
        FakeHttpServer server;
        // For a Subsonic request this JSON reply would be a parse error, and the 404 below would
        // be given a "not found" info.
        server.get(u"/rest/ping"_s, FakeResponse::json("{\"subsonic-response\":{}}"));
        server.get(u"/missing"_s, FakeResponse::text("gone", 404));
        HttpClient client;
        client.addInterceptor(std::make_shared<SubsonicInterceptor>());

        HttpRequest request;
        request.url = server.url(u"rest/ping"_s);
        request.extra = {{u"type"_s, u"navidrome"_s}};
        const auto answered = runTask(client.send(request));
        QVERIFY(!answered.failed());
        QVERIFY(!answered.value->data.canConvert<SubsonicResponse>());

        // The request is reused and still marked as navidrome; only its URL changes.
        request.url = server.url(u"missing"_s);
        const auto failed = runTask(client.send(request));
        QVERIFY(failed.failureAs<HttpError>());
        QVERIFY(!failed.failureAs<HttpError>()->error());
    }

    // Every request is a GET of "rest/<method>" signed with a fresh salt and
    // its token, asking for XML.
    void requestsAreSignedAnew()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        // login() sends a ping too, so together with the explicit one below the fake sees two.
        QCOMPARE(*runTask(session.api->login()).value, true);
        QVERIFY(session.api->connected);
        QCOMPARE(*runTask(session.api->ping()).value, true);

        const QList<FakeRequest> pings = fake.requestsTo(u"ping"_s);
        QCOMPARE(pings.size(), 2);
        for (const FakeRequest &request : pings) {
            QCOMPARE(request.method, u"GET"_s);
            // The exact list also shows that no "f" parameter is sent; the protocol answers in XML
            // by default.
            QCOMPARE(request.queryKeys(), (QStringList{u"u"_s, u"s"_s, u"t"_s, u"v"_s, u"c"_s}));
            QCOMPARE(request.queryValue(u"u"_s), u"alice"_s);
            QCOMPARE(request.queryValue(u"s"_s)->size(), 6);
            // The token is the MD5 of password and salt joined in that order. The password itself
            // is in none of the keys listed above.
            QCOMPARE(*request.queryValue(u"t"_s),
                     md5Hex(u"sesame"_s + *request.queryValue(u"s"_s)));
            QCOMPARE(request.queryValue(u"v"_s), u"1.15.0"_s);
            QCOMPARE(request.queryValue(u"c"_s), u"Velloria"_s);
        }
        // The salts must differ, and since the token is derived from the salt, it changes with it.
        QVERIFY(pings[0].queryValue(u"s"_s) != pings[1].queryValue(u"s"_s));
    }

    void aWrongPasswordFailsTheLogin()
    {
        FakeSubsonic fake;
        // The session signs with "guess", while the fake accepts the password "sesame" seen in the
        // signing test.
        SubsonicSession session(fake, {}, u"guess"_s);
        const auto outcome = runTask(session.api->login());
        QCOMPARE(failureInfo(outcome)->type, MSExceptionType::invalidUsernameOrPassword);
        QCOMPARE(outcome.failureAs<HttpError>()->message(), u"Wrong username or password."_s);
        // The flag must not be set merely because a reply arrived.
        QVERIFY(!session.api->connected);
    }

    void withoutAnAccountNothingIsSent()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        // Changed after the session is built, so that the lookup made for each call finds no
        // account for this name.
        session.config->username = u"nobody"_s;
        QVERIFY(runTask(session.api->ping()).failed());
        QVERIFY(runTask(session.api->getSongs(500, 0)).failed());
        QVERIFY(runTask(session.api->getServerInfo()).failed());
        // getStreamUrl() returns a URL and no task, so its failure comes as an exception and not
        // as a failed outcome.
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            session.api->getStreamUrl(u"s1"_s, AudioFormat::mp3, {}, AudioQuality::high));
        // Refusing has to happen before anything goes out, otherwise a request could leave
        // unsigned.
        QCOMPARE(fake.server().requestCount(), 0);
    }

    // A connect timeout makes ping try the other lines; a line that answers
    // with an error envelope is no answer.
    void pingFallsBackToAnAnsweringLine_data()
    {
        QTest::addColumn<QString>("second"); // "fake", "refusing fake" or "" for no second line
        QTest::addColumn<bool>("answers");
        QTest::newRow("a second line that answers") << u"fake"_s << true;
        QTest::newRow("a second line that refuses the account") << u"refusing fake"_s << false;
        // A null string adds no second host, which leaves nothing to fall back to.
        QTest::newRow("one line only: no probe") << QString() << false;
    }

    void pingFallsBackToAnAnsweringLine()
    {
        QFETCH(QString, second);
        QFETCH(bool, answers);
        UnconnectablePort dead;
        FakeSubsonic fake;
        // It knows the same user with another password, so it answers quickly but with an error
        // envelope.
        FakeSubsonic refusing(0, {u"alice"_s, u"another password"_s});
        // The dead line comes first and has index 0; a second line gets index 1, the value
        // hostIndex should move to.
        QStringList hosts = {dead.baseUrl()};
        if (second == u"fake")
            hosts << fake.baseUrl();
        else if (!second.isNull())
            hosts << refusing.baseUrl();
        SubsonicSession session(fake, hosts);
        // Short, because each row has to wait for the dead line to time out.
        session.client.setConnectTimeout(300);
        // A dead line's second connection may be taken and never answered:
        // the probe's own bound decides then.
        MusicServerClient::setBoundedRequestMs(1000);
        // The bound is static and outlives the session. The guard puts back ten seconds even when
        // a failing QCOMPARE leaves the function early.
        const auto restore = qScopeGuard([] { MusicServerClient::setBoundedRequestMs(10 * 1000); });

        const auto outcome = runTask(session.api->ping());
        QCOMPARE(outcome.failed(), !answers);
        QCOMPARE(session.api->connected, answers);
        // The index moves only to a line that answered; after a failed fallback it stays at 0.
        QCOMPARE(session.api->hostIndex, answers ? 1 : 0);
        // The caller is told of the first line's timeout, not of the refusal met while probing.
        if (!answers)
            QCOMPARE(outcome.failureAs<HttpError>()->kind(), HttpErrorKind::connectionTimeout);
        // One request shows that the second line was really probed and then turned down, rather
        // than never tried.
        QCOMPARE(refusing.requestsTo(u"ping"_s).size(), second == u"refusing fake" ? 1 : 0);
    }

    void serverInfo_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasLastScan");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("serverVersion");
        QTest::newRow("a server that names itself")
            << u"scanStatus"_s << true << 1834 << false << u"fakesonic"_s << u"2.4.1"_s;
        QTest::newRow("navidrome: its last scan is read")
            << u"scanStatus_navidrome"_s << false << 977 << true << u"navidrome"_s
            << u"0.52.5 (c5560888)"_s;
        // The ping reply has no scan status in it; the result is expected to hold zeros and empty
        // texts rather than to fail.
        QTest::newRow("no payload") << u"ping"_s << false << 0 << false << QString() << QString();
    }

    void serverInfo()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, scanning);
        QFETCH(int, count);
        QFETCH(bool, hasLastScan);
        QFETCH(QString, type);
        QFETCH(QString, serverVersion);

        FakeSubsonic fake;
        fake.serveFixture(u"getScanStatus"_s, fixture);
        SubsonicSession session(fake);
        const auto outcome = runTask(session.api->getServerInfo());
        QVERIFY(!outcome.failed());
        const MusicServerInfo &info = *outcome.value;
        // The scan status is dereferenced for every row, so it has to be present even when the
        // reply had none.
        QCOMPARE(info.scanStatus->scanning, scanning);
        QCOMPARE(info.scanStatus->count, count);
        QCOMPARE(info.scanStatus->folderCount, 0);
        QCOMPARE(info.scanStatus->lastScan.has_value(), hasLastScan);
        // The server's time is given in UTC, while the record holds local time.
        if (hasLastScan)
            QCOMPARE(*info.scanStatus->lastScan,
                     QDateTime(QDate(2024, 3, 2), QTime(10, 15, 30), Qt::UTC).toLocalTime());
        QCOMPARE(info.type, type);
        QCOMPARE(info.serverVersion, serverVersion);

        // The information is also kept in the configuration and saved exactly once.
        QCOMPARE(session.config->info->scanStatus->count, count);
        QCOMPARE(session.savedCount, 1);
        QStringList paths;
        for (const FakeRequest &request : fake.server().requests())
            paths << request.path;
        // The whole traffic in order: first the scan status, then one ping. No separate login
        // comes before them.
        QCOMPARE(paths, (QStringList{u"/rest/getScanStatus"_s, u"/rest/ping"_s}));
    }

    void serverInfoFailsWithoutStoringAnything_data()
    {
        QTest::addColumn<QByteArray>("scanStatus");
        QTest::newRow("count that is no integer")
            << QByteArray("<scanStatus scanning=\"true\" count=\"lots\"/>");
        // An empty array makes the test below break the ping instead of the scan status.
        QTest::newRow("a failed ping") << QByteArray();
    }

    void serverInfoFailsWithoutStoringAnything()
    {
        QFETCH(QByteArray, scanStatus);
        FakeSubsonic fake;
        // The ping is the second request of getServerInfo(), so in this row a readable scan status
        // has already arrived and must still not be stored.
        if (scanStatus.isEmpty())
            fake.serveXml(u"ping"_s, FakeSubsonicReplies::errorEnvelope(u"0"_s, u"busy"_s));
        else
            fake.serveXml(u"getScanStatus"_s, FakeSubsonicReplies::envelope(scanStatus));
        SubsonicSession session(fake);
        QVERIFY(failureInfo(runTask(session.api->getServerInfo())));
        // Both steps have to succeed before the configuration is touched or saved.
        QVERIFY(!session.config->info);
        QCOMPARE(session.savedCount, 0);
    }
};

VELLORIA_TEST_MAIN(TestSubsonic)
#include "tst_subsonic.moc"
