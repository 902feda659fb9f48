/*
 * Drives a Navidrome client against a fake server and checks the answer, the state it leaves
 * behind and the requests that reached the server. A typical test builds a fake and a session on
 * it, logs in, replaces a route with a prepared reply, runs one call to its end with runTask() and
 * inspects the outcome. Session time is moved through the session's own clock, so its 30 minutes
 * pass without waiting. A route is replaced before the login where the login is what should fail,
 * and after it where a later call is tested.
 */
#include "navidromesession.h"
#include "servers/hostprobe.h"
#include "servers/mserror.h"
#include "servers/musicserverclient.h"
#include "consolecapture.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// Flattens the recorded requests to "METHOD path" in list order, so a single comparison checks
// their number, order and targets together. The query is left out and has to be checked apart.
QStringList paths(const FakeNavidrome &fake)
{
    QStringList out;
    for (const FakeRequest &request : const_cast<FakeNavidrome &>(fake).server().requests())
        out << request.method + u' ' + request.path;
    return out;
}

// Makes a reply that lacks one field out of a good fixture. A key that is not there leaves the
// object as it was, and text that is not a JSON object gives an empty one.
QJsonObject withoutKey(const QByteArray &fixture, const QString &key)
{
    QJsonObject object = QJsonDocument::fromJson(fixture).object();
    object.remove(key);
    return object;
}

} // namespace

