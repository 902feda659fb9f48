/*
 * Tests the download of one song file without the queue runner: the transfer with its optional
 * HEAD probe, the making of a task from a song, and the choice of a file name. The transfer tests
 * set up routes, build a task with taskFor() and pass it to download(), which waits for the
 * result. The task is shared with the code under test, so its address and byte counts can be read
 * afterwards. A second server, world.other, plays the foreign host in the redirect tests.
 * Functions ending in _data supply the rows for the test of the same name.
 */
#include "downloadworld.h"
#include "logcapture.h"
#include "storage/filenames.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

// Makes FakeResponse known to Qt's meta-type system, through which test data columns carry their
// values. The macro belongs at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// A task for song s1 at its server's stream address.
std::shared_ptr<DownloadTask> taskFor(DownloadWorld &world, const QString &query = QString())
{
    auto task = std::make_shared<DownloadTask>(
        downloadTaskFromSong(world.song(u"s1"_s), AudioQuality::origin));
    // The base address ends in a slash, so the path is added without one. A query such as
    // "?format=raw" is appended as it stands.
    task->downloadUrl = world.http.baseUrl() + u"stream/s1"_s + query;
    return task;
}

// Default arguments are evaluated at each call, so every call without a token gets a fresh,
// uncancelled one. A run that yields no value counts as false, like a download that was refused.
bool download(DownloadWorld &world, std::shared_ptr<DownloadTask> task, bool probe,
              std::shared_ptr<HttpCancelToken> token = std::make_shared<HttpCancelToken>(),
              HttpHeaders headers = {{u"authorization"_s, u"MediaBrowser Token=\"tok-123\""_s}})
{
    return runTask(downloadSongFile(std::move(token), std::move(headers),
                                    world.musicFile(u"song.flac"_s), std::move(task), probe))
        .value.value_or(false);
}

} // namespace

