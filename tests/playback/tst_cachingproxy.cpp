/*
 * Exercises the caching proxy end to end over loopback HTTP: a fake server plays the upstream, and
 * a network client or a bare socket plays the player. Each test registers an upstream URL with a
 * cache path and control headers, then fetches the URL of the returned source and checks the
 * reply, the files on disk and the requests the fake server recorded. A download is expected to
 * sit in a ".part" companion until it is whole and then appear under its final name beside a
 * ".mime" file. The returned source handle has to stay alive while its URL is in use, because
 * releasing it ends the registration. Proxy, server and directory are rebuilt for every test, so
 * no state carries over.
 */
#include "fakehttpserver.h"
#include "playback/proxy/cachingproxy.h"
#include "proxyclient.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSize = 300 * 1024;

// The bytes depend on the absolute offset, so a slice can be checked alone: pattern(1000, 1000)
// must equal bytes 1000 to 1999 of the full body. A range served from the wrong place therefore
// shows up as a mismatch, not just as a right length.
QByteArray pattern(qint64 offset, qint64 length)
{
    return FakeResponse::patternBytes(offset, length);
}

QByteArray readFile(const QString &path)
{
    // A file that can't be opened reads as empty, so comparing it with the non-empty bytes the
    // tests expect fails without a separate check.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The headers a caching source carries: the server's own and the control headers.
HttpHeaders sourceHeaders(const QUrl &upstream, const QString &accept, const QString &size,
                          HttpHeaders server = {{u"x-nd-authorization"_s, u"Bearer tok"_s}})
{
    // The list is taken by value, so these appends extend a private copy. The three control
    // headers steer the proxy and must not reach the server, while whatever was in the list before
    // them is meant to be sent on.
    server.append({u"x-request-url"_s, upstream.toString()});
    server.append({u"x-accept"_s, accept});
    server.append({u"x-content-length"_s, size});
    return server;
}

} // namespace

