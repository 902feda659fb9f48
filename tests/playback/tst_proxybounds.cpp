/*
 * Runs the caching proxy against a local fake server that misstates lengths, sends without end,
 * answers with error documents or sends slowly, and checks both what the player receives and what
 * remains on disk. A proxy test registers an upstream address with a cache path and the song's
 * claimed size, fetches the local address it gets back, then looks at the answer and the files.
 * The byte allowance is also checked by itself, as a plain calculation. Server, proxy and
 * directory are new for each data row.
 */
#include "fakehttpserver.h"
#include "playback/proxy/cachingproxy.h"
#include "playback/proxy/proxyhttp.h"
#include "proxyclient.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing file fails a comparison with a full
// song.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// size is the length claimed for the song; a test may let it differ from what the server then
// really sends.
HttpHeaders sourceHeaders(const QUrl &upstream, qint64 size)
{
    return {{u"x-request-url"_s, upstream.toString()},
            {u"x-accept"_s, u"mp3"_s},
            {u"x-content-length"_s, QString::number(size)}};
}

// What a Subsonic server sends when the stream is refused: a 200 with an
// error document.
const QByteArray kErrorDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"failed\" "
    "version=\"1.16.1\"><error code=\"70\" message=\"Requested data was not found.\"/>"
    "</subsonic-response>";

} // namespace

