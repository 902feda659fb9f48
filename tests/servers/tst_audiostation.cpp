/*
 * Drives the Audio Station connector against a fake server and checks how it signs in, keeps a
 * session alive and turns bad answers into typed errors. The usual course is to build a fake,
 * point a harness at its base URL, run login() or ping() to the end with runTask, then look at
 * both sides: the requests the fake recorded and the credential the connector left behind. Session
 * expiry is measured on a manual clock that the cases share, so minutes pass without waiting.
 * loginRequestBodies stands apart: it checks the sign-in forms of several server types without a
 * server.
 */
#include "audiostationharness.h"
#include "core/clock.h"
#include "servers/loginrequestbody.h"
#include "servers/mserror.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

// Sign-in, session and error answers of the Audio Station connector.
class TestAudioStation : public QObject {
    Q_OBJECT

private:
    // Narrows a failed outcome to the HTTP kind of failure. A failure of another kind has no
    // HttpError to give, which is why twoFactorSignIn tests the pointer before reading from it.
    static const HttpError *httpErrorOf(const TaskOutcome<bool> &outcome)
    {
        return outcome.failureAs<HttpError>();
    }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every test function and every data row, so the
    // manual clock is in place before a connector reads the time. It is not set back in between:
    // time advanced by one case stays advanced for the next.
    void init() { setAppClock(&m_clock); }
    // The application clock is a global pointer to a member of this object, so it is cleared
    // before the object can go away.
    void cleanup() { setAppClock(nullptr); }

