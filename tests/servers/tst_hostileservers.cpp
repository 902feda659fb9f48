#include "librarytestdatabase.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "fakeaudiostation.h"
#include "fakejellyfin.h"
#include "fakenavidrome.h"
#include "fakeplexserver.h"
#include "fakesubsonic.h"
#include "logcapture.h"
#include "servers/httpclient.h"
#include "servers/librarysyncer.h"
#include "servers/mserror.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "servers/serverconfig.h"
#include "servers/serverkinds.h"
#include "servers/serverruntime.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QSet>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// A server of one kind on loopback, the account it accepts and the path its
// sign-in goes to.
struct SignInTarget {
    std::shared_ptr<void> fake; // keeps the fake (and its server) alive
    FakeHttpServer *http = nullptr;
    QString path;
    QString username;
    QString password;
    QStringList hosts;
};

SignInTarget signInTargetFor(MusicServerType kind)
{
    SignInTarget target;
    switch (kind) {
    case MusicServerType::subsonic: {
        auto fake = std::make_shared<FakeSubsonic>();
        target = {fake, &fake->server(), u"/rest/ping"_s, fake->username(), fake->password(), {}};
        break;
    }
    case MusicServerType::navidrome: {
        auto fake = std::make_shared<FakeNavidrome>();
        target = {fake, &fake->server(), u"/auth/login"_s, fake->username(), fake->password(), {}};
        break;
    }
    case MusicServerType::jellyfin:
    case MusicServerType::emby: {
        std::shared_ptr<FakeJellyfin> fake = kind == MusicServerType::emby
                                                 ? std::make_shared<FakeEmby>()
                                                 : std::make_shared<FakeJellyfin>(kind);
        target = {
            fake, &fake->http(), u"/Users/AuthenticateByName"_s, fake->username(), fake->password(),
            {}};
        break;
    }
    case MusicServerType::audioStation: {
        auto fake = std::make_shared<FakeAudioStation>();
        fake->setAccount(u"alice"_s, u"s3cret & more"_s);
        target = {fake, &fake->http(), u"/webapi/auth.cgi"_s, u"alice"_s, u"s3cret & more"_s, {}};
        break;
    }
    case MusicServerType::plex: {
        auto media = std::make_shared<FakePlexServer>();
        auto account = std::make_shared<FakePlexAccountService>(media->http().port());
        OutsideServices::instance().plexAccountService = account->baseUrl();
        target.fake = std::make_shared<
            std::pair<std::shared_ptr<FakePlexServer>, std::shared_ptr<FakePlexAccountService>>>(
            media, account);
        target.http = &account->http();
        target.path = u"/api/v2/users/signin"_s;
        target.username = QString::fromUtf16(FakePlexAccountService::kUsername);
        target.password = QString::fromUtf16(FakePlexAccountService::kPassword);
        return target; // no lines: the account names the server
    }
    }
    target.hosts = {target.http->baseUrl()};
    return target;
}

// One account of a kind in a registry of its own, on a client with the kinds'
// interceptors.
struct SignedOutAccount {
    SignedOutAccount(MusicServerType kind, const SignInTarget &target)
        : registry(u"device-1"_s, u"Velloria"_s, u"1.0"_s, u"PC"_s, u"desk"_s, u"os"_s)
    {
        client.setConnectTimeout(3000);
        installServerInterceptors(client);
        config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(target.username, target.password)},
            target.hosts, kind);
        registry.addServerConfig(config, true);
        api = serverConnector(config, &client);
    }

    MusicServerSettings registry;
    HttpClient client;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicServerApi> api;
};

// Every form in which a request could carry the password.
bool carriesPassword(const FakeRequest &request, const QString &password)
{
    const QByteArray encoded = QUrl::toPercentEncoding(password);
    const QStringList forms = {password, QString::fromLatin1(encoded),
                               QString::fromLatin1(QByteArray(encoded).replace("%20", "+"))};
    QString seen = QString::fromUtf8(request.body) + request.target;
    for (const auto &[name, value] : request.headers)
        seen += name + u':' + value;
    for (const auto &[name, value] : request.query)
        seen += name + u'=' + value;
    for (const QString &form : forms)
        if (seen.contains(form))
            return true;
    // Subsonic's token and salt are the password in another form.
    for (const QString &key : {u"t"_s, u"s"_s, u"p"_s, u"passwd"_s})
        if (request.queryValue(key))
            return true;
    return !request.body.isEmpty();
}

