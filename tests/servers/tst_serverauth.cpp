/*
 * Checks how each kind of music server is given its credentials, as request headers or as signed
 * query parameters, and how they are kept out of cache keys. Each test builds a registry, adds
 * accounts with account() and compares what the auth helpers return; two tests also send requests
 * to a fake HTTP server and read what arrived. Helpers that are given only a URL or an API object
 * are used after the registry has been attached to the process-wide server client, and cleanup()
 * detaches it again.
 */
#include "core/appruntime.h"
#include "fakehttpserver.h"
#include "fakeserverapi.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverauth.h"
#include "servers/serverruntime.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

// Lets the header list travel through the test table as a column. The macro has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(HttpHeaders)

namespace {

// These values come back in the expected headers below, so change both together. "Debian 12" is
// the exception: no expected header contains it, and Plex is told the platform is MacOSX.
std::unique_ptr<MusicServerSettings> makeRegistry()
{
    return std::make_unique<MusicServerSettings>(u"dev-id"_s, u"Velloria"_s, u"1.2.0"_s,
                                                 u"Workstation"_s, u"my-desk"_s, u"Debian 12"_s);
}

// A registered account of the kind, with the given login state.
std::shared_ptr<ServerCredential> account(MusicServerSettings &registry, MusicServerType kind,
                                          bool signedIn, const QString &host = u"http://h/"_s)
{
    ServerCredential credential(u"me"_s, u"sesame"_s);
    // Fills in the secrets of several kinds at once, whatever the kind of the account. A kind that
    // picked up another's field would show it: Subsonic, for one, must send no headers although a
    // token and cookies are set.
    if (signedIn) {
        credential.token = u"tok"_s;
        credential.cookies = u"id=abc;smid=def;"_s;
        credential.navidromeToken =
            NavidromeToken{u"nid"_s, false, u"Me"_s, u"nsalt"_s, u"ntok"_s, u"bearer"_s, u"me"_s};
    }
    auto config =
        ServerConfig::create(QList<ServerCredential>{credential}, QStringList{host}, kind);
    // The account has to be registered: authHeaders() is handed only the credential and the kind,
    // yet the tests expect the registry's device names from it.
    registry.addServerConfig(config, true);
    return config->currentCredential();
}

} // namespace

class TestServerAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the fake APIs are in place for every
    // account made here.
    void initTestCase() { FakeServerApi::installForAllKinds(); }

    // The attachment outlives a test function, so it is undone after each one. This also runs
    // after tests that attached nothing.
    void cleanup() { AppRuntime::musicServerClient().detachServerSettings(); }

    void headersPerKindReachTheServer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<HttpHeaders>("expected");
        // The form before login; the signed-in row adds the Token part at the end.
        const QString mediaBrowser =
            u"MediaBrowser Client=\"Velloria\", Device=\"my-desk\", DeviceId=\"dev-id\", Version=\"1.2.0\""_s;
        const HttpHeaders plex = {{u"X-Plex-Client-Identifier"_s, u"dev-id"_s},
                                  {u"X-Plex-Platform"_s, u"MacOSX"_s},
                                  {u"X-Plex-Provides"_s, u"player"_s},
                                  {u"X-Plex-Product"_s, u"Velloria"_s},
                                  {u"X-Plex-Version"_s, u"1.2.0"_s},
                                  {u"X-Plex-Device"_s, u"Workstation"_s},
                                  {u"X-Plex-Device-Name"_s, u"my-desk"_s}};
        // Qt Test checks cell types at run time, so the kind must be cast to int to match its
        // column; the test casts it back.
        const auto row = [](const char *name, MusicServerType kind, bool signedIn,
                            HttpHeaders expected) {
            QTest::newRow(name) << int(kind) << signedIn << expected;
        };
        // No headers even when signed in, because Subsonic signs in the query, as
        // subsonicSignsEveryRequestAfresh() shows.
        row("subsonic", MusicServerType::subsonic, true, {});
        row("navidrome before login", MusicServerType::navidrome, false, {});
        // The second "bearer" is the token value set in account(), not a doubled word, and nid
        // comes from the same login answer.
        row("navidrome", MusicServerType::navidrome, true,
            {{u"x-nd-authorization"_s, u"Bearer bearer"_s},
             {u"x-nd-client-unique-id"_s, u"nid"_s}});
        row("jellyfin before login", MusicServerType::jellyfin, false,
            {{u"authorization"_s, mediaBrowser}});
        row("emby", MusicServerType::emby, true,
            {{u"authorization"_s, mediaBrowser + u", Token=\"tok\""_s}});
        // The cookie entry is there before login but empty; the test expects it in the list and
        // not on the wire.
        row("audio station before login", MusicServerType::audioStation, false,
            {{u"cookie"_s, u""_s}, {u"content-type"_s, u"application/x-www-form-urlencoded"_s}});
        row("audio station", MusicServerType::audioStation, true,
            {{u"cookie"_s, u"id=abc;smid=def;"_s},
             {u"content-type"_s, u"application/x-www-form-urlencoded"_s}});
        row("plex before login", MusicServerType::plex, false, plex);
        // Signing in adds one header and leaves the seven client headers as they were.
        row("plex", MusicServerType::plex, true, plex + HttpHeaders{{u"X-Plex-Token"_s, u"tok"_s}});
    }

    // Works in two stages: first the list the helper returns, then what a server receives when
    // that list is sent.
    void headersPerKindReachTheServer()
    {
        QFETCH(int, kind);
        QFETCH(bool, signedIn);
        QFETCH(HttpHeaders, expected);
        auto registry = makeRegistry();
        const auto credential = account(*registry, MusicServerType(kind), signedIn);
        const HttpHeaders headers = authHeaders(*credential, MusicServerType(kind));
        QCOMPARE(headers, expected);

        FakeHttpServer server;
        server.get(u"/x"_s, FakeResponse::text("ok"));
        HttpClient client;
        HttpRequest request;
        request.url = server.url(u"x"_s);
        request.headers = headers;
        QVERIFY(!runTask(client.send(request)).failed());
        // The request has been answered by now, so there is a last request to dereference.
        const FakeRequest seen = *server.lastRequest();
        // An empty header is not sent at all.
        for (const auto &[name, value] : expected)
            QCOMPARE(seen.header(name), value.isEmpty() ? std::nullopt : std::optional(value));
    }

    void subsonicSignsEveryRequestAfresh()
    {
        // Pins md5Hex() to a known value for the password "sesame" followed by the salt "c19b2d".
        // The check further down computes its expected token with the same function and would not
        // notice if it were wrong.
        QCOMPARE(md5Hex(u"sesamec19b2d"_s), u"26719a1196d2a940705a59634eb18eab"_s);

        auto registry = makeRegistry();
        FakeHttpServer server;
        // The server client's Subsonic interceptor reads what Subsonic requests get.
        server.get(u"/ping"_s, FakeResponse::xml("<subsonic-response status=\"ok\" "
                                                 "version=\"1.15.0\"/>"));
        // No login state is needed: user name and password are enough to sign a Subsonic request.
        const auto credential =
            account(*registry, MusicServerType::subsonic, false, server.baseUrl());
        AppRuntime::musicServerClient().attachServerSettings(*registry);
        const auto api = registry->currentServerConfig()->api;
        QVERIFY(*runTask(api->ping()).value);
        QVERIFY(*runTask(api->ping()).value);

        const QList<FakeRequest> pings = server.requestsTo(u"/ping"_s);
        QCOMPARE(pings.size(), 2);
        for (const FakeRequest &ping : pings) {
            // Compares the keys as an ordered list, so an extra one fails too. There is no f here,
            // unlike Navidrome, which asks for JSON.
            QCOMPARE(ping.queryKeys(), (QStringList{u"u"_s, u"s"_s, u"t"_s, u"v"_s, u"c"_s}));
            QCOMPARE(ping.queryValue(u"u"_s), u"me"_s);
            QCOMPARE(ping.queryValue(u"v"_s), u"1.15.0"_s);
            QCOMPARE(ping.queryValue(u"c"_s), u"Velloria"_s);
            const QString salt = *ping.queryValue(u"s"_s);
            QCOMPARE(salt.size(), 6);
            // The token is the MD5 of password plus salt, recomputed from the salt that was sent;
            // the password itself is not among the parameters.
            QCOMPARE(ping.queryValue(u"t"_s), md5Hex(u"sesame"_s + salt));
        }
        // Both pings went through the same API object, so a salt made once and reused would fail
        // here.
        QVERIFY(pings[0].queryValue(u"s"_s) != pings[1].queryValue(u"s"_s));
    }

    // Unlike Subsonic, Navidrome takes salt and token from its login answer. Before login only the
    // fixed parameters are sent, without even a user name.
    void navidromeSignsWithItsLoginAnswer()
    {
        auto registry = makeRegistry();
        const auto before = account(*registry, MusicServerType::navidrome, false);
        const QueryParams tail = {
            {u"f"_s, u"json"_s}, {u"v"_s, u"1.15.0"_s}, {u"c"_s, u"Velloria"_s}};
        QCOMPARE(authQueryParams(*before, MusicServerType::navidrome), tail);
        const auto after = account(*registry, MusicServerType::navidrome, true);
        QCOMPARE(authQueryParams(*after, MusicServerType::navidrome),
                 QueryParams({{u"u"_s, u"me"_s}, {u"t"_s, u"ntok"_s}, {u"s"_s, u"nsalt"_s}}) +
                     tail);
        // The same signed-in credential yields nothing for kinds that carry their token in a
        // header.
        QVERIFY(authQueryParams(*after, MusicServerType::plex).isEmpty());
        QVERIFY(authQueryParams(*after, MusicServerType::jellyfin).isEmpty());
    }

    void headersForPlayerAndDownloads()
    {
        auto registry = makeRegistry();
        account(*registry, MusicServerType::jellyfin, true);
        account(*registry, MusicServerType::plex, true);
        AppRuntime::musicServerClient().attachServerSettings(*registry);
        const auto jellyfin = registry->servers().at(0)->api;
        const auto plex = registry->servers().at(1)->api;
        // Only the end is compared; the table of headersPerKindReachTheServer() covers the rest of
        // the value.
        QCOMPARE(headerValue(*authHeadersForApi(*jellyfin), u"authorization"_s)
                     ->endsWith(u"Token=\"tok\""_s),
                 true);
        // Plex is signed in as well and still gets no headers here; its URLs in the cache key rows
        // carry the token themselves.
        QVERIFY(!authHeadersForApi(*plex));
        // With a user name that matches no stored credential there is no current account, so the
        // headers returned a moment ago are no longer available.
        registry->servers().at(0)->username = u"nobody"_s;
        QVERIFY(!authHeadersForApi(*jellyfin));
    }

    // A key is the path and the remaining query, without scheme, host and port. What is dropped
    // from the query depends on the kind.
    void cacheKeysLeaveCredentialsOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        const auto row = [](const char *name, MusicServerType kind, QString url, QString key) {
            QTest::newRow(name) << int(kind) << url << key;
        };
        row("subsonic cover", MusicServerType::subsonic,
            u"http://a:4533/rest/getCoverArt?u=me&s=abc123&t=0f0f&v=1.15.0&c=Velloria&id=al-1&size=600"_s,
            u"/rest/getCoverArt?id=al-1&size=600"_s);
        // Differs from the row above in scheme, host, port, salt and token but must give the same
        // key, so a cover cached over one line is found again over another.
        row("same cover, backup line, new salt", MusicServerType::subsonic,
            u"https://backup.example:8443/rest/getCoverArt?u=me&s=zzz999&t=1e1e&v=1.15.0&c=Velloria&id=al-1&size=600"_s,
            u"/rest/getCoverArt?id=al-1&size=600"_s);
        // Only u, t, s, v and c go. The f parameter stays, although it is sent along with them.
        row("navidrome stream", MusicServerType::navidrome,
            u"http://n/rest/stream?u=me&t=x&s=y&f=json&v=1.15.0&c=Velloria&id=5&format=raw&maxBitRate=0"_s,
            u"/rest/stream?f=json&id=5&format=raw&maxBitRate=0"_s);
        // For Audio Station everything from _sid onwards is cut, so later=1 goes too. The next row
        // shows other kinds losing only the _sid pair.
        row("audio station session and after", MusicServerType::audioStation,
            u"http://nas:5000/webapi/AudioStation/cover.cgi?api=SYNO.AudioStation.Cover&method=getsongcover&version=1&library=all&id=music_1&_sid=S1&later=1"_s,
            u"/webapi/AudioStation/cover.cgi?api=SYNO.AudioStation.Cover&method=getsongcover&version=1&library=all&id=music_1"_s);
        row("other kinds keep what follows a session", MusicServerType::jellyfin,
            u"http://j/x?a=1&_sid=S1&later=1"_s, u"/x?a=1&later=1"_s);
        // The token occurs twice, as a parameter and percent-encoded inside url, where %3F is the
        // question mark and %3D the equals sign. Both go, and the rest of the nested address stays
        // encoded.
        row("plex cover with nested token", MusicServerType::plex,
            u"http://p:32400/photo/:/transcode?width=600&height=600&url=%2Flibrary%2Fmetadata%2F1%2Fthumb%2F2%3FX-Plex-Token%3Dtok&X-Plex-Token=tok"_s,
            u"/photo/:/transcode?width=600&height=600&url=%2Flibrary%2Fmetadata%2F1%2Fthumb%2F2"_s);
        // The session value goes together with the token, while the client identifier stays in the
        // key.
        row("plex transcode session", MusicServerType::plex,
            u"http://p/music/:/transcode/universal/start?path=%2Flibrary%2Fmetadata%2F9&musicBitrate=320&session=AbC&X-Plex-Client-Identifier=dev&X-Plex-Token=tok"_s,
            u"/music/:/transcode/universal/start?path=%2Flibrary%2Fmetadata%2F9&musicBitrate=320&X-Plex-Client-Identifier=dev"_s);
        row("jellyfin image", MusicServerType::jellyfin,
            u"http://j:8096/Items/abc/Images/Primary?fillHeight=600&fillWidth=600"_s,
            u"/Items/abc/Images/Primary?fillHeight=600&fillWidth=600"_s);
        // The question mark stays even when no query follows.
        row("no query", MusicServerType::emby, u"http://e/Audio/1/stream"_s, u"/Audio/1/stream?"_s);
    }

    void cacheKeysLeaveCredentialsOut()
    {
        QFETCH(int, kind);
        QFETCH(QString, url);
        QFETCH(QString, key);
        auto registry = makeRegistry();
        // cacheKeyForUrl() is given no kind, so the attached registry must hold an account of the
        // kind under test.
        account(*registry, MusicServerType(kind), true);
        AppRuntime::musicServerClient().attachServerSettings(*registry);
        QCOMPARE(cacheKeyForUrl(url), key);
    }
};

VELLORIA_TEST_MAIN(TestServerAuth)
#include "tst_serverauth.moc"
