/*
 * Runs the Plex connector against two fake servers: an account service that signs users in and
 * lists their servers, and a media server that answers library requests. Signing in takes two
 * steps in a fixed order: login() fetches a token and the server list and then fails with
 * pleaseSelectPlexServer, and ping() turns the selected entry into host addresses and finds one
 * that answers. PlexRig bundles the fakes, the registry and the connector, and its connect()
 * performs both steps for the tests about library calls. The fakes record requests, so parameters
 * and request counts are checked along with the parsed results.
 */
#include "core/masking.h"
#include "fakelibrary.h"
#include "fakeplexserver.h"
#include "logcapture.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "servers/plex/plexapi.h"
#include "servers/plex/plexinterceptor.h"
#include "servers/plex/plexxml.h"
#include "servers/requestlog.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The token a sign-in yields, converted once from its UTF-16 constant. Tests compare it with
// headers and URLs and search log text for it.
const QString kToken = QString::fromUtf16(FakePlexServer::kToken);

// Keeps the order and repeated names, so comparing the result with a list checks which parameters
// were sent, how often and in what order.
QStringList keysOf(const QueryParams &query)
{
    QStringList keys;
    for (const auto &[key, value] : query)
        keys.append(key);
    return keys;
}

// Returns the first value of that name, decoded one level. For a cover URL, whose url parameter is
// itself an address with a query, this gives the inner address ready to compare.
QString queryOf(const QString &url, const QString &name)
{
    return QUrlQuery(QUrl(url)).queryItemValue(name, QUrl::FullyDecoded);
}

// Reduces a failed outcome to one comparable type. An HttpError counts when it carries an error of
// its own, and an MSError is looked at next. A success, or a plain HTTP failure with nothing
// attached, comes out as unknown, so expecting unknown would not tell those two apart.
template <typename T> MSExceptionType failureType(const TaskOutcome<T> &outcome)
{
    if (const auto *http = outcome.template failureAs<HttpError>(); http && http->error())
        return http->error()->type;
    if (const auto *ms = outcome.template failureAs<MSError>())
        return ms->info().type;
    return MSExceptionType::unknown;
}

// A Plex account with its media server, a registry and the server client,
// all on loopback.
struct PlexRig {
    // Members are initialised in this order: account is built with the port of media, so media has
    // to come first. Destruction runs the other way, which lets api and config go before the
    // registry and the client they were given.
    FakePlexServer media;
    FakePlexAccountService account{media.http().port()};
    MusicServerClient client;
    MusicServerSettings registry{u"device-7"_s, u"Velloria"_s,  u"1.2.3"_s,
                                 u"PC"_s,       u"Test Desk"_s, u"Debian 12"_s};
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<PlexApi> api;
    // Counts the calls of registry.onChanged, so a test can tell a reported change from one that
    // just sits in the config.
    int saves = 0;

    explicit PlexRig(FakePlexLibrary library = FakePlexLibrary::fromFixtures())
        : media(std::move(library))
    {
        // Points the process-wide service address at this rig's fake. The setting outlives the
        // rig, so TestPlex::cleanup() puts the defaults back after each test.
        OutsideServices::instance().plexAccountService = account.baseUrl();
        // The callback captures this, so a rig has to stay where it was built.
        registry.onChanged = [this] { ++saves; };
        // The account starts with no host addresses; ping() fills them in from the chosen server.
        // setOwner() ties the config to the registry, although the rig does not add it to the
        // registry's accounts.
        config = ServerConfig::create(
            QList{ServerCredential(QString::fromUtf16(FakePlexAccountService::kUsername),
                                   QString::fromUtf16(FakePlexAccountService::kPassword))},
            QStringList(), MusicServerType::plex);
        config->setOwner(&registry);
        // The cast gives null if the connector made for this config is not a PlexApi. The first
        // test checks for that, and the others rely on it.
        api = std::dynamic_pointer_cast<PlexApi>(serverConnector(config, client.httpClient()));
    }

    // Signs in, keeps the preselected server and reaches it.
    void connect()
    {
        // The failure is the expected outcome here, as it means the server list has arrived and a
        // server is preselected. A failing check leaves connect() but not the test that called it.
        // The media record is emptied at the end so that counts start at zero; the account
        // service's record is kept.
        const auto first = runTask(api->login());
        QCOMPARE(failureType(first), MSExceptionType::pleaseSelectPlexServer);
        const auto pinged = runTask(api->ping());
        QVERIFY(!pinged.failed());
        QVERIFY(*pinged.value);
        media.clearRequests();
    }

    FakeRequest onlyRequest(const QString &path) const
    {
        // QCOMPARE does not fit a function that returns a value, because on failure it returns
        // without one. So the failure is reported by hand, with the count and path in the message,
        // and an empty request lets the caller go on.
        const QList<FakeRequest> found = media.requestsTo(path);
        if (found.size() != 1) {
            QTest::qFail(qPrintable(u"%1 requests to %2"_s.arg(found.size()).arg(path)), __FILE__,
                         __LINE__);
            return FakeRequest();
        }
        return found.first();
    }
};

} // namespace