class TestCachingProxy : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CachingProxy> m_proxy;
    std::unique_ptr<FakeHttpServer> m_server;
    QNetworkAccessManager m_nam;

    // The "songs" subdirectory is not created by init(), so a test that doesn't make it itself
    // also relies on the proxy creating the parent directory of the cache file.
    QString cacheFile(const QString &name) const { return m_dir->filePath(u"songs/"_s + name); }

    // The cache file F has no companion left and holds exactly `bytes`.
    void verifyComplete(const QString &file, const QByteArray &bytes)
    {
        // The wait is needed because the player can have its last byte before the file gets its
        // final name. The two checks after it don't wait: once the final name exists, the content
        // must be whole and the ".part" gone. A failed check here returns from this helper alone,
        // so the calling test runs on although it is already marked as failed.
        QTRY_VERIFY(QFile::exists(file));
        QCOMPARE(readFile(file), bytes);
        QVERIFY(!QFile::exists(file + u".part"_s));
    }

    void verifyNothingLeft(const QString &file)
    {
        // The ".part" disappears both when a download is dropped and when it completes, so the
        // check on the final name that follows is what tells the two apart.
        QTRY_VERIFY(!QFile::exists(file + u".part"_s));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + u".mime"_s));
    }

    // Counts on the path alone, so requests that differ in query or range are all included. Tests
    // use its size to prove that a reply came from the file without another trip to the server.
    QList<FakeRequest> streamRequests() const { return m_server->requestsTo(u"/stream"_s); }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so every row of a
    // table starts with an empty directory and a server without recorded requests.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        CachingProxy::Options options;
        // Short enough for the stalled-server case to give up within the five seconds that the
        // QTRY macros wait by default.
        options.upstreamIdleMs = 1500;
        m_proxy = std::make_unique<CachingProxy>(options);
        QVERIFY(m_proxy->isListening());
        m_server = std::make_unique<FakeHttpServer>();
    }

    void cleanup()
    {
        // The order matters: stopping the server first ends replies that are still being held
        // back, and the directory goes last because the proxy may have files open in it until it
        // is destroyed.
        m_server.reset();
        m_proxy.reset();
        m_dir.reset();
    }

    void aStreamedSongIsCachedAndTheServerSeesOnlyItsOwnHeaders()
    {
        m_server->get(u"/stream"_s, FakeResponse::generated(kSize, "audio/mpeg"));
        const QUrl upstream = m_server->url(u"stream?id=1&format=raw"_s);
        const QString file = cacheFile(u"1.mp3"_s);
        // The registered size of 1 is deliberately wrong. The reply must still carry the 307200
        // bytes the server announces, which shows that the control value does not override a real
        // length.
        auto source =
            m_proxy->registerSource(upstream, file, sourceHeaders(upstream, u"mp3"_s, u"1"_s));
        QCOMPARE(source->url().host(), u"127.0.0.1"_s);
        QCOMPARE(source->url().port(), int(m_proxy->port()));

        const ProxyAnswer answer = proxyGet(m_nam, source->url());
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, pattern(0, kSize));
        // The server says audio/mpeg, but the type given to the player is built from the
        // registered extension "mp3". The same value is stored in the ".mime" companion.
        QCOMPARE(answer.header("content-type"), QByteArray("audio/mp3"));
        QCOMPARE(answer.header("content-length"), QByteArray::number(kSize));
        verifyComplete(file, pattern(0, kSize));
        QCOMPARE(readFile(file + u".mime"_s), QByteArray("audio/mp3"));

        const QList<FakeRequest> requests = streamRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, u"/stream?id=1&format=raw"_s);
        QCOMPARE(requests.first().header(u"x-nd-authorization"_s), std::optional(u"Bearer tok"_s));
        for (const QString &control : {u"x-request-url"_s, u"x-accept"_s, u"x-content-length"_s})
            QVERIFY2(!requests.first().header(control), qPrintable(control));

        // Played again: from the file alone.
        const ProxyAnswer again = proxyGet(m_nam, source->url(), "bytes=1000-1999");
        // Both ends of a byte range are inclusive, so 1000-1999 is 1000 bytes. The request count
        // staying at 1 below shows that the replay did not touch the server.
        QCOMPARE(again.status, 206);
        QCOMPARE(again.body, pattern(1000, 1000));
        QCOMPARE(again.header("content-range"), "bytes 1000-1999/" + QByteArray::number(kSize));
        QCOMPARE(streamRequests().size(), 1);
    }

    void linksWhereTheDownloadGoesAreNotFollowed()
    {
        m_server->get(u"/stream"_s, FakeResponse::generated(4000, "audio/mpeg"));
        const QString outside = m_dir->filePath(u"precious"_s);
        QFile precious(outside);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        const QString file = cacheFile(u"l.mp3"_s);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        // Both names the proxy is about to write are occupied by links to a file outside the cache
        // directory. The download must replace the links instead of writing through them, so the
        // target has to keep its old content.
        QVERIFY(QFile::link(outside, file + u".part"_s));
        QVERIFY(QFile::link(outside, file + u".mime"_s));

        const QUrl upstream = m_server->url(u"stream"_s);
        auto source =
            m_proxy->registerSource(upstream, file, sourceHeaders(upstream, u"mp3"_s, u"4000"_s));
        QCOMPARE(proxyGet(m_nam, source->url()).body, pattern(0, 4000));
        verifyComplete(file, pattern(0, 4000));
        QVERIFY(!QFileInfo(file + u".mime"_s).isSymLink());
        QCOMPARE(readFile(outside), QByteArray("keep me"));
    }

    void redirectsKeepCredentialsOnTheServersOrigin()
    {
        FakeHttpServer other;
        other.get(u"/elsewhere"_s, FakeResponse::generated(3000, "audio/mpeg"));
        // Two hops: the first stays on the same server and must still carry the authorization
        // header, the second leads to another server on its own port, which is a different origin,
        // and must arrive without it.
        m_server->get(u"/stream"_s, FakeResponse::redirect("/moved?format=raw"));
        m_server->get(u"/moved"_s, FakeResponse::redirect(other.url(u"elsewhere"_s).toEncoded()));
        const QUrl upstream = m_server->url(u"stream?format=raw"_s);
        const QString file = cacheFile(u"moved.mp3"_s);
        auto source =
            m_proxy->registerSource(upstream, file, sourceHeaders(upstream, u"mp3"_s, u"3000"_s));

        QCOMPARE(proxyGet(m_nam, source->url()).body, pattern(0, 3000));
        verifyComplete(file, pattern(0, 3000));
        QCOMPARE(m_server->requestsTo(u"/moved"_s).first().header(u"x-nd-authorization"_s),
                 std::optional(u"Bearer tok"_s));
        QVERIFY(!other.lastRequest()->header(u"x-nd-authorization"_s));
    }

    void aDownloadedSongPlaysWithoutTheServer()
    {
        const QString download = m_dir->filePath(u"music/Song.m4a"_s);
        QVERIFY(QDir().mkpath(QFileInfo(download).path()));
        QFile out(download);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pattern(0, 5000));
        out.close();
        const QUrl upstream = m_server->url(u"stream"_s);
        // The target file exists before registration, so every request below is answered from
        // disk. No route is set on the server, and its request count has to stay at 0.
        auto source = m_proxy->registerSource(upstream, download,
                                              sourceHeaders(upstream, u"m4a"_s, u"5000"_s));

        const ProxyAnswer whole = proxyGet(m_nam, source->url());
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body, pattern(0, 5000));
        // With no server reply to take a type from, it comes from the registered extension: "m4a"
        // gives audio/mp4.
        QCOMPARE(whole.header("content-type"), QByteArray("audio/mp4"));
        const ProxyAnswer middle = proxyGet(m_nam, source->url(), "bytes=2500-");
        QCOMPARE(middle.status, 206);
        QCOMPARE(middle.body, pattern(2500, 2500));
        const ProxyAnswer head = proxyGet(m_nam, source->url(), {}, "HEAD");
        QCOMPARE(head.header("content-length"), QByteArray("5000"));
        QVERIFY(head.body.isEmpty());
        // The file has 5000 bytes, so its last valid offset is 4999 and a range starting at 5000
        // can't be satisfied.
        const ProxyAnswer beyond = proxyGet(m_nam, source->url(), "bytes=5000-");
        QCOMPARE(beyond.status, 416);
        QCOMPARE(m_server->requestCount(), 0);
        // A file that was already there gets no companion: the type file is written next to
        // downloads made by the proxy, not into the user's music directory.
        QVERIFY(!QFile::exists(download + u".mime"_s));
    }

    void replyRules_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QByteArray>("length"); // as the player sees it; empty: none
        QTest::addColumn<QByteArray>("type");

        // A chunked reply has no Content-Length, so the registered size is used instead. That is
        // done for format=raw and static=true, where the bytes are the stored song itself; for a
        // transcoded stream the song size would be the wrong length, so the header is left out.
        QTest::newRow("raw without length takes the song size")
            << u"format=raw"_s << u"5000"_s << u"flac"_s << true << QByteArray("5000")
            << QByteArray("audio/flac");
        QTest::newRow("static stream likewise") << u"static=true"_s << u"5000"_s << u"mp3"_s << true
                                                << QByteArray("5000") << QByteArray("audio/mp3");
        QTest::newRow("transcoded keeps no length")
            << u"format=mp3"_s << u"5000"_s << u"mp3"_s << true << QByteArray()
            << QByteArray("audio/mp3");
        QTest::newRow("size 0 counts as none") << u"format=raw"_s << u"0"_s << u"mp3"_s << true
                                               << QByteArray() << QByteArray("audio/mp3");
        // The registered 999 disagrees with the 5000 the server announces, and the player must see
        // 5000.
        QTest::newRow("the server's own length wins")
            << u"format=raw"_s << u"999"_s << u"m4a"_s << false << QByteArray("5000")
            << QByteArray("audio/mp4");
        // The extension would end up in a response header, so one containing a line break could
        // add a header of its own. It is dropped and the server's audio/mpeg is used, and
        // replyRules() also checks that no Set-Cookie appears.
        QTest::newRow("an extension with other characters is refused")
            << u"format=raw"_s << u"5000"_s << u"mp3\r\nSet-Cookie: a=b"_s << false
            << QByteArray("5000") << QByteArray("audio/mpeg");
        QTest::newRow("an escaped extension too")
            << u"format=raw"_s << u"5000"_s << u"m%2E4a"_s << false << QByteArray("5000")
            << QByteArray("audio/mpeg");
    }

    void replyRules()
    {
        QFETCH(QString, query);
        QFETCH(QString, size);
        QFETCH(QString, accept);
        QFETCH(bool, chunked);
        QFETCH(QByteArray, length);
        QFETCH(QByteArray, type);

        FakeResponse body = FakeResponse::generated(5000, "audio/mpeg");
        if (chunked)
            body.asChunked(1000);
        m_server->get(u"/stream"_s, body);
        // The query differs per row because it decides whether the registered size may stand in
        // for a missing length.
        const QUrl upstream = m_server->url(u"stream?id=7&"_s + query);
        const QString file = cacheFile(u"7.x"_s);
        auto source =
            m_proxy->registerSource(upstream, file, sourceHeaders(upstream, accept, size));

        const ProxyAnswer answer = proxyGet(m_nam, source->url());
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.body, pattern(0, 5000));
        QCOMPARE(answer.header("content-length"), length);
        QCOMPARE(answer.header("content-type"), type);
        QVERIFY(!answer.hasHeader("set-cookie"));
        verifyComplete(file, pattern(0, 5000));
        QCOMPARE(readFile(file + u".mime"_s), type);
    }

    // The number selects the fault that the test sets up in its switch. Each row must end with the
    // player seeing a failure or a short body and with no file left on disk.
    void aBodyThatDoesNotEndCleanlyLeavesNoFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("cut with a length") << 0;
        QTest::newRow("cut chunked") << 1;
        QTest::newRow("error status") << 2;
        QTest::newRow("no server") << 3;
        QTest::newRow("a server that stalls past the idle limit") << 4;
    }

    void aBodyThatDoesNotEndCleanlyLeavesNoFile()
    {
        QFETCH(int, kind);
        QString query = u"stream?format=raw"_s;
        switch (kind) {
        case 0:
            m_server->get(u"/stream"_s,
                          FakeResponse::generated(kSize, "audio/mpeg").cutAfterBytes(100 * 1024));
            break;
        case 1:
            // Without a length, the only sign of the cut is that the closing chunk doesn't arrive.
            // Treating the closed connection as a normal end would cache a truncated song.
            m_server->get(u"/stream"_s, FakeResponse::generated(kSize, "audio/mpeg")
                                            .asChunked(4096)
                                            .cutAfterBytes(100 * 1024));
            break;
        case 2:
            m_server->get(u"/stream"_s, FakeResponse::text("gone", 404));
            break;
        case 3:
            m_server->stop();
            break;
        case 4: {
            FakeResponse stalled = FakeResponse::generated(kSize, "audio/mpeg");
            // One 4096-byte chunk a minute keeps the connection open but silent for far longer
            // than the 1500 ms idle limit set in init().
            stalled.chunkSize = 4096;
            stalled.chunkDelayMs = 60000; // until the server is stopped
            m_server->get(u"/stream"_s, stalled);
            break;
        }
        }
        const QUrl upstream = m_server->url(query);
        const QString file = cacheFile(u"9.mp3"_s);
        auto source = m_proxy->registerSource(
            upstream, file, sourceHeaders(upstream, u"mp3"_s, QString::number(kSize)));

        const ProxyAnswer answer = proxyGet(m_nam, source->url());
        // Either sign is accepted, because how a broken reply surfaces depends on the fault: a
        // client error, or a body that ends short of kSize.
        const bool cut = answer.error != QNetworkReply::NoError || answer.body.size() < kSize;
        QVERIFY2(cut, "the player must see the failure");
        if (kind == 2)
            QVERIFY(answer.body.contains("HTTP Status Error: 404"));
        verifyNothingLeft(file);

        // Never reused: the next play fetches afresh and completes.
        FakeHttpServer healthy;
        healthy.get(u"/stream"_s, FakeResponse::generated(kSize, "audio/mpeg"));
        const QUrl good = healthy.url(query);
        // The same cache path is registered again with another upstream while the failed source is
        // still held. The failure must not stick to the path, and the full body must come from the
        // new server.
        auto retry = m_proxy->registerSource(good, file,
                                             sourceHeaders(good, u"mp3"_s, QString::number(kSize)));
        QCOMPARE(proxyGet(m_nam, retry->url()).body, pattern(0, kSize));
        verifyComplete(file, pattern(0, kSize));
    }

    void rangesDuringTheDownload()
    {
        // 4 MiB in 32 KiB chunks is 128 chunks, and 20 ms apiece gives the 2.6 s. Offset 3900000
        // lies in the 120th chunk, over two seconds in, so it is still far off when the ranges are
        // asked for.
        constexpr qint64 size = 4 * 1024 * 1024;
        FakeResponse slow = FakeResponse::generated(size, "audio/mpeg");
        slow.chunkSize = 32 * 1024;
        slow.chunkDelayMs = 20; // about 2.6 s in all: time enough for the ranges
        m_server->get(u"/stream"_s, slow);
        const QUrl upstream = m_server->url(u"stream?format=raw"_s);
        const QString file = cacheFile(u"r.mp3"_s);
        auto source = m_proxy->registerSource(
            upstream, file, sourceHeaders(upstream, u"mp3"_s, QString::number(size)));

        ProxyCall player(m_nam, source->url());
        // Once the player has more than 64 KiB, bytes 100 to 4195 have certainly arrived, so the
        // first range can be served without waiting.
        QTRY_VERIFY(player.received() > 64 * 1024);
        // What has arrived is served from the file...
        const ProxyAnswer early = proxyGet(m_nam, source->url(), "bytes=100-4195");
        QCOMPARE(early.status, 206);
        QCOMPARE(early.body, pattern(100, 4096));
        // ...a range beyond it from the server directly.
        const ProxyAnswer late = proxyGet(m_nam, source->url(), "bytes=3900000-3900999");
        QCOMPARE(late.status, 206);
        QCOMPARE(late.header("content-range"), "bytes 3900000-3900999/" + QByteArray::number(size));
        QCOMPARE(late.body, pattern(3900000, 1000));
        // Proves that both ranges were answered while the main download was still running; had it
        // finished, they could have come from the complete file and the test would show nothing.
        QVERIFY(!player.done());

        QCOMPARE(player.wait().body, pattern(0, size));
        verifyComplete(file, pattern(0, size));
        QStringList ranges;
        for (const FakeRequest &request : streamRequests())
            ranges << request.header(u"range"_s).value_or(u"whole"_s);
        // One whole-file request and one range: the early range is absent because it came from the
        // partial file, and the late one did not restart or replace the download.
        QCOMPARE(ranges, (QStringList{u"whole"_s, u"bytes=3900000-3900999"_s}));
    }

    void oneDownloadForEveryoneWhoWantsTheFile()
    {
        FakeResponse body = FakeResponse::generated(kSize, "audio/mpeg");
        body.chunkDelayMs = 5;
        // Holding back the reply makes the three requests overlap before a single byte exists, so
        // they have to join one download rather than find a finished file.
        body.delayMs = 300; // all three ask before the server answers
        m_server->get(u"/stream"_s, body);
        const QUrl upstream = m_server->url(u"stream?format=raw"_s);
        const QString file = cacheFile(u"same.mp3"_s);
        const HttpHeaders headers = sourceHeaders(upstream, u"mp3"_s, QString::number(kSize));
        auto current = m_proxy->registerSource(upstream, file, headers);
        auto next = m_proxy->registerSource(upstream, file, headers);
        // Two registrations of the same file are separate handles with their own tokens, so
        // releasing one need not invalidate the URL of the other. What they share is the download.
        QVERIFY(current->token() != next->token());

        ProxyCall first(m_nam, current->url());
        ProxyCall second(m_nam, next->url());
        QFuture<bool> downloader = m_proxy->fetchToCache(current);
        QCOMPARE(first.wait().body, pattern(0, kSize));
        QCOMPARE(second.wait().body, pattern(0, kSize));
        QTRY_VERIFY(downloader.isFinished());
        QVERIFY(downloader.result());
        verifyComplete(file, pattern(0, kSize));
        QCOMPARE(streamRequests().size(), 1);
    }

    void aDownloadNobodyWantsStopsAndLeavesNoFile()
    {
        // 256 chunks at 20 ms take about five seconds, so the download is still under way when the
        // player hangs up and when the source is released.
        FakeResponse slow = FakeResponse::generated(4 * 1024 * 1024, "audio/mpeg");
        slow.chunkSize = 16 * 1024;
        slow.chunkDelayMs = 20;
        m_server->get(u"/stream"_s, slow);
        const QUrl upstream = m_server->url(u"stream"_s);
        const QString file = cacheFile(u"skip.mp3"_s);
        auto source =
            m_proxy->registerSource(upstream, file, sourceHeaders(upstream, u"mp3"_s, u"1"_s));

        // A player that reads a little and hangs up, as one does on a skip.
        auto player = std::make_unique<QTcpSocket>();
        // A bare socket allows an abrupt abort() partway through the body, after the status line,
        // headers and some data have been received.
        player->connectToHost(QHostAddress::LocalHost, m_proxy->port());
        QVERIFY(player->waitForConnected(5000));
        player->write("GET " + source->url().path().toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_VERIFY(player->bytesAvailable() > 1024);
        QVERIFY(QFile::exists(file + u".part"_s));
        player->abort();
        player.reset();
        // Still registered: the download goes on for the playlist's sake.
        const qint64 before = QFileInfo(file + u".part"_s).size();
        // Growth of more than 64 KiB after the hang-up is at least four further chunks, so it
        // can't be explained by data that was already on its way to the file.
        QTRY_VERIFY(QFileInfo(file + u".part"_s).size() > before + 64 * 1024);
        // Releasing the handle removes the last party interested in the file: the player is gone
        // and no other source names it. The download must stop and its partial file be removed.
        source.reset();
        verifyNothingLeft(file);
    }

    void onlyIssuedTokensAreAnswered()
    {
        m_server->get(u"/stream"_s, FakeResponse::generated(1000, "audio/mpeg"));
        FakeHttpServer elsewhere;
        // Answers any path, so a single stray request would succeed and be counted, rather than
        // fail unnoticed.
        elsewhere.setFallback([](const FakeRequest &) { return FakeResponse::text("leak"); });
        const QUrl upstream = m_server->url(u"stream"_s);
        auto source = m_proxy->registerSource(upstream, cacheFile(u"t.mp3"_s),
                                              sourceHeaders(upstream, u"mp3"_s, u"1000"_s));
        QUrl base = source->url();

        const auto statusOf = [this](const QUrl &url, const QByteArray &method = "GET") {
            ProxyCall call(m_nam, url, {}, method);
            return call.wait().status;
        };
        base.setPath(u"/"_s);
        QCOMPARE(statusOf(base), 404);
        // Has the shape of a token but was not issued by this proxy, so it must get the same 404
        // as an empty path.
        base.setPath(u"/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s);
        QCOMPARE(statusOf(base), 404);
        // Written by hand, as a client that does not tidy its paths would send them.
        const auto rawStatus = [this](const QByteArray &requestLine) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_proxy->port());
            if (!socket.waitForConnected(5000))
                return QByteArray("no connection");
            socket.write(requestLine + "\r\nHost: x\r\n\r\n");
            QByteArray answer;
            // Reads until the status line is complete, as it may arrive in pieces, or until five
            // seconds pass without data. These waits don't run this thread's event loop, so the
            // proxy has to answer without it. Without a line break the result is empty and the
            // comparison fails.
            while (!answer.contains("\r\n") && socket.waitForReadyRead(5000))
                answer += socket.readAll();
            return answer.left(answer.indexOf("\r\n"));
        };
        const QByteArray token = source->token().toLatin1();
        // The token is valid in these three requests, so the form of the target alone causes the
        // refusal: extra path segments give 404, and a full URL in place of a path gives 400.
        QCOMPARE(rawStatus("GET /../" + token + " HTTP/1.1"), QByteArray("HTTP/1.1 404 Not Found"));
        QCOMPARE(rawStatus("GET /" + token + "/x HTTP/1.1"), QByteArray("HTTP/1.1 404 Not Found"));
        QCOMPARE(rawStatus("GET http://127.0.0.1/" + token + " HTTP/1.1"),
                 QByteArray("HTTP/1.1 400 Bad Request"));
        QCOMPARE(rawStatus("\x01\x02 nonsense"), QByteArray("HTTP/1.1 400 Bad Request"));
        // The path is right here and the method is wrong, hence 405 rather than 404.
        QCOMPARE(statusOf(source->url(), "POST"), 405);

        // Neither a URL nor a header of the request reaches the server.
        QUrl steered = source->url();
        // Tries three ways to influence the upstream request at once: a query, a control header
        // and a credential. The body must still come from the registered URL, and the credential
        // must not be passed on. It is the first real fetch of this source, so the server's last
        // request is the one it caused.
        steered.setQuery(u"url="_s + elsewhere.baseUrl());
        ProxyCall call(m_nam, steered, {}, "GET",
                       {{"x-request-url", elsewhere.baseUrl().toUtf8()},
                        {"Authorization", "Basic bWFsbG9yeTp4"}});
        QCOMPARE(call.wait().body, pattern(0, 1000));
        QCOMPARE(elsewhere.requestCount(), 0);
        QVERIFY(!m_server->lastRequest()->header(u"authorization"_s));

        // The URL is copied first because the handle is gone after the reset. The token must stop
        // working at once, even though the song has been fetched by then.
        const QUrl released = source->url();
        source.reset();
        QCOMPARE(statusOf(released), 404);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header; it has to come after the class definition.
VELLORIA_TEST_MAIN(TestCachingProxy)
#include "tst_cachingproxy.moc"
