/*
 * Follows a lyric from the sources that may have it to the queue item, the library row and the
 * confirmation sent back. fetchMissingLyrics works on the current item through a small interface,
 * which FakeQueue implements, and parses the lyric found there or looks for one and stores it.
 * searchLyrics chooses between the music server and a custom service, and applyChosenLyrics saves
 * what the user picked. The tests script the replies of the fake servers and then check the
 * recorded requests, the queue fields and the stored row. Held replies let a test change the queue
 * or the database in the middle of a lookup.
 */
#include "currentsubsonic.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "logcapture.h"
#include "lyrics/lyriclookup.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricbounds.h"
#include "lyricstext/lyricreadermodel.h"
#include "servers/serverruntime.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <future>

using namespace Qt::StringLiterals;

namespace {

// The current item of a queue, as the lookup sees it.
class FakeQueue : public CurrentItemLyrics {
public:
    // This is the id of the song that init() stores; a test changes it to act as if playback had
    // moved on.
    std::optional<QString> id = u"s7"_s;
    std::optional<QString> lyrics;
    std::optional<QStringList> parsed;
    // Counting the writes separates an explicit write of "no lyric" from no write, since parsed is
    // unset in both cases.
    int parsedWrites = 0;

    std::optional<QString> currentItemId() const override { return id; }
    std::optional<QString> currentItemLyrics() const override { return lyrics; }
    // Like the parsed setter below, this ignores text for an item that is no longer current, so a
    // late result leaves the fields untouched.
    void setCurrentItemLyrics(const QString &itemId, const QString &text) override
    {
        if (itemId == id)
            lyrics = text;
    }
    void setCurrentItemParsedLyrics(const QString &itemId,
                                    const std::optional<QStringList> &pair) override
    {
        if (itemId != id)
            return;
        parsed = pair;
        ++parsedWrites;
    }
};

// An answer that waits until the test lets it go, so the test can act while
// a lookup is on its way. Let go at the latest when the object ends.
class HeldAnswer {
public:
    explicit HeldAnswer(FakeResponse response) : m_response(std::move(response)) {}
    // A failing QCOMPARE returns from the test at once. Without this release the server's handler
    // would then wait forever.
    ~HeldAnswer() { release(); }

    FakeHandler handler()
    {
        // The handler holds its own copies of the future and the response, so it does not depend
        // on this object's lifetime. A shared future can be waited on by more than one request,
        // which a plain one cannot.
        return [released = m_released, response = m_response](const FakeRequest &) {
            released.wait();
            return response;
        };
    }
    void release()
    {
        // A test releases the answer and the destructor does so again; setting the value of a
        // promise twice throws, so the second call must do nothing.
        if (!m_done) {
            m_done = true;
            m_promise.set_value();
        }
    }

private:
    FakeResponse m_response;
    std::promise<void> m_promise;
    // Initialised from m_promise, so it has to stay declared after it: members are initialised in
    // the order of their declaration.
    std::shared_future<void> m_released = m_promise.get_future().share();
    bool m_done = false;
};

// The text goes into the XML as it is, so callers must pass lyrics without markup characters such
// as < or &.
QByteArray lyricsReply(const QString &text)
{
    return u"<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" "
           "version=\"1.15.0\"><lyrics>%1</lyrics></subsonic-response>"_s.arg(text)
               .toUtf8();
}

// The lyric is pasted into the JSON without escaping. A quote, backslash or line break in it would
// make the reply invalid.
QByteArray customEntry(const QString &lyric)
{
    return "[{\"title\":\"t\",\"artist\":\"a\",\"id\":\"c1\",\"lyrics\":\"" + lyric.toUtf8() +
           "\"}]";
}

} // namespace

// The lyric lookup against a Subsonic server and a custom lyric service on
// loopback, with the real library database.
class TestLyricLookup : public QObject {
    Q_OBJECT

    std::unique_ptr<CurrentSubsonic> m_world;
    std::unique_ptr<FakeHttpServer> m_service;

    CurrentSubsonic &world() { return *m_world; }
    FakeHttpServer &service() { return *m_service; }

    // The stored song as the queue refresh reads it.
    LibrarySong song() { return runTask(getLibrarySongById(u"s7"_s)).value.value().value(); }