    // The key lists are ordered. loginRequestBodies compares them as lists, so a row fixes the
    // sequence of the form fields and not only which ones are there.
    void loginRequestBodies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<QStringList>("keys");
        // The enum travels through the table as an int, a type Qt Test handles without
        // registration; the test casts it back.
        const auto as = int(MusicServerType::audioStation);
        QTest::newRow("audio station")
            << as << false << QStringList{u"account"_s, u"passwd"_s,  u"api"_s,
                                          u"session"_s, u"version"_s, u"method"_s};
        // The code and the device id add three keys behind the six of a plain sign-in, whose order
        // stays as it was.
        QTest::newRow("audio station with code and device")
            << as << true
            << QStringList{u"account"_s,  u"passwd"_s, u"api"_s,      u"session"_s,
                           u"version"_s,  u"method"_s, u"otp_code"_s, u"enable_device_token"_s,
                           u"device_id"_s};
        QTest::newRow("plex") << int(MusicServerType::plex) << false
                              << QStringList{u"login"_s, u"password"_s, u"rememberMe"_s};
        QTest::newRow("plex with code")
            << int(MusicServerType::plex) << true
            << QStringList{u"login"_s, u"password"_s, u"rememberMe"_s, u"verificationCode"_s};
        QTest::newRow("navidrome") << int(MusicServerType::navidrome) << false
                                   << QStringList{u"username"_s, u"password"_s};
        // This row has a code but expects the plain two keys: a Jellyfin sign-in takes no notice
        // of it.
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << true
                                  << QStringList{u"Username"_s, u"Pw"_s};
    }

    void loginRequestBodies()
    {
        QFETCH(int, kind);
        QFETCH(bool, withCode);
        QFETCH(QStringList, keys);
        ServerCredential credential(u"bob"_s, u"pw"_s);
        // Both extras are set together, so one row shows the one-time code and the device id of an
        // earlier session side by side. For servers other than Audio Station the token must not
        // show up in the form.
        if (withCode) {
            credential.otpCode = u"123456"_s;
            credential.audioStationToken = AudioStationToken{u"s"_s, u"dev"_s};
        }
        const LoginRequestBody body = loginRequestBody(credential, MusicServerType(kind));
        QCOMPARE(body.keys(), keys);
        // The value has to be a JSON boolean; the text "true" would not compare equal.
        if (MusicServerType(kind) == MusicServerType::plex)
            QCOMPARE(body.toJson().value(u"rememberMe"_s), QJsonValue(true));
        // The device id comes from the second part of the stored token, "dev", and not from its
        // session id "s".
        if (withCode && MusicServerType(kind) == MusicServerType::audioStation) {
            QCOMPARE(body.value(u"device_id"_s).toString(), u"dev"_s);
            QCOMPARE(body.value(u"enable_device_token"_s).toString(), u"yes"_s);
        }
    }

    // An account without two-factor authentication: the server answers with
    // the session id alone, and no trusted-device id is kept or sent.
    void signInKeepsTheSession()
    {
        FakeAudioStation fake;
        // With no account given, the harness uses its default one, whose password holds a space
        // and an ampersand. Both have to be escaped in a form body, so wrong encoding shows up in
        // the comparison below.
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());

        const QList<FakeRequest> signIns = fake.http().requestsTo(u"/webapi/auth.cgi"_s);
        // One login() makes exactly one sign-in request, with no retry or probe before it.
        QCOMPARE(signIns.size(), 1);
        const FakeRequest &signIn = signIns.first();
        QCOMPARE(signIn.method, u"POST"_s);
        QCOMPARE(signIn.header(u"content-type"_s), u"application/x-www-form-urlencoded"_s);
        QCOMPARE(paramNames(signIn), (QStringList{u"account"_s, u"passwd"_s, u"api"_s, u"session"_s,
                                                  u"version"_s, u"method"_s}));
        // The password travels in the body, exactly, and never in the URL.
        QCOMPARE(FakeAudioStation::param(signIn, u"passwd"_s), u"s3cret & more"_s);
        QVERIFY(signIn.query.isEmpty());

        ServerCredential &credential = h.credential();
        QCOMPARE(fake.lastDid(), QString());
        // The cookie is stored in the form it is sent back in: a session id of X becomes "id=X;".
        QCOMPARE(credential.cookies, u"id="_s + fake.lastSid() + u";"_s);
        QCOMPARE(credential.audioStationToken->sid, fake.lastSid());
        QCOMPARE(credential.audioStationToken->did, std::nullopt);
        // The new credential is written out once for the whole sign-in, not once for each changed
        // field.
        QCOMPARE(h.saves, 1);
        // The session counts as valid for 600 seconds from the sign-in. The manual clock stands
        // still during the call, so an exact comparison works.
        QCOMPARE(h.api->sessionValidUntil, m_clock.now().addSecs(600));
        QVERIFY(h.api->connected);

        // Later requests carry the cookies; the API list was read only once.
        QVERIFY(!runTask(h.api->getPlaylists()).failed());
        QVERIFY(!runTask(h.api->getArtists()).failed());
        const FakeRequest last = *fake.http().lastRequest();
        QCOMPARE(last.header(u"cookie"_s), credential.cookies);
        // Three operations have run by now, the sign-in and two reads, and they share one API
        // list.
        QCOMPARE(fake.http().requestsTo(u"/webapi/query.cgi"_s).size(), 1);
        const FakeRequest info = fake.http().requestsTo(u"/webapi/query.cgi"_s).first();
        QCOMPARE(info.query, (QueryParams{{u"api"_s, u"SYNO.API.Info"_s},
                                          {u"version"_s, u"1"_s},
                                          {u"method"_s, u"query"_s},
                                          {u"query"_s, u"all"_s}}));

        // Signing in again sends no device id.
        m_clock.advanceMs(601 * 1000);
        QVERIFY(*runTask(h.api->ping()).value);
        const FakeRequest again = fake.http().requestsTo(u"/webapi/auth.cgi"_s).last();
        // The first answer gave no device id, so the parameter must be absent altogether, not sent
        // empty.
        QVERIFY(!FakeAudioStation::param(again, u"device_id"_s));
        QCOMPARE(fake.signInCount(), 2);
    }

    // "sid" is what a sign-in cannot do without; "did" is optional.
    void signInAnswers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("did"); // null: none
        QTest::newRow("sid alone") << QByteArray(R"({"sid":"S1"})") << true << QString();
        QTest::newRow("sid and did") << QByteArray(R"({"sid":"S1","did":"D1"})") << true << u"D1"_s;
        // An explicit null counts as a missing device id, unlike the number further down.
        QTest::newRow("did null") << QByteArray(R"({"sid":"S1","did":null})") << true << QString();
        QTest::newRow("no sid") << QByteArray(R"({"did":"D1"})") << false << QString();
        // A number is not turned into the text "7"; the whole answer is refused.
        QTest::newRow("sid a number") << QByteArray(R"({"sid":7})") << false << QString();
        // Optional means that "did" may be missing, not that it may have a wrong type: the good
        // "sid" beside it does not save the answer.
        QTest::newRow("did a number")
            << QByteArray(R"({"sid":"S1","did":7})") << false << QString();
    }

    void signInAnswers()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);
        QFETCH(QString, did);
        FakeAudioStation fake;
        // Replaces the fake's own sign-in with a fixed answer. The row supplies the inner object,
        // so the first one becomes {"success":true,"data":{"sid":"S1"}}.
        fake.http().route(u"POST"_s, u"/webapi/auth.cgi"_s,
                          FakeResponse::json(R"({"success":true,"data":)" + data + '}'));
        AudioStationHarness h({fake.baseUrl()});
        const auto outcome = runTask(h.api->login());
        QCOMPARE(!outcome.failed(), accepted);
        QCOMPARE(h.api->connected, accepted);
        // A refused answer must leave no half-filled token, since a later ping or sign-in would
        // build on it.
        if (!accepted) {
            QCOMPARE(httpErrorOf(outcome)->error()->type, MSExceptionType::responseParseError);
            QVERIFY(!h.credential().audioStationToken);
            return;
        }
        QCOMPARE(h.credential().audioStationToken->sid, u"S1"_s);
        // The table cannot hold an optional, so a null string stands for "no device id" and is
        // turned into nullopt here.
        QCOMPARE(h.credential().audioStationToken->did,
                 did.isNull() ? std::nullopt : std::optional(did));
    }

    void signInWithoutCookiesKeepsTheOldOnes()
    {
        FakeAudioStation fake;
        fake.setSendCookies(false);
        AudioStationHarness h({fake.baseUrl()});
        // Cookies left from an earlier session. An answer that sets none must not wipe them.
        h.credential().cookies = u"id=old;"_s;
        QVERIFY(h.login());
        QCOMPARE(h.credential().cookies, u"id=old;"_s);
        QCOMPARE(h.credential().audioStationToken->sid, fake.lastSid());
        // The token has changed but the cookies have not, and nothing is saved. In
        // signInKeepsTheSession, where cookies arrive, the same call saves once.
        QCOMPARE(h.saves, 0);
    }

    void twoFactorSignIn()
    {
        FakeAudioStation fake;
        fake.requireTwoFactor(u"123456"_s);
        AudioStationHarness h({fake.baseUrl()});

        // The first attempt has no code. It fails, but it also stores the server's token in the
        // credential, and the second attempt cannot work without that token.
        const auto first = runTask(h.api->login());
        const HttpError *error = httpErrorOf(first);
        QVERIFY(error && error->error());
        QCOMPARE(error->error()->type, MSExceptionType::twoFactorRequired);
        QCOMPARE(error->error()->code, u"CU_0008"_s);
        QCOMPARE(error->message(), u"Two-factor authentication required"_s);
        QCOMPARE(h.credential().token, fake.otpToken());

        // The code page stores the code; the next sign-in answers the demand
        // with the server's token in place of the password.
        h.credential().otpCode = u"123456"_s;
        QVERIFY(h.login());
        const FakeRequest second = fake.http().requestsTo(u"/webapi/auth.cgi"_s).last();
        QCOMPARE(FakeAudioStation::param(second, u"passwd"_s), fake.otpToken());
        QCOMPARE(FakeAudioStation::param(second, u"otp_code"_s), u"123456"_s);
        QCOMPARE(FakeAudioStation::param(second, u"enable_device_token"_s), u"yes"_s);
        // Token and code serve for one sign-in. If the token stayed, the next sign-in would send
        // it in place of the password.
        QVERIFY(!h.credential().token);
        QVERIFY(!h.credential().otpCode);
        QCOMPARE(h.credential().audioStationToken->did, fake.lastDid());

        // Ten minutes later the keep-alive signs in again as a trusted device,
        // without the used code.
        m_clock.advanceMs(601 * 1000);
        const auto again = runTask(h.api->ping());
        QVERIFY(!again.failed() && *again.value);
        const FakeRequest third = fake.http().requestsTo(u"/webapi/auth.cgi"_s).last();
        // With the token gone the real password is sent again, and the device id takes the place
        // of the code.
        QCOMPARE(FakeAudioStation::param(third, u"passwd"_s), u"s3cret & more"_s);
        const QString device = *h.credential().audioStationToken->did;
        QCOMPARE(FakeAudioStation::param(third, u"device_id"_s), device);
        QVERIFY(!FakeAudioStation::param(third, u"otp_code"_s));
        // Three requests have reached auth.cgi, but the first was turned down for lack of a code:
        // the count covers successful sign-ins only.
        QCOMPARE(fake.signInCount(), 2);
        // That answer carried the session alone: the device id stays, and the
        // next sign-in is still one of a trusted device.
        QCOMPARE(fake.lastDid(), QString());
        QCOMPARE(h.credential().audioStationToken->did, device);
        // Another 601 seconds run out the session that the last ping opened. This shows that the
        // device id outlives an answer that did not repeat it.
        m_clock.advanceMs(601 * 1000);
        QVERIFY(*runTask(h.api->ping()).value);
        QCOMPARE(FakeAudioStation::param(fake.http().requestsTo(u"/webapi/auth.cgi"_s).last(),
                                         u"device_id"_s),
                 device);
        QCOMPARE(fake.signInCount(), 3);
    }

    void refusedTwoFactorCodeIsNotSentAgain()
    {
        FakeAudioStation fake;
        fake.requireTwoFactor(u"123456"_s);
        AudioStationHarness h({fake.baseUrl()});
        // This failure is needed: it brings the token that the attempt with the wrong code below
        // sends along.
        QVERIFY(runTask(h.api->login()).failed());
        h.credential().otpCode = u"000000"_s;
        const auto refused = runTask(h.api->login());
        QCOMPARE(httpErrorOf(refused)->error()->type, MSExceptionType::twoFactorRequired);
        // The refused code is dropped so that it cannot be sent a second time, while the token
        // stays for the next code the user enters.
        QVERIFY(!h.credential().otpCode);
        QCOMPARE(h.credential().token, fake.otpToken());
    }

    // The rows pair an answer body with the error type, code and message that must come out of it.
    // They cover both the server's own errors and answers that cannot be read.
    void errorAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QByteArray json = "application/json";
        // A server error code gets the prefix "SU_", so 400 becomes SU_400. Without a list of
        // types there is nothing to build a message from, hence the fixed text.
        QTest::newRow("code without types")
            << QByteArray(R"({"success":false,"error":{"code":400}})") << json
            << int(MSExceptionType::serverError) << u"SU_400"_s << u"unknown error"_s;
        // The message is made of the type names in their order, joined by commas: "perm" and
        // "quota" give "perm,quota".
        QTest::newRow("code with types")
            << QByteArray(
                   R"({"success":false,"error":{"code":105,"errors":{"types":[{"type":"perm"},{"type":"quota"}]}}})")
            << json << int(MSExceptionType::serverError) << u"SU_105"_s << u"perm,quota"_s;
        // Code 403 with the type "otp" is not reported as SU_403. It becomes the same two-factor
        // error that a sign-in gives, even when it answers a library request.
        QTest::newRow("403 with otp")
            << QByteArray(
                   R"({"success":false,"error":{"code":403,"errors":{"token":"t","types":[{"type":"otp"}]}}})")
            << json << int(MSExceptionType::twoFactorRequired) << u"CU_0008"_s
            << u"Two-factor authentication required"_s;
        // "success":false is enough for a failure; a missing error object must not make the answer
        // look good.
        QTest::newRow("no error object")
            << QByteArray(R"({"success":false})") << json << int(MSExceptionType::serverError)
            << u"SU_200"_s << u"unknown error"_s;
        // A body that is no JSON is a parse error of the client, with a "CU_" code, rather than an
        // error the server reported.
        QTest::newRow("text that is not JSON")
            << QByteArray("<html>busy</html>") << QByteArray("text/html")
            << int(MSExceptionType::responseParseError) << u"CU_0001"_s
            << u"Response parse error"_s;
    }

    void errorAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, message);
        FakeAudioStation fake;
        FakeResponse answer = FakeResponse::text(body);
        answer.contentType = contentType;
        // The condition accepts whatever it is asked about, yet the login below has to succeed.
        // The test relies on failWhen leaving the sign-in and the API list alone.
        fake.failWhen([](const QueryParams &) { return true; }, answer);
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());

        const auto outcome = runTask(h.api->getSong(u"music_101"_s));
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error && error->error());
        QCOMPARE(int(error->error()->type), type);
        QCOMPARE(error->error()->code, code);
        QCOMPARE(error->message(), message);
    }

    // The body is a regular success answer, but it is sent as text instead of JSON. The connector
    // must go by the content, or a server with a wrong content type would seem to have no songs.
    void textAnswerIsDecoded()
    {
        FakeAudioStation fake;
        FakeResponse answer = FakeResponse::text(fakeAudioStationSuccess(
            QJsonObject{{u"songs"_s, QJsonArray{QJsonObject{{u"id"_s, u"music_9"_s}}}}}));
        fake.failWhen([](const QueryParams &) { return true; }, answer);
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        const auto song = runTask(h.api->getSong(u"music_9"_s));
        // Two layers are checked: the request did not fail, and the optional song inside it is
        // there.
        QVERIFY(!song.failed() && song.value->has_value());
        QCOMPARE((*song.value)->id, u"music_9"_s);
    }

    void wrongPasswordFails()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()}, u"alice"_s, u"wrong"_s);
        const auto outcome = runTask(h.api->login());
        QCOMPARE(httpErrorOf(outcome)->error()->code, u"SU_400"_s);
        // A failed sign-in leaves no trace: no connected flag, no validity and no token that a
        // later call could take for a session.
        QVERIFY(!h.api->connected);
        QVERIFY(!h.api->sessionValidUntil);
        QVERIFY(!h.credential().audioStationToken);
    }

    // A 307 redirect asks the client to repeat the POST with its body, which here holds the
    // account and the password. Following it would hand both to another host, so the sign-in must
    // fail and the second server must see no request.
    void signInIsNeverRedirected()
    {
        FakeAudioStation fake;
        FakeHttpServer elsewhere;
        fake.http().route(
            u"POST"_s, u"/webapi/auth.cgi"_s,
            FakeResponse::redirect(elsewhere.url(u"webapi/auth.cgi"_s).toEncoded(), 307));
        AudioStationHarness h({fake.baseUrl()});
        const auto outcome = runTask(h.api->login());
        QVERIFY(outcome.failureAs<HttpError>());
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void serverWithoutTheAuthApi()
    {
        FakeAudioStation fake;
        fake.omitApis({u"SYNO.API.Auth"_s});
        AudioStationHarness h({fake.baseUrl()});
        const auto outcome = runTask(h.api->login());
        // A server that does not list the sign-in API is no error: the task completes with false,
        // and no password is sent anywhere.
        QVERIFY(!outcome.failed());
        QVERIFY(!*outcome.value);
        QVERIFY(fake.http().requestsTo(u"/webapi/auth.cgi"_s).isEmpty());
    }

    void noAccountFails()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        // No credential belongs to this user name. Both calls must fail before they touch the
        // network, so not even the API list is requested.
        h.config->username = u"nobody"_s;
        QVERIFY(runTask(h.api->login()).failed());
        QVERIFY(runTask(h.api->ping()).failed());
        QCOMPARE(fake.http().requestCount(), 0);
    }

    // The rows sit around the limit of 600 seconds: the last valid second is 600 itself, and 601
    // is the first that needs a new sign-in.
    void pingKeepsTheSessionForTenMinutes_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("signsInAgain");
        QTest::newRow("599 s") << 599 << false;
        QTest::newRow("600 s") << 600 << false;
        QTest::newRow("601 s") << 601 << true;
    }

    void pingKeepsTheSessionForTenMinutes()
    {
        QFETCH(int, seconds);
        QFETCH(bool, signsInAgain);
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        QVERIFY(h.login());
        m_clock.advanceMs(qint64(seconds) * 1000);
        const auto outcome = runTask(h.api->ping());
        QVERIFY(!outcome.failed() && *outcome.value);
        // The login above already counts as one, so a renewed session gives two.
        QCOMPARE(fake.signInCount(), signsInAgain ? 2 : 1);
        const QList<FakeRequest> pings = fake.http().requestsTo(u"/webman/pingpong.cgi"_s);
        // A ping does one thing or the other: within the validity it calls pingpong.cgi once,
        // after it the sign-in replaces that call.
        QCOMPARE(pings.size(), signsInAgain ? 0 : 1);
        if (!signsInAgain) {
            QCOMPARE(pings.first().queryValue(u"quickconnect"_s), u"true"_s);
            QCOMPARE(pings.first().header(u"cookie"_s), h.credential().cookies);
        }
    }

    void pingWithoutSessionSignsIn()
    {
        FakeAudioStation fake;
        AudioStationHarness h({fake.baseUrl()});
        // A session restored from the registry has no validity after a restart.
        h.credential().audioStationToken = AudioStationToken{u"stale"_s, u"d"_s};
        const auto outcome = runTask(h.api->ping());
        QVERIFY(!outcome.failed() && *outcome.value);
        QCOMPARE(fake.signInCount(), 1);
        QVERIFY(h.api->connected);
    }

private:
    // A fixed starting moment keeps the runs repeatable. Because cases move the clock on, expected
    // times are worked out from m_clock.now() and not from this date.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0))};
};

VELLORIA_TEST_MAIN(TestAudioStation)
#include "tst_audiostation.moc"