class TestPlex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replaces the shared service addresses with a default set, since PlexRig and some tests point
    // them at servers that are gone once the test ends.
    void cleanup() { OutsideServices::instance() = OutsideServices(); }

    // Follows one account through its whole sign-in: the first login that stops for the choice,
    // the ping that acts on the choice, and a later login that renews the token without listing
    // the servers again.
    void signInListsServersAndStopsForTheChoice()
    {
        PlexRig rig;
        QVERIFY(rig.api);
        QCOMPARE(rig.api->serverType(), MusicServerType::plex);
        const auto outcome = runTask(rig.api->login());
        QCOMPARE(failureType(outcome), MSExceptionType::pleaseSelectPlexServer);
        QCOMPARE(outcome.failureAs<HttpError>()->message(),
                 u"Please select the Plex server to connect"_s);

        const QList<FakeRequest> signIns = rig.account.requestsTo(u"/api/v2/users/signin"_s);
        QCOMPARE(signIns.size(), 1);
        const FakeRequest &signIn = signIns.first();
        const QJsonObject form = QJsonDocument::fromJson(signIn.body).object();
        // QJsonObject returns its keys sorted, and the exact list shows that no verificationCode
        // is sent when none was entered.
        QCOMPARE(form.keys(), (QStringList{u"login"_s, u"password"_s, u"rememberMe"_s}));
        QCOMPARE(form.value(u"rememberMe"_s), QJsonValue(true));
        QCOMPARE(signIn.header(u"X-Plex-Client-Identifier"_s), u"device-7"_s);
        QCOMPARE(signIn.header(u"X-Plex-Product"_s), u"Velloria"_s);
        QCOMPARE(signIn.header(u"X-Plex-Version"_s), u"1.2.3"_s);
        QCOMPARE(signIn.header(u"X-Plex-Device-Name"_s), u"Test Desk"_s);
        // The platform is the fixed text MacOSX and not the registry's PC or Debian 12.
        QCOMPARE(signIn.header(u"X-Plex-Platform"_s), u"MacOSX"_s);
        QCOMPARE(signIn.header(u"X-Plex-Provides"_s), u"player"_s);
        QCOMPARE(signIn.header(u"X-Plex-Token"_s), std::nullopt); // none before the first sign-in

        // value(0) gives a default request if none was recorded, so a missing listing fails the
        // next comparison instead of reading past the list.
        const FakeRequest listing = rig.account.requestsTo(u"/api/v2/resources"_s).value(0);
        QCOMPARE(listing.target, u"/api/v2/resources?includeHttps=1&includeRelay=1"_s);
        QCOMPARE(listing.header(u"X-Plex-Token"_s), kToken);

        const auto credential = rig.config->currentCredential();
        QCOMPARE(credential->token, kToken);
        QCOMPARE(credential->plexUser->username, u"alice"_s);
        // The login reports one change to the registry in all, not one for each field it sets.
        QCOMPARE(rig.saves, 1);
        QVERIFY(rig.config->plexResources);
        QCOMPARE(rig.config->plexResources->size(), 2); // the player is left out
        QCOMPARE(rig.config->selectedPlexResourceName, u"Home Server"_s);
        // Hosts stay empty and connected stays false until ping() acts on the choice, although
        // Home Server is already preselected.
        QVERIFY(rig.config->hosts.isEmpty());
        QVERIFY(!rig.api->connected);

        // The choice: the chosen server's lines, local ones first; the local
        // line is the one that answers.
        const auto pinged = runTask(rig.api->ping());
        QVERIFY(*pinged.value);
        QVERIFY(rig.api->connected);
        const QString serverLine = rig.media.baseUrl();
        // The four lines are candidates; currentHostUrl() must name the one that answered, here
        // the first.
        QCOMPARE(rig.config->hosts.size(), 4);
        QCOMPARE(rig.config->hosts.at(0), serverLine);
        QCOMPARE(currentHostUrl(*rig.api), serverLine);

        // From now on a sign-in only renews the token.
        const auto again = runTask(rig.api->login());
        QVERIFY(!again.failed());
        QVERIFY(*again.value);
        // Still one listing, so the stored servers are reused. The renewing sign-in sends the
        // token of the first one in its header.
        QCOMPARE(rig.account.requestsTo(u"/api/v2/resources"_s).size(), 1);
        QCOMPARE(rig.account.requestsTo(u"/api/v2/users/signin"_s).last().header(u"X-Plex-Token"_s),
                 kToken);
    }

    void verificationCode()
    {
        PlexRig rig;
        rig.account.setRequiresVerificationCode(true);
        const auto first = runTask(rig.api->login());
        // The request for a code has to surface as its own type, so that a caller can ask for the
        // code and try again. Until then nothing is kept: no token and no save.
        QCOMPARE(failureType(first), MSExceptionType::twoFactorRequired);
        QCOMPARE(first.failureAs<HttpError>()->message(), u"Please enter the verification code"_s);
        QCOMPARE(rig.config->currentCredential()->token, std::nullopt);
        QCOMPARE(rig.saves, 0);

        // The code is set on the credential and the same connector is asked again. It then travels
        // in the sign-in body under verificationCode.
        rig.config->currentCredential()->otpCode =
            QString::fromUtf16(FakePlexAccountService::kVerificationCode);
        const auto second = runTask(rig.api->login());
        QCOMPARE(failureType(second), MSExceptionType::pleaseSelectPlexServer);
        const QJsonObject form =
            QJsonDocument::fromJson(rig.account.requestsTo(u"/api/v2/users/signin"_s).last().body)
                .object();
        QCOMPARE(form.value(u"verificationCode"_s).toString(), u"123456"_s);
    }

    void refusedSignInIsAPlainFailure()
    {
        PlexRig rig;
        rig.config->currentCredential()->password = u"wrong"_s;
        const auto outcome = runTask(rig.api->login());
        // A wrong password keeps the general badResponse kind and carries no error of its own.
        // That separates it from the verification case, which arrives as a refused sign-in too.
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::badResponse);
        QCOMPARE(error->error(), std::nullopt);
        QCOMPARE(rig.config->plexResources, std::nullopt);
    }

    void signInIsNotRedirectedElsewhere()
    {
        // The sign-in body holds the password: a redirect to another origin
        // must not carry it there.
        FakeHttpServer elsewhere;
        // This server would answer a sign-in with a valid account document. If the redirect were
        // followed, the login would obtain a token and the checks below would fail.
        elsewhere.route(u""_s, u"*"_s, FakeResponse::xml(plexFixture(u"account/signin.xml"_s)));
        FakeHttpServer service;
        // 307 tells a client to repeat the request with the same method and body, which is the
        // case where the password would travel along.
        service.route(
            u"POST"_s, u"/api/v2/users/signin"_s,
            FakeResponse::redirect(elsewhere.url(u"api/v2/users/signin"_s).toEncoded(), 307));
        PlexRig rig;
        // Set after the rig is built, because its constructor has just pointed the address at its
        // own fake.
        OutsideServices::instance().plexAccountService = service.baseUrl();
        QVERIFY(runTask(rig.api->login()).failed());
        QCOMPARE(elsewhere.requestCount(), 0);
        QCOMPARE(rig.config->currentCredential()->token, std::nullopt);
    }

    void runnerServesTheGeneratedLibrary()
    {
        // The fake-server runner's Plex: account service and media server on one port.
        const FakeLibrary library(60);
        FakeHttpServer server;
        const FakeAccount account{u"velloria"_s, u"pass word&1"_s};
        // The installer is looked up by the kind's name and is checked for being empty before it
        // is called. Sign-in, choice and library reads then all run against the same port.
        const FakeKindInstaller install = fakeKindInstaller(u"plex"_s);
        QVERIFY(install);
        install(server, library, account);
        OutsideServices::instance().plexAccountService = server.baseUrl();

        MusicServerClient client;
        auto config =
            ServerConfig::create(QList{ServerCredential(account.username, account.password)},
                                 QStringList(), MusicServerType::plex);
        auto api = std::dynamic_pointer_cast<PlexApi>(serverConnector(config, client.httpClient()));
        QCOMPARE(failureType(runTask(api->login())), MSExceptionType::pleaseSelectPlexServer);
        QVERIFY(*runTask(api->ping()).value);
        QCOMPARE(currentHostUrl(*api), server.baseUrl());
        // 1000 is more than the 60 songs, so one call must return the whole library. The other
        // lists are compared with the generated library by size in the same way.
        const auto songs = runTask(api->getSongs(1000, 0));
        QCOMPARE(songs.value->size(), library.songs.size());
        QCOMPARE(songs.value->first().title, library.songs.first().title);
        QCOMPARE(runTask(api->getAlbums(0, 1000, {})).value->size(), library.albums.size());
        QCOMPARE(runTask(api->getArtists()).value->size(), library.artists.size());
        const auto playlists = runTask(api->getPlaylists());
        QCOMPARE(playlists.value->size(), library.playlists.size());
        QCOMPARE(runTask(api->getPlaylistSongs(playlists.value->first().id)).value->size(),
                 library.playlists.first().songs.size());
    }

    void accountWithoutServers()
    {
        PlexRig rig;
        rig.account.setResourcesFixture(u"resources-players-only.xml"_s);
        const auto outcome = runTask(rig.api->login());
        // A listing with players alone is not an error: login() succeeds with false, and neither a
        // server list nor a selection is stored.
        QVERIFY(!outcome.failed());
        QCOMPARE(*outcome.value, false);
        QCOMPARE(rig.config->plexResources, std::nullopt);
        QCOMPARE(rig.config->selectedPlexResourceName, std::nullopt);
    }

    void sharedServerUsesItsRemoteLine()
    {
        PlexRig rig;
        runTask(rig.api->login());
        // Login has preselected Home Server; overwriting the name before ping() is how another
        // server is chosen.
        rig.config->selectedPlexResourceName = u"Friend Server"_s;
        const auto pinged = runTask(rig.api->ping());
        QVERIFY(*pinged.value);
        // Its local connection is skipped; the remote one's URI and plain
        // address are the same line.
        QCOMPARE(rig.config->hosts, (QStringList{rig.media.baseUrl(), rig.media.baseUrl()}));
    }

    void pingWithoutAReachableChoice()
    {
        PlexRig rig;
        runTask(rig.api->login());
        QVERIFY(*runTask(rig.api->ping()).value);
        // The last part of this test expects the index back at 0 once the host list has become
        // empty.
        rig.api->hostIndex = 3;

        // A stored choice that matches no resource: the sign-in is renewed,
        // resources are not fetched again, and there is nothing to reach.
        rig.config->selectedPlexResourceName = u"Sold Server"_s;
        const auto stale = runTask(rig.api->ping());
        QCOMPARE(*stale.value, false);
        // Two sign-ins: the one at the start and the renewal by this ping. The ping in between had
        // a valid choice and needed none.
        QCOMPARE(rig.account.requestsTo(u"/api/v2/users/signin"_s).size(), 2);
        QCOMPARE(rig.account.requestsTo(u"/api/v2/resources"_s).size(), 1);

        // A resource without connections: connected, but no line answers.
        PlexResource bare;
        bare.name = u"Bare"_s;
        bare.provides = u"server"_s;
        bare.owned = true;
        rig.config->plexResources->append(bare);
        rig.config->selectedPlexResourceName = u"Bare"_s;
        // Cleared, so that finding it true afterwards proves that this ping set it: a matched
        // server counts as connected even if it has no address to try.
        rig.api->connected = false;
        QCOMPARE(*runTask(rig.api->ping()).value, false);
        QVERIFY(rig.api->connected);
        QVERIFY(rig.config->hosts.isEmpty());
        QCOMPARE(rig.api->hostIndex, 0); // not left pointing past the new lines
        QCOMPARE(currentHostUrl(*rig.api), QString());
    }

    // An answer becomes twoFactorRequired when the request belongs to the plex kind, the status is
    // 401, and the body is XML with a declaration and an error of code 1029. The rows take these
    // conditions away one at a time, and wherever one is missing the plain failure must come
    // through unchanged.
    void interceptor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("becomesTwoFactor");
        QTest::addColumn<QString>("message");

        const QByteArray twoErrors = plexFixture(u"account/signin-verification-required.xml"_s);
        // The matching code is not in the first error of this document, so looking at the first
        // entry alone would miss it.
        QTest::newRow("second error asks for the code")
            << u"plex"_s << 401 << twoErrors << true << u"Please enter the verification code"_s;
        // Without a message attribute the conversion still happens, with an empty message.
        QTest::newRow("code without a message")
            << u"plex"_s << 401
            << QByteArray("<?xml version=\"1.0\"?><errors><error code=\"1029\"/></errors>") << true
            << QString();
        QTest::newRow("other code")
            << u"plex"_s << 401 << plexFixture(u"account/signin-refused.xml"_s) << false
            << QString();
        QTest::newRow("json body")
            << u"plex"_s << 401 << QByteArray(R"({"errors":[{"code":1029}]})") << false
            << QString();
        QTest::newRow("xml without declaration")
            << u"plex"_s << 401 << QByteArray("<errors><error code=\"1029\"/></errors>") << false
            << QString();
        QTest::newRow("broken xml")
            << u"plex"_s << 401 << QByteArray("<?xml version=\"1.0\"?><errors>") << false
            << QString();
        QTest::newRow("not 401") << u"plex"_s << 403 << twoErrors << false << QString();
        QTest::newRow("another kind's request")
            << u"jellyfin"_s << 401 << twoErrors << false << QString();
    }
    void interceptor()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, becomesTwoFactor);
        QFETCH(QString, message);

        FakeHttpServer server;
        server.route(u"POST"_s, u"/api/v2/users/signin"_s, FakeResponse::xml(body, status));
        HttpClient client;
        client.addInterceptor(std::make_shared<PlexInterceptor>());
        HttpRequest request;
        request.method = u"POST"_s;
        request.url = server.url(u"api/v2/users/signin"_s);
        // This entry tells the interceptor which kind of server the request belongs to; the
        // address is the same in both cases.
        request.extra = {{u"type"_s, kind}};
        request.responseType = HttpResponseType::plain;
        const auto outcome = runTask(client.send(request));
        const HttpError *error = outcome.failureAs<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->response()->statusCode, status); // the answer is kept either way
        if (becomesTwoFactor) {
            QCOMPARE(error->error()->type, MSExceptionType::twoFactorRequired);
            QCOMPARE(error->message(), message);
        } else {
            QCOMPARE(error->error(), std::nullopt);
            QCOMPARE(error->kind(), HttpErrorKind::badResponse);
        }
    }

    void songLists()
    {
        PlexRig rig;
        rig.connect();
        const auto songs = runTask(rig.api->getSongs(500, 0));
        QCOMPARE(songs.value->size(), 4);
        QCOMPARE(songs.value->at(0).title, u"Runaway"_s);
        const FakeRequest first = rig.onlyRequest(u"/library/sections/3/all"_s);
        QCOMPARE(
            keysOf(first.query),
            (QStringList{u"type"_s, u"sort"_s, u"includeCollections"_s, u"includeExternalMedia"_s,
                         u"X-Plex-Container-Start"_s, u"X-Plex-Container-Size"_s}));
        // The type parameter tells the lists apart on one path: 10 for songs, 9 for the albums
        // below and 8 for the artists in artistPages().
        QCOMPARE(first.queryValue(u"type"_s), u"10"_s);
        QCOMPARE(first.queryValue(u"sort"_s), u"addedAt"_s);
        QCOMPARE(first.header(u"X-Plex-Token"_s), kToken);
        QCOMPARE(first.header(u"X-Plex-Client-Identifier"_s), u"device-7"_s);

        // The section was looked up once, with the first music section kept.
        rig.media.clearRequests();
        // getSongs() takes the end first and the start second, and the size sent is their
        // difference: 1000 and 500 give start 500 and size 500. The true in SongQuery asks for
        // starred songs, which goes out as a userRating of 10, the same value that star() writes.
        const auto starredPage = runTask(
            rig.api->getSongs(1000, 500, SongQuery{Sort::title, std::nullopt, true, false}));
        QVERIFY(!starredPage.failed());
        QCOMPARE(rig.media.requestsTo(u"/library/sections"_s).size(), 0);
        const FakeRequest paged = rig.onlyRequest(u"/library/sections/3/all"_s);
        QCOMPARE(paged.queryValue(u"X-Plex-Container-Start"_s), u"500"_s);
        QCOMPARE(paged.queryValue(u"X-Plex-Container-Size"_s), u"500"_s);
        QCOMPARE(paged.queryValue(u"sort"_s), u"titleSort"_s);
        QCOMPARE(paged.queryValue(u"userRating"_s), u"10"_s);

        rig.media.clearRequests();
        // An end before the start gives a size of 0, not -500.
        runTask(rig.api->getSongs(500, 1000));
        QCOMPARE(
            rig.onlyRequest(u"/library/sections/3/all"_s).queryValue(u"X-Plex-Container-Size"_s),
            u"0"_s);

        rig.media.clearRequests();
        // Five songs are wanted but 30 are asked for, sorted by falling ratingCount. Two come
        // back, fewer than either number.
        const auto top = runTask(rig.api->getTopSongs(u"900"_s, u"Aurora"_s, 5));
        QCOMPARE(top.value->size(), 2);
        const FakeRequest topRequest = rig.onlyRequest(u"/library/sections/3/all"_s);
        QCOMPARE(topRequest.queryValue(u"sort"_s), u"ratingCount:desc"_s);
        QCOMPARE(topRequest.queryValue(u"artist.id"_s), u"900"_s);
        QCOMPARE(topRequest.queryValue(u"X-Plex-Container-Start"_s), u"0"_s);
        QCOMPARE(topRequest.queryValue(u"X-Plex-Container-Size"_s), u"30"_s);

        rig.media.clearRequests();
        // getAlbums() takes the start first, unlike getSongs(). Random order shows as the absence
        // of a sort parameter.
        const auto albums = runTask(rig.api->getAlbums(0, 50, {Sort::random}));
        QCOMPARE(albums.value->size(), 3);
        const FakeRequest albumRequest = rig.onlyRequest(u"/library/sections/3/all"_s);
        QCOMPARE(albumRequest.queryValue(u"type"_s), u"9"_s);
        QCOMPARE(albumRequest.queryValue(u"includeAdvanced"_s), u"1"_s);
        QCOMPARE(albumRequest.queryValue(u"sort"_s), std::nullopt);

        // Neither of these two calls reaches the server: similar songs come back as an empty list
        // and deletion fails, and the one recorded request is still the album page.
        QCOMPARE(runTask(rig.api->getSimilarSongs(u"2001"_s, 10)).value->size(), 0);
        QVERIFY(runTask(rig.api->deleteItems({u"2001"_s})).failed());
        QCOMPARE(rig.media.requests().size(), 1);
    }

    // Items with only what the server always writes are read; an item without
    // its rating key (or a track without its media part) is left out, with a
    // warning that names the attribute alone, and the rest of its list stays.
    void itemsWithoutTheirKeyAreLeftOut_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("missing");
        // The media element that makes a track readable. The first track row has it but lacks the
        // key, the second has the key but lacks this.
        const QString part = u"<Media><Part key=\"/library/parts/9/f.mp3\"/></Media>"_s;
        const QString track = u"<Track ratingKey=\"5001\" key=\"/library/metadata/5001\" "
                              u"type=\"track\" title=\"Only\">"_s +
                              part + u"</Track>"_s;
        QTest::newRow("tracks without a key")
            << u"tracks"_s
            << QStringList{u"<Track type=\"track\" title=\"Hidden Gem\">"_s + part + u"</Track>"_s,
                           track}
            << u"ratingKey"_s;
        QTest::newRow("tracks without media")
            << u"tracks"_s
            << QStringList{u"<Track ratingKey=\"5003\" type=\"track\" title=\"Hidden Gem\"/>"_s,
                           track}
            << u"Media"_s;
        QTest::newRow("albums")
            << u"albums"_s
            << QStringList{u"<Directory type=\"album\" title=\"Hidden Gem\"/>"_s,
                           u"<Directory ratingKey=\"5001\" type=\"album\" "
                           u"title=\"Only\"/>"_s}
            << u"ratingKey"_s;
        // A first page of artists that are all left out is not the end of the list.
        QStringList artists(500, u"<Directory type=\"artist\" title=\"Hidden Gem\"/>"_s);
        // The 501st artist is the sole usable one. The first page of 500 yields nothing after
        // filtering, so paging has to go by what the server sent and not by how many items were
        // kept.
        artists << u"<Directory ratingKey=\"5001\" type=\"artist\" title=\"Only\"/>"_s;
        QTest::newRow("artists, a whole page left out")
            << u"artists"_s << artists << u"ratingKey"_s;
        QTest::newRow("playlists")
            << u"playlists"_s
            << QStringList{u"<Playlist type=\"playlist\" title=\"Hidden Gem\"/>"_s,
                           u"<Playlist ratingKey=\"5001\" type=\"playlist\" title=\"Only\"/>"_s}
            << u"ratingKey"_s;
    }

    // Puts the row's items into the matching list of the fake library, reads that list through the
    // connector and reduces the result to pairs of id and name. Whatever the kind, the single
    // entry "5001 Only" must remain.
    void itemsWithoutTheirKeyAreLeftOut()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        QFETCH(QString, missing);
        FakePlexLibrary library = FakePlexLibrary::fromFixtures();
        QList<XmlElement> elements;
        for (const QString &item : std::as_const(items))
            elements.append(parsePlexXml(item));
        // Just the list under test is replaced; the sections of the fixture library stay, so the
        // connector still finds its music section.
        if (list == u"tracks"_s)
            library.tracks = elements;
        else if (list == u"albums"_s)
            library.albums = elements;
        else if (list == u"artists"_s)
            library.artists = elements;
        else
            library.playlists = elements;
        LogCapture log;
        PlexRig rig(std::move(library));
        rig.connect();

        QStringList read;
        if (list == u"tracks"_s) {
            const QList<Song> songs = *runTask(rig.api->getSongs(500, 0)).value;
            for (const Song &song : songs)
                read << song.id + u' ' + song.title;
            // The track has no year attribute, and 1970 is what it reads as then. The media source
            // id is the key of its part.
            QCOMPARE(songs.first().year, std::optional(1970));
            QCOMPARE(songs.first().mediaSourceId, std::optional(u"/library/parts/9/f.mp3"_s));
        } else if (list == u"albums"_s) {
            // The list is copied into a QList of its own before the loop. The outcome of runTask()
            // is a temporary, and a loop directly over its value would run over a list that is
            // already destroyed. The artist and playlist branches do the same.
            for (const Album &album : QList<Album>(*runTask(rig.api->getAlbums(0, 500, {})).value))
                read << album.id + u' ' + album.title;
        } else if (list == u"artists"_s) {
            for (const Artist &artist : QList<Artist>(*runTask(rig.api->getArtists()).value))
                read << artist.id + u' ' + artist.name;
        } else {
            for (const Playlist &playlist :
                 QList<Playlist>(*runTask(rig.api->getPlaylists()).value))
                read << playlist.id + u' ' + playlist.name;
        }
        QCOMPARE(read, QStringList{u"5001 Only"_s});
        // The text repeats the reader's log message with the attribute name in quotes, so it has
        // to change together with that message.
        QVERIFY(log.contains(u"缺少 \""_s + missing + u"\""_s));
        QVERIFY(!log.contains(u"Hidden Gem"_s));
    }

    void withoutMusicSection()
    {
        FakePlexLibrary library = FakePlexLibrary::fromFixtures();
        // The directory has a key and a title but no type, so it does not count as a music section
        // even though it is called Music.
        library.sections = parsePlexXml(
            u"<MediaContainer><Directory key=\"3\" title=\"Music\"/></MediaContainer>"_s);
        PlexRig rig(std::move(library));
        rig.connect();
        QCOMPARE(runTask(rig.api->getSongs(10, 0)).value->size(), 0);
        QCOMPARE(runTask(rig.api->getAlbums(0, 10, {})).value->size(), 0);
        QCOMPARE(runTask(rig.api->getArtists()).value->size(), 0);
        // Nothing was found, so every call asked again, and nothing else.
        QCOMPARE(rig.media.requestsTo(u"/library/sections"_s).size(), 3);
        QCOMPARE(rig.media.requests().size(), 3);
        // A server without a music section still gives its info, with a count of 0 and no scan
        // time, instead of failing.
        const auto info = runTask(rig.api->getServerInfo());
        QCOMPARE(info.value->scanStatus->scanning, false);
        QCOMPARE(info.value->scanStatus->count, 0);
        QCOMPARE(info.value->scanStatus->lastScan, std::nullopt);
    }

    void artistPages()
    {
        FakePlexLibrary library = FakePlexLibrary::fromFixtures();
        library.artists.clear();
        for (int i = 0; i < 1200; ++i) {
            XmlElement artist;
            artist.name = u"Directory"_s;
            artist.attributes = {{u"ratingKey"_s, QString::number(10000 + i)},
                                 {u"title"_s, u"Artist %1"_s.arg(i)}};
            library.artists.append(artist);
        }
        PlexRig rig(std::move(library));
        rig.connect();
        const auto artists = runTask(rig.api->getArtists());
        QCOMPARE(artists.value->size(), 1200);
        QStringList starts;
        for (const FakeRequest &request : rig.media.requestsTo(u"/library/sections/3/all"_s)) {
            starts.append(request.queryValue(u"X-Plex-Container-Start"_s).value_or(QString()));
            QCOMPARE(request.queryValue(u"X-Plex-Container-Size"_s), u"500"_s);
            QCOMPARE(request.queryValue(u"type"_s), u"8"_s);
        }
        // 1200 artists make two full pages and one of 200, and a fourth page is still asked for at
        // 1500, past the end. The starts are compared unsorted, so the pages must also be
        // requested in rising order.
        QCOMPARE(starts, (QStringList{u"0"_s, u"500"_s, u"1000"_s, u"1500"_s}));

        // A failed page fails the whole list: the first 500 are not the library.
        rig.media.failWhen([](const FakeRequest &request) {
            return request.queryValue(u"X-Plex-Container-Start"_s) == u"500"_s;
        });
        const auto partial = runTask(rig.api->getArtists());
        QVERIFY(partial.failed());
        // This 500 is the HTTP status of the fake's failure, not the page start that triggered it.
        QCOMPARE(partial.failureAs<HttpError>()->response()->statusCode, 500);
    }

    void singleItems()
    {
        PlexRig rig;
        rig.connect();
        const auto song = runTask(rig.api->getSong(u"2002"_s));
        QCOMPARE(song.value->value().title, u"Running with the Wolves"_s);
        const FakeRequest songRequest = rig.onlyRequest(u"/library/metadata/2002"_s);
        QCOMPARE(songRequest.queryValue(u"includeRelated"_s), u"1"_s);
        QCOMPARE(songRequest.queryValue(u"checkFiles"_s), u"1"_s);
        // A song lookup asks for related items and a file check but not for a new analysis; the
        // artist lookup below does send the refresh parameters.
        QCOMPARE(songRequest.queryValue(u"asyncRefreshAnalysis"_s), std::nullopt);

        const auto artist = runTask(rig.api->getArtist(u"900"_s));
        const Artist aurora = artist.value->value();
        QCOMPARE(aurora.biography, u"Norwegian singer and songwriter."_s);
        QCOMPARE(aurora.similarArtists.size(), 2); // the first artist hub only
        QCOMPARE(aurora.similarArtists.at(1).name, u"Björk"_s);
        const FakeRequest artistRequest = rig.onlyRequest(u"/library/metadata/900"_s);
        QCOMPARE(artistRequest.queryValue(u"asyncRefreshAnalysis"_s), u"1"_s);
        QCOMPARE(artistRequest.queryValue(u"asyncRefreshLocalMediaAgent"_s), u"1"_s);

        const auto album = runTask(rig.api->getAlbum(u"1001"_s));
        // The rating has a fraction, so it must not pass through an integer on the way.
        QCOMPARE(album.value->value().rating, 7.5);
        // An artist without a Related element keeps no similar artists.
        QCOMPARE(runTask(rig.api->getArtist(u"901"_s)).value->value().similarArtists.size(), 0);

        // Ids go into the path encoded; an empty reply is no item.
        const auto odd = runTask(rig.api->getSong(u"a b/c?d"_s));
        QVERIFY(odd.failed()); // the fake knows no such item
        // Without encoding, the slash would split the id into two path parts and its question mark
        // would start the query. The expected text ends with the plain question mark after the id,
        // where the real query begins.
        QVERIFY(
            rig.media.requests().last().target.startsWith(u"/library/metadata/a%20b%2Fc%3Fd?"_s));
    }

    void emptyMetadataReplyIsNoItem()
    {
        FakePlexLibrary library = FakePlexLibrary::fromFixtures();
        // A container without items differs from an unknown id: the call succeeds and its value is
        // an empty optional, for songs, albums and artists alike.
        library.metadataOverrides.insert(u"404"_s, parsePlexXml(u"<MediaContainer size=\"0\"/>"_s));
        PlexRig rig(std::move(library));
        rig.connect();
        QCOMPARE(*runTask(rig.api->getSong(u"404"_s)).value, std::nullopt);
        QCOMPARE(*runTask(rig.api->getAlbum(u"404"_s)).value, std::nullopt);
        QCOMPARE(*runTask(rig.api->getArtist(u"404"_s)).value, std::nullopt);
    }

    void serverInfo()
    {
        PlexRig rig;
        rig.connect();
        // The login inside connect() has already caused a save, so the count is compared with this
        // value and not with zero.
        const int savesBefore = rig.saves;
        const auto outcome = runTask(rig.api->getServerInfo());
        const MusicServerInfo info = *outcome.value;
        QCOMPARE(info.status, u"ok"_s);
        QCOMPARE(info.type, u"Plex Media Server"_s);
        QCOMPARE(info.serverVersion, u"1.40.2.8395-c67dce28e"_s);
        QCOMPARE(info.scanStatus->scanning, true);
        QCOMPARE(info.scanStatus->count, 4);
        QCOMPARE(info.scanStatus->folderCount, 0);
        QCOMPARE(info.scanStatus->lastScan, QDateTime::fromSecsSinceEpoch(1714611111));
        QCOMPARE(info.plexServerInfo->machineIdentifier, u"9f2e41c0a7b3d8e5"_s);
        QCOMPARE(rig.config->info->plexServerInfo->machineIdentifier, u"9f2e41c0a7b3d8e5"_s);
        QCOMPARE(rig.saves, savesBefore); // stored on the record, not saved
        const FakeRequest count = rig.onlyRequest(u"/library/sections/3/all"_s);
        // The request asks for a single item, so the count of 4 above has to come from the total
        // the server reports and not from the number of items received.
        QCOMPARE(count.queryValue(u"X-Plex-Container-Size"_s), u"1"_s);
        QCOMPARE(count.queryValue(u"type"_s), u"10"_s);
    }

    void playlists()
    {
        PlexRig rig;
        rig.connect();
        const auto lists = runTask(rig.api->getPlaylists());
        QCOMPARE(lists.value->size(), 2);
        QCOMPARE(lists.value->at(0).owner, u"alice"_s);
        QCOMPARE(rig.onlyRequest(u"/playlists"_s).queryValue(u"playlistType"_s), u"audio"_s);

        const auto entries = runTask(rig.api->getPlaylistSongs(u"5001"_s));
        QCOMPARE(entries.value->size(), 2);
        QCOMPARE(entries.value->at(1).removeId, u"2003"_s);
        QCOMPARE(rig.onlyRequest(u"/playlists/5001/items"_s).queryValue(u"type"_s), u"track"_s);

        // Creating needs the machine identifier: the status is read first.
        rig.media.clearRequests();
        // The title holds characters that have a meaning in a query, so it comes back whole only
        // if it was encoded.
        const auto created = runTask(rig.api->createPlaylist(u"Summer & Sun+?"_s));
        QVERIFY(!created.failed());
        const QString newId = created.value->value();
        QCOMPARE(rig.media.requests().first().path, u"/"_s);
        const FakeRequest create = rig.media.requests().last();
        QCOMPARE(create.method, u"POST"_s);
        QCOMPARE(create.queryValue(u"title"_s), u"Summer & Sun+?"_s);
        QCOMPARE(create.queryValue(u"uri"_s),
                 u"server://9f2e41c0a7b3d8e5/com.plexapp.plugins.library/library/metadata/"_s);
        QCOMPARE(create.queryValue(u"smart"_s), u"0"_s);

        // Songs to add win over a new name in the same call.
        rig.media.clearRequests();
        QVERIFY(*runTask(rig.api->updatePlaylist(
                             newId, PlaylistChanges{u"Renamed"_s, {u"2001"_s, u"2004"_s}, {}}))
                     .value);
        QCOMPARE(rig.media.requests().size(), 1); // the identifier is known now
        const FakeRequest add = rig.media.requests().first();
        QCOMPARE(add.method, u"PUT"_s);
        QCOMPARE(add.path, u"/playlists/%1/items"_s.arg(newId));
        QCOMPARE(keysOf(add.query), QStringList{u"uri"_s});
        QCOMPARE(
            add.queryValue(u"uri"_s),
            u"server://9f2e41c0a7b3d8e5/com.plexapp.plugins.library/library/metadata/2001,2004"_s);
        // The fake stores the entries it was sent, so the effect is checked as well as the
        // request: both ids arrived, in the given order.
        QCOMPARE(rig.media.library().playlistEntries.value(newId),
                 (QStringList{u"2001"_s, u"2004"_s}));

        rig.media.clearRequests();
        // Removal takes one DELETE for each entry, in the order given. As with adding, the new
        // name is not sent; a rename would show up as a third request.
        runTask(rig.api->updatePlaylist(newId,
                                        PlaylistChanges{u"Renamed"_s, {}, {u"2004"_s, u"2001"_s}}));
        QCOMPARE(rig.media.requests().size(), 2);
        QCOMPARE(rig.media.requests().at(0).path, u"/playlists/%1/items/2004"_s.arg(newId));
        QCOMPARE(rig.media.requests().at(1).method, u"DELETE"_s);
        QVERIFY(rig.media.library().playlistEntries.value(newId).isEmpty());

        rig.media.clearRequests();
        // No change means no request, and the call still answers true. The rename after it goes
        // out because nothing else is passed with it.
        QVERIFY(*runTask(rig.api->updatePlaylist(newId, {})).value);
        QCOMPARE(rig.media.requests().size(), 0);
        runTask(rig.api->updatePlaylist(newId, PlaylistChanges{u"Renamed"_s, {}, {}}));
        QCOMPARE(rig.onlyRequest(u"/playlists/%1"_s.arg(newId)).queryValue(u"title"_s),
                 u"Renamed"_s);

        QVERIFY(*runTask(rig.api->deletePlaylist(newId)).value);
        QCOMPARE(rig.media.requests().last().method, u"DELETE"_s);
        // Back to the two lists the fixture started with, so the created one is gone from the
        // server.
        QCOMPARE(runTask(rig.api->getPlaylists()).value->size(), 2);
    }

    void ratingsAndPlays()
    {
        PlexRig rig;
        rig.connect();
        QVERIFY(*runTask(rig.api->setRating(7, ItemIds{std::nullopt, u"1000"_s, u"900"_s})).value);
        const FakeRequest rate = rig.media.requests().last();
        QCOMPARE(rate.method, u"PUT"_s);
        QCOMPARE(rate.path, u"/:/rate"_s);
        QCOMPARE(rate.queryValue(u"key"_s), u"1000"_s); // the album, the first id given
        QCOMPARE(rate.queryValue(u"identifier"_s), u"com.plexapp.plugins.library"_s);
        QCOMPARE(rate.queryValue(u"rating"_s), u"7"_s);

        // A star goes out as a rating of 10 and its removal as a rating of 0, under the same key
        // that setRating() uses, so starring replaces a rating given before. The song's id wins
        // over the album's id passed with it.
        runTask(rig.api->star(ItemIds{u"2002"_s, u"1000"_s, std::nullopt}));
        QCOMPARE(rig.media.requests().last().queryValue(u"key"_s), u"2002"_s);
        QCOMPARE(rig.media.requests().last().queryValue(u"rating"_s), u"10"_s);
        const auto starred = runTask(rig.api->getSong(u"2002"_s));
        QVERIFY(starred.value->value().starred);
        runTask(rig.api->unstar(ItemIds{u"2002"_s, std::nullopt, std::nullopt}));
        QCOMPARE(rig.media.requests().last().queryValue(u"rating"_s), u"0"_s);

        const int before = rig.media.requests().size();
        // With no id there is nothing to rate: the call fails before a request, which the
        // unchanged count shows.
        QCOMPARE(failureType(runTask(rig.api->setRating(5, {}))),
                 MSExceptionType::missingParameter);
        QCOMPARE(rig.media.requests().size(), before);

        QVERIFY(!runTask(rig.api->scrobble(u"2004"_s, true, 1700000000000)).failed());
        const FakeRequest play = rig.media.requests().last();
        QCOMPARE(play.path, u"/:/scrobble"_s);
        // The exact key list shows that the time passed to scrobble() is not sent. The play itself
        // is confirmed by reading the song again.
        QCOMPARE(keysOf(play.query), (QStringList{u"key"_s, u"identifier"_s}));
        QCOMPARE(runTask(rig.api->getSong(u"2004"_s)).value->value().playCount, 1);
    }

    void lyrics()
    {
        PlexRig rig;
        rig.connect();
        // Stream 81 is unknown to the server: that stream gives no lyric.
        const auto found = runTask(rig.api->getLyrics(
            u"Aurora"_s, 1, u"/library/parts/4002/1/file.mp3,4100,81"_s, u"2002"_s, u"Wolves"_s));
        // The media source id carries more than a path: after the first comma come the ids of
        // lyric streams, here 4100 and 81. Both are requested, and the one that fails is dropped
        // without failing the call.
        QCOMPARE(found.value->size(), 1);
        const LyricsInfo lyric = found.value->first();
        QCOMPARE(lyric.id, u"4100"_s);
        QCOMPARE(lyric.plugin, u"com.plexapp.agents.lyricfind"_s);
        // Title and artist are the ones passed to getLyrics(); the song's title on the server is
        // longer than "Wolves".
        QCOMPARE(lyric.title, u"Wolves"_s);
        QCOMPARE(lyric.artist, u"Aurora"_s);
        QVERIFY(lyric.lyric.startsWith(u"[00:00.00] Howling at the moon\n"_s));
        QCOMPARE(rig.onlyRequest(u"/library/streams/4100"_s).queryValue(u"format"_s), u"xml"_s);
        QCOMPARE(rig.media.requestsTo(u"/library/streams/81"_s).size(), 1);

        rig.media.clearRequests();
        const auto none = runTask(
            rig.api->getLyrics(u"Aurora"_s, 1, u"/library/parts/1/f.mp3"_s, u"2001"_s, u"X"_s));
        // A source id without stream ids means there are no lyrics, so the answer is an empty list
        // and the server is not asked. A missing source id is a failure instead.
        QCOMPARE(none.value->size(), 0);
        QCOMPARE(rig.media.requests().size(), 0);
        QVERIFY(runTask(rig.api->getLyrics(u"A"_s, 1, std::nullopt, u"1"_s, u"X"_s)).failed());
    }

    void streamUrls()
    {
        PlexRig rig;
        rig.connect();
        const QString base = rig.media.baseUrl();
        // At origin quality the file itself is addressed: the path comes from the media source id
        // with the stream id after the comma cut off, and the wanted format mp3 leaves no trace in
        // the URL.
        const QString original =
            rig.api->getStreamUrl(u"2001"_s, AudioFormat::mp3,
                                  u"/library/parts/4001/169/file.flac,81"_s, AudioQuality::origin);
        QCOMPARE(original, base + u"library/parts/4001/169/file.flac?X-Plex-Token="_s + kToken +
                               u"&X-Plex-Platform=MacOSX"_s);
        // The player fetches it without headers: the token in the URL is enough.
        HttpClient plain;
        HttpRequest fetch;
        fetch.url = QUrl(original);
        fetch.responseType = HttpResponseType::bytes;
        QCOMPARE(runTask(plain.send(fetch)).value->statusCode, 200);

        // The reduced qualities go through the transcoder, which is given the song's metadata
        // path. That path is built from the id, so no media source id is needed.
        const QString low =
            rig.api->getStreamUrl(u"2001"_s, AudioFormat::mp3, std::nullopt, AudioQuality::low);
        QVERIFY(low.startsWith(
            base + u"music/:/transcode/universal/start?path=%2Flibrary%2Fmetadata%2F2001&"_s));
        QStringList keys;
        for (const auto &[key, value] : QUrlQuery(QUrl(low)).queryItems())
            keys.append(key);
        QCOMPARE(keys, (QStringList{u"path"_s, u"directPlay"_s, u"fastSeek"_s, u"musicBitrate"_s,
                                    u"session"_s, u"X-Plex-Client-Identifier"_s, u"X-Plex-Token"_s,
                                    u"X-Plex-Platform"_s, u"X-Plex-Platform-Version"_s,
                                    u"X-Plex-Device"_s}));
        QCOMPARE(queryOf(low, u"musicBitrate"_s), u"128"_s);
        QCOMPARE(queryOf(low, u"X-Plex-Client-Identifier"_s), u"device-7"_s);
        QCOMPARE(queryOf(low, u"X-Plex-Platform-Version"_s), u"Debian 12"_s);
        // The transcoder URL names iOS as its platform while the direct one names MacOSX. The
        // client identifier and the platform version come from the registry.
        QCOMPARE(queryOf(low, u"X-Plex-Platform"_s), u"iOS"_s);
        // The session has 16 characters and differs between two calls with the same arguments, so
        // transcoder URLs cannot be compared as whole strings.
        QCOMPARE(queryOf(low, u"session"_s).size(), 16);
        const QString again =
            rig.api->getStreamUrl(u"2001"_s, AudioFormat::mp3, std::nullopt, AudioQuality::low);
        QVERIFY(queryOf(again, u"session"_s) != queryOf(low, u"session"_s));
        // AudioFormat::origin does not lead to the original file here; the quality alone sets the
        // bit rate, and unknown gets the same 192 as standard.
        for (const auto &[quality, bitrate] :
             {std::pair{AudioQuality::high, u"320"_s}, std::pair{AudioQuality::higher, u"256"_s},
              std::pair{AudioQuality::standard, u"192"_s},
              std::pair{AudioQuality::unknown, u"192"_s}}) {
            QCOMPARE(
                queryOf(rig.api->getStreamUrl(u"1"_s, AudioFormat::origin, std::nullopt, quality),
                        u"musicBitrate"_s),
                bitrate);
        }
        // The original file is found through its part path, so origin quality without a media
        // source id has nothing to point to and throws.
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            rig.api->getStreamUrl(u"1"_s, AudioFormat::origin, std::nullopt, AudioQuality::origin));
    }

    void coverUrls()
    {
        PlexRig rig;
        rig.connect();
        // The image path is the last argument; without it there is no cover, even though an id is
        // given.
        QCOMPARE(rig.api->getCoverUrl(u"2001"_s, std::nullopt, std::nullopt, std::nullopt),
                 QString());

        const QString cover =
            rig.api->getCoverUrl(u"1000"_s, u"t"_s, u"a"_s, u"/library/metadata/1000/thumb/17"_s);
        QVERIFY(
            cover.startsWith(rig.media.baseUrl() +
                             u"photo/:/transcode?width=600&height=600&minSize=1&upscale=1&url="_s));
        // The token appears twice, in the outer query and inside the nested address. The masking
        // checked below has to catch both.
        QCOMPARE(queryOf(cover, u"url"_s),
                 u"/library/metadata/1000/thumb/17?X-Plex-Token="_s + kToken);
        QCOMPARE(queryOf(cover, u"X-Plex-Token"_s), kToken);

        // An image address elsewhere never gets the token.
        const QString foreign = rig.api->getCoverUrl(u"1"_s, std::nullopt, std::nullopt,
                                                     u"https://images.invalid/a.jpg"_s);
        // The nested address is compared whole, so a token appended to it would show.
        QCOMPARE(queryOf(foreign, u"url"_s), u"https://images.invalid/a.jpg"_s);

        // The image loader's request log shows the cover URL with neither the
        // token nor the one nested in "url".
        LogCapture log;
        // The logging interceptor goes on a client of its own, and the capture starts after the
        // URLs were built, so the log shows this fetch.
        HttpClient general;
        general.addInterceptor(
            std::make_shared<RequestLogInterceptor>([] { return std::optional<QString>(); }));
        HttpRequest fetch;
        fetch.url = QUrl(cover);
        fetch.responseType = HttpResponseType::bytes;
        QCOMPARE(runTask(general.send(fetch)).value->statusCode, 200);
        // The path must still appear: otherwise the check for the token would pass simply because
        // nothing was logged.
        QVERIFY(log.contains(u"photo/:/transcode"_s));
        QVERIFY(!log.text().contains(kToken));
        QVERIFY(!maskSecrets(cover).contains(kToken));

        // Nor does the failure that a catching caller logs.
        rig.media.failWhen(
            [](const FakeRequest &request) { return request.path == u"/photo/:/transcode"_s; });
        // The same URL now fails. The error is turned into text in three ways, by toString(),
        // what() and errorMessageOf(), and none may show the token. The path check proves that
        // toString() still names the request.
        const auto failed = runTask(general.send(fetch));
        const HttpError *error = failed.failureAs<HttpError>();
        QVERIFY(error);
        QVERIFY(error->toString().contains(u"photo/:/transcode"_s));
        QVERIFY(!error->toString().contains(kToken));
        QVERIFY(!QString::fromUtf8(error->what()).contains(kToken));
        QVERIFY(!errorMessageOf(*error).contains(kToken));
    }
};

VELLORIA_TEST_MAIN(TestPlex)
#include "tst_plex.moc"
