/*
 * Calls the write operations and URL builders of the Navidrome connector and checks the exact HTTP
 * request that results, or that none is sent. One fake server and one logged-in session serve the
 * whole class, and init() empties the request record before each test function, so a count of 1
 * refers to the call just made. Playlist changes go to /api/playlist, while stars, ratings, plays
 * and media go to /rest with a signature in the query. Tests that need an unusual answer start
 * their own fake, so the changed route does not reach the others.
 */
#include "navidromesession.h"
#include "servers/mserror.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The request's own parameters, after the six of the signature.
QueryParams ownParams(const FakeRequest &request)
{
    QueryParams out;
    // The filter goes by name and keeps the order of what remains, so comparisons with the result
    // are order-sensitive. A parameter of the operation itself that shared one of these names
    // would be dropped here.
    static const QStringList signature = {u"u"_s, u"t"_s, u"s"_s, u"f"_s, u"v"_s, u"c"_s};
    for (const auto &pair : request.query)
        if (!signature.contains(pair.first))
            out.append(pair);
    return out;
}

// Splits a built URL into decoded pairs in their order, so an encoded id can be compared with its
// plain form and the parameter order is checked too.
QueryParams queryOf(const QString &url)
{
    QueryParams out;
    for (const auto &[key, value] : QUrlQuery(QUrl(url)).queryItems(QUrl::FullyDecoded))
        out.append({key, value});
    return out;
}

} // namespace

class TestNavidromeWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_fake = std::make_unique<FakeNavidrome>(100);
        m_session = std::make_unique<NavidromeSession>(*m_fake);
        QVERIFY(m_session->logIn());
    }
    void cleanupTestCase()
    {
        // The session was built on a reference to the fake, so it goes first.
        m_session.reset();
        m_fake.reset();
    }
    // Runs after initTestCase() and again before each data row, so neither the login's requests
    // nor those of the previous row are counted.
    void init() { m_fake->server().clearRequests(); }

    void createPlaylistIsPrivate()
    {
        const TaskOutcome<std::optional<QString>> id =
            runTask(m_session->api->createPlaylist(u"Road trip"_s));
        QCOMPARE(*id.value, std::optional(u"pl-new"_s));
        const FakeRequest request = *m_fake->server().lastRequest();
        QCOMPARE(request.method + u' ' + request.path, u"POST /api/playlist"_s);
        // The body is compared byte for byte: the key order, the explicit null for the comment and
        // the false that makes the list private all count.
        QCOMPARE(request.body, QByteArray(R"({"comment":null,"name":"Road trip","public":false})"));
        QCOMPARE(request.header(u"content-type"_s), u"application/json"_s);
    }

    // The rows fix a precedence, since one call sends one request: songs to add beat removals and
    // a name, removals beat a name, and a name goes out when it stands alone. The first row passes
    // all three kinds of change and expects the POST with the songs. With no change at all a PUT
    // with null fields is still sent.
    void updatePlaylistSendsOneRequest_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QStringList>("add");
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("songs and a name: only the songs")
            << std::optional(u"New"_s) << QStringList{u"s1"_s, u"s2"_s} << QStringList{u"3"_s}
            << u"POST /api/playlist/pl1/tracks"_s << QByteArray(R"({"ids":["s1","s2"]})");
        QTest::newRow("a name alone")
            << std::optional(u"New"_s) << QStringList() << QStringList()
            << u"PUT /api/playlist/pl1"_s
            << QByteArray(R"({"comment":null,"name":"New","public":null})");
        QTest::newRow("nothing at all")
            << std::optional<QString>() << QStringList() << QStringList()
            << u"PUT /api/playlist/pl1"_s
            << QByteArray(R"({"comment":null,"name":null,"public":null})");
        // Positions count from zero in the app and from one on the server: 0 and 4 become id=1 and
        // id=5. The name in this row is not sent.
        QTest::newRow("removals count from one")
            << std::optional(u"New"_s) << QStringList() << QStringList{u"0"_s, u"4"_s}
            << u"DELETE /api/playlist/pl1/tracks?id=1&id=5"_s << QByteArray();
    }

    void updatePlaylistSendsOneRequest()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(QStringList, add);
        QFETCH(QStringList, remove);
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        PlaylistChanges changes;
        changes.name = name;
        changes.songIdsToAdd = add;
        changes.entryIdsToRemove = remove;
        const TaskOutcome<bool> outcome =
            runTask(m_session->api->updatePlaylist(u"pl1"_s, changes));
        QVERIFY(!outcome.failed());
        QVERIFY(*outcome.value);
        QCOMPARE(m_fake->server().requestCount(), 1);
        const FakeRequest sent = *m_fake->server().lastRequest();
        // The target includes the query string, which the path does not; the DELETE row carries
        // its positions there.
        QCOMPARE(sent.method + u' ' + sent.target, request);
        QCOMPARE(sent.body, body);
    }

    void removalOfANonPositionSendsNothing()
    {
        PlaylistChanges changes;
        // "2" alone would be a usable position. Together with an entry that is not a number the
        // whole call fails before a request, so no half of the removal is carried out.
        changes.entryIdsToRemove = {u"2"_s, u"entry-7"_s};
        QVERIFY(runTask(m_session->api->updatePlaylist(u"pl1"_s, changes)).failed());
        QCOMPARE(m_fake->server().requestCount(), 0);
    }

    void playlistWritesAnswerByStatus()
    {
        QVERIFY(*runTask(m_session->api->deletePlaylist(u"pl1"_s)).value);
        QCOMPARE(m_fake->server().lastRequest()->method, u"DELETE"_s);
        QCOMPARE(m_fake->server().lastRequest()->target, u"/api/playlist/pl1"_s);

        // A fake of its own, with two overridden routes. 204 and 202 both mean success in HTTP,
        // yet the calls must answer false, so a status somewhere in the 200s is not enough for
        // them.
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        fake.serve(u"DELETE"_s, u"/api/playlist/*"_s, FakeResponse::json("{}", 204));
        fake.serve(u"PUT"_s, u"/api/playlist/*"_s, FakeResponse::json("{}", 202));
        QVERIFY(!*runTask(session.api->deletePlaylist(u"p"_s)).value);
        QVERIFY(!*runTask(session.api->updatePlaylist(u"p"_s, {})).value);
    }

    // The operation text is translated into a call by the test function below. The method is the
    // last part of the /rest path, and params are what follows the signature, in order.
    void favouritesRatingsAndPlays_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QueryParams>("params");
        QTest::newRow("star a song")
            << u"star song"_s << u"star"_s << QueryParams{{u"id"_s, u"s1"_s}};
        QTest::newRow("unstar an album and an artist")
            << u"unstar album+artist"_s << u"unstar"_s
            << QueryParams{{u"albumId"_s, u"al1"_s}, {u"artistId"_s, u"ar1"_s}};
        // The call passes both s1 and al1, but a single id goes out, the song's.
        QTest::newRow("rate a song before its album")
            << u"rate song+album"_s << u"setRating"_s
            << QueryParams{{u"id"_s, u"s1"_s}, {u"rating"_s, u"4"_s}};
        QTest::newRow("rate an artist") << u"rate artist"_s << u"setRating"_s
                                        << QueryParams{{u"id"_s, u"ar1"_s}, {u"rating"_s, u"4"_s}};
        // Without ids the request is still sent, with an empty id.
        QTest::newRow("rate nothing") << u"rate none"_s << u"setRating"_s
                                      << QueryParams{{u"id"_s, u""_s}, {u"rating"_s, u"4"_s}};
        QTest::newRow("scrobble") << u"scrobble"_s << u"scrobble"_s
                                  << QueryParams{{u"id"_s, u"s1"_s},
                                                 {u"submission"_s, u"true"_s},
                                                 {u"time"_s, u"1717232400123"_s}};
    }

    void favouritesRatingsAndPlays()
    {
        QFETCH(QString, operation);
        QFETCH(QString, method);
        QFETCH(QueryParams, params);
        NavidromeApi &api = *m_session->api;
        const ItemIds song{u"s1"_s, u"al1"_s, std::nullopt};
        // Starts as true because the scrobble branch checks its outcome for failure alone and sets
        // no answer. That branch is the final else, so a new row with a mistyped operation would
        // end up there.
        bool answer = true;
        if (operation == u"star song")
            answer = *runTask(api.star({u"s1"_s, std::nullopt, std::nullopt})).value;
        else if (operation == u"unstar album+artist")
            answer = *runTask(api.unstar({std::nullopt, u"al1"_s, u"ar1"_s})).value;
        else if (operation == u"rate song+album")
            answer = *runTask(api.setRating(4, song)).value;
        else if (operation == u"rate artist")
            answer = *runTask(api.setRating(4, {std::nullopt, std::nullopt, u"ar1"_s})).value;
        else if (operation == u"rate none")
            answer = *runTask(api.setRating(4, {})).value;
        else
            QVERIFY(!runTask(api.scrobble(u"s1"_s, false, 1717232400123)).failed());
        QVERIFY(answer);
        QCOMPARE(m_fake->server().requestCount(), 1);
        const FakeRequest sent = *m_fake->server().lastRequest();
        QCOMPARE(sent.path, u"/rest/"_s + method);
        QCOMPARE(ownParams(sent), params);
        // The salt in the query has to be the one the fake gave out last, which ties the signature
        // to the current login.
        QCOMPARE(sent.queryValue(u"s"_s), m_fake->lastSalt());
    }

    void ratingAnsweredOtherwiseIsFalse()
    {
        FakeNavidrome fake;
        NavidromeSession session(fake);
        QVERIFY(session.logIn());
        // With a 202 answer the outcome is no failure, but its value is false. The single recorded
        // request shows that the rating is not sent again.
        fake.serve(u"GET"_s, u"/rest/setRating"_s, FakeResponse::json({}, 202));
        const TaskOutcome<bool> rating = runTask(session.api->setRating(5, {u"s1"_s, {}, {}}));
        QVERIFY(!rating.failed());
        QVERIFY(!*rating.value);
        QCOMPARE(fake.server().requestsTo(u"/rest/setRating"_s).size(), 1);
    }

    // The bit rate follows the quality: low 128, standard 192, higher 256, high 320, and unknown
    // falls back to 192. Origin differs by where it stands: as the quality it gives raw and 0, as
    // the format it gives raw but keeps the quality's rate, 320 for high. The enums travel as int
    // and are cast back in the test.
    void streamUrls_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("formatName");
        QTest::addColumn<QString>("maxBitRate");
        QTest::newRow("standard aac")
            << int(AudioFormat::aac) << int(AudioQuality::standard) << u"aac"_s << u"192"_s;
        QTest::newRow("origin quality")
            << int(AudioFormat::mp3) << int(AudioQuality::origin) << u"raw"_s << u"0"_s;
        QTest::newRow("origin format")
            << int(AudioFormat::origin) << int(AudioQuality::high) << u"raw"_s << u"320"_s;
        QTest::newRow("low opus") << int(AudioFormat::opus) << int(AudioQuality::low) << u"opus"_s
                                  << u"128"_s;
        QTest::newRow("higher") << int(AudioFormat::mp3) << int(AudioQuality::higher) << u"mp3"_s
                                << u"256"_s;
        QTest::newRow("unknown") << int(AudioFormat::mp3) << int(AudioQuality::unknown) << u"mp3"_s
                                 << u"192"_s;
    }

    void streamUrls()
    {
        QFETCH(int, format);
        QFETCH(int, quality);
        QFETCH(QString, formatName);
        QFETCH(QString, maxBitRate);
        const NavidromeToken &token = *m_session->account()->navidromeToken;
        // The id holds a space and an ampersand: unencoded, "&x" would start a new parameter and
        // the decoded pairs would not match. The other id, ms, appears in none of the expected
        // parameters.
        const QString url = m_session->api->getStreamUrl(u"s 1&x"_s, AudioFormat(format), u"ms"_s,
                                                         AudioQuality(quality));
        QVERIFY(url.startsWith(m_fake->baseUrl() + u"rest/stream?"_s));
        QCOMPARE(queryOf(url), (QueryParams{{u"u"_s, token.username},
                                            {u"t"_s, token.subsonicToken},
                                            {u"s"_s, token.subsonicSalt},
                                            {u"f"_s, u"json"_s},
                                            {u"v"_s, u"1.15.0"_s},
                                            {u"c"_s, u"Velloria"_s},
                                            {u"id"_s, u"s 1&x"_s},
                                            {u"format"_s, formatName},
                                            {u"maxBitRate"_s, maxBitRate}}));
        // The URL is put together from the stored token without asking the server.
        QCOMPARE(m_fake->server().requestCount(), 0);
    }

    void mediaUrlsPlay()
    {
        const QString stream = m_session->api->getStreamUrl(u"s3"_s, AudioFormat::mp3, std::nullopt,
                                                            AudioQuality::high);
        // StrictMode does not repair a badly encoded URL, so the built string is tested as it
        // stands. RIFF is how a WAV file starts, which shows that sound came back and not an error
        // document.
        const TaskOutcome<HttpResponse> audio =
            runTask(m_session->client.get(QUrl(stream, QUrl::StrictMode)));
        QVERIFY(!audio.failed());
        QCOMPARE(audio.value->body.left(4), QByteArray("RIFF"));

        // The cover type makes no difference: the first id, al7, is sent for all three, and mf-9
        // is not used. mid(6) skips the signature's parameters.
        for (const CoverType type : {CoverType::album, CoverType::artist, CoverType::song}) {
            const QString cover =
                m_session->api->getCoverUrl(u"al7"_s, u"t"_s, u"a"_s, u"mf-9"_s, type);
            QVERIFY(cover.startsWith(m_fake->baseUrl() + u"rest/getCoverArt?"_s));
            const QueryParams params = queryOf(cover);
            QCOMPARE(params.mid(6), (QueryParams{{u"id"_s, u"al7"_s}, {u"size"_s, u"600"_s}}));
            // Nothing to ask for without an id.
            QCOMPARE(m_session->api->getCoverUrl(QString(), u"t"_s, u"a"_s, {}, type), QString());
        }
        const TaskOutcome<HttpResponse> image = runTask(m_session->client.get(
            QUrl(m_session->api->getCoverUrl(u"al7"_s, {}, {}, {}, CoverType::album),
                 QUrl::StrictMode)));
        QVERIFY(!image.failed());
    }

    void deletingSongsIsNotOffered()
    {
        // The refusal comes from the connector itself, as the empty request record shows.
        QVERIFY(runTask(m_session->api->deleteItems({u"s1"_s})).failed());
        QCOMPARE(m_fake->server().requestCount(), 0);
    }

private:
    // Declared before the session, so it is destroyed after it even if cleanupTestCase() has not
    // run.
    std::unique_ptr<FakeNavidrome> m_fake;
    std::unique_ptr<NavidromeSession> m_session;
};

VELLORIA_TEST_MAIN(TestNavidromeWrites)
#include "tst_navidromewrites.moc"