// A server that lies or runs away must cost the disk no more than the song
// could be, and never leave a file that is not the song.
class TestProxyBounds : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CachingProxy> m_proxy;
    std::unique_ptr<FakeHttpServer> m_server;
    QNetworkAccessManager m_nam;

    QString cacheFile(const QString &name) const { return m_dir->filePath(u"songs/"_s + name); }

    void verifyNothingLeft(const QString &file)
    {
        // The part file may be removed a little after the player's answer ends, so its going is
        // waited for. A failed check returns only from this helper; the calling test carries on,
        // though it is marked as failed.
        QTRY_VERIFY(!QFile::exists(file + u".part"_s));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + u".mime"_s));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        CachingProxy::Options options;
        options.upstreamIdleMs = 1500;
        // Zero keeps the result from depending on how full the machine's disk is; the test for a
        // full disk builds its own proxy.
        options.minFreeBytes = 0;
        m_proxy = std::make_unique<CachingProxy>(options);
        m_server = std::make_unique<FakeHttpServer>();
    }

    void cleanup()
    {
        // The directory goes last, after the proxy that writes into it.
        m_server.reset();
        m_proxy.reset();
        m_dir.reset();
    }

    void streamByteBounds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("duration");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("bound"); // -1: none

        const qint64 gb = qint64(1) << 30;
        // Raw and static streams may exceed the stated size by a 32nd part plus 64 KiB: 177000 /
        // 32 is 5531, which gives 248067 bytes in all.
        QTest::newRow("raw: the size and a little")
            << u"s?format=raw"_s << qint64(177000) << 200 << gb << qint64(177000 + 5531 + 65536);
        QTest::newRow("static likewise") << u"s?static=true"_s << qint64(3200000) << 0 << qint64(0)
                                         << qint64(3200000 + 100000 + 65536);
        // 100 s at 320 kbit/s is 100 times 40000, or 4000000 bytes; half as much again and 256 KiB
        // on top give 6262144. The stated size of 1000 is below that estimate and has no effect.
        QTest::newRow("transcoded: duration at 320 kbit/s, half again")
            << u"s?format=mp3"_s << qint64(1000) << 100 << gb << qint64(4000000 + 2000000 + 262144);
        // The larger estimate counts: 40000000 bytes of source beat the 4000000 that the duration
        // gives, and half again makes 60000000.
        QTest::newRow("transcoded larger than its source is allowed its size")
            << u"s?format=mp3"_s << qint64(40000000) << 100 << qint64(0)
            << qint64(60000000 + 262144);
        QTest::newRow("nothing known: only the cache limit")
            << u"s?format=raw"_s << qint64(0) << 0 << gb << gb;
        // A limit of 0 means no cache limit. With size and duration unknown as well there is no
        // bound at all, which value_or() turns into -1 for the comparison.
        QTest::newRow("nothing known, no limit") << u"s"_s << qint64(0) << 0 << qint64(0) << -1LL;
        QTest::newRow("the cache limit caps any bound")
            << u"s?format=raw"_s << 3 * gb << 0 << gb << gb;
    }

    void streamByteBounds()
    {
        QFETCH(QString, url);
        QFETCH(qint64, size);
        QFETCH(int, duration);
        QFETCH(qint64, limit);
        QFETCH(qint64, bound);
        QCOMPARE(streamByteBound(url, size, duration, limit).value_or(-1), bound);
    }

    void aHostileBodyFailsAndLeavesNoFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("an endless chunked body") << 0;
        QTest::newRow("a Content-Length far over the song's size") << 1;
        QTest::newRow("a chunked raw body shorter than the song") << 2;
        QTest::newRow("a chunked raw body longer than the song") << 3;
    }

    void aHostileBodyFailsAndLeavesNoFile()
    {
        QFETCH(int, kind);
        constexpr qint64 size = 177 * 1024;
        const qint64 endless = qint64(1) << 40;
        // Counts what the server really sent. Only kinds 0 and 1, with 1 TiB on offer, could ever
        // pass the 64 MiB mark checked at the end.
        auto sent = std::make_shared<std::atomic<qint64>>(0);
        QString query = u"stream?id=1&format=raw"_s;
        // 177 KiB is 181248 bytes, so the raw bound is 181248 + 5664 + 65536 = 252448. Kinds 2 and
        // 3 send 180248 and 182248 bytes, both under it, so they must be caught by comparing with
        // the claimed size.
        std::optional<qint64> bound = streamByteBound(query, size, 0, 0);
        FakeResponse body;
        switch (kind) {
        case 0:
            query = u"stream?id=1&format=mp3"_s;
            // A transcoded stream cannot be held to the original's size and a chunked body
            // announces no length, so only this 2 MiB bound can stop it.
            bound = 2 * 1024 * 1024;
            body = FakeResponse::text({}).paddedWith(endless, 'x').asChunked(64 * 1024);
            break;
        case 1:
            // Without chunking the full 1 TiB is announced up front, so the headers alone are
            // enough to refuse it.
            body = FakeResponse::text({}).paddedWith(endless, 'x');
            break;
        case 2:
            body = FakeResponse::generated(size - 1000, "audio/mpeg").asChunked(4096);
            break;
        case 3:
            body = FakeResponse::generated(size + 1000, "audio/mpeg").asChunked(4096);
            break;
        }
        body.contentType = "audio/mpeg";
        m_server->get(u"/stream"_s, body.countingSentBytes(sent));
        const QUrl upstream = m_server->url(query);
        const QString file = cacheFile(u"1.mp3"_s);
        auto source = m_proxy->registerSource(upstream, file, sourceHeaders(upstream, size), bound);

        // A refusal before any byte goes out can be a 502. Once a success status has been sent, a
        // failure can only show as a broken transfer, so the check below accepts either.
        const ProxyAnswer answer = proxyGet(m_nam, source->url());
        // A body longer than the song may still have handed the player every
        // byte it announced before the excess came; the others are cut.
        if (kind != 3)
            QVERIFY(answer.status == 502 || answer.error != QNetworkReply::NoError);
        QVERIFY(answer.body.size() <= *bound);
        verifyNothingLeft(file);
        // The server was hung up on, not read to its end.
        QVERIFY(*sent < 64 * 1024 * 1024);
    }

    void anErrorDocumentPlaysAsAnErrorAndTheNextPlayAsksAgain_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("xml") << QByteArray("text/xml; charset=utf-8") << kErrorDocument;
        QTest::newRow("json") << QByteArray("application/json")
                              << QByteArray("{\"subsonic-response\":{\"status\":\"failed\"}}");
        QTest::newRow("html") << QByteArray("text/html") << QByteArray("<h1>Bad gateway</h1>");
        QTest::newRow("problem json")
            << QByteArray("application/problem+json") << QByteArray(R"({"title":"Not found"})");
    }

    void anErrorDocumentPlaysAsAnErrorAndTheNextPlayAsksAgain()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        constexpr qint64 size = 177 * 1024;
        FakeResponse refusal = FakeResponse::text(body);
        refusal.contentType = type;
        m_server->get(u"/stream"_s, refusal);
        const QUrl upstream = m_server->url(u"stream?id=2&format=raw"_s);
        const QString file = cacheFile(u"2.mp3"_s);
        auto source = m_proxy->registerSource(upstream, file, sourceHeaders(upstream, size));

        const ProxyAnswer answer = proxyGet(m_nam, source->url());
        // The server refused with a 200, but the player must see a failure and none of the
        // document, or it would be given text to decode as audio.
        QCOMPARE(answer.status, 502);
        QVERIFY(!answer.body.contains(body));
        verifyNothingLeft(file);

        // The server recovers: the song plays and is kept.
        m_server->get(u"/stream"_s, FakeResponse::generated(size, "audio/mpeg"));
        // The same local address is fetched again, so the first failure must not stick to the
        // registered source. Two upstream requests in all show that the refusal was neither
        // repeated unasked nor kept as the song.
        const ProxyAnswer again = proxyGet(m_nam, source->url());
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body, FakeResponse::patternBytes(0, size));
        QTRY_VERIFY(QFile::exists(file));
        QCOMPARE(readFile(file), FakeResponse::patternBytes(0, size));
        QCOMPARE(m_server->requestsTo(u"/stream"_s).size(), 2);
    }

    void aMislabelledOriginalOfTheExactSizeIsKept()
    {
        constexpr qint64 size = 5000;
        // The type speaks against a song, but the body has exactly the 5000 bytes claimed, and the
        // matching length wins.
        m_server->get(u"/stream"_s, FakeResponse::generated(size, "text/plain"));
        const QUrl upstream = m_server->url(u"stream?id=3&format=raw"_s);
        const QString file = cacheFile(u"3.mp3"_s);
        auto source = m_proxy->registerSource(upstream, file, sourceHeaders(upstream, size));
        QCOMPARE(proxyGet(m_nam, source->url()).body, FakeResponse::patternBytes(0, size));
        QTRY_VERIFY(QFile::exists(file));
    }

    void aDiskWithoutRoomKeepsNothing()
    {
        CachingProxy::Options options;
        // Some 4.6 quintillion bytes would have to stay free, which no disk offers, so the refusal
        // does not depend on the machine. Half the maximum also leaves room to add a song's size
        // without overflow.
        options.minFreeBytes = std::numeric_limits<qint64>::max() / 2;
        CachingProxy full(options);
        m_server->get(u"/stream"_s, FakeResponse::generated(5000, "audio/mpeg"));
        const QUrl upstream = m_server->url(u"stream?id=4&format=raw"_s);
        const QString file = cacheFile(u"4.mp3"_s);
        auto source = full.registerSource(upstream, file, sourceHeaders(upstream, 5000));
        const ProxyAnswer answer = proxyGet(m_nam, source->url());
        QCOMPARE(answer.status, 502);
        QVERIFY(answer.body.contains("free space"));
        verifyNothingLeft(file);
    }

    void aConnectionFloodLeavesPlaybackAlone()
    {
        constexpr qint64 size = 2 * 1024 * 1024;
        FakeResponse slow = FakeResponse::generated(size, "audio/mpeg");
        // 2 MiB in pieces of 32 KiB makes 64 pieces, 10 ms apart, which spreads the song over some
        // 640 ms while the flood comes in.
        slow.chunkSize = 32 * 1024;
        slow.chunkDelayMs = 10;
        m_server->get(u"/stream"_s, slow);
        const QUrl upstream = m_server->url(u"stream?id=5&format=raw"_s);
        auto source =
            m_proxy->registerSource(upstream, cacheFile(u"5.mp3"_s), sourceHeaders(upstream, size));
        ProxyCall playing(m_nam, source->url());
        // With bytes already flowing, the song's connection is older than the whole flood. Closing
        // the oldest connection without asking whether it is idle would cut the song off.
        QTRY_VERIFY(playing.received() > 0);

        // Another user's program opens connection after connection and sends nothing.
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < 300; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_proxy->port());
            QVERIFY(socket->waitForConnected(5000));
            // Ownership moves into the vector because a destroyed socket would close and give up
            // its place, and the flood would never build up.
            flood.push_back(std::move(socket));
        }
        // The oldest idle ones are closed to make room...
        QTRY_COMPARE(flood.front()->state(), QAbstractSocket::UnconnectedState);
        // ...while the song goes on and the next one is answered.
        QCOMPARE(playing.wait().body, FakeResponse::patternBytes(0, size));
        m_server->get(u"/other"_s, FakeResponse::generated(5000, "audio/mpeg"));
        const QUrl other = m_server->url(u"other?id=6&format=raw"_s);
        auto next =
            m_proxy->registerSource(other, cacheFile(u"6.mp3"_s), sourceHeaders(other, 5000));
        // A new song from a new connection has to get through while the remaining flood sockets
        // are still held.
        QCOMPARE(proxyGet(m_nam, next->url()).body, FakeResponse::patternBytes(0, 5000));
    }
};

VELLORIA_TEST_MAIN(TestProxyBounds)
#include "tst_proxybounds.moc"
