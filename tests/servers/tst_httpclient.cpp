/*
 * Drives the HTTP client against fake loopback servers and checks what reaches the wire, what
 * comes back and how failures are classified. A typical test sets routes on a FakeHttpServer,
 * builds a request, runs the client's task to its end through send() or runTask, then inspects
 * both the outcome and what the server saw. Interceptors defined here write to a list owned by the
 * test, so the order of handlers, and for one of them the thread, can be compared. Table-driven
 * tests take their rows from the slot of the same name ending in _data. Several timing tests use
 * real delays of some hundred milliseconds, so their limits must stay well apart.
 */
#include "core/logging.h"
#include "core/masking.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "servers/contentdecoding.h"
#include "servers/httpclient.h"
#include "servers/requestlog.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <brotli/encode.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Blocks until the client's task has ended and hands back its value or its failure. The request is
// taken by value, so a test can change its own copy and send it again, as the redirect and sink
// tests do.
TaskOutcome<HttpResponse> send(HttpClient &client, HttpRequest request)
{
    return runTask(client.send(std::move(request)));
}

// Sets the address and leaves the rest at the defaults; the tests rely on the default method being
// GET and on redirects being followed.
HttpRequest getRequest(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

// `plain` compressed as a server would send it: "gzip", "deflate" (with the
// zlib wrapper), "raw deflate" (without, as some servers send it) or "br".
QByteArray compressed(const QByteArray &plain, const QByteArray &how)
{
    if (how == "br") {
        // The worst-case size for this input. The encoder takes it as the room available and
        // overwrites it with the bytes really written, which is why the array is cut to it
        // afterwards.
        size_t size = BrotliEncoderMaxCompressedSize(size_t(plain.size()));
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              size_t(plain.size()),
                              reinterpret_cast<const uint8_t *>(plain.constData()), &size,
                              reinterpret_cast<uint8_t *>(out.data()));
        out.resize(qsizetype(size));
        return out;
    }
    // zlib picks the wrapper from this number: 15 is the largest window with a zlib header, adding
    // 16 asks for a gzip header instead, and a negative value writes a bare deflate stream. Any
    // name other than "br", "gzip" and "deflate" ends up in the bare case.
    const int windowBits = how == "gzip" ? 15 + 16 : how == "deflate" ? 15 : -15;
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound must come after deflateInit2, since the bound depends on the chosen wrapper and
    // level. With that much room a single deflate call with Z_FINISH completes the stream, so no
    // loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    // zlib declares its input pointer without const, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the array from the upper bound to the bytes produced; without this the body would end
    // in uninitialised bytes.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A loopback port that refuses connections: bound, then closed again.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, so the number must be read before the server is
    // closed.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Appends "name:stage" for each handler call. Two of these with different names around other
// interceptors show the order of the pipeline and where it stops. The list belongs to the test and
// is held by plain pointer, so it has to outlive the client's use of the interceptor.
class RecordingInterceptor : public HttpInterceptor {
public:
    explicit RecordingInterceptor(QString name, QStringList *log)
        : m_name(std::move(name)), m_log(log)
    {
    }
    void onRequest(HttpRequest &) override { *m_log << m_name + u":request"_s; }
    void onResponse(HttpResponse &) override { *m_log << m_name + u":response"_s; }
    void onError(const HttpError &) override { *m_log << m_name + u":error"_s; }

private:
    QString m_name;
    QStringList *m_log;
};

// Records each handler with the thread it ran on: "name:stage@loop" or "@worker".
class ThreadRecordingInterceptor : public HttpInterceptor {
public:
    explicit ThreadRecordingInterceptor(QStringList *log) : m_log(log) {}
    // Static so that the reader passed to sendAndRead can label its thread in the same way. The
    // loop is taken to be the thread the application object lives in; every other thread counts as
    // a worker.
    static QString where()
    {
        return QThread::currentThread() == QCoreApplication::instance()->thread() ? u"@loop"_s
                                                                                  : u"@worker"_s;
    }
    void onRequest(HttpRequest &) override { *m_log << u"request"_s + where(); }
    void onResponse(HttpResponse &) override { *m_log << u"response"_s + where(); }
    void onError(const HttpError &) override { *m_log << u"error"_s + where(); }

private:
    QStringList *m_log;
};

// Stands in for a server kind's interceptor: puts a parsed answer in place and
// turns the kind's own failures into server errors.
class KindParser : public ServerKindInterceptor {
public:
    explicit KindParser(MusicServerType kind) : ServerKindInterceptor(kind) {}

protected:
    // Two results are possible: the body "refused" raises an error that carries a kind-specific
    // reason, and any other body has its data replaced, for example by "parsed by subsonic". The
    // thrown error holds no response, so a caller sees only the reason and the message.
    void handleResponse(HttpResponse &response) override
    {
        if (response.text() == u"refused"_s)
            throw HttpError(HttpErrorKind::badResponse, response.request, std::nullopt,
                            MSErrorInfo(MSExceptionType::insufficientPermissions), u"nope"_s);
        response.data = QString(u"parsed by "_s + enumName(kind()));
    }
    // Throwing here replaces the error being handled. Only a 401 is translated, and it keeps the
    // request and response of the first error; returning without a throw leaves the error as it
    // was. The response is tested first because transport failures have none.
    void handleError(const HttpError &error) override
    {
        if (error.response() && error.response()->statusCode == 401)
            throw HttpError(HttpErrorKind::badResponse, error.request(), error.response(),
                            MSErrorInfo(MSExceptionType::invalidUsernameOrPassword),
                            msExceptionText(MSExceptionType::invalidUsernameOrPassword));
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row.
// Servers and clients are created inside the slots, so rows share no routes, limits or
// interceptors.
class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesInUrlsArriveExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("space") << u"a b"_s;
        QTest::newRow("plus") << u"a+b"_s;
        // These characters would split a query into more pairs if they were not escaped:
        // unescaped, the value would end at the ampersand and "b" would become a key of its own.
        QTest::newRow("separators") << u"a&b=c;d"_s;
        QTest::newRow("path and fragment") << u"x/y?z#w"_s;
        // "%25" inside the value must arrive as those three characters. Escaping once too few or
        // decoding once too often would turn it into a single percent sign.
        QTest::newRow("percent") << u"100%25%"_s;
        QTest::newRow("chinese") << u"周杰伦 - 晴天"_s;
        QTest::newRow("empty") << QString();
    }

    void valuesInUrlsArriveExactly()
    {
        QFETCH(QString, value);
        FakeHttpServer server;
        server.get(u"/items/*"_s, FakeResponse::text("ok"));
        HttpClient client;
        // The value goes in as a path segment and again as query values, since the two places
        // escape differently. The added "!" keeps the segment from being empty in the row with the
        // empty value.
        HttpRequest request = getRequest(QUrl(server.baseUrl() + u"items/"_s +
                                              encodePathSegment(value + u"!"_s) + u"?fixed=1"_s));
        request.query = {{u"k"_s, value}, {u"z"_s, u"2"_s}, {u"a"_s, value}};
        QVERIFY(!send(client, request).failed());
        const FakeRequest seen = *server.lastRequest();
        QCOMPARE(seen.path, u"/items/"_s + value + u"!"_s);
        // Pairs already in the URL come first, followed by those of request.query in the order
        // given. The keys k, z, a are not in alphabetical order, so a client that sorted them
        // would fail here.
        const QueryParams expected = {
            {u"fixed"_s, u"1"_s}, {u"k"_s, value}, {u"z"_s, u"2"_s}, {u"a"_s, value}};
        QCOMPARE(seen.query, expected);
    }

    void answersAreDecodedByType_data()
    {
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariant>("expected");
        const auto json = int(HttpResponseType::json);
        QTest::newRow("object") << json << QByteArray("application/json; charset=utf-8")
                                << QByteArray(R"({"a":1})")
                                << QVariant::fromValue(QJsonValue(QJsonObject{{u"a"_s, 1}}));
        QTest::newRow("array, +json")
            << json << QByteArray("application/vnd.api+json") << QByteArray("[1,2]")
            << QVariant::fromValue(QJsonValue(QJsonArray{1, 2}));
        QTest::newRow("bare literal")
            << json << QByteArray("application/json") << QByteArray("true")
            << QVariant::fromValue(QJsonValue(true));
        // An empty body declared as JSON is a success with an invalid QVariant, not a parse error.
        QTest::newRow("empty json")
            << json << QByteArray("application/json") << QByteArray() << QVariant();
        // The content type has a say too: although JSON is asked for, an XML answer is delivered
        // as a string.
        QTest::newRow("xml stays text")
            << json << QByteArray("text/xml") << QByteArray("<a/>") << QVariant(u"<a/>"_s);
        QTest::newRow("plain") << int(HttpResponseType::plain) << QByteArray("application/json")
                               << QByteArray("{}") << QVariant(u"{}"_s);
        // The length 5 is given because the bytes end in a NUL, which a constructor working from a
        // plain C string would drop.
        QTest::newRow("bytes") << int(HttpResponseType::bytes) << QByteArray("image/png")
                               << QByteArray("\x89PNG\0", 5)
                               << QVariant(QByteArray("\x89PNG\0", 5));
    }

    void answersAreDecodedByType()
    {
        QFETCH(int, responseType);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QVariant, expected);
        FakeHttpServer server;
        FakeResponse answer = FakeResponse::text(body);
        answer.contentType = contentType;
        server.get(u"/x"_s, answer);
        HttpClient client;
        HttpRequest request = getRequest(server.url(u"x"_s));
        request.responseType = HttpResponseType(responseType);
        const auto outcome = send(client, request);
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->data, expected);
        // Whatever form the data takes, the raw bytes stay available beside it.
        QCOMPARE(outcome.value->body, body);
    }

    // Three ways an answer can be bad: an error status with a readable body, an error status whose
    // body is not the JSON it claims, and a 200 that does not parse. In each the answer stays
    // attached to the error so that callers can still look at it.
    void badAnswersFailAndKeepTheAnswer()
    {
        FakeHttpServer server;
        server.get(u"/missing"_s, FakeResponse::json(R"({"error":"no such song"})", 404));
        server.get(u"/broken"_s, FakeResponse::json("<html>oops</html>", 500));
        server.get(u"/garbled"_s, FakeResponse::json("{nope", 200));
        HttpClient client;

        const auto missing = send(client, getRequest(server.url(u"missing"_s)));
        const auto *notFound = missing.failureAs<HttpError>();
        QVERIFY(notFound);
        QCOMPARE(notFound->kind(), HttpErrorKind::badResponse);
        QCOMPARE(notFound->response()->statusCode, 404);
        QCOMPARE(notFound->response()->json()[u"error"_s].toString(), u"no such song"_s);

        // An error page that claims JSON is still the server's status error.
        const auto broken = send(client, getRequest(server.url(u"broken"_s)));
        QCOMPARE(broken.failureAs<HttpError>()->kind(), HttpErrorKind::badResponse);
        QCOMPARE(broken.failureAs<HttpError>()->response()->text(), u"<html>oops</html>"_s);

        // With a 200 there is no bad status to report, so the parse failure gives the kind unknown
        // instead of badResponse.
        const auto garbled = send(client, getRequest(server.url(u"garbled"_s)));
        QCOMPARE(garbled.failureAs<HttpError>()->kind(), HttpErrorKind::unknown);
        QVERIFY(garbled.failureAs<HttpError>()->response());
    }

    void repeatedHeadersChunksAndRanges()
    {
        FakeHttpServer server;
        QByteArray big;
        // The letters repeat every 26 bytes, so a range read from a slightly wrong offset gives
        // different bytes. Position 100, for instance, holds 'w', because 100 % 26 is 22.
        for (int i = 0; i < 5000; ++i)
            big += char('a' + i % 26);
        server.get(u"/cookies"_s, FakeResponse::text(big)
                                      .withHeader("Set-Cookie", "id=1; Path=/")
                                      .withHeader("Set-Cookie", "smid=2; HttpOnly")
                                      .asChunked(700));
        server.get(u"/song.mp3"_s, FakeResponse::bytes(big, "audio/mpeg"));
        HttpClient client;

        const auto cookies = send(client, getRequest(server.url(u"cookies"_s)));
        QVERIFY(!cookies.failed());
        // Two headers of one name must stay two values in the order sent. The lookup uses lower
        // case while the server sends "Set-Cookie", so it also shows that case is ignored.
        QCOMPARE(cookies.value->headerValuesOf(u"set-cookie"_s),
                 (QStringList{u"id=1; Path=/"_s, u"smid=2; HttpOnly"_s}));
        QCOMPARE(cookies.value->body, big);
        QCOMPARE(cookies.value->header(u"transfer-encoding"_s), u"chunked"_s);

        HttpRequest range = getRequest(server.url(u"song.mp3"_s));
        range.headers = {{u"Range"_s, u"bytes=100-199"_s}};
        range.responseType = HttpResponseType::bytes;
        const auto partial = send(client, range);
        QVERIFY(!partial.failed());
        QCOMPARE(partial.value->statusCode, 206);
        // Both ends of a byte range are inclusive: 100-199 is 100 bytes, hence mid(100, 100).
        QCOMPARE(partial.value->body, big.mid(100, 100));
        QCOMPARE(partial.value->header(u"content-range"_s), u"bytes 100-199/5000"_s);
    }

    void sinksTakeOnlySuccessfulBodies()
    {
        FakeHttpServer server;
        const QByteArray audio(300000, 'x');
        server.get(u"/song.flac"_s, FakeResponse::bytes(audio, "audio/flac"));
        server.get(u"/gone.flac"_s, FakeResponse::text("gone", 404));
        HttpClient client;

        QBuffer file;
        file.open(QIODevice::WriteOnly);
        qint64 lastReceived = 0;
        HttpRequest download = getRequest(server.url(u"song.flac"_s));
        // The request holds a bare pointer to the device. The test owns it, opens it for writing
        // before the send and keeps it alive until the outcome is in.
        download.sink = &file;
        download.onProgress = [&](qint64 received, qint64) { lastReceived = received; };
        QVERIFY(!send(client, download).failed());
        QCOMPARE(file.data(), audio);
        // Progress counts bytes received so far, so its last call must name the full 300000.
        QCOMPARE(lastReceived, qint64(audio.size()));

        QBuffer other;
        other.open(QIODevice::WriteOnly);
        // The same request is sent again with a new address and a new sink. The sink has to be
        // changed as well, or the first file would be open to further writes and the check for an
        // empty sink would mean nothing.
        download.url = server.url(u"gone.flac"_s);
        download.sink = &other;
        const auto gone = send(client, download);
        QVERIFY(gone.failureAs<HttpError>());
        QVERIFY(other.data().isEmpty());
        // The text of an error page goes to the error's response in memory, even though a sink was
        // set.
        QCOMPARE(gone.failureAs<HttpError>()->response()->body, QByteArray("gone"));
    }

    // Follows redirects to another server and back to the same one. Credentials must be dropped
    // when the origin changes and kept when it does not, while harmless headers travel in both
    // cases.
    void redirectsAreRecordedAndCredentialsStayHome()
    {
        FakeHttpServer home;
        FakeHttpServer elsewhere;
        const QByteArray away = elsewhere.baseUrl().toUtf8();
        // The target repeats the t and s values that the request below sends itself, as a server
        // does when it copies the incoming query into its Location header. Next to them stands an
        // id that belongs to the target.
        home.get(u"/away"_s, FakeResponse::redirect(away + "land?t=tok1&s=salt1&id=7", 302));
        home.get(u"/near"_s, FakeResponse::redirect("/land", 301));
        home.route(u"POST"_s, u"/form"_s, FakeResponse::redirect("/land", 303));
        home.get(u"/land"_s, FakeResponse::text("home"));
        elsewhere.get(u"/land"_s, FakeResponse::text("elsewhere"));
        HttpClient client;
        const HttpHeaders credentials = {{u"Authorization"_s, u"MediaBrowser Token=\"x\""_s},
                                         {u"x-nd-authorization"_s, u"Bearer y"_s},
                                         {u"Cookie"_s, u"id=1"_s},
                                         {u"X-Plex-Token"_s, u"z"_s},
                                         {u"X-Plex-Product"_s, u"Velloria"_s}};

        HttpRequest request = getRequest(home.url(u"away"_s));
        request.query = {{u"t"_s, u"tok1"_s}, {u"s"_s, u"salt1"_s}};
        request.headers = credentials;
        const auto awayOutcome = send(client, request);
        QVERIFY(!awayOutcome.failed());
        QCOMPARE(awayOutcome.value->text(), u"elsewhere"_s);
        QCOMPARE(awayOutcome.value->redirects.size(), 1);
        QCOMPARE(awayOutcome.value->redirects.first().statusCode, 302);
        const FakeRequest landed = *elsewhere.lastRequest();
        // A header that is no credential survives the change of origin, which shows that the
        // client filters by name and does not simply drop all headers.
        QCOMPARE(landed.header(u"x-plex-product"_s), u"Velloria"_s);
        for (const QString &name :
             {u"authorization"_s, u"x-nd-authorization"_s, u"cookie"_s, u"x-plex-token"_s})
            QVERIFY2(!landed.header(name), qPrintable(name));
        // Our own token and salt stay home; what else the target asks for goes along.
        QCOMPARE(landed.queryKeys(), QStringList{u"id"_s});

        // Sends the same credentials to a redirect that stays on the home server, where they must
        // arrive again.
        request.url = home.url(u"near"_s);
        request.query.clear();
        QVERIFY(!send(client, request).failed());
        QCOMPARE(home.lastRequest()->header(u"x-plex-token"_s), u"z"_s);
        QCOMPARE(home.lastRequest()->header(u"authorization"_s), u"MediaBrowser Token=\"x\""_s);

        HttpRequest post = getRequest(home.url(u"form"_s));
        post.method = u"POST"_s;
        post.setFormBody({{u"a"_s, u"1"_s}});
        const auto posted = send(client, post);
        QVERIFY(!posted.failed());
        // After a 303 the POST is followed up with a GET, and the form body must not go with it.
        // The redirect entry's method is that of the follow-up request, so it reads GET as well.
        QCOMPARE(home.lastRequest()->method, u"GET"_s);
        QVERIFY(home.lastRequest()->body.isEmpty());
        QCOMPARE(posted.value->redirects.first().method, u"GET"_s);
    }

    void redirectLoopsEnd()
    {
        FakeHttpServer server;
        server.get(u"/loop"_s, FakeResponse::redirect("/loop", 307));
        HttpClient client;
        const auto outcome = send(client, getRequest(server.url(u"loop"_s)));
        QCOMPARE(outcome.failureAs<HttpError>()->kind(), HttpErrorKind::unknown);
        // The first request plus five followed redirects make six; the next redirect ends the
        // exchange with an error of kind unknown.
        QCOMPARE(server.requestCount(), 6);

        HttpRequest manual = getRequest(server.url(u"loop"_s));
        // With following turned off the redirect itself becomes the answer, and a 307 counts as a
        // bad response that keeps its status.
        manual.followRedirects = false;
        const auto unfollowed = send(client, manual);
        QCOMPARE(unfollowed.failureAs<HttpError>()->kind(), HttpErrorKind::badResponse);
        QCOMPARE(unfollowed.failureAs<HttpError>()->response()->statusCode, 307);
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        // Each row pairs a way of failing with the kind it must be reported as. The two timeouts
        // are told apart by whether a connection was ever made.
        QTest::newRow("refused") << u"refused"_s << int(HttpErrorKind::connectionError);
        QTest::newRow("never connects")
            << u"unconnectable"_s << int(HttpErrorKind::connectionTimeout);
        QTest::newRow("never answers") << u"hang"_s << int(HttpErrorKind::receiveTimeout);
        QTest::newRow("cancelled") << u"cancel"_s << int(HttpErrorKind::cancel);
    }

    void transportFailures()
    {
        QFETCH(QString, target);
        QFETCH(int, kind);
        FakeHttpServer server;
        server.get(u"/hang"_s, FakeResponse::hanging());
        UnconnectablePort unconnectable;
        HttpClient client;
        // Kept below the 300 ms limit of the "hang" row. That row must still end as
        // receiveTimeout, since its connection is made and only the answer is missing.
        client.setConnectTimeout(200);

        // The hanging route is the default target. The "hang" row adds a time limit to it, and the
        // "cancel" row relies on it to have a request still running when the token fires.
        HttpRequest request = getRequest(server.url(u"hang"_s));
        if (target == u"refused"_s)
            request.url = QUrl(u"http://127.0.0.1:"_s + QString::number(closedPort()) + u"/x"_s);
        if (target == u"unconnectable"_s)
            request.url = QUrl(unconnectable.baseUrl() + u"rest/ping?t=secret"_s);
        if (target == u"hang"_s)
            request.timeoutMs = 300;
        if (target == u"cancel"_s) {
            request.cancelToken = std::make_shared<HttpCancelToken>();
            // The token is both the receiver and the context of the timer. The shot falls 50 ms
            // later, inside the event loop that runs while send() waits, so it meets a request
            // already under way.
            QTimer::singleShot(50, request.cancelToken.get(), &HttpCancelToken::cancel);
        }
        const auto outcome = send(client, request);
        const auto *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QVERIFY(!error->response());
        // The address in the "unconnectable" row carries t=secret. An error text that quotes the
        // URL has to show that value masked.
        QVERIFY(!QString::fromUtf8(error->what()).contains(u"secret"_s));
    }

    // The answer takes 600 ms with a connect limit of 150 ms. It must still succeed, because the
    // limit stops counting once the connection stands.
    void connectTimeoutLeavesSlowAnswersAlone()
    {
        FakeHttpServer server;
        server.get(u"/slow"_s, FakeResponse::text("late").withDelay(600));
        HttpClient client;
        client.setConnectTimeout(150);
        const auto outcome = send(client, getRequest(server.url(u"slow"_s)));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->text(), u"late"_s);
    }

    // A body is never sent on to another origin: it may be a sign-in.
    void bodiesNeverFollowARedirectAway_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("away");
        QTest::addColumn<QString>("landedAs"); // "" when the request must fail unsent
        // 307 and 308 require the method and body to be repeated, and a 301 does the same for a
        // PUT. Sending these on would carry the body to the other origin, so they must fail.
        QTest::newRow("POST 307 away") << u"POST"_s << 307 << true << QString();
        QTest::newRow("POST 308 away") << u"POST"_s << 308 << true << QString();
        QTest::newRow("PUT 301 away") << u"PUT"_s << 301 << true << QString();
        // A POST answered with 302 goes on as a GET without a body, so there is nothing to
        // withhold and the redirect may be followed.
        QTest::newRow("POST 302 away, as GET") << u"POST"_s << 302 << true << u"GET"_s;
        QTest::newRow("POST 307 home") << u"POST"_s << 307 << false << u"POST"_s;
    }

    void bodiesNeverFollowARedirectAway()
    {
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(bool, away);
        QFETCH(QString, landedAs);
        FakeHttpServer home;
        FakeHttpServer elsewhere;
        // An absolute address, since only that can point to another server; the home row uses the
        // same form, so the two differ in origin and in nothing else.
        const QByteArray target = (away ? elsewhere.baseUrl() : home.baseUrl()).toUtf8() + "land";
        home.route(method, u"/login"_s, FakeResponse::redirect(target, status));
        home.route(QString(), u"/land"_s, FakeResponse::text("home"));
        elsewhere.route(QString(), u"/land"_s, FakeResponse::text("elsewhere"));
        HttpClient client;

        HttpRequest login = getRequest(home.url(u"login"_s));
        login.method = method;
        login.setJsonBody(QJsonObject{{u"Username"_s, u"admin"_s}, {u"Pw"_s, u"hunter2"_s}});
        const auto outcome = send(client, login);
        FakeHttpServer &landing = away ? elsewhere : home;
        // Rows that must fail keep the redirect's own status, so a caller can tell what the first
        // server answered. The request count of 0 proves that the other server was not even
        // contacted.
        if (landedAs.isEmpty()) {
            const HttpError *error = outcome.failureAs<HttpError>();
            QVERIFY(error);
            QCOMPARE(error->kind(), HttpErrorKind::badResponse);
            QCOMPARE(error->response()->statusCode, status);
            // The message names the refused origin. baseUrl() ends in a slash, which chopped(1)
            // removes so that the check does not depend on it.
            QVERIFY2(error->message()->contains(elsewhere.baseUrl().chopped(1)),
                     qPrintable(*error->message()));
            QCOMPARE(elsewhere.requestCount(), 0);
            return;
        }
        QVERIFY(!outcome.failed());
        const FakeRequest landed = *landing.lastRequest();
        QCOMPARE(landed.path, u"/land"_s);
        QCOMPARE(landed.method, landedAs);
        // The body must be empty exactly when the request became a GET. In the 307 row that stays
        // home it has to arrive with the POST.
        QCOMPARE(landed.body.isEmpty(), landedAs == u"GET"_s);
    }

    // The idle limit ends what stops moving, and only that: a transfer that
    // keeps flowing outlasts it, to memory and to a sink alike.
    void idleLimitEndsSilenceNotSlowness_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("toSink");
        QTest::addColumn<int>("exchangeLimitMs");
        QTest::addColumn<bool>("succeeds");
        // A limit of 0 in the third column means no limit on the whole exchange, so in those rows
        // the idle limit alone decides.
        QTest::newRow("no answer") << u"hang"_s << false << 0 << false;
        QTest::newRow("stalls after part of the body") << u"stall"_s << false << 0 << false;
        QTest::newRow("download stalls") << u"stall"_s << true << 0 << false;
        QTest::newRow("slow but flowing") << u"trickle"_s << false << 0 << true;
        QTest::newRow("slow download") << u"trickle"_s << true << 0 << true;
        // The bytes never pause for 400 ms, so the idle limit stays quiet and the 700 ms limit on
        // the whole exchange has to end the 1.6 s transfer.
        QTest::newRow("flowing past the exchange limit") << u"trickle"_s << false << 700 << false;
    }

    void idleLimitEndsSilenceNotSlowness()
    {
        QFETCH(QString, answer);
        QFETCH(bool, toSink);
        QFETCH(int, exchangeLimitMs);
        QFETCH(bool, succeeds);
        constexpr int idleMs = 400;
        FakeHttpServer server;
        server.get(u"/hang"_s, FakeResponse::hanging());
        server.get(u"/stall"_s,
                   FakeResponse::bytes("first bytes", "audio/mpeg").stalledAfterBody());
        // 12 chunks 150 ms apart: 1.6 s in all, never 400 ms without a byte.
        server.get(u"/trickle"_s,
                   FakeResponse::bytes("abcdefghijkl", "audio/mpeg").trickled(150, 1));
        HttpClient client;
        client.setIdleTimeout(idleMs);
        client.setExchangeTimeLimit(exchangeLimitMs);

        QBuffer file;
        file.open(QIODevice::WriteOnly);
        // The row's answer name doubles as the route, so "stall" asks for /stall.
        HttpRequest request = getRequest(server.url(answer));
        request.responseType = HttpResponseType::bytes;
        if (toSink)
            request.sink = &file;
        QElapsedTimer clock;
        clock.start();
        const auto outcome = send(client, request);
        // Read before the hanging answers are released, so the time covers the request and nothing
        // of the clean-up.
        const qint64 took = clock.elapsed();
        server.releaseHangs();
        if (succeeds) {
            QVERIFY(!outcome.failed());
            QCOMPARE(toSink ? file.data() : outcome.value->body, QByteArray("abcdefghijkl"));
            // Guards the test itself: if the trickled answer came all at once, the row would pass
            // without ever outlasting the 400 ms limit.
            QVERIFY2(took > 1000, qPrintable(QString::number(took)));
            return;
        }
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::receiveTimeout);
        // Even the rows that received "first bytes" report no response, so a partial body cannot
        // be mistaken for an answer.
        QVERIFY(!error->response());
        // Coarse timers may fire a little early.
        const int limit = exchangeLimitMs > 0 ? exchangeLimitMs : idleMs;
        QVERIFY2(took >= limit * 9 / 10 && took < limit + 1000, qPrintable(QString::number(took)));
    }

    // An answer that breaks off is a failure, never a short success.
    void answersThatBreakOffFail_data()
    {
        QTest::addColumn<bool>("toSink");
        QTest::newRow("to memory") << false;
        QTest::newRow("to a sink") << true;
    }

    // The server closes the connection after sending 300000 bytes without completing the answer.
    // The status had already arrived as a success, so the client has to notice the early end by
    // itself and report a connection error, whether the bytes went to memory or to a sink.
    void answersThatBreakOffFail()
    {
        QFETCH(bool, toSink);
        FakeHttpServer server;
        server.get(u"/song.mp3"_s,
                   FakeResponse::bytes(QByteArray(300000, 'x'), "audio/mpeg").cutOffAfterBody());
        HttpClient client;
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        HttpRequest request = getRequest(server.url(u"song.mp3"_s));
        request.responseType = HttpResponseType::bytes;
        if (toSink)
            request.sink = &file;
        const auto outcome = send(client, request);
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::connectionError);
        QVERIFY(!error->response());
        QVERIFY2(error->message()->startsWith(u"The answer broke off"_s),
                 qPrintable(*error->message()));
    }

    // A body past the size limit is dropped as it arrives and reaches no
    // interceptor; the server is cut off long before it is done.
    void bodiesPastTheSizeLimitAreNeverRead_data()
    {
        constexpr qint64 mb = 1024 * 1024;
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared"); // else the body runs until the connection closes
        QTest::addColumn<bool>("toSink");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("declared 64 MB") << u"GET"_s << 200 << 64 * mb << true << false << false;
        // With no length announced the client cannot refuse in advance; it has to count the bytes
        // as they come in.
        QTest::newRow("64 MB of no stated length")
            << u"GET"_s << 200 << 64 * mb << false << false << false;
        // An error page is not written to the sink, so it is held in memory and falls under the
        // limit although a sink is set.
        QTest::newRow("error page of 64 MB")
            << u"GET"_s << 500 << 64 * mb << false << true << false;
        // The limit is inclusive: a body of exactly 1 MB passes.
        QTest::newRow("exactly the limit") << u"GET"_s << 200 << mb << false << false << true;
        // Three times the limit, yet it succeeds, because a successful body going to a sink is not
        // held in memory.
        QTest::newRow("download of 3 MB") << u"GET"_s << 200 << 3 * mb << true << true << true;
        // The answer to a HEAD states the length of a body that is never sent, so the declared 64
        // MB must not trigger the limit.
        QTest::newRow("HEAD of 64 MB") << u"HEAD"_s << 200 << 64 * mb << true << false << true;
    }

    void bodiesPastTheSizeLimitAreNeverRead()
    {
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(bool, toSink);
        QFETCH(bool, succeeds);
        constexpr qint64 limit = 1024 * 1024;
        FakeHttpServer server;
        // Shared between the test and the fake server's response, so the count can still be read
        // here after the exchange is over.
        auto sent = std::make_shared<std::atomic<qint64>>(0);
        // One bracket on each side and size - 2 spaces between them make exactly size bytes. The
        // whole is an empty JSON array, so the row at the limit also gets through decoding.
        FakeResponse padded = FakeResponse::text("[", status).paddedWith(size - 2, ' ', "]");
        padded.contentType = "application/json";
        padded.chunkSize = 64 * 1024;
        if (!declared)
            padded.withoutLength();
        server.get(u"/big"_s, padded.countingSentBytes(sent));
        QStringList seen;
        HttpClient client;
        client.setMaxBodyBytes(limit);
        client.addInterceptor(std::make_shared<RecordingInterceptor>(u"kind"_s, &seen));

        QBuffer file;
        file.open(QIODevice::WriteOnly);
        HttpRequest request = getRequest(server.url(u"big"_s));
        request.method = method;
        if (toSink)
            request.sink = &file;
        const auto outcome = send(client, request);
        if (succeeds) {
            QVERIFY(!outcome.failed());
            // A HEAD row must deliver nothing at all; the other successful rows must deliver the
            // full size, in the file or in memory.
            QCOMPARE(qint64(toSink ? file.size() : outcome.value->body.size()),
                     method == u"HEAD"_s ? 0 : size);
            return;
        }
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::tooLarge);
        QVERIFY(!error->response());
        QCOMPARE(*error->message(), u"The answer is larger than 1 MB and was not read"_s);
        // The failure still reaches the error handler, but the response handler must not appear
        // between the two entries.
        QCOMPARE(seen, (QStringList{u"kind:request"_s, u"kind:error"_s}));
        QVERIFY(file.data().isEmpty());
        // What sat in the sockets' buffers when the client hung up, no more.
        QVERIFY2(*sent < size / 2, qPrintable(QString::number(*sent)));
    }

    void interceptorsActOnTheirOwnKind()
    {
        FakeHttpServer server;
        server.get(u"/ok"_s, FakeResponse::text("raw"));
        server.get(u"/refused"_s, FakeResponse::text("refused"));
        server.get(u"/denied"_s, FakeResponse::text("denied", 401));
        QStringList log;
        HttpClient client;
        // The recorders stand before and after the two parsers, so the log shows whether the
        // pipeline got past them.
        client.addInterceptor(std::make_shared<RecordingInterceptor>(u"first"_s, &log));
        client.addInterceptor(std::make_shared<KindParser>(MusicServerType::subsonic));
        client.addInterceptor(std::make_shared<KindParser>(MusicServerType::navidrome));
        client.addInterceptor(std::make_shared<RecordingInterceptor>(u"last"_s, &log));
        // Without a kind the extra map is left untouched, which stands for a request that belongs
        // to no music server.
        auto request = [&](const QString &path, const QString &kind) {
            HttpRequest r = getRequest(server.url(path));
            if (!kind.isEmpty())
                r.extra = {{u"type"_s, kind}};
            return send(client, r);
        };

        // Both parsers see the request, but only the one whose kind matches the "type" entry may
        // act. A jellyfin request or one without a type keeps the raw text.
        QCOMPARE(request(u"ok"_s, u"subsonic"_s).value->data.toString(), u"parsed by subsonic"_s);
        QCOMPARE(request(u"ok"_s, u"jellyfin"_s).value->data.toString(), u"raw"_s);
        QCOMPARE(request(u"ok"_s, QString()).value->data.toString(), u"raw"_s);
        // Requests and responses both pass through the interceptors in the order they were added.
        // The three calls above must each leave these same four entries.
        const QStringList once = {u"first:request"_s, u"last:request"_s, u"first:response"_s,
                                  u"last:response"_s};
        QCOMPARE(log, once + once + once);

        log.clear();
        const auto refused = request(u"refused"_s, u"navidrome"_s);
        QCOMPARE(refused.failureAs<HttpError>()->error()->type,
                 MSExceptionType::insufficientPermissions);
        // A failure raised by a handler ends the pipeline there.
        QCOMPARE(log, (QStringList{u"first:request"_s, u"last:request"_s, u"first:response"_s}));

        // The server's 401 is turned by the navidrome parser into an error with a code and a
        // readable message. The status is still there, because the parser passes the first
        // response on.
        const auto denied = request(u"denied"_s, u"navidrome"_s);
        QCOMPARE(denied.failureAs<HttpError>()->error()->code, u"CU_0002"_s);
        QCOMPARE(*denied.failureAs<HttpError>()->message(), u"Invalid username or password"_s);
        QCOMPARE(denied.failureAs<HttpError>()->response()->statusCode, 401);
        // The same 401 for a kind without a parser stays a plain HTTP error with no detail
        // attached.
        const auto deniedJellyfin = request(u"denied"_s, u"jellyfin"_s);
        QVERIFY(!deniedJellyfin.failureAs<HttpError>()->error());
    }

    // A reply read off the loop: only the exchange and onError stay on the
    // loop; the interceptors and the reader see the answer on a worker, and
    // whatever fails comes back as it was raised. An answer that does not
    // decode fails as one that did not arrive, through onError.
    void answersReadOffTheLoop_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::addColumn<QString>("failure"); // empty: the reader's value arrives
        const QStringList read = {u"request@loop"_s, u"response@worker"_s, u"read@worker"_s};
        // The recorder is added before the parser, so its response entry is written before the
        // parser throws. The reader is never reached, and the error handler is not called either.
        const QStringList refused = {u"request@loop"_s, u"response@worker"_s};
        // Neither broken JSON nor an error status reaches the response handlers: the worker is
        // left out and the error is handled on the loop.
        const QStringList failed = {u"request@loop"_s, u"error@loop"_s};
        QTest::newRow("read") << u"page"_s << read << QString();
        QTest::newRow("the reader refuses the page")
            << u"badpage"_s << read << u"MSError responseParseError: row 2 is no song"_s;
        QTest::newRow("an interceptor refuses the answer")
            << u"refused"_s << refused << u"HttpError insufficientPermissions: nope"_s;
        QTest::newRow("JSON that is not")
            << u"broken"_s << failed << u"HttpError unknown: The answer is not valid JSON"_s;
        QTest::newRow("an error status")
            << u"missing"_s << failed
            << u"HttpError badResponse: The server answered with status 404"_s;
    }

    void answersReadOffTheLoop()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, expectedLog);
        QFETCH(QString, failure);
        FakeHttpServer server;
        server.get(u"/page"_s, FakeResponse::json("{\"rows\": [1, 2, 3]}"));
        server.get(u"/badpage"_s, FakeResponse::json("{\"rows\": [1, \"two\"]}"));
        server.get(u"/refused"_s, FakeResponse::text("refused"));
        server.get(u"/broken"_s, FakeResponse::json("{\"rows\": ["));
        server.get(u"/missing"_s, FakeResponse::text("gone", 404));
        QStringList log;
        HttpClient client;
        // The list is written from the loop and from a worker and has no lock, so it is compared
        // only after runTask has returned.
        client.addInterceptor(std::make_shared<ThreadRecordingInterceptor>(&log));
        client.addInterceptor(std::make_shared<KindParser>(MusicServerType::navidrome));
        HttpRequest request = getRequest(server.url(path));
        request.extra = {{u"type"_s, u"navidrome"_s}};

        // Adds up the rows, so the good page gives 1 + 2 + 3 = 6. In the bad page the second row
        // is a string, and the MSError thrown on the worker must come out of runTask with its type
        // and text intact.
        std::function<int(const HttpResponse &)> read = [&log](const HttpResponse &response) {
            log << u"read"_s + ThreadRecordingInterceptor::where();
            int sum = 0;
            const QJsonArray rows =
                QJsonDocument::fromJson(response.body).object().value(u"rows"_s).toArray();
            for (const QJsonValue &row : rows) {
                if (!row.isDouble())
                    throw MSError(MSErrorInfo(MSExceptionType::responseParseError),
                                  u"row 2 is no song"_s);
                sum += row.toInt();
            }
            return sum;
        };
        const TaskOutcome<int> outcome = runTask(client.sendAndRead(request, std::move(read)));
        QCOMPARE(log, expectedLog);
        if (failure.isEmpty()) {
            QCOMPARE(outcome.value, std::optional<int>(6));
            return;
        }
        // Turns either error type into one line of text that the table can hold. An HttpError
        // shows its detailed type when it has one and its kind otherwise, so the refused row reads
        // insufficientPermissions and not badResponse. If neither type matches, the text stays
        // empty and the check below fails.
        QString got;
        if (const MSError *refusal = outcome.failureAs<MSError>())
            got = u"MSError "_s + enumName(refusal->info().type) + u": "_s + refusal->message();
        else if (const HttpError *http = outcome.failureAs<HttpError>())
            got =
                u"HttpError "_s +
                (http->error() ? enumName(http->error()->type) : httpErrorKindName(http->kind())) +
                u": "_s + http->message().value_or(QString());
        QVERIFY2(got.startsWith(failure), qPrintable(got));
    }

    // Answers read off the loop are decompressed there, by us: the request
    // offers the encodings, and a damaged or oversized body fails the read.
    void compressedAnswersAreReadOffTheLoop_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        const QByteArray page = R"({"rows": [1, 2, 3]})";
        QTest::newRow("gzip") << QByteArray("gzip") << compressed(page, "gzip") << 200 << QString();
        QTest::newRow("deflate") << QByteArray("deflate") << compressed(page, "deflate") << 200
                                 << QString();
        // Announced as plain "deflate" although the zlib header is absent, so the decoder has to
        // recognise both forms under one name.
        QTest::newRow("deflate without its wrapper")
            << QByteArray("deflate") << compressed(page, "raw deflate") << 200 << QString();
        QTest::newRow("brotli") << QByteArray("br") << compressed(page, "br") << 200 << QString();
        QTest::newRow("identity") << QByteArray("identity") << page << 200 << QString();
        // The padding in front makes the body long enough to be cut in half; the half that is left
        // starts as a valid gzip stream and then ends too soon.
        const QByteArray whole = compressed(QByteArray(4000, 'x') + page, "gzip");
        QTest::newRow("cut short") << QByteArray("gzip") << whole.first(whole.size() / 2) << 200
                                   << u"HttpError unknown: The answer broke off"_s;
        QTest::newRow("damaged") << QByteArray("br") << QByteArray("not brotli at all") << 200
                                 << u"HttpError unknown: The answer broke off"_s;
        // The body here is readable JSON. It must still fail, because the encoding named in the
        // header is not one the request offered.
        QTest::newRow("an encoding not offered")
            << QByteArray("zstd") << page << 200 << u"HttpError unknown: The answer broke off"_s;
        // 8 MB of spaces in a few kilobytes: larger than the client keeps.
        QTest::newRow("past the size limit")
            << QByteArray("gzip") << compressed(QByteArray(8 * 1024 * 1024, ' '), "gzip") << 200
            << u"HttpError tooLarge: The answer is larger than"_s;
        QTest::newRow("an error page")
            << QByteArray("gzip") << compressed(R"({"error": "down"})", "gzip") << 503
            << u"HttpError badResponse: The server answered with status 503"_s;
    }

    void compressedAnswersAreReadOffTheLoop()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, failure);
        FakeHttpServer server;
        FakeResponse answer = FakeResponse::json(body, status);
        answer.headers.append({"Content-Encoding", encoding});
        server.get(u"/page"_s, answer);
        HttpClient client;
        // The limit applies to the decompressed size. The 8 MB of spaces arrive as a few kilobytes
        // and are refused only while they are being inflated.
        client.setMaxBodyBytes(1024 * 1024);
        std::function<int(const HttpResponse &)> read = [](const HttpResponse &response) {
            int sum = 0;
            const QJsonArray rows =
                QJsonDocument::fromJson(response.body).object().value(u"rows"_s).toArray();
            for (const QJsonValue &row : rows)
                sum += row.toInt();
            return sum;
        };
        const TaskOutcome<int> outcome =
            runTask(client.sendAndRead(getRequest(server.url(u"/page"_s)), std::move(read)));
        // Checked before the outcome, so the rows that fail have to offer the encodings as well.
        QCOMPARE(server.lastRequest()->header(u"accept-encoding"_s), u"gzip, deflate, br"_s);
        if (failure.isEmpty()) {
            QCOMPARE(outcome.value, std::optional<int>(6));
            return;
        }
        const HttpError *http = outcome.failureAs<HttpError>();
        QVERIFY(http);
        const QString got = u"HttpError "_s + httpErrorKindName(http->kind()) + u": "_s +
                            http->message().value_or(QString());
        QVERIFY2(got.startsWith(failure), qPrintable(got));
        // An error page is read on the loop, decoded too.
        if (status >= 400)
            QCOMPARE(http->response()->json()[u"error"_s].toString(), u"down"_s);
    }

    // One thread's inflater serves body after body: one that broke off, was
    // damaged or grew past the limit leaves nothing behind for the next.
    void bodiesInflateOneAfterAnotherOnOneThread()
    {
        const QByteArray page = QByteArray(3000, 'p') + R"({"rows": [1, 2, 3]})";
        const QByteArray whole = compressed(page, "gzip");
        const QByteArray huge = compressed(QByteArray(2 * 1024 * 1024, ' '), "gzip");
        struct Step {
            QByteArray body;
            QByteArray encoding;
            // No value means the step must decode to the page; a value names the reason the
            // decoder has to give.
            std::optional<ContentDecodingError::Reason> failure;
        };
        // The order is the point of this list. Each step that must fail is followed by one that
        // must succeed, and the format changes between gzip, bare deflate and zlib, so state left
        // over from one body would spoil the next. The last entry also checks that "x-gzip" is
        // accepted as a name for gzip.
        const QList<Step> steps = {
            {whole.first(whole.size() / 2), "gzip", ContentDecodingError::Reason::broken},
            {whole, "gzip", std::nullopt},
            {compressed(page, "raw deflate"), "deflate", std::nullopt},
            {QByteArray("not deflate at all"), "deflate", ContentDecodingError::Reason::broken},
            {compressed(page, "deflate"), "deflate", std::nullopt},
            {huge, "gzip", ContentDecodingError::Reason::tooLarge},
            {whole, "x-gzip", std::nullopt},
        };
        for (const Step &step : steps) {
            try {
                const QByteArray decoded = decodeContent(step.body, step.encoding, 1024 * 1024);
                // Reached only when nothing was thrown, so a step that should have failed is
                // caught here instead of passing unnoticed.
                QVERIFY(!step.failure);
                QCOMPARE(decoded, page);
            } catch (const ContentDecodingError &e) {
                // A failure in a step that should succeed is caught too, since a reason never
                // equals an empty optional.
                QCOMPARE(std::optional(e.reason()), step.failure);
            }
        }
    }

    void secretsAreMaskedInUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subsonic") << u"http://h/rest/ping?u=me&t=abc&s=xyz&v=1.15.0&c=V"_s
                                  << u"http://h/rest/ping?u=me&t=***&s=***&v=1.15.0&c=V"_s;
        QTest::newRow("password and session") << u"https://h/webapi/a.cgi?p=pw&id=1&_sid=S1"_s
                                              << u"https://h/webapi/a.cgi?p=***&id=1&_sid=***"_s;
        // The nested address is percent-encoded once, so its token follows "%3D" instead of "=".
        // Both the inner and the outer token must go, and the encoding around them must stay as it
        // was.
        QTest::newRow("plex nested cover")
            << u"http://h/photo/:/transcode?url=%2Flibrary%2F1%3FX-Plex-Token%3Dtok&X-Plex-Token=tok"_s
            << u"http://h/photo/:/transcode?url=%2Flibrary%2F1%3FX-Plex-Token%3D***&X-Plex-Token=***"_s;
        // Two layers of encoding: the value starts after "%253D" and ends at "%2526", the doubly
        // encoded ampersand. The id behind it must remain.
        QTest::newRow("doubly encoded")
            << u"http://h/a?next=http%253A%252F%252Fx%252Fb%253Ftoken%253Dtok%2526id%253D2"_s
            << u"http://h/a?next=http%253A%252F%252Fx%252Fb%253Ftoken%253D***%2526id%253D2"_s;
        QTest::newRow("translation") << u"https://t/api?q=hi&appid=1&salt=123456&sign=ab12"_s
                                     << u"https://t/api?q=hi&appid=1&salt=***&sign=***"_s;
        QTest::newRow("emby lyric token") << u"http://h/x?Client=V&Token=abc&Version=1"_s
                                          << u"http://h/x?Client=V&Token=***&Version=1"_s;
        // The user name stays readable and only the password in front of the "@" is replaced.
        QTest::newRow("user info") << u"http://bob:hunter2@h/x"_s << u"http://bob:***@h/x"_s;
        // The masking works on free text as well: the last value ends at the space, so the rest of
        // the sentence is kept.
        QTest::newRow("inside a message")
            << u"Error transferring http://h/rest/x?t=abc&s=def - server replied: Not Found"_s
            << u"Error transferring http://h/rest/x?t=***&s=*** - server replied: Not Found"_s;
        // These names contain or begin with the letters s and t but are not the parameters s and
        // t, so their values must stay.
        QTest::newRow("names are whole")
            << u"http://h/x?ts=1&st=2&sp=3"_s << u"http://h/x?ts=1&st=2&sp=3"_s;
    }

    void secretsAreMaskedInUrls()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(maskSecrets(text), expected);
    }

    void secretsAreMaskedInHeadersAndErrors()
    {
        const HttpHeaders headers = {{u"Authorization"_s, u"MediaBrowser Token=\"t\""_s},
                                     {u"X-ND-Authorization"_s, u"Bearer b"_s},
                                     {u"cookie"_s, u"id=1"_s},
                                     {u"x-plex-token"_s, u"p"_s},
                                     {u"Set-Cookie"_s, u"id=2"_s},
                                     {u"X-Plex-Product"_s, u"Velloria"_s}};
        const HttpHeaders masked = maskSecrets(headers);
        // The first five headers carry credentials, in mixed spelling; the sixth does not. Masking
        // must keep the order, since the results are looked up by position.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(masked[i].second, u"***"_s);
        QCOMPARE(masked[5].second, u"Velloria"_s);

        // Puts a secret into each place an error text could draw from: the URL, the separate query
        // list and the message itself. Both ways of showing the error are then searched together.
        HttpRequest request = getRequest(QUrl(u"http://h/rest/ping?t=tok"_s));
        request.query = {{u"s"_s, u"salt"_s}};
        const HttpError error(HttpErrorKind::unknown, request, std::nullopt, std::nullopt,
                              u"failed at http://h/x?_sid=sid1 with Token=\"tok2\""_s);
        const QString shown = errorMessageOf(error) + QString::fromUtf8(error.what());
        // Looks for "=tok" and not for "tok" alone, so that a parameter or field name containing
        // the word gives no false alarm. The quoted tok2 has a quotation mark after its "=" and is
        // therefore checked separately.
        for (const QString &secret : {u"tok"_s, u"salt"_s, u"sid1"_s})
            QVERIFY2(!shown.contains(u'=' + secret), qPrintable(shown));
        QVERIFY(!shown.contains(u"tok2"_s));
    }

    void requestLogMasksAndRecordsTheLyricService()
    {
        LogCapture log;
        FakeHttpServer server;
        server.get(u"/cover"_s, FakeResponse::bytes("img", "image/jpeg"));
        server.get(u"/lyric/search"_s,
                   FakeResponse::json(R"([{"id":"1"}])").withHeader("Set-Cookie", "sess=9"));
        server.get(u"/lyric/missing"_s, FakeResponse::text("no", 404));
        // The interceptor gets a function that reads this variable by reference, so assigning to
        // it between requests changes what is recorded without building a new client.
        std::optional<QString> lyricUrl;
        HttpClient client;
        client.addInterceptor(
            std::make_shared<RequestLogInterceptor>([&lyricUrl] { return lyricUrl; }));
        // The last exchange is kept outside the client, so a record left by an earlier test would
        // make the first check for "nothing kept" fail.
        clearLastHttpExchange();

        HttpRequest cover = getRequest(server.url(u"cover?id=1&t=sekrit&s=pepper"_s));
        QVERIFY(!send(client, cover).failed());
        // Sends a HEAD with a word of its own in the address; its absence from the log text below
        // shows that HEAD requests are not logged.
        cover.method = u"HEAD"_s;
        cover.url = server.url(u"cover?id=headonly"_s);
        QVERIFY(!send(client, cover).failed());
        HttpRequest search = getRequest(server.url(u"lyric/search?title=a"_s));
        search.headers = {{u"authorization"_s, u"Bearer key"_s}};
        QVERIFY(!send(client, search).failed());
        QVERIFY(!lastHttpExchange()); // no lyric address set: nothing is kept

        const QString text = log.text();
        QVERIFY(text.contains(u"GET:"_s + server.baseUrl() + u"cover?id=1&t=***&s=***"_s));
        QVERIFY(!text.contains(u"sekrit"_s));
        QVERIFY(!text.contains(u"pepper"_s));
        QVERIFY(!text.contains(u"headonly"_s));

        // An address made only of spaces counts as not set.
        lyricUrl = u"   "_s;
        QVERIFY(!send(client, search).failed());
        QVERIFY(!lastHttpExchange());

        // The setting is the base of the service and the request goes to a path below it, so the
        // match is by the start of the address.
        lyricUrl = server.baseUrl() + u"lyric"_s;
        QVERIFY(!send(client, search).failed());
        auto record = lastHttpExchange();
        QVERIFY(record);
        QCOMPARE(record->method, u"GET"_s);
        QCOMPARE(record->statusCode, 200);
        QCOMPARE(headerValue(record->requestHeaders, u"authorization"_s), u"***"_s);
        QCOMPARE(headerValue(*record->responseHeaders, u"set-cookie"_s), u"***"_s);
        QCOMPARE(record->body, u"[{\"id\":\"1\"}]"_s);
        // What the request-information page keeps when it opens.
        const HttpExchangeRecord shown = copyHttpExchangeRecord(*record);

        // An answer with an error status replaces the record too, and the sign parameter in its
        // address is masked like the others.
        search.url = server.url(u"lyric/missing?sign=abc"_s);
        QVERIFY(send(client, search).failed());
        record = lastHttpExchange();
        QCOMPARE(record->statusCode, 404);
        QCOMPARE(record->url, server.baseUrl() + u"lyric/missing?sign=***"_s);
        // A request made while the page is open leaves what it shows as it was.
        QCOMPARE(shown.url, server.baseUrl() + u"lyric/search?title=a"_s);
        QCOMPARE(shown.method, u"GET"_s);
        QCOMPARE(shown.statusCode, 200);
        QCOMPARE(headerValue(shown.requestHeaders, u"authorization"_s), u"***"_s);
        QCOMPARE(headerValue(*shown.responseHeaders, u"set-cookie"_s), u"***"_s);
        QCOMPARE(shown.body, u"[{\"id\":\"1\"}]"_s);

        // A lyric service that cannot be reached leaves a record without an answer.
        const QString unreachable = u"http://127.0.0.1:"_s + QString::number(closedPort());
        lyricUrl = unreachable;
        QVERIFY(send(client, getRequest(QUrl(unreachable + u"/l"_s))).failed());
        record = lastHttpExchange();
        QCOMPARE(record->url, unreachable + u"/l"_s);
        // The address is known before the connection is tried, so it is kept, while the status,
        // the headers and the body stay empty because no answer came.
        QVERIFY(!record->statusCode);
        QVERIFY(!record->responseHeaders);
        QVERIFY(!record->body);
    }

    void generalClientResolvesRedirects()
    {
        configureGeneralHttpClient([] { return std::optional<QString>(); });
        // Configured twice on purpose: the shared client must still have a single interceptor, or
        // each request would be logged twice.
        configureGeneralHttpClient([] { return std::optional<QString>(); });
        QCOMPARE(generalHttpClient().connectTimeout(), 3000);
        QCOMPARE(generalHttpClient().interceptors().size(), size_t(1));

        FakeHttpServer cdn;
        FakeHttpServer server;
        server.get(u"/cover"_s, FakeResponse::redirect((cdn.baseUrl() + u"img/1.jpg"_s).toUtf8()));
        server.get(u"/plain"_s, FakeResponse::bytes("img", "image/jpeg"));
        // The target of this redirect has no route, so following it ends in an error status.
        server.get(u"/dead-end"_s, FakeResponse::redirect("/nothing-here"));
        cdn.get(u"/img/1.jpg"_s, FakeResponse::bytes("img", "image/jpeg"));
        // Dereferences the value directly because the lookup is expected to return an address even
        // when the request fails.
        auto resolve = [](const QString &url) {
            return *runTask(resolveRedirectUrl(url, {{u"cookie"_s, u"id=1"_s}})).value;
        };
        // The final address comes back, and the lookup asked for it with HEAD, so the image itself
        // is not transferred. The cookie meant for the first server must not reach the second.
        QCOMPARE(resolve(server.baseUrl() + u"cover"_s), cdn.baseUrl() + u"img/1.jpg"_s);
        QVERIFY(!cdn.lastRequest()->header(u"cookie"_s));
        QCOMPARE(cdn.lastRequest()->method, u"HEAD"_s);
        QCOMPARE(resolve(server.baseUrl() + u"plain"_s), server.baseUrl() + u"plain"_s);
        // The redirect's target is returned although it answers with an error: the question is
        // where the address leads, not whether something is there.
        QCOMPARE(resolve(server.baseUrl() + u"dead-end"_s), server.baseUrl() + u"nothing-here"_s);
        const QString unreachable =
            u"http://127.0.0.1:"_s + QString::number(closedPort()) + u"/c"_s;
        // When no answer comes at all, the address passed in is returned unchanged.
        QCOMPARE(resolve(unreachable), unreachable);
    }
};

// The test class is declared in a source file and not in a header, so its generated moc code has
// to be included here, after the class, for the slots to be found.
VELLORIA_TEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