FakeLibraryShape shapeOf(int songs)
{
    FakeLibraryShape shape;
    shape.songs = songs;
    shape.albums = 60;
    shape.artists = 20;
    shape.playlists = 2;
    shape.songsPerPlaylist = 10;
    return shape;
}

// The real syncer, the real server client and a real database, with one
// Subsonic server on loopback as the current server.
struct SyncRig {
    explicit SyncRig(int songs) : fake(FakeLibrary(shapeOf(songs)))
    {
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(fake.username(), fake.password())},
            QStringList{fake.baseUrl()}, MusicServerType::subsonic);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    }
    ~SyncRig()
    {
        fake.server().misbehave({});
        fake.server().releaseHangs();
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    TaskOutcome<void> sync(bool force) { return runTask(syncer().syncLibrary(force)); }
    static LibrarySyncer &syncer() { return AppRuntime::librarySyncer(); }

    QSet<QString> storedSongIds()
    {
        QSet<QString> ids;
        for (const SqlRow &row : db.select(u"select _id from song"_s))
            ids.insert(row.text(0));
        return ids;
    }
    QSet<QString> serverSongIds(int count) const
    {
        QSet<QString> ids;
        const FakeLibrary library(shapeOf(count));
        for (const FakeSong &song : library.songs)
            ids.insert(song.id);
        return ids;
    }
    // Rows of every library table, to show that nothing was removed.
    QList<qint64> counts()
    {
        QList<qint64> out;
        for (const QString &table : {u"song"_s, u"album"_s, u"artist"_s, u"song_list"_s,
                                     u"song_list_relation"_s, u"folder"_s})
            out << db.count(table);
        return out;
    }

    FakeSubsonic fake;
    LibraryTestDatabase db;
    std::shared_ptr<ServerConfig> config;
};

std::optional<int> songOffsetOf(const FakeRequest &request)
{
    if (request.path != u"/rest/search2"_s)
        return std::nullopt;
    return request.queryValue(u"songOffset"_s).value_or(u"-1"_s).toInt();
}

QString failureText(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return errorMessageOf(e);
    }
    return {};
}

const QByteArray kEnvelopeStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                                  "status=\"ok\" version=\"1.16.1\"><searchResult2>";
const QByteArray kEnvelopeEnd = "</searchResult2></subsonic-response>";

} // namespace