    // The query is appended to the address itself, so a test can give the service parameters of
    // its own besides those the search adds.
    void useCustomService(bool preferServer, const QString &query = QString())
    {
        AppSettings::customApi().lyricUrl = service().url(u"/lyrics"_s + query).toString();
        AppSettings::customApi().preferServerApi = preferServer;
    }

    QList<FakeRequest> serviceRequests() const { return m_service->requestsTo(u"/lyrics"_s); }

private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<CurrentSubsonic>();
        m_service = std::make_unique<FakeHttpServer>();
        Song stored;
        stored.id = u"s7"_s;
        stored.title = u"Old title"_s;
        LibrarySong library(stored);
        // The row starts with a cache path so that tests can see whether saving a lyric leaves the
        // song's other local fields alone.
        library.localSong = LocalSong(u"s7"_s);
        library.localSong->cachedFilePath = u"/cache/s7.mp3"_s;
        runTask(saveLibrarySong(library));
        // The server's title differs from the stored "Old title" on purpose: the title in a
        // request then shows which record the search used.
        world().serveSong(u"s7"_s, u"Harbour Lights"_s);
        // Some tests compare translated texts such as "No lyrics" literally, so the language has
        // to be fixed.
        setAppLanguage(u"en"_s);
    }

    void cleanup()
    {
        m_service.reset();
        m_world.reset();
        AppLog::resetForTests();
    }

    void anItemWithALyricIsOnlyParsed()
    {
        FakeQueue queue;
        queue.lyrics = u"[00:01.00]hello\n[00:01.00]你好"_s;
        // A custom service is available as well, so the zero request counts below show that
        // neither source is asked once the item has a lyric.
        useCustomService(false);
        QVERIFY(!runTask(fetchMissingLyrics(&queue, song(), u"s7"_s)).failed());
        QCOMPARE(queue.parsed, splitLyricTranslation(*queue.lyrics));
        QCOMPARE(world().fake.server().requestCount(), 0);
        QCOMPARE(service().requestCount(), 0);
    }

    void aMissingLyricIsFoundAndSavedBesideWhatChangedMeanwhile()
    {
        FakeQueue queue;
        HeldAnswer answer(FakeResponse::xml(lyricsReply(u"[00:01.00]Lights on the water"_s)));
        world().fake.server().route(u"GET"_s, u"/rest/getLyrics"_s, answer.handler());

        // The task is kept instead of awaited. The wait on the next line runs the event loop until
        // the request has reached the server, where the handler holds it; only then is the lookup
        // known to be under way.
        QCoro::Task<> lookup = fetchMissingLyrics(&queue, song(), u"s7"_s);
        QTRY_COMPARE(world().fake.requestsTo(u"getLyrics"_s).size(), 1);
        // While the server answers, the song's cache file and queue place are stored.
        LocalSong meanwhile(u"s7"_s);
        meanwhile.cachedFilePath = u"/cache/s7-new.mp3"_s;
        meanwhile.lastQueueOrder = 3;
        runTask(saveLocalSong(meanwhile));
        answer.release();
        // The task can only be moved. From here the test waits until the lookup has finished its
        // writes, so the checks below need no retries.
        QVERIFY(!runTask(std::move(lookup)).failed());

        QCOMPARE(queue.lyrics, u"[00:01.00]Lights on the water"_s);
        // The raw lyric keeps its two-digit fraction, while parsing rewrites the tag with three
        // digits. The second element is the translation, empty here.
        QCOMPARE(queue.parsed, (QStringList{u"[00:01.000]Lights on the water"_s, QString()}));
        const LocalSong stored = runTask(getLocalSong(u"s7"_s)).value.value().value();
        QCOMPARE(stored.savedLyrics, u"[00:01.00]Lights on the water"_s);
        // The lookup was started with a song that still carried /cache/s7.mp3. Saving that copy
        // would undo the newer path and the queue order, so the lyric has to be added to the row
        // as it is at that moment.
        QCOMPARE(stored.cachedFilePath, u"/cache/s7-new.mp3"_s);
        QCOMPARE(stored.lastQueueOrder, 3);
        // The server's title is what was searched for.
        QCOMPARE(world().fake.requestsTo(u"getLyrics"_s).first().queryValue(u"title"_s),
                 u"Harbour Lights"_s);
    }

    void aGiantLyricIsShownCutAndNeverSaved()
    {
        FakeQueue queue;
        // One line of 1,048,576 characters plus its tag, followed by a short line that shows
        // whether the text after the long one survives.
        const QString giant = u"[00:01.00]"_s + QString(1024 * 1024, u'啊') + u"\n[00:02.00]end"_s;
        world().fake.server().route(u"GET"_s, u"/rest/getLyrics"_s,
                                    FakeResponse::xml(lyricsReply(giant)));
        LogCapture log;
        QVERIFY(!runTask(fetchMissingLyrics(&queue, song(), u"s7"_s)).failed());

        // The limit counts the tag too: "[00:01.00]" takes 10 characters, which leaves the limit
        // minus 10 for the text.
        const QString shown = u"[00:01.00]"_s + QString(kMaxLyricLineChars - 10, u'啊');
        QCOMPARE(queue.lyrics, shown + u"\n[00:02.00]end"_s);
        // The cut comes before parsing. The parsed tag is one character longer, so this line ends
        // up one over the limit while its text stays the same.
        QCOMPARE(queue.parsed->value(0), u"[00:01.000]"_s + shown.mid(10) + u"\n[00:02.000]end"_s);
        // Either outcome is accepted, no row or a row without a lyric; what matters is that the
        // cut text does not become the saved one.
        const std::optional<LocalSong> stored = runTask(getLocalSong(u"s7"_s)).value.value();
        QVERIFY(!stored || !stored->savedLyrics);
        QVERIFY(log.contains(u"歌词过长"_s));
    }

    void aResultForAnItemNoLongerPlayingIsDropped()
    {
        FakeQueue queue;
        HeldAnswer answer(FakeResponse::xml(lyricsReply(u"[00:01.00]too late"_s)));
        world().fake.server().route(u"GET"_s, u"/rest/getLyrics"_s, answer.handler());

        QCoro::Task<> lookup = fetchMissingLyrics(&queue, song(), u"s7"_s);
        QTRY_COMPARE(world().fake.requestsTo(u"getLyrics"_s).size(), 1);
        // The song changes while the request is held, so the reply arrives for an item that is no
        // longer current.
        queue.id = u"s8"_s;
        answer.release();
        QVERIFY(!runTask(std::move(lookup)).failed());

        QCOMPARE(queue.lyrics, std::nullopt);
        QCOMPARE(queue.parsedWrites, 0);
        // FakeQueue refuses writes for another id by itself, so the queue checks alone would pass
        // even if the lookup tried to write. The library has no such guard and shows that the
        // result was really dropped.
        QCOMPARE(runTask(getLocalSong(u"s7"_s)).value.value()->savedLyrics, std::nullopt);
    }

    void offlineNothingIsAsked()
    {
        AppRuntime::connectionState().setOffline(true);
        useCustomService(false);
        FakeQueue queue;
        QVERIFY(!runTask(fetchMissingLyrics(&queue, song(), u"s7"_s)).failed());
        // Offline, the item still gets one write, with no value, instead of being left untouched.
        QCOMPARE(queue.parsedWrites, 1);
        QCOMPARE(queue.parsed, std::nullopt);

        const LyricSearchResult result = *runTask(searchLyrics(song())).value;
        // Called directly, the search does not fail either: it names no source and returns an
        // empty list.
        QCOMPARE(result.first, DataSourceType::none);
        QVERIFY(result.second.isEmpty());
        QCOMPARE(world().fake.server().requestCount(), 0);
        QCOMPARE(service().requestCount(), 0);
    }

    // A row gives the settings, the source asked for and both replies, then the expected source,
    // the first lyric, and how many lyric requests each side may see.
    void sourceOrder_data()
    {
        QTest::addColumn<bool>("customAddress");
        QTest::addColumn<bool>("preferServer");
        QTest::addColumn<std::optional<DataSourceType>>("asked");
        QTest::addColumn<QString>("serverLyric");
        QTest::addColumn<QByteArray>("customReply");
        QTest::addColumn<DataSourceType>("source");
        QTest::addColumn<QString>("lyric");
        QTest::addColumn<int>("serverAsks");
        QTest::addColumn<int>("customAsks");

        const std::optional<DataSourceType> notGiven;
        const auto server = DataSourceType::server;
        const auto custom = DataSourceType::custom;
        const QByteArray found = customEntry(u"C"_s);
        const QByteArray empty = "[]";
        // A single space: the list has an entry, but its lyric has nothing to show.
        const QByteArray blank = customEntry(u" "_s);
        QTest::newRow("no custom address: the server, whatever was asked")
            << false << false << std::optional(custom) << u"S"_s << found << server << u"S"_s << 1
            << 0;
        QTest::newRow("server first")
            << true << true << notGiven << u"S"_s << found << server << u"S"_s << 1 << 0;
        QTest::newRow("server first, nothing there: the custom list")
            << true << true << notGiven << QString() << found << custom << u"C"_s << 1 << 1;
        // When neither side has anything, the result names the source asked last, here the custom
        // one, with an empty list.
        QTest::newRow("server first, both empty: the custom answer")
            << true << true << notGiven << QString() << empty << custom << QString() << 1 << 1;
        QTest::newRow("custom first")
            << true << false << notGiven << u"S"_s << found << custom << u"C"_s << 0 << 1;
        QTest::newRow("custom first, empty: the server")
            << true << false << notGiven << u"S"_s << empty << server << u"S"_s << 1 << 1;
        // A non-empty list is not enough. The blank first lyric counts as nothing found, and the
        // search goes on to the server.
        QTest::newRow("custom first, blank first lyric: the server")
            << true << false << notGiven << u"S"_s << blank << server << u"S"_s << 1 << 1;
        // A source given in the search outranks the setting: although the server is preferred, it
        // gets no lyric request.
        QTest::newRow("custom asked for over the preference")
            << true << true << std::optional(custom) << u"S"_s << found << custom << u"C"_s << 0
            << 1;
        QTest::newRow("source none asked for: nothing after the refresh")
            << true << true << std::optional(DataSourceType::none) << u"S"_s << found
            << DataSourceType::none << QString() << 0 << 0;
    }

    void sourceOrder()
    {
        QFETCH(bool, customAddress);
        QFETCH(bool, preferServer);
        QFETCH(std::optional<DataSourceType>, asked);
        QFETCH(QString, serverLyric);
        QFETCH(QByteArray, customReply);
        QFETCH(DataSourceType, source);
        QFETCH(QString, lyric);
        QFETCH(int, serverAsks);
        QFETCH(int, customAsks);
        // Without the custom address only the preference is set, so the search has no second
        // source to turn to.
        if (customAddress)
            useCustomService(preferServer);
        else
            AppSettings::customApi().preferServerApi = preferServer;
        world().serveLyrics(serverLyric);
        service().route(u"GET"_s, u"/lyrics"_s, FakeResponse::json(customReply));

        LyricSearch search;
        search.source = asked;
        const TaskOutcome<LyricSearchResult> result = runTask(searchLyrics(song(), search));
        QVERIFY(!result.failed());
        QCOMPARE(result.value->first, source);
        // An empty list and an empty first lyric look the same here; the source and the request
        // counts keep such rows apart.
        QCOMPARE(result.value->second.isEmpty() ? QString() : result.value->second.first().lyric,
                 lyric);
        // The song record is refreshed exactly once in each row, even where no lyric source is
        // asked afterwards.
        QCOMPARE(world().fake.requestsTo(u"getSong"_s).size(), 1);
        const QList<FakeRequest> serverRequests = world().fake.requestsTo(u"getLyrics"_s);
        QCOMPARE(serverRequests.size(), serverAsks);
        QCOMPARE(serviceRequests().size(), customAsks);
        // Title and artist come from the refreshed record.
        for (const FakeRequest &request : serverRequests + serviceRequests()) {
            QCOMPARE(request.queryValue(u"title"_s), u"Harbour Lights"_s);
            QCOMPARE(request.queryValue(u"artist"_s), u"Mira Vale"_s);
        }
    }

    void theCustomRequestCarriesTheSongAndTheToken()
    {
        // The address already has a query. Its "site" must stay in front, with the search's own
        // keys added after it.
        useCustomService(false, u"?site=mine"_s);
        AppSettings::customApi().authentication = u"Bearer k1"_s;
        service().route(u"GET"_s, u"/lyrics"_s, FakeResponse::json("[]"));
        world().serveLyrics(u"S"_s);
        LyricSearch search;
        search.count = 10;
        // An artist given in the search replaces the one in the song record. The & has to be
        // encoded, or the server would read the rest as another parameter.
        search.artist = u"A & B"_s;
        runTask(searchLyrics(song(), search));
        const FakeRequest request = serviceRequests().value(0);
        QCOMPARE(request.queryKeys(),
                 (QStringList{u"site"_s, u"title"_s, u"artist"_s, u"album"_s, u"offset"_s,
                              u"limit"_s, u"path"_s, u"duration"_s}));
        QCOMPARE(request.queryValue(u"artist"_s), u"A & B"_s);
        QCOMPARE(request.queryValue(u"album"_s), u"Coastline"_s);
        QCOMPARE(request.queryValue(u"offset"_s), u"0"_s);
        QCOMPARE(request.queryValue(u"limit"_s), u"10"_s);
        // Album, path and duration are not part of this search, so they come from the song.
        QCOMPARE(request.queryValue(u"path"_s), u"Mira Vale/Coastline/07.mp3"_s);
        QCOMPARE(request.queryValue(u"duration"_s), u"211"_s);
        QCOMPARE(request.header(u"authorization"_s), u"Bearer k1"_s);

        // The third and sixth fields, authentication and path, are unset here: the header and the
        // "path" key must be left out instead of being sent empty.
        runTask(searchCustomLyricApi({u"Al"_s, u"Ar"_s, std::nullopt, 5, 1, std::nullopt, u"T"_s,
                                      service().url(u"/lyrics"_s).toString()}));
        const FakeRequest bare = serviceRequests().value(1);
        QCOMPARE(bare.queryKeys(), (QStringList{u"title"_s, u"artist"_s, u"album"_s, u"offset"_s,
                                                u"limit"_s, u"duration"_s}));
        QCOMPARE(bare.header(u"authorization"_s), std::nullopt);
    }

    // The rows share one rule: a reply that cannot be used gives an empty list, and the search
    // itself does not fail.
    void customReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("firstLyric");

        const QByteArray json = "application/json; charset=utf-8";
        QTest::newRow("a JSON list")
            << 200 << json
            << QByteArray(
                   "[{\"title\":\"A\",\"artist\":\"B\",\"id\":\"1\",\"lyrics\":\"[00:01.00]x\"},"
                   "{\"title\":\"C\",\"artist\":\"D\",\"id\":\"2\",\"lyrics\":\"y\"}]")
            << QStringList{u"1"_s, u"2"_s} << u"[00:01.00]x"_s;
        // The searched path stands in for a missing id, so the entry can still be told apart.
        QTest::newRow("no id: the path")
            << 200 << json << QByteArray("[{\"title\":\"A\",\"artist\":\"B\",\"lyrics\":\"x\"}]")
            << QStringList{u"p/a.mp3"_s} << u"x"_s;
        // An id of the wrong type is not treated as missing: there is no fallback to the path, and
        // the entry is not used.
        QTest::newRow("a numeric id: nothing")
            << 200 << json
            << QByteArray("[{\"title\":\"A\",\"artist\":\"B\",\"id\":7,\"lyrics\":\"x\"}]")
            << QStringList() << QString();
        QTest::newRow("an object, not a list")
            << 200 << json << QByteArray("{\"lyrics\":\"x\"}") << QStringList() << QString();
        QTest::newRow("broken JSON")
            << 200 << json << QByteArray("[{\"title\":") << QStringList() << QString();
        QTest::newRow("a list of texts")
            << 200 << json << QByteArray("[\"x\"]") << QStringList() << QString();
        // Outside JSON the whole body is one lyric, line break included. Its id is the path, and
        // title and artist are those searched for.
        QTest::newRow("plain text is one lyric")
            << 200 << QByteArray("text/plain; charset=utf-8") << QByteArray("la la\nla")
            << QStringList{u"p/a.mp3"_s} << u"la la\nla"_s;
        // The content type alone does not decide: a body of an unspecific type is still taken as a
        // lyric here, whereas the HTML page in the next row is turned away.
        QTest::newRow("timed text of another type")
            << 200 << QByteArray("application/octet-stream") << QByteArray("[00:01.00]x")
            << QStringList{u"p/a.mp3"_s} << u"[00:01.00]x"_s;
        QTest::newRow("an HTML page is no lyric")
            << 200 << QByteArray("text/html")
            << QByteArray("<html><body>Please sign in</body></html>") << QStringList() << QString();
        // The two bytes that are not UTF-8 each become a replacement character, and the rest of
        // the text is kept.
        QTest::newRow("bad UTF-8")
            << 200 << QByteArray("text/plain") << QByteArray("[00:01.00]\xff\xfeok")
            << QStringList{u"p/a.mp3"_s} << u"[00:01.00]\uFFFD\uFFFDok"_s;
        // The body would be a usable list, so the empty result comes from the status alone.
        QTest::newRow("an error status")
            << 500 << json << customEntry(u"x"_s) << QStringList() << QString();
    }

    void customReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, firstLyric);
        FakeResponse response = FakeResponse::text(body, status);
        // Set after the response is built, because the text helper is used here for replies of
        // other types as well.
        response.contentType = contentType;
        service().route(u"GET"_s, u"/lyrics"_s, response);

        const QList<LyricsInfo> found =
            *runTask(searchCustomLyricApi({u"Al"_s, u"Ar"_s, std::nullopt, 5, 1, u"p/a.mp3"_s,
                                           u"Searched"_s, service().url(u"/lyrics"_s).toString()}))
                 .value;
        QStringList foundIds;
        for (const LyricsInfo &info : found) {
            foundIds << info.id;
            QCOMPARE(info.plugin, u"Custom API"_s);
        }
        QCOMPARE(foundIds, ids);
        if (!found.isEmpty()) {
            QCOMPARE(found.first().lyric, firstLyric);
            // A JSON entry has its own title and artist. For the other types they must be the ones
            // passed to the search.
            if (!contentType.startsWith("application/json")) {
                QCOMPARE(found.first().title, u"Searched"_s);
                QCOMPARE(found.first().artist, u"Ar"_s);
            }
        }
    }

    void failuresAreLoggedWithoutTheirSecrets()
    {
        LogCapture log;
        // The token sits in the address and "k1" in the header value, so both ways into a log
        // message are covered.
        const QString url = service().url(u"/lyrics?token=secret123"_s).toString();
        service().route(QString(), u"/lyrics"_s, FakeResponse::text("down", 500));
        // A refused search still completes and gives an empty list; the confirmation below
        // likewise reports false instead of failing.
        QVERIFY(runTask(searchCustomLyricApi(
                            {u"Al"_s, u"Ar"_s, u"Bearer k1"_s, 5, 1, std::nullopt, u"T"_s, url}))
                    .value->isEmpty());
        QVERIFY(!*runTask(uploadLyricsConfirmation({u"Al"_s, u"Ar"_s, u"Bearer k1"_s, u"x"_s,
                                                    std::nullopt, QString(), u"T"_s, url}))
                      .value);
        QVERIFY(log.contains(u"获取歌词失败："_s));
        QVERIFY(log.contains(u"歌词确认失败："_s));
        // The address itself may be logged, but the token's value is replaced, so a reader can
        // still see which request failed.
        QVERIFY(log.contains(u"token=***"_s));
        QVERIFY(!log.contains(u"secret123"_s));
        QVERIFY(!log.contains(u"k1"_s));
    }

    void aChosenLyricIsSavedAppliedAndConfirmed()
    {
        AppSettings::customApi().lyricConfirmUrl = service().url(u"/confirm"_s).toString();
        AppSettings::customApi().authentication = u"Bearer k1"_s;
        service().route(u"POST"_s, u"/confirm"_s, FakeResponse::json("{}"));
        bool rebuilt = false;
        QObject context;
        // Applying a lyric is expected to announce changed settings; the flag records that, and
        // the test waits for it further down.
        AppRuntime::eventBus().listen<SettingsChangedEvent>(
            &context, [&rebuilt](const SettingsChangedEvent &) { rebuilt = true; });

        QStringList calls;
        QString itemLyrics;
        QStringList itemPair;
        // The quotes in the title and the slash in the artist are there to test how the
        // confirmation's JSON escapes them.
        LyricChoiceDialog dialog{u"s7"_s, u"Harbour \"Lights\""_s, u"Mira Vale/Ann"_s,
                                 u"Coastline"_s, u"a/07.mp3"_s};
        // The callbacks share one list, so the order of setting the lyric, closing the overlay and
        // showing an error can be compared.
        dialog.setItemLyrics = [&](const QString &lyrics, const QStringList &pair) {
            calls << u"set"_s;
            itemLyrics = lyrics;
            itemPair = pair;
        };
        dialog.closeModalOverlay = [&] { calls << u"close"_s; };
        dialog.closeOverlayWithErrorToast = [&](const QString &text) { calls << text; };

        const QString chosen = u"[00:01.00]雨\n[00:01.00]rain"_s;
        QVERIFY(!runTask(applyChosenLyrics(dialog, chosen, u"c1"_s)).failed());
        // The item gets its lyric before the overlay closes, and an accepted confirmation adds no
        // message.
        QCOMPARE(calls, (QStringList{u"set"_s, u"close"_s}));
        QCOMPARE(itemLyrics, chosen);
        QCOMPARE(itemPair, splitLyricTranslation(chosen));
        QCOMPARE(runTask(getLocalSong(u"s7"_s)).value.value()->savedLyrics, chosen);
        // Saving the choice changes the lyric in the row and leaves the cache path from init() in
        // place.
        QCOMPARE(runTask(getLocalSong(u"s7"_s)).value.value()->cachedFilePath, u"/cache/s7.mp3"_s);
        QTRY_VERIFY(rebuilt);

        const FakeRequest confirmation = service().requestsTo(u"/confirm"_s).value(0);
        // Compared byte for byte: the order of the keys counts, quotes and line breaks are
        // escaped, while the slash and the non-ASCII text are sent as they are.
        const QByteArray exact =
            "{\"title\":\"Harbour \\\"Lights\\\"\",\"artist\":\"Mira Vale/Ann\","
            "\"album\":\"Coastline\",\"lyrics\":\"[00:01.00]雨\\n[00:01.00]rain\","
            "\"path\":\"a/07.mp3\",\"lyricsId\":\"c1\"}";
        QCOMPARE(confirmation.body, exact);
        QCOMPARE(confirmation.header(u"authorization"_s), u"Bearer k1"_s);
        QVERIFY(confirmation.header(u"content-type"_s)->startsWith(u"application/json"_s));

        // Without an id the key is left out; a refused confirmation keeps the
        // saved lyric and tells the user.
        service().route(u"POST"_s, u"/confirm"_s, FakeResponse::text("no", 403));
        // Clearing the list makes the comparison below cover the second run only.
        calls.clear();
        // An empty path is still sent, as "", unlike the id, whose key disappears.
        dialog.path.clear();
        QVERIFY(!runTask(applyChosenLyrics(dialog, u"x"_s)).failed());
        const QByteArray withoutId =
            "{\"title\":\"Harbour \\\"Lights\\\"\",\"artist\":\"Mira Vale/Ann\","
            "\"album\":\"Coastline\",\"lyrics\":\"x\",\"path\":\"\"}";
        QCOMPARE(service().requestsTo(u"/confirm"_s).value(1).body, withoutId);
        // The error comes last: the lyric is already set and the overlay closed by the time the
        // service refuses.
        QCOMPARE(calls, (QStringList{u"set"_s, u"close"_s, u"Confirmation Failed"_s}));
        QCOMPARE(runTask(getLocalSong(u"s7"_s)).value.value()->savedLyrics, u"x"_s);
    }

    void disablingTheLyricSavesNoLyrics()
    {
        QStringList itemPair;
        LyricChoiceDialog dialog{u"s7"_s, u"T"_s, u"A"_s, u"Al"_s, QString()};
        dialog.setItemLyrics = [&](const QString &, const QStringList &pair) { itemPair = pair; };
        // No value means the user wants no lyric. The translated "No lyrics" is stored as text, so
        // the row differs from one whose lyric was never looked up.
        QVERIFY(!runTask(applyChosenLyrics(dialog, std::nullopt)).failed());
        QCOMPARE(runTask(getLocalSong(u"s7"_s)).value.value()->savedLyrics, u"No lyrics"_s);
        QCOMPARE(itemPair, (QStringList{u"No lyrics"_s, QString()}));
        // The reader model recognises that text and yields no lines, so it is not shown as a line
        // of the song.
        QVERIFY(buildLyricReaderModel(itemPair).isEmpty());
        // This test sets no confirmation address, and the service sees no request.
        QCOMPARE(service().requestCount(), 0);

        // A song that is not in the library gets no row.
        dialog.itemId = u"elsewhere"_s;
        // Applying still succeeds for an unknown song; it merely creates no row for it.
        QVERIFY(!runTask(applyChosenLyrics(dialog, u"x"_s)).failed());
        QVERIFY(!runTask(getLocalSong(u"elsewhere"_s)).value.value());
        setAppLanguage(u"zh"_s);
        // The text follows the language in use at the time of the call.
        QCOMPARE(noLyricsText(), u"暂无歌词"_s);
    }
};

VELLORIA_TEST_MAIN(TestLyricLookup)
#include "tst_lyriclookup.moc"
