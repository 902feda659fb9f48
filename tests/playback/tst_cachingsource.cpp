/*
 * Each row signs in to a fake server of one kind, builds a caching source for one of its songs and
 * fetches that source twice over HTTP. The first fetch has to reach the fake with the right URL
 * and headers and leave a finished cache file; the second has to be answered without another
 * request. logIn must succeed before currentServerApi is asked for the API that lists the songs.
 * Settings, connectivity and storage paths are process-wide, so they are set before the login.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"
#include "librarytestdatabase.h"
#include "playback/proxy/cachingsource.h"
#include "proxyclient.h"
#include "servers/loginflow.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "servers/serverauth.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The space and the ampersand have to be escaped in a URL query or form body; sent raw, the value
// would end at the ampersand.
const FakeAccount kAccount{u"velloria"_s, u"pass & word"_s};

// Keeps the event loop turning so the login can go on. It gives up silently after 10 s, so callers
// have to read the state themselves.
void waitWhileLoading(const ServerLoginController &controller)
{
    QElapsedTimer waited;
    waited.start();
    while (controller.loginState() == LoginState::loading && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Signs in as the login page does, against the fake of one kind.
bool logIn(MusicServerType kind, const FakeHttpServer &server)
{
    ServerLoginController controller;
    QObject::connect(&controller, &ServerLoginController::loginUrlChoiceRequested, &controller,
                     [&controller](const QStringList &urls) {
                         const QString first = urls.value(0);
                         // Put off to the next turn of the event loop, so chooseLoginUrl does not
                         // run inside the controller's own signal. The URL is captured by value
                         // because the urls reference may be gone by then.
                         QTimer::singleShot(0, &controller, [&controller, first] {
                             controller.chooseLoginUrl(first);
                         });
                     });
    controller.selectServerType(kind);
    LoginInput input;
    input.username = kAccount.username;
    input.password = kAccount.password;
    // Plex gets no address in the input: the fake takes the place of the account service, which
    // must be set before submitLogin runs. Audio Station reads the address from quickConnect.
    if (kind == MusicServerType::plex)
        OutsideServices::instance().plexAccountService = server.baseUrl();
    else if (kind == MusicServerType::audioStation)
        input.quickConnect = server.baseUrl();
    else
        input.address = server.baseUrl();
    if (runTask(submitLogin(&controller, input)).failed())
        return false;
    waitWhileLoading(controller);
    // A second step that runs only when the login stops to ask for a Plex server. A task that ends
    // without a value counts as a refusal.
    if (controller.loginState() == LoginState::selectPlexServer) {
        if (!runTask(connectSelectedPlexServer(&controller)).value.value_or(false))
            return false;
        waitWhileLoading(controller);
    }
    // A login still loading after the time limit also ends up here as false.
    return controller.loginState() == LoginState::success;
}

} // namespace

// A song of every server kind streams through the caching source with that
// server's own URL and headers, and leaves its cache file.
class TestCachingSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyKindStreamsThroughTheProxy_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        // Picks the installer for the fake, so it has to name the same kind as the first column.
        QTest::addColumn<QString>("fake");
        QTest::newRow("subsonic") << MusicServerType::subsonic << u"subsonic"_s;
        QTest::newRow("navidrome") << MusicServerType::navidrome << u"navidrome"_s;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << u"jellyfin"_s;
        QTest::newRow("emby") << MusicServerType::emby << u"emby"_s;
        QTest::newRow("plex") << MusicServerType::plex << u"plex"_s;
        QTest::newRow("audio station") << MusicServerType::audioStation << u"audiostation"_s;
    }

    void everyKindStreamsThroughTheProxy()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, fake);

        // Declared first and so destroyed last, after the server and the temporary directory.
        LibraryTestDatabase db;
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        // A new directory for each row starts it with an empty cache; a file left from an earlier
        // row could answer the first fetch.
        QTemporaryDir files;
        StoragePaths::setCacheRoot(files.filePath(u"cache"_s));
        StoragePaths::setMusicDir(files.filePath(u"songs"_s));
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());

        FakeHttpServer server;
        const FakeLibrary library(3);
        fakeKindInstaller(fake)(server, library, kAccount);
        QVERIFY(logIn(kind, server));
        const std::shared_ptr<MusicServerApi> api = currentServerApi();
        QVERIFY(api);
        // A failed call becomes an empty list, which the next check stops before first() is
        // reached.
        const QList<Song> songs = runTask(api->getSongs(3, 0)).value.value_or(QList<Song>());
        QVERIFY(!songs.isEmpty());
        const LibrarySong song(songs.first());
        // audioFor takes a position in the fake's library, which need not be the position in the
        // server's answer, so the song is looked up by id.
        qsizetype index = 0;
        while (index < library.songs.size() && library.songs.at(index).id != song.id)
            ++index;
        QVERIFY(index < library.songs.size());

        // Untranscoded, so the file keeps the song's own suffix.
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        const PlayableItem item = PlayableItem::fromSong(song);
        const CachingSource source = buildCachingSource(item);
        QCOMPARE(source.itemId, song.id);
        QCOMPARE(source.cacheFile, playableFilePath(item));
        // Compared as URLs, not as text. A missing header becomes an empty URL and fails here.
        QCOMPARE(QUrl(headerValue(source.headers, u"x-request-url"_s).value_or(QString())),
                 source.uri);
        QCOMPARE(headerValue(source.headers, u"x-accept"_s), std::optional(u"wav"_s));
        QCOMPARE(headerValue(source.headers, u"x-content-length"_s),
                 std::optional(QString::number(song.size)));

        // Drops the login and listing requests, so the count of 1 below is the stream alone.
        server.clearRequests();
        QNetworkAccessManager nam;
        // url() is the address a player opens; uri, checked below, is the one the fake server is
        // asked for.
        const ProxyAnswer answer = proxyGet(nam, source.url());
        QCOMPARE(answer.status, 200);
        // The Plex fake serves a placeholder of its own for the original file.
        const QByteArray audio = kind == MusicServerType::plex ? QByteArray("ID3-original-file")
                                                               : library.audioFor(int(index));
        QCOMPARE(answer.body, audio);
        QCOMPARE(answer.header("content-type"), QByteArray("audio/wav"));
        // The body can reach the client before the file has its final name, so this polls instead
        // of checking once.
        QTRY_VERIFY(QFile::exists(source.cacheFile));
        QVERIFY(!QFile::exists(source.cacheFile + u".part"_s));

        const QList<FakeRequest> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        const FakeRequest &stream = requests.first();
        QCOMPARE(server.url(stream.target), source.uri);
        // A kind without auth headers gives an empty list, and nothing is compared.
        for (const auto &[name, value] : authHeadersForApi(*api).value_or(HttpHeaders()))
            QCOMPARE(stream.header(name), std::optional(value));
        // These three are instructions to the proxy and must not travel on to the music server.
        for (const QString &control : {u"x-request-url"_s, u"x-accept"_s, u"x-content-length"_s})
            QVERIFY(!stream.header(control));

        // Played again: the cache file, and nothing reaches the server.
        const CachingSource again = buildCachingSource(item);
        QCOMPARE(again.cacheFile, source.cacheFile);
        QCOMPARE(proxyGet(nam, again.url()).body, audio);
        QCOMPARE(server.requestCount(), 1);

        // The client was attached to the settings object, so it is detached before the settings
        // are reset.
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }
};

VELLORIA_TEST_MAIN(TestCachingSource)
#include "tst_cachingsource.moc"