class TestHostileServers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        OutsideServices::instance() = OutsideServices();
        HttpClient &client = *AppRuntime::musicServerClient().httpClient();
        client.setIdleTimeout(HttpClient::kDefaultIdleTimeoutMs);
        client.setMaxBodyBytes(HttpClient::kDefaultMaxBodyBytes);
        AppLog::resetForTests();
    }

    // A sign-in sent on to another origin by a 307 or 308 never reaches it
    // with the password, whichever kind signs in.
    void signInsNeverSendThePasswordAway_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<int>("status");
        for (const MusicServerType kind :
             {MusicServerType::subsonic, MusicServerType::navidrome, MusicServerType::jellyfin,
              MusicServerType::emby, MusicServerType::audioStation, MusicServerType::plex}) {
            for (const int status : {307, 308})
                QTest::addRow("%s %d", qPrintable(enumName(kind)), status) << kind << status;
        }
    }

    void signInsNeverSendThePasswordAway()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(int, status);
        FakeHttpServer elsewhere;
        const SignInTarget target = signInTargetFor(kind);
        const QByteArray location = elsewhere.baseUrl().toUtf8() + target.path.mid(1).toUtf8();
        target.http->misbehave([path = target.path, location, status](const FakeRequest &request) {
            return request.path == path ? std::optional(FakeResponse::redirect(location, status))
                                        : std::nullopt;
        });
        SignedOutAccount account(kind, target);

        const TaskOutcome<bool> outcome = runTask(account.api->login());
        QVERIFY(outcome.failed() || !*outcome.value);
        QVERIFY(!target.http->requestsTo(target.path).isEmpty());
        for (const FakeRequest &request : elsewhere.requests())
            QVERIFY2(!carriesPassword(request, target.password), qPrintable(request.target));
        // The sign-ins that carry a body say where they were sent and stop there.
        if (kind != MusicServerType::subsonic) {
            QCOMPARE(elsewhere.requestCount(), 0);
            const QString text = failureText(outcome.failure);
            QVERIFY2(text.contains(elsewhere.baseUrl().chopped(1)), qPrintable(text));
        }
    }

    // A server that stops sending ends the run within the idle limit: the
    // library stays as it was, and the next run picks up where it should.
    void stalledRequestsEndTheSyncCleanly_data()
    {
        QTest::addColumn<QString>("stalls");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("headersFirst"); // the answer starts, then nothing follows
        QTest::newRow("scan status") << u"getScanStatus"_s << false << false;
        QTest::newRow("song page") << u"search2"_s << false << false;
        QTest::newRow("song page, forced") << u"search2"_s << true << false;
        QTest::newRow("song page that starts, forced") << u"search2"_s << true << true;
    }

    void stalledRequestsEndTheSyncCleanly()
    {
        QFETCH(QString, stalls);
        QFETCH(bool, force);
        QFETCH(bool, headersFirst);
        constexpr int idleMs = 800;
        SyncRig rig(1200);
        QVERIFY(!rig.sync(false).failed());
        const QList<qint64> before = rig.counts();
        QCOMPARE(before.first(), 1200);

        // The server grew; the page that holds the new songs never comes.
        rig.fake.replaceLibrary(FakeLibrary(shapeOf(1700)));
        AppRuntime::musicServerClient().httpClient()->setIdleTimeout(idleMs);
        const QString path = u"/rest/"_s + stalls;
        rig.fake.server().misbehave(
            [path, headersFirst](const FakeRequest &request) -> std::optional<FakeResponse> {
                if (request.path != path || songOffsetOf(request).value_or(1500) != 1500)
                    return std::nullopt;
                if (headersFirst)
                    return FakeResponse::xml(kEnvelopeStart).stalledAfterBody();
                return FakeResponse::hanging();
            });
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        const TaskOutcome<void> stalled = rig.sync(force);
        const qint64 took = clock.elapsed();
        QVERIFY(stalled.failed());
        QCOMPARE(stalled.failureAs<HttpError>()->kind(), HttpErrorKind::receiveTimeout);
        QVERIFY2(took < idleMs + 1000, qPrintable(QString::number(took)));
        QVERIFY(!rig.syncer().taskId());
        QCOMPARE(rig.counts(), before);
        QVERIFY(log.contains(u"同步数据失败："_s));

        // The server behaves again; the limit is the real one once more.
        rig.fake.server().misbehave({});
        rig.fake.server().releaseHangs();
        AppRuntime::musicServerClient().httpClient()->setIdleTimeout(
            HttpClient::kDefaultIdleTimeoutMs);
        const TaskOutcome<void> later = rig.sync(force);
        QVERIFY2(!later.failed(), qPrintable(failureText(later.failure)));
        QCOMPARE(rig.storedSongIds(), rig.serverSongIds(1700));
        QCOMPARE(rig.db.count(u"song_list"_s), 2);
    }

    // A page that fails without saying why is a failure, not the end of the
    // library: nothing it missed is lost for good.
    void aFailedPageIsNoEndOfTheLibrary_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("unforced") << false;
        QTest::newRow("forced over a stored library") << true;
    }

    void aFailedPageIsNoEndOfTheLibrary()
    {
        QFETCH(bool, force);
        // The failed page opens the second batch and songs follow it: read as an
        // empty page, it would leave 3,000 songs stored and the next run would
        // start after it, at 3,000.
        SyncRig rig(3500);
        if (force) {
            QVERIFY(!rig.sync(false).failed());
            QCOMPARE(rig.db.count(u"song"_s), 3500);
        }
        const QList<qint64> before = rig.counts();
        rig.fake.server().misbehave([](const FakeRequest &request) -> std::optional<FakeResponse> {
            if (songOffsetOf(request) != 2500)
                return std::nullopt;
            return FakeResponse::xml("<?xml version=\"1.0\"?><subsonic-response "
                                     "xmlns=\"http://subsonic.org/restapi\" status=\"failed\" "
                                     "version=\"1.16.1\"/>");
        });

        const TaskOutcome<void> failed = rig.sync(force);
        QVERIFY(failed.failed());
        const HttpError *error = failed.failureAs<HttpError>();
        QCOMPARE(error->error()->type, MSExceptionType::serverError);
        QCOMPARE(*error->message(),
                 u"The server answered with the status \"failed\" and gave no error message"_s);
        // The first batch arrived whole and stays; the failed one stores nothing.
        if (force)
            QCOMPARE(rig.counts(), before);
        else
            QCOMPARE(rig.db.count(u"song"_s), 2500);
        QCOMPARE(rig.db.count(u"song_list"_s), before.at(3));

        rig.fake.server().misbehave({});
        QVERIFY(!rig.sync(force).failed());
        QCOMPARE(rig.storedSongIds(), rig.serverSongIds(3500));
        QCOMPARE(rig.db.count(u"song_list"_s), 2);
    }

    // A reply past the size limit fails unread, however it arrives; the
    // server is cut off long before it has sent it all.
    void oversizedPagesFailUnread_data()
    {
        QTest::addColumn<bool>("declared"); // else the page runs until the connection closes
        QTest::newRow("declared length") << true;
        QTest::newRow("no stated length") << false;
    }

    void oversizedPagesFailUnread()
    {
        QFETCH(bool, declared);
        constexpr qint64 padding = 200LL * 1024 * 1024;
        SyncRig rig(1200);
        auto sent = std::make_shared<std::atomic<qint64>>(0);
        rig.fake.server().misbehave(
            [declared, sent](const FakeRequest &request) -> std::optional<FakeResponse> {
                if (songOffsetOf(request) != 500)
                    return std::nullopt;
                FakeResponse page = FakeResponse::xml(kEnvelopeStart)
                                        .paddedWith(padding, ' ', kEnvelopeEnd)
                                        .countingSentBytes(sent);
                page.chunkSize = 64 * 1024;
                if (!declared)
                    page.withoutLength();
                return page;
            });

        const TaskOutcome<void> outcome = rig.sync(false);
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::tooLarge);
        QCOMPARE(*error->message(), u"The answer is larger than 64 MB and was not read"_s);
        QCOMPARE(rig.db.count(u"song"_s), 0);
        QVERIFY2(*sent < padding / 2, qPrintable(QString::number(*sent)));

        rig.fake.server().misbehave({});
        QVERIFY(!rig.sync(false).failed());
        QCOMPARE(rig.db.count(u"song"_s), 1200);
    }

    // A page holds at most the entries asked for; what a server adds is
    // dropped with a warning, and the library comes whole and without strays.
    void pagesHoldNoMoreThanAskedFor()
    {
        SyncRig rig(1200);
        // The first page answers 2,000 songs, 800 of them on no page of this server.
        const auto larger = std::make_shared<const FakeLibrary>(shapeOf(2000));
        rig.fake.server().misbehave(
            [larger](const FakeRequest &request) -> std::optional<FakeResponse> {
                if (songOffsetOf(request) != 0)
                    return std::nullopt;
                QUrlQuery query;
                for (const auto &[key, value] : request.query)
                    query.addQueryItem(key, key == u"songCount"_s ? u"2000"_s : value);
                return FakeResponse::xml(FakeSubsonicReplies::search2(*larger, query));
            });
        LogCapture log;
        QVERIFY(!rig.sync(false).failed());
        QVERIFY(log.contains(u"服务器返回的歌曲多于请求的数量（请求 500 条，返回 2000 条），"
                             u"多出的已忽略"_s));
        QCOMPARE(rig.storedSongIds(), rig.serverSongIds(1200));
    }
};

VELLORIA_TEST_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
