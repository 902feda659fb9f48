#include "fakehttpserver.h"
#include "servers/httpclient.h"
#include "servers/subsonic/subsonicinterceptor.h"
#include "servers/subsonic/subsonicresponse.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray okPing =
    "<?xml version=\"1.0\"?>\n<subsonic-response "
    "xmlns=\"http://subsonic.org/restapi\" status=\"ok\" version=\"1.15.0\"/>";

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
        const auto ok = [&](const char *name, const QByteArray &contentType,
                            const QByteArray &body) {
            add(name, 200, contentType, body, true, false, MSExceptionType::unknown, {}, {});
        };
        const auto code = [&](const char *name, const QByteArray &body, MSExceptionType type,
                              const QString &expectedCode, const QString &message) {
            add(name, 200, xml, body, false, true, type, expectedCode, message);
        };
        const auto parseError = [&](const char *name, int status, const QByteArray &contentType,
                                    const QByteArray &body) {
            add(name, status, contentType, body, false, true, MSExceptionType::responseParseError,
                u"CU_0001"_s, u"Response parse error"_s);
        };

        ok("ok, text/xml with a charset", xml, okPing);
        ok("ok, application/xml", "application/xml", okPing);
        ok("failed without an error child", xml,
           "<subsonic-response status=\"failed\" version=\"1.15.0\"/>");
        ok("unknown status without an error child", xml,
           "<subsonic-response status=\"busy\" version=\"1.15.0\"><x/></subsonic-response>");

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
        code("error without a code", failedEnvelope("<error message=\"No code\"/>"),
             MSExceptionType::serverError, u"SU_"_s, u"No code"_s);
        code("error without a message", failedEnvelope("<error code=\"40\"/>"),
             MSExceptionType::invalidUsernameOrPassword, u"CU_0002"_s, QString());
        code("no status, with an error child",
             "<subsonic-response version=\"1.15.0\"><error code=\"50\" message=\"m\"/>"
             "</subsonic-response>",
             MSExceptionType::insufficientPermissions, u"CU_0006"_s, u"m"_s);

        parseError("no status, no error child", 200, xml,
                   "<subsonic-response version=\"1.15.0\"><song id=\"1\"/></subsonic-response>");
        parseError("JSON content type", 200, "application/json", okPing);
        parseError("no subsonic-response element", 200, xml, "<html><p>Hi</p></html>");
        parseError("not XML", 200, xml, "subsonic-response status=ok");
        parseError("truncated XML", 200, xml, okPing.left(okPing.size() - 4));
        // Well-formed, but deep enough to exhaust the stack of a recursive reader.
        parseError("nested far too deep", 200, xml,
                   "<subsonic-response status=\"ok\">" + QByteArray("<a>").repeated(100000) +
                       QByteArray("</a>").repeated(100000) + "</subsonic-response>");

        const QByteArray page = "<html><head><title>Oops</title></head><body>"
                                "<h1>HTTP Status 500 - Internal Server Error</h1>"
                                "<p>The server broke.</p></body></html>";
        add("404 with an envelope", 404, xml, okPing, false, true, MSExceptionType::notFound,
            u"SU_0004"_s, u"Not found"_s);
        add("404 with a page", 404, "text/html", page, false, true, MSExceptionType::notFound,
            u"SU_0004"_s, u"Not found"_s);
        add("500 page with a heading", 500, "text/html", page, false, true,
            MSExceptionType::unknown, u"SU_0001"_s, u"HTTP Status 500 - Internal Server Error"_s);
        add("503 page with a paragraph only", 503, "text/html",
            "<html><body><p>Down for maintenance</p></body></html>", false, true,
            MSExceptionType::unknown, u"SU_0001"_s, u"Down for maintenance"_s);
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
        response.contentType = contentType;
        server.get(u"/rest/ping"_s, response);

        HttpClient client;
        client.addInterceptor(std::make_shared<SubsonicInterceptor>());
        HttpRequest request;
        request.url = server.url(u"rest/ping"_s);
        request.extra = {{u"type"_s, u"subsonic"_s}};
        const auto outcome = runTask(client.send(request));

        QCOMPARE(outcome.failed(), !succeeds);
        if (succeeds) {
            QVERIFY(outcome.value->data.canConvert<SubsonicResponse>());
            return;
        }
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->error().has_value(), hasInfo);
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
        QCOMPARE(error->message().value_or(u"<none>"_s), message);
    }

    // Another kind's replies are none of this interceptor's business.
    void otherKindsPassUntouched()
    {
        FakeHttpServer server;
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

        request.url = server.url(u"missing"_s);
        const auto failed = runTask(client.send(request));
        QVERIFY(failed.failureAs<HttpError>());
        QVERIFY(!failed.failureAs<HttpError>()->error());
    }
};

VELLORIA_TEST_MAIN(TestSubsonic)
#include "tst_subsonic.moc"