// The tests build their own fake and session, so they can run alone or in any order. The one
// setting that outlives a test is the static request bound, which the backup line test puts back
// itself.
class TestNavidrome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginKeepsTheTokenWithTheAccount()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        QVERIFY(session.api->connected);
        // The token, the salt and the user name go to storage in one save, not one save per field.
        QCOMPARE(session.savedCount, 1);
        const std::optional<NavidromeToken> &token = session.account()->navidromeToken;
        QVERIFY(token);
        QCOMPARE(token->token, fake.lastToken());
        QCOMPARE(token->subsonicSalt, fake.lastSalt());
        QCOMPARE(token->username, fake.username());
        // 1800 s is the 30-minute session. The exact comparison works because the time is taken
        // from the session's clock, not from the system's.
        QCOMPARE(session.api->sessionValidUntil, session.clock.now().addSecs(1800));

        const FakeRequest login = fake.server().requestsTo(u"/auth/login"_s).first();
        QCOMPARE(login.method, u"POST"_s);
        // The whole body is compared, so an extra field would fail here as well as a missing one.
        QCOMPARE(jsonBody(login),
                 (QJsonObject{{u"username"_s, u"alice"_s}, {u"password"_s, u"sesame"_s}}));
        QVERIFY(!login.header(u"x-nd-authorization"_s));
        QVERIFY(!login.header(u"x-nd-client-unique-id"_s));
        // The login's secrets are kept with the account, not in the registry text.
        QVERIFY(!session.registry.toJson().contains(fake.lastToken().toUtf8()));
    }

    // The rows sit on both sides of the session's end. 30 minutes are 1800 s, exactly
    // sessionValidUntil, and still count as valid; 31 minutes are 1860 s and need a new login.
    void pingFollowsTheSession_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right after start") << false << 0 << u"POST /auth/login"_s;
        QTest::newRow("29 minutes") << true << 29 << u"GET /api/keepalive/keepalive"_s;
        QTest::newRow("the last moment") << true << 30 << u"GET /api/keepalive/keepalive"_s;
        QTest::newRow("31 minutes") << true << 31 << u"POST /auth/login"_s;
    }

    void pingFollowsTheSession()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, minutesLater);
        QFETCH(QString, expected);
        FakeNavidrome fake;
        NavidromeSession session(fake);
        if (loggedIn)
            QVERIFY(session.logIn());
        // Has to be read before the ping, because a new login makes the fake hand out another
        // token and lastToken() then returns that one.
        const QString firstToken = fake.lastToken();
        // Drops the login made above, so that the list compared below holds what the ping sent and
        // nothing else.
        fake.server().clearRequests();
        // Widened to 64 bits before the multiplication, so the product is not computed in int. The
        // 31-minute row gives 1,860,000 ms.
        session.clock.advanceMs(qint64(minutesLater) * 60 * 1000);

        const TaskOutcome<bool> ping = runTask(session.api->ping());
        QVERIFY(!ping.failed());
        QVERIFY(*ping.value);
        // A ping sends exactly one request: either the keep-alive or the login. A login is not
        // followed by a keep-alive.
        QCOMPARE(paths(fake), QStringList{expected});
        const FakeRequest request = fake.server().requests().first();
        if (expected.endsWith(u"keepalive"_s)) {
            QCOMPARE(request.header(u"x-nd-authorization"_s), u"Bearer "_s + firstToken);
            QVERIFY(request.query.isEmpty());
        } else {
            // A new login replaces the token, the salt and the session time.
            QCOMPARE(session.account()->navidromeToken->token, fake.lastToken());
            QVERIFY(fake.lastToken() != firstToken);
            QCOMPARE(session.api->sessionValidUntil, session.clock.now().addSecs(1800));
        }
    }

    // A null message, as in the last row, means that the text is not checked. An empty but
    // non-null string would be compared.
    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<MSExceptionType>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"Invalid username or password"})")
                             << MSExceptionType::invalidUsernameOrPassword
                             << u"Invalid username or password"_s;
        QTest::newRow("error body") << 400 << QByteArray(R"({"error":"user is disabled"})")
                                    << MSExceptionType::unknown << u"user is disabled"_s;
        // When "error" holds an object in place of a text, the message is that object written as
        // compact JSON.
        QTest::newRow("error body not a text") << 500 << QByteArray(R"({"error":{"code":7}})")
                                               << MSExceptionType::unknown << u"{\"code\":7}"_s;
        QTest::newRow("answer without its token")
            << 200
            << QJsonDocument(withoutKey(FakeNavidrome::fixture(u"login"_s), u"token"_s)).toJson()
            << MSExceptionType::responseParseError << QString();
    }

    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(MSExceptionType, type);
        QFETCH(QString, message);
        FakeNavidrome fake;
        // Replaced before the session sends anything, so that its very first login meets this
        // reply.
        fake.serve(u"POST"_s, u"/auth/login"_s, FakeResponse::json(body, status));
        NavidromeSession session(fake);
        ConsoleCapture console;
        const TaskOutcome<bool> login = runTask(session.api->login());
        const QString printed = console.text();
        QVERIFY(login.failed());
        QCOMPARE(failureInfo(login)->type, type);
        if (!message.isNull())
            QCOMPARE(errorMessageOf(*login.failureAs<std::exception>()), message);
        // A failed login leaves no trace: no token in the account, no connected flag and no save.
        QVERIFY(!session.account()->navidromeToken);
        QVERIFY(!session.api->connected);
        QCOMPARE(session.savedCount, 0);
        // The console line belongs to replies with an error status. The row with status 200 fails
        // later, while its body is read, so the line is not looked for there. The expected text
        // adds "auth/login" straight to the base address, which therefore has to end in a slash.
        if (status != 200)
            QVERIFY2(printed.contains(u"Navidrome Error [POST] "_s + fake.baseUrl() +
                                      u"auth/login ["_s + QString::number(status) + u"]\n"_s),
                     qPrintable(printed));
    }

    // A complete login body under status 202 is no login. The call does not fail, it yields false,
    // so a caller has to look at the value as well as at failed().
    void loginAnsweredOtherwiseIsRefused()
    {
        FakeNavidrome fake;
        fake.serve(u"POST"_s, u"/auth/login"_s,
                   FakeResponse::json(FakeNavidrome::fixture(u"login"_s), 202));
        NavidromeSession session(fake);
        const TaskOutcome<bool> login = runTask(session.api->login());
        QVERIFY(!login.failed());
        QVERIFY(!*login.value);
        QVERIFY(!session.account()->navidromeToken);
    }

    void failureWithoutAnAnswerPassesOn()
    {
        FakeNavidrome fake;
        // Taken while the server still runs; after stop() this address refuses connections, which
        // gives a connection error and not a timeout.
        const QString dead = fake.baseUrl();
        fake.server().stop();
        NavidromeSession session(fake, {dead});
        ConsoleCapture console;
        const TaskOutcome<bool> login = runTask(session.api->login());
        const QString printed = console.text();
        QVERIFY(login.failureAs<HttpError>());
        QCOMPARE(login.failureAs<HttpError>()->kind(), HttpErrorKind::connectionError);
        // Without a reply there is no server error to describe, so the failure stays a plain
        // HttpError and the console shows "null" where the status would stand.
        QVERIFY(!failureInfo(login));
        QVERIFY2(printed.contains(u"auth/login [null]\n"_s), qPrintable(printed));
    }

    void otherKindsPassTheInterceptorUntouched()
    {
        FakeHttpServer server;
        server.get(u"/x"_s, FakeResponse::json(R"({"error":"no"})", 401));
        HttpClient client;
        installServerInterceptors(client);
        HttpRequest request;
        request.url = server.url(u"x"_s);
        // The interceptors go by this type entry. The same 401 with an error text becomes an
        // invalidUsernameOrPassword failure for Navidrome, but here the HttpError comes through
        // with no server error attached.
        request.extra = {{u"type"_s, u"jellyfin"_s}};
        const TaskOutcome<HttpResponse> outcome = runTask(client.send(request));
        QVERIFY(outcome.failureAs<HttpError>());
        QVERIFY(!outcome.failureAs<HttpError>()->error());
    }

    // A refused keep-alive is reported and nothing more: the token and the end of the session stay
    // as they were, and no second login is tried behind the caller's back.
    void unauthorisedKeepAliveFailsButKeepsTheSession()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        const auto until = session.api->sessionValidUntil;
        fake.serve(u"GET"_s, u"/api/keepalive/keepalive"_s,
                   FakeResponse::json(R"({"error":"Token expired"})", 401));
        const TaskOutcome<bool> ping = runTask(session.api->ping());
        QCOMPARE(failureInfo(ping)->type, MSExceptionType::invalidUsernameOrPassword);
        QVERIFY(session.account()->navidromeToken);
        QCOMPARE(session.api->sessionValidUntil, until);
        QCOMPARE(fake.loginCount(), 1);
    }

    void backupLineTakesOverWhenTheMainOneTimesOut()
    {
        FakeNavidrome fake;
        // Attempts to connect to this port run into the connect timeout instead of being refused,
        // and it is the timeout that makes the client try another line.
        UnconnectablePort dead;
        NavidromeSession session(fake, {dead.baseUrl(), fake.baseUrl()});
        session.client.setConnectTimeout(300);
        // A dead line's attempt that the kernel lets through late still ends soon.
        MusicServerClient::setBoundedRequestMs(1500);
        // The bound is static and would reach into later tests. The guard puts back 10 s even when
        // a failed check returns early from this function.
        const auto restore = qScopeGuard([] { MusicServerClient::setBoundedRequestMs(10 * 1000); });
        // Starts empty, so a callback that was never called can be told from one that reported a
        // switch to the backup, which is false.
        std::optional<bool> switchedToMain;
        session.registry.onHostSwitched = [&](const HostSwitchedEvent &e) {
            switchedToMain = e.isMainHost;
        };

        // The first login has no token to probe the lines with: only the backup
        // line's own login works.
        session.api->hostIndex = 1;
        QVERIFY(session.logIn());

        // Keep-alive on the dead main line: the probe finds the backup.
        session.api->hostIndex = 0;
        const TaskOutcome<bool> ping = runTask(session.api->ping());
        QVERIFY(!ping.failed());
        QCOMPARE(session.api->hostIndex, 1);
        QCOMPARE(switchedToMain, std::optional(false));

        // After the session ran out the login goes the same way (on a main line
        // that has never been asked before).
        UnconnectablePort deadAgain;
        session.config->hosts[0] = deadAgain.baseUrl();
        session.api->hostIndex = 0;
        // 31 minutes are past the 30-minute session, so the next ping logs in instead of keeping
        // alive.
        session.clock.advanceMs(31 * 60 * 1000);
        const TaskOutcome<bool> login = runTask(session.api->ping());
        // The message is read from the exception only when there is one; a successful outcome has
        // none to point to.
        QVERIFY2(!login.failed(), login.failed() ? login.failureAs<std::exception>()->what() : "");
        QVERIFY(*login.value);
        QCOMPARE(session.api->hostIndex, 1);
        // One login at the start and one after the session ran out. The attempts on the dead lines
        // never reached the fake.
        QCOMPARE(fake.loginCount(), 2);
    }

    void timeoutWithOneLineFails()
    {
        UnconnectablePort dead;
        FakeNavidrome fake;
        // With a single line there is nowhere to switch to, so the timeout reaches the caller with
        // its kind unchanged.
        NavidromeSession session(fake, {dead.baseUrl()});
        session.client.setConnectTimeout(200);
        const TaskOutcome<bool> login = runTask(session.api->login());
        QCOMPARE(login.failureAs<HttpError>()->kind(), HttpErrorKind::connectionTimeout);
    }

    void noAccountSendsNothing()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        // The config now names a user the registry has no account for. Each of the three calls
        // must fail before it sends a request.
        session.config->username = u"nobody"_s;
        QVERIFY(runTask(session.api->login()).failed());
        QVERIFY(runTask(session.api->ping()).failed());
        QVERIFY(runTask(session.api->getServerInfo()).failed());
        QCOMPARE(fake.server().requestCount(), 0);
    }

    void restRequestsCarryTheLoginsSignature()
    {
        FakeNavidrome fake(30);
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        const QString artist = fake.library()->artists.first().name;
        QVERIFY(!runTask(session.api->getTopSongs(u"ar1"_s, artist, 5)).value->isEmpty());
        QVERIFY(!runTask(session.api->getSimilarSongs(u"s1"_s, 3)).failed());
        // Skips the login, which is the first recorded request and carries no signature.
        const QList<FakeRequest> requests = fake.server().requests().mid(1);
        QCOMPARE(requests.size(), 2);
        for (const FakeRequest &request : requests) {
            // The signature comes first and in a fixed order; the call's own parameters follow it.
            QCOMPARE(request.queryKeys().mid(0, 6),
                     (QStringList{u"u"_s, u"t"_s, u"s"_s, u"f"_s, u"v"_s, u"c"_s}));
            QCOMPARE(request.queryValue(u"s"_s), fake.lastSalt());
            QCOMPARE(request.queryValue(u"t"_s), session.account()->navidromeToken->subsonicToken);
            QCOMPARE(request.queryValue(u"u"_s), u"alice"_s);
            QCOMPARE(request.queryValue(u"f"_s), u"json"_s);
            QCOMPARE(request.queryValue(u"v"_s), u"1.15.0"_s);
            QCOMPARE(request.queryValue(u"c"_s), u"Velloria"_s);
            QVERIFY(request.headers.isEmpty() || !request.header(u"x-nd-authorization"_s));
        }
        // The top songs are asked for by the artist's name. The id passed in the same call is not
        // what this parameter carries.
        QCOMPARE(requests.at(0).queryValue(u"artist"_s), artist);
        QCOMPARE(requests.at(0).queryValue(u"count"_s), u"5"_s);
        QCOMPARE(requests.at(1).queryValue(u"id"_s), u"s1"_s);
    }

    // A Subsonic error inside a 200 reply is a failure of every "rest/" call.
    void failedEnvelopeFails_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("code");
        QTest::addColumn<MSExceptionType>("type");
        // A failed "getArtistInfo" is absorbed by getArtist (see the library tests).
        for (const char *method : {"getTopSongs", "getSimilarSongs", "getScanStatus", "star",
                                   "unstar", "setRating", "scrobble"})
            QTest::newRow(method) << QString::fromLatin1(method) << 40
                                  << MSExceptionType::invalidUsernameOrPassword;
        // The code decides the type: 40 is read as a wrong user name or password, 0 as a general
        // server error.
        QTest::newRow("getTopSongs, code 0")
            << u"getTopSongs"_s << 0 << MSExceptionType::serverError;
    }

    void failedEnvelopeFails()
    {
        QFETCH(QString, method);
        QFETCH(int, code);
        QFETCH(MSExceptionType, type);
        FakeNavidrome fake(10);
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        QJsonObject failed = FakeNavidrome::fixtureJson(u"failed_envelope"_s).object();
        // toObject() gives a copy, so the changed envelope has to be put back into the outer
        // object before it is served.
        QJsonObject envelope = failed[u"subsonic-response"_s].toObject();
        envelope[u"error"_s] = QJsonObject{{u"code"_s, code}, {u"message"_s, u"refused"_s}};
        failed[u"subsonic-response"_s] = envelope;
        fake.serve(u"GET"_s, u"/rest/"_s + method,
                   FakeResponse::json(QJsonDocument(failed).toJson()));

        std::optional<MSErrorInfo> info;
        QString message;
        // Generic, because the calls yield outcomes of different types. A failed QVERIFY in here
        // leaves only the lambda; info then stays empty and the check after the calls ends the
        // test.
        const auto check = [&](const auto &outcome) {
            QVERIFY(outcome.failed());
            info = failureInfo(outcome);
            message = errorMessageOf(*outcome.template failureAs<std::exception>());
        };
        const ItemIds song{u"s1"_s, std::nullopt, std::nullopt};
        // The names are the server's, so getScanStatus is reached through getServerInfo(). A name
        // without a branch of its own ends up in scrobble(), so a new data row needs a new branch.
        if (method == u"getTopSongs")
            check(runTask(session.api->getTopSongs(u"ar1"_s, u"x"_s, 5)));
        else if (method == u"getSimilarSongs")
            check(runTask(session.api->getSimilarSongs(u"s1"_s, 5)));
        else if (method == u"getScanStatus")
            check(runTask(session.api->getServerInfo()));
        else if (method == u"star")
            check(runTask(session.api->star(song)));
        else if (method == u"unstar")
            check(runTask(session.api->unstar(song)));
        else if (method == u"setRating")
            check(runTask(session.api->setRating(3, song)));
        else
            check(runTask(session.api->scrobble(u"s1"_s, true, 1700000000000)));
        QVERIFY(info);
        QCOMPARE(info->type, type);
        QCOMPARE(message, u"refused"_s);
        // A refused scan status must not leave a half-filled record in the config.
        QVERIFY(!session.config->info);
    }

    void serverInfoCountsTheSongResource()
    {
        FakeNavidrome fake(25);
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        // The login has already saved once, so the later count is compared with this one and not
        // with zero.
        const int savedBefore = session.savedCount;
        const TaskOutcome<MusicServerInfo> outcome = runTask(session.api->getServerInfo());
        QVERIFY(!outcome.failed());
        const MusicServerInfo &info = *outcome.value;
        QCOMPARE(info.type, u"navidrome"_s);
        QCOMPARE(info.status, u"ok"_s);
        QVERIFY(info.scanStatus);
        // The scanner says 32; the song resource says 25.
        QCOMPARE(info.scanStatus->count, 25);
        QCOMPARE(info.scanStatus->folderCount, 3);
        QVERIFY(info.scanStatus->lastScan);
        QCOMPARE(session.config->info->scanStatus->count, 25);
        QCOMPARE(session.savedCount, savedBefore + 1);

        const FakeRequest page = fake.server().requestsTo(u"/api/song"_s).first();
        // The range 0 to 1 asks for a single song, so the 25 cannot be the number of rows
        // returned; it is the total that comes along with the reply.
        QCOMPARE(page.query, (QueryParams{{u"_end"_s, u"1"_s},
                                          {u"_order"_s, u"ASC"_s},
                                          {u"_sort"_s, u"title"_s},
                                          {u"_start"_s, u"0"_s}}));
    }

    void serverInfoEdges()
    {
        FakeNavidrome fake(5);
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        // An empty page served without the total that the fake normally adds: the count becomes 0
        // and the call still succeeds.
        fake.serve(u"GET"_s, u"/api/song"_s, FakeResponse::json("[]"));
        const TaskOutcome<MusicServerInfo> noHeader = runTask(session.api->getServerInfo());
        QCOMPARE(noHeader.value->scanStatus->count, 0);

        // The first call stored its result here. Without the reset the last check would find that
        // old record.
        session.config->info.reset();
        fake.serveFixture(u"GET"_s, u"/rest/getScanStatus"_s, u"empty_envelope"_s);
        const TaskOutcome<MusicServerInfo> noScan = runTask(session.api->getServerInfo());
        QCOMPARE(failureInfo(noScan)->type, MSExceptionType::responseParseError);
        QVERIFY(!session.config->info);
    }
};

VELLORIA_TEST_MAIN(TestNavidrome)
#include "tst_navidrome.moc"
