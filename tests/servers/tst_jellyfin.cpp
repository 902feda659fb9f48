// Sign-in, session, ping, line switching and server status of both kinds.

#include "jellyfinworld.h"
#include "servers/mserror.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

// The data tables below keep the kind in a column, and QTest::addColumn and QFETCH need a metatype
// for it. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(MusicServerType)

namespace {

// The exact header a login must send, without any token. Signed-in requests are expected to send
// the same text with a Token part appended, so both checks build on this one string. The device
// name holds spaces and an ampersand, which must arrive unescaped.
const QString kIdentity =
    u"MediaBrowser Client=\"Velloria\", Device=\"studio desk & co\", DeviceId=\"dev-123\", Version=\"1.0.0\""_s;

// Shared by the _data slots whose tests must hold for both kinds: Qt Test then runs the test once
// per row. The column name has to match the variable name given to QFETCH.
void addKinds()
{
    QTest::addColumn<MusicServerType>("kind");
    QTest::newRow("jellyfin") << MusicServerType::jellyfin;
    QTest::newRow("emby") << MusicServerType::emby;
}

} // namespace

// Qt Test calls each private slot as a test, apart from initTestCase and the _data slots. Every
// test builds its own JellyfinWorld, so tokens, clock and recorded requests do not carry over;
// only the request bound set in initTestCase is common to all.
class TestJellyfin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Short, so that a probe of a line that never answers ends soon.
    void initTestCase() { MusicServerClient::setBoundedRequestMs(1000); }

    void loginKeepsTokenAndUserId_data() { addKinds(); }
    void loginKeepsTokenAndUserId()
    {
        QFETCH(MusicServerType, kind);
        JellyfinWorld world(kind);
        QCOMPARE(world.api->serverType(), kind);
        QCOMPARE(world.api->requestExtra().value(u"type"_s).toString(), enumName(kind));
        QVERIFY(valueOf(world.api->login()));

        // Index 0 also shows that nothing, not even a ping, goes out ahead of the login.
        const FakeRequest login = world.requests().at(0);
        QCOMPARE(login.method, u"POST"_s);
        QCOMPARE(login.path, u"/Users/AuthenticateByName"_s);
        QCOMPARE(login.header(u"authorization"_s), kIdentity);
        // The whole object is compared, so an additional field in the body would fail as well.
        QCOMPARE(bodyOf(login), (QJsonObject{{u"Username"_s, u"mira"_s}, {u"Pw"_s, u"sesame"_s}}));

        const auto credential = world.credential();
        QCOMPARE(credential->token, world.fake->issuedTokens().value(0));
        QCOMPARE(credential->userId, world.fake->userId());
        QVERIFY(world.api->connected);
        QCOMPARE(world.saves, 1);
        // The session end is counted from the world's own clock, which this test never advances,
        // so an exact comparison works: now plus 1800 s.
        QCOMPARE(world.api->sessionValidUntil, world.clock.now().addSecs(1800));

        // Every later request carries the token.
        valueOf(world.api->getArtists());
        QCOMPARE(world.requests().last().header(u"authorization"_s),
                 kIdentity + u", Token=\""_s + *credential->token + u'"');
    }

    void wrongPasswordFailsWithThePlainError()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        // The fake now expects another password than the "sesame" the client sends, so the login
        // gets a 401.
        world.fake->setAccount(u"mira"_s, u"other"_s);
        const TaskOutcome<bool> outcome = runTask(world.api->login());
        // The pointer is null when the failure is of another type, so it is checked before the
        // fields are read.
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::badResponse);
        QCOMPARE(error->response()->statusCode, 401);
        QVERIFY(!error->error());
        QVERIFY(!world.credential()->token);
        QVERIFY(!world.api->connected);
        // A refused login must not write the config either.
        QCOMPARE(world.saves, 0);
        // The password never shows in what a failure tells.
        QVERIFY(!errorMessageOf(*error).contains(u"sesame"_s));
    }

    // A 2xx reply other than 200 does not fail the task, it yields false. A caller therefore has
    // to look at the value and not only at whether the task failed.
    void loginSuccessOtherThan200IsFalse()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.fake->http().route(u"POST"_s, u"/Users/AuthenticateByName"_s,
                                 FakeResponse::json("{}", 202));
        QCOMPARE(valueOf(world.api->login()), false);
        QVERIFY(!world.credential()->token);
        QVERIFY(!world.api->connected);
    }

    // Within the 1800 s session a ping pings; after it the ping signs in again
    // and the new token is the one kept.
    void pingSignsInAgainAfterTheSession_data() { addKinds(); }
    void pingSignsInAgainAfterTheSession()
    {
        QFETCH(MusicServerType, kind);
        JellyfinWorld world(kind);
        world.signIn();
        const QString firstToken = *world.credential()->token;

        // 29 minutes are 1740 s, still inside the session.
        world.clock.advanceMs(29 * 60 * 1000);
        QVERIFY(valueOf(world.api->ping()));
        // Only the ping is listed although a login came before it, so the check relies on signIn
        // leaving the request log empty.
        QCOMPARE(world.paths(), QStringList{u"GET /System/Ping"_s});

        // Now 31 minutes, or 1860 s, have passed since the login. The ping at 29 minutes did not
        // extend the session; otherwise this one would ping again.
        world.clock.advanceMs(2 * 60 * 1000);
        world.fake->http().clearRequests();
        QVERIFY(valueOf(world.api->ping()));
        QCOMPARE(world.paths(), QStringList{u"POST /Users/AuthenticateByName"_s});
        QVERIFY(*world.credential()->token != firstToken);
        QCOMPARE(world.credential()->token, world.fake->issuedTokens().last());
        // The fresh login opens a fresh session: the next ping pings again.
        world.fake->http().clearRequests();
        QVERIFY(valueOf(world.api->ping()));
        QCOMPARE(world.paths(), QStringList{u"GET /System/Ping"_s});
    }

    void pingBeforeAnyLoginSignsIn()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        QVERIFY(valueOf(world.api->ping()));
        QCOMPARE(world.paths(), QStringList{u"POST /Users/AuthenticateByName"_s});
        QVERIFY(world.api->connected);
    }

    // A login reply without a token still counts as success and stores the user id. The clock has
    // not moved, so it is the missing token, not an expired session, that sends the next ping to
    // the login.
    void replyWithoutTokenMakesThePingSignInAgain()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        world.fake->setNextToken(std::nullopt);
        QVERIFY(valueOf(world.api->login()));
        QVERIFY(!world.credential()->token);
        QCOMPARE(world.credential()->userId, world.fake->userId());
        world.fake->http().clearRequests();
        QVERIFY(valueOf(world.api->ping()));
        QCOMPARE(world.paths(), QStringList{u"POST /Users/AuthenticateByName"_s});
    }

    void failedReloginKeepsTheOldToken()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        const auto before = world.credential()->token;
        // 1860 s is past the 1800 s session, so the ping has to sign in, and the account change
        // below makes that login fail. The stored credential may be replaced only after a login
        // succeeded.
        world.clock.advanceMs(31 * 60 * 1000);
        world.fake->setAccount(u"mira"_s, u"changed"_s);
        QVERIFY(runTask(world.api->ping()).failed());
        QCOMPARE(world.credential()->token, before);
        QCOMPARE(world.credential()->userId, world.fake->userId());
    }

    // A rejected token fails that request only; nothing signs in at that moment.
    void rejectedTokenFailsOnlyThatRequest()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        world.signIn();
        // The clock stands still, so by its own reckoning the client is still in session and sends
        // the old token.
        world.fake->revokeTokens();
        const TaskOutcome<QList<Song>> outcome = runTask(world.api->getSongs(500, 0));
        QCOMPARE(outcome.failureAs<HttpError>()->response()->statusCode, 401);
        // The single entry is the song request itself: no login and no second try follow the 401.
        QCOMPARE(world.paths().size(), 1);
    }

    void connectTimeoutOnOneLineFailsWithoutProbing()
    {
        UnconnectablePort dead;
        JellyfinWorld world(MusicServerType::jellyfin, {dead.baseUrl()});
        const TaskOutcome<bool> outcome = runTask(world.api->login());
        QCOMPARE(outcome.failureAs<HttpError>()->kind(), HttpErrorKind::connectionTimeout);
        // With one line there is nowhere to switch to, so the index stays and the caller gets the
        // original timeout.
        QCOMPARE(world.api->hostIndex, 0);
    }

    void connectTimeoutSwitchesToTheLineThatAnswers_data() { addKinds(); }
    void connectTimeoutSwitchesToTheLineThatAnswers()
    {
        QFETCH(MusicServerType, kind);
        UnconnectablePort dead;
        JellyfinWorld world(kind, {});
        // The hosts are set only now because the fake's address is known once the world exists.
        world.config->hosts = {dead.baseUrl(), world.fake->baseUrl()};
        QVERIFY(valueOf(world.api->login()));
        QCOMPARE(world.api->hostIndex, 1);
        QVERIFY(world.api->connected);
        QCOMPARE(world.paths(),
                 (QStringList{u"GET /System/Ping"_s, u"POST /Users/AuthenticateByName"_s}));

        // A ping within the session that meets a dead line probes as well.
        UnconnectablePort deadToo;
        world.config->hosts = {world.fake->baseUrl(), deadToo.baseUrl()};
        // Index 1 now points at the dead line and index 0 at the fake, so the switch has to work
        // backwards too.
        world.api->hostIndex = 1;
        world.fake->http().clearRequests();
        QVERIFY(valueOf(world.api->ping()));
        QCOMPARE(world.api->hostIndex, 0);
    }

    void serverStatus_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<int>("tasksStatus"); // 0: the fixture
        // As with 0 in the column above, 200 here leaves the fixture's reply in place; only 204
        // replaces it.
        QTest::addColumn<int>("infoStatus");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QDateTime>("lastScan");
        const QDateTime jellyfinScan(QDate(2024, 6, 1), QTime(3, 30), Qt::UTC);
        const QDateTime embyScan(QDate(2024, 5, 31), QTime(22, 10), Qt::UTC);
        QTest::newRow("jellyfin scanning")
            << MusicServerType::jellyfin << 0 << 200 << u"10.9.2"_s << true << jellyfinScan;
        QTest::newRow("emby idle")
            << MusicServerType::emby << 0 << 200 << u"4.8.8.0"_s << false << embyScan;
        // An account that may not read the scheduled tasks still gets a status.
        QTest::newRow("tasks forbidden")
            << MusicServerType::jellyfin << 403 << 200 << u"10.9.2"_s << false << QDateTime();
        // The task list is readable but empty, which must give the same result as a forbidden one:
        // not scanning and no last scan.
        QTest::newRow("no refresh task")
            << MusicServerType::emby << 200 << 200 << u"4.8.8.0"_s << false << QDateTime();
        // A 204 leaves the version empty, while the scan state still comes from the tasks.
        QTest::newRow("info without content")
            << MusicServerType::jellyfin << 0 << 204 << QString() << true << jellyfinScan;
    }
    void serverStatus()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(int, tasksStatus);
        QFETCH(int, infoStatus);
        JellyfinWorld world(kind);
        world.signIn();
        if (tasksStatus == 403)
            world.fake->http().get(u"/ScheduledTasks"_s, FakeResponse::text("Forbidden", 403));
        if (tasksStatus == 200)
            world.fake->http().get(u"/ScheduledTasks"_s, FakeResponse::json("[]"));
        if (infoStatus == 204)
            world.fake->http().get(u"/System/Info"_s, FakeResponse::text(QByteArray(), 204));
        // Taken after signIn, so that only the saves made by getServerInfo are counted.
        const int savesBefore = world.saves;

        const MusicServerInfo info = valueOf(world.api->getServerInfo());
        QCOMPARE(info.type, kind == MusicServerType::emby ? u"Emby"_s : u"Jellyfin"_s);
        QTEST(info.serverVersion, "version");
        QVERIFY(info.status.isEmpty() && info.version.isEmpty());
        QVERIFY(info.scanStatus);
        QTEST(info.scanStatus->scanning, "scanning");
        // A missing last scan becomes an invalid QDateTime, the value the rows use for none.
        QTEST(info.scanStatus->lastScan.value_or(QDateTime()), "lastScan");
        // The probe checked below asks for at most one song, so 5 has to be a total told by the
        // server, not the number of items returned.
        QCOMPARE(info.scanStatus->count, 5);
        QCOMPARE(info.scanStatus->folderCount, 0);
        QCOMPARE(world.config->info->serverVersion, info.serverVersion);
        QCOMPARE(world.saves, savesBefore + 1);

        // Picked out by path, because getServerInfo also asks for the tasks and the system info.
        const QList<FakeRequest> probes =
            world.fake->http().requestsTo(u"/Users/"_s + world.fake->userId() + u"/Items"_s);
        QCOMPARE(probes.size(), 1);
        QCOMPARE(probes.first().query, (QueryParams{{u"SortBy"_s, u"Random"_s},
                                                    {u"SortOrder"_s, u"Ascending"_s},
                                                    {u"IncludeItemTypes"_s, u"Audio"_s},
                                                    {u"Recursive"_s, u"true"_s},
                                                    {u"Fields"_s, world.api->dialect().songFields},
                                                    {u"StartIndex"_s, u"0"_s},
                                                    {u"Limit"_s, u"1"_s},
                                                    {u"ImageTypeLimit"_s, u"1"_s},
                                                    {u"EnableImageTypes"_s, u"Primary"_s}}));
    }

    // Unlike a forbidden task list, a failed song count fails the whole call, and no partial info
    // is left in the config.
    void serverStatusFailsWhenTheCountProbeFails()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        world.fake->http().get(u"/Users/"_s + world.fake->userId() + u"/Items"_s,
                               FakeResponse::text("boom", 500));
        QVERIFY(runTask(world.api->getServerInfo()).failed());
        QVERIFY(!world.config->info);
    }

    void musicViews()
    {
        JellyfinWorld world(MusicServerType::emby);
        world.signIn();
        // getMusicViewIds is called through EmbyApi, so the shared api pointer is cast first; a
        // null result means the world built another class.
        auto emby = std::dynamic_pointer_cast<EmbyApi>(world.api);
        QVERIFY(emby);
        QCOMPARE(valueOf(emby->getMusicViewIds()), (QStringList{u"5001"_s, u"5003"_s}));
        // A reply without content has to read as no views, not as an error.
        world.fake->http().get(u"/Users/"_s + world.fake->userId() + u"/Views"_s,
                               FakeResponse::text(QByteArray(), 204));
        QCOMPARE(valueOf(emby->getMusicViewIds()), QStringList());
    }

    void withoutAnAccountEveryOperationFails()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        // No account goes with this name, so each operation has to fail before anything is sent,
        // as the empty request list confirms.
        world.config->username = u"nobody"_s;
        QVERIFY(runTask(world.api->login()).failed());
        QVERIFY(runTask(world.api->ping()).failed());
        QVERIFY(runTask(world.api->getSongs(10, 0)).failed());
        QVERIFY(world.requests().isEmpty());
    }

    // The refusal happens in the client: no sign-in is needed and the server is not asked.
    void ratingsAreUnsupported()
    {
        JellyfinWorld world(MusicServerType::jellyfin);
        const TaskOutcome<bool> outcome = runTask(world.api->setRating(5, ItemIds{u"x"_s, {}, {}}));
        QVERIFY(outcome.failureAs<UnsupportedOperationError>());
        QVERIFY(world.requests().isEmpty());
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output is included at the end, once the
// class is fully declared.
VELLORIA_TEST_MAIN(TestJellyfin)
#include "tst_jellyfin.moc"