// One download against a loopback server: the length probe, what becomes a
// file and what leaves none, and where the server's credentials may go.
class TestSongDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppLog::resetForTests(); }

    void whatBecomesTheSong_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("kept");

        QTest::newRow("audio") << FakeResponse::generated(70000, "audio/flac") << true;
        // A missing content type is no reason to refuse the audio, while the document types below
        // are refused.
        QTest::newRow("audio without a type") << FakeResponse::generated(5000, "") << true;
        QTest::newRow("not found") << FakeResponse::text("missing", 404) << false;
        // Subsonic servers report errors inside a document, so the type of the answer has to be
        // looked at and not just its status.
        QTest::newRow("an error document as XML")
            << FakeResponse::xml("<subsonic-response status=\"failed\"><error code=\"70\"/>"
                                 "</subsonic-response>")
            << false;
        QTest::newRow("an error document as JSON")
            << FakeResponse::json("{\"subsonic-response\":{\"status\":\"failed\"}}") << false;
        QTest::newRow("a page of text") << FakeResponse::text("<html>busy</html>") << false;
        // The answer breaks off after 30000 of 70000 bytes, so a transfer that merely ends is not
        // enough to count as complete.
        QTest::newRow("a body cut short")
            << FakeResponse::generated(70000, "audio/flac").cutAfterBytes(30000) << false;
        // The type is right here, but zero bytes do not make a song.
        QTest::newRow("an empty answer") << FakeResponse::bytes("", "audio/flac") << false;
    }

    void whatBecomesTheSong()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, kept);
        DownloadWorld world(MusicServerType::jellyfin);
        world.http.get(u"/stream/s1"_s, answer);
        auto task = taskFor(world);

        // Without the probe, the result depends on the GET answer alone.
        QCOMPARE(download(world, task, false), kept);
        // The folder must be empty after a refusal, so partial files may not stay behind either.
        QCOMPARE(world.musicFiles(), kept ? QStringList{u"song.flac"_s} : QStringList());
        if (kept) {
            QFile file(world.musicFile(u"song.flac"_s));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The content is compared byte for byte with the server's pattern, and the task's
            // counter must end at the size of the file.
            QCOMPARE(file.readAll(), FakeResponse::patternBytes(0, file.size()));
            QCOMPARE(task->downloadedBytes, file.size());
        }
    }

    void aCancelledDownloadLeavesNothing()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        // 4 << 20 is 4194304 bytes. In chunks of 16384 bytes that makes 256 chunks, and with 5 ms
        // for each the answer takes over a second, long enough to be cancelled midway.
        FakeResponse slow = FakeResponse::generated(4 << 20, "audio/flac");
        slow.chunkSize = 16 * 1024;
        slow.chunkDelayMs = 5;
        world.http.get(u"/stream/s1"_s, slow);
        auto token = std::make_shared<HttpCancelToken>();
        auto listening = AppRuntime::eventBus().listen<DownloadTaskEvent>(
            nullptr, [token](const DownloadTaskEvent &e) {
                // An event with no bytes yet is passed over, so the cancellation comes after data
                // has begun to arrive.
                if (e.task.downloadedBytes > 0)
                    token->cancel();
            });
        QVERIFY(!download(world, taskFor(world), false, token));
        // Ends the subscription, so that later download events no longer reach this listener.
        listening.cancel();
        QVERIFY(world.musicFiles().isEmpty());
    }

    void theProbeWaitsForALength_data()
    {
        QTest::addColumn<int>("withoutLength"); // HEAD answers before one with a length
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("heads");
        QTest::addColumn<int>("waitedSeconds");
        QTest::addColumn<bool>("preparationFailed");

        QTest::newRow("known at once") << 0 << QString() << 1 << 0 << false;
        // The first three HEAD answers lack a length and the fourth has one. With a second of
        // waiting after each of the three, that makes 4 requests and 3 seconds.
        QTest::newRow("after three seconds") << 3 << QString() << 4 << 3 << false;
        // 1000 is more than the probe will ever ask for. It gives up after 30 requests and 30
        // seconds, and the download still goes ahead.
        QTest::newRow("never: thirty tries") << 1000 << QString() << 30 << 30 << false;
        // A raw stream gets a single HEAD and no waiting. The failed preparation is logged, yet
        // the file is downloaded.
        QTest::newRow("a raw stream without a length is not waited for")
            << 1000 << u"?format=raw"_s << 1 << 0 << true;
    }

    void theProbeWaitsForALength()
    {
        QFETCH(int, withoutLength);
        QFETCH(QString, query);
        QFETCH(int, heads);
        QFETCH(int, waitedSeconds);
        QFETCH(bool, preparationFailed);
        LogCapture log;
        DownloadWorld world;
        // The handler shares ownership of the counter, and the atomic keeps the count right even
        // if requests are handled on another thread.
        auto asked = std::make_shared<std::atomic<int>>(0);
        // Routes added later win, and a GET route would answer HEAD too.
        world.http.get(u"/stream/s1"_s, FakeResponse::generated(6000, "audio/mpeg"));
        // The counter is compared before it grows: with withoutLength at 3, the requests numbered
        // 0, 1 and 2 get a chunked answer without a length, and number 3 gets one of 6000 bytes.
        world.http.route(u"HEAD"_s, u"/stream/s1"_s, [asked, withoutLength](const FakeRequest &) {
            // A transcoding server answers without a length until the stream is ready.
            if ((*asked)++ < withoutLength)
                return FakeResponse::generated(1000, "audio/mpeg").asChunked();
            return FakeResponse::generated(6000, "audio/mpeg");
        });
        auto task = taskFor(world, query);
        const qint64 start = world.clock.steadyMicros();

        QVERIFY(download(world, task, true));
        QCOMPARE(world.heads(u"s1"_s).size(), heads);
        QCOMPARE(world.gets(u"s1"_s).size(), 1);
        // Time is read from the world's clock. The integer division drops fractions, so only whole
        // seconds are compared.
        QCOMPARE((world.clock.steadyMicros() - start) / 1000000, qint64(waitedSeconds));
        // The total is 6000 in every row. Where no HEAD answer named a length, it can only come
        // from the GET.
        QCOMPARE(task->totalBytes, 6000);
        QCOMPARE(log.contains(u"」资源准备失败"_s), preparationFailed);
    }

    void aProbeRedirectMovesTheDownloadWithoutCredentials()
    {
        LogCapture log;
        DownloadWorld world;
        world.http.get(
            u"/stream/s1"_s,
            FakeResponse::redirect(world.other.url(u"/cdn/s1.flac?sig=abc"_s).toString().toUtf8()));
        world.other.get(u"/cdn/s1.flac"_s, FakeResponse::generated(9000, "audio/flac"));
        auto task = taskFor(world);

        QVERIFY(download(world, task, true));
        // The probe stores the redirect's target in the task, query included, because the GET
        // needs the full address.
        QCOMPARE(task->downloadUrl, world.other.url(u"/cdn/s1.flac?sig=abc"_s).toString());
        // The log names the new address without its query, so the signature in it stays out of the
        // log.
        QVERIFY(log.contains(u"重定向资源："_s + world.other.url(u"/cdn/s1.flac"_s).toString()));
        QVERIFY(!log.contains(u"sig=abc"_s));
        // The song's own server does get the token, which shows that the header was sent at all
        // and is dropped just for the other host.
        QCOMPARE(world.http.requests().first().header(u"authorization"_s),
                 u"MediaBrowser Token=\"tok-123\""_s);
        const QList<FakeRequest> elsewhere = world.other.requests();
        QCOMPARE(elsewhere.size(), 3); // the redirected HEAD, the probe of the new address, GET
        for (const FakeRequest &request : elsewhere)
            QVERIFY2(!request.header(u"authorization"_s), qPrintable(request.method));
    }

    void aDownloadRedirectedElsewhereCarriesNoCredentials()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        world.http.get(u"/stream/s1"_s,
                       FakeResponse::redirect(world.other.url(u"/cdn/s1"_s).toString().toUtf8()));
        world.other.get(u"/cdn/s1"_s, FakeResponse::generated(9000, "audio/flac"));
        // There is no probe here, so it is the GET itself that is redirected, and the other server
        // sees exactly one request.
        QVERIFY(download(world, taskFor(world), false));
        QVERIFY(world.http.requests().first().header(u"authorization"_s));
        QCOMPARE(world.other.requests().size(), 1);
        QVERIFY(!world.other.requests().first().header(u"authorization"_s));
    }

    void severalLengthsFailTheDownload()
    {
        DownloadWorld world;
        world.http.get(u"/stream/s1"_s, FakeResponse::generated(10, "audio/flac"));
        // The chunked form leaves out the usual length, so the two contradicting headers, 10 and
        // 12, are the ones that are sent. The GET route alone would have worked.
        world.http.route(u"HEAD"_s, u"/stream/s1"_s,
                         FakeResponse::generated(10, "audio/flac")
                             .asChunked()
                             .withHeader("Content-Length", "10")
                             .withHeader("Content-Length", "12"));
        LogCapture log;
        QVERIFY(!download(world, taskFor(world), true));
        QVERIFY(world.musicFiles().isEmpty());
        // The download ends at the probe, before any audio is requested.
        QVERIFY(world.gets(u"s1"_s).isEmpty());
        QVERIFY2(log.contains(u"More than one content-length"_s), qPrintable(log.text()));
    }

    void aServerWithoutHeadIsStillDownloaded()
    {
        DownloadWorld world;
        world.http.get(u"/stream/s1"_s, FakeResponse::generated(3000, "audio/flac"));
        // An error status on HEAD is not waited out like a missing length: one attempt, then the
        // GET.
        world.http.route(u"HEAD"_s, u"/stream/s1"_s, FakeResponse::text("", 405));
        QVERIFY(download(world, taskFor(world), true));
        QCOMPARE(world.heads(u"s1"_s).size(), 1);
    }

    void taskFromSong_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suffix");

        QTest::newRow("no path: artists and title")
            << QString() << AudioQuality::origin << u"Mira Vale - Harbour Lights"_s << u"flac"_s;
        // The folder is cut off first, leaving "07. Harbour.Lights.flac", and the text before the
        // first dot is "07".
        QTest::newRow("the file name up to its first dot")
            << u"Mira Vale/Coastline/07. Harbour.Lights.flac"_s << AudioQuality::origin << u"07"_s
            << u"flac"_s;
        // High quality gives the suffix mp3, while the original quality in the other rows keeps
        // the song's flac.
        QTest::newRow("a backslash path")
            << u"C:\\Music\\Tide.flac"_s << AudioQuality::high << u"Tide"_s << u"mp3"_s;
        // A slash at position 0 does not count as a folder separator, so the title falls back to
        // artists and title.
        QTest::newRow("a path whose only slash is the first")
            << u"/Tide.flac"_s << AudioQuality::origin << u"Mira Vale - Harbour Lights"_s
            << u"flac"_s;
    }

    void taskFromSong()
    {
        QFETCH(QString, path);
        QFETCH(AudioQuality, quality);
        QFETCH(QString, title);
        QFETCH(QString, suffix);
        DownloadWorld world;
        LibrarySong song = world.song(u"s1"_s);
        // An empty column leaves the song's path as the world made it, instead of setting an empty
        // string.
        if (!path.isEmpty())
            song.path = path;
        const DownloadTask task = downloadTaskFromSong(song, quality);
        QCOMPARE(task.title, title);
        QCOMPARE(task.suffix, suffix);
        QCOMPARE(task.status, DownloadStatus::pending);
        QCOMPARE(task.createTime, world.clock.now());
    }

    void hostileNamesStayInTheDownloadFolder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected"); // the first file name; "" only checks safety

        QTest::newRow("plain") << u"Tide"_s << u"flac"_s << u"Tide.flac"_s;
        QTest::newRow("parent folders") << u"../../etc/passwd"_s << u"mp3"_s << QString();
        QTest::newRow("separators") << u"a/b\\c"_s << u"mp3"_s << u"a_b_c.mp3"_s;
        // Nothing usable remains of "..", so the task's id becomes the name.
        QTest::newRow("dots only") << u".."_s << u"mp3"_s << u"s1.mp3"_s;
        // Outer dots are stripped from the title and the suffix loses its own, so the two are
        // joined by a single dot.
        QTest::newRow("a hidden name") << u".hidden."_s << u".flac"_s << u"hidden.flac"_s;
        QTest::newRow("a suffix that climbs") << u"Tide"_s << u"../../x"_s << QString();
        QTest::newRow("no suffix") << u"Tide"_s << QString() << u"Tide.mp3"_s;
        QTest::newRow("control characters") << u"a\nb\tc"_s << u"mp3"_s << u"a b c.mp3"_s;
        // The title contains the very text that marks the place for the number, and it must come
        // out unchanged.
        QTest::newRow("the numbering mark") << u"x{vo-reg}"_s << u"mp3"_s << u"x{vo-reg}.mp3"_s;
        // Each of these characters takes three bytes in UTF-8, so the title is 1200 bytes long and
        // has to be cut.
        QTest::newRow("too long") << QString(400, u'歌') << u"flac"_s << QString();
    }

    void hostileNamesStayInTheDownloadFolder()
    {
        QFETCH(QString, title);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        DownloadWorld world;
        DownloadTask task;
        task.id = u"s1"_s;
        task.title = title;
        task.suffix = suffix;
        const QString pathTemplate = downloadPathTemplate(task);
        // Both rounds use one template: the first gets the plain name, the second has to find
        // another.
        for (int copies = 0; copies < 2; ++copies) {
            const QString path = runTask(uniqueDownloadPath(pathTemplate)).value.value();
            const QFileInfo info(path);
            QCOMPARE(info.path(), QDir::cleanPath(StoragePaths::musicDir()));
            QVERIFY2(isSafeFileName(info.fileName()), qPrintable(info.fileName()));
            // The limit applies to UTF-8 bytes and not to characters, and five bytes of it must
            // remain free.
            QVERIFY(info.fileName().toUtf8().size() + 5 <= kMaxFileNameBytes);
            if (copies == 0 && !expected.isEmpty())
                QCOMPARE(info.fileName(), expected);
            // Creating the file is what takes the name, so the next round cannot be given the same
            // path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(world.musicFiles().size(), 2);
    }

    void theSecondFileOfANameIsNumbered()
    {
        DownloadWorld world;
        DownloadTask task;
        task.id = u"s1"_s;
        task.title = u"Mira Vale - Tide"_s;
        task.suffix = u"flac"_s;
        const QString pathTemplate = downloadPathTemplate(task);
        QStringList names;
        // The first round gets the plain name. The next two find it in use and get (2) and (3), so
        // numbering starts at 2.
        for (int i = 0; i < 3; ++i) {
            const QString path = runTask(uniqueDownloadPath(pathTemplate)).value.value();
            names << QFileInfo(path).fileName();
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(names, (QStringList{u"Mira Vale - Tide.flac"_s, u"Mira Vale - Tide (2).flac"_s,
                                     u"Mira Vale - Tide (3).flac"_s}));
        // A dangling link takes its name too: nothing is ever written through it.
        QVERIFY(QFile::link(world.dir.filePath(u"nowhere"_s), world.musicFile(u"x.mp3"_s)));
        // QFile::exists() follows links and answers false for a dangling one, so that check alone
        // would hand out x.mp3 here.
        task.title = u"x"_s;
        task.suffix = u"mp3"_s;
        QCOMPARE(QFileInfo(runTask(uniqueDownloadPath(downloadPathTemplate(task))).value.value())
                     .fileName(),
                 u"x (2).mp3"_s);
    }
};

VELLORIA_TEST_MAIN(TestSongDownload)
#include "tst_songdownload.moc"
