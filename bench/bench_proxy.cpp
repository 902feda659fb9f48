// The caching proxy on loopback, between a generated upstream and a plain
// HTTP client: how soon the first byte reaches the player after it left the
// server, how fast a long body streams (against the same client reading the
// server directly), and whether the memory peak stays flat as the file grows.
//   bench_proxy [--mb <size of the long body, default 200>]

#include "core/clock.h"
#include "benchprobes.h"
#include "fakehttpserver.h"
#include "playback/proxy/cachingproxy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Read {
    qint64 bytes = 0;
    qint64 firstByteNs = 0;
    double seconds = 0;
    bool ok = false;
};

// Reads a URL to its end, keeping nothing but the count.
Read readAll(QNetworkAccessManager &nam, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Accept-Encoding", "identity");
    Read read;
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&read, reply] {
        const qint64 available = reply->bytesAvailable();
        if (available > 0 && read.firstByteNs == 0)
            read.firstByteNs = nowNs();
        read.bytes += reply->skip(available);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    read.bytes += reply->skip(reply->bytesAvailable());
    read.ok = reply->error() == QNetworkReply::NoError;
    read.seconds = double(timer.nsecsElapsed()) / 1e9;
    reply->deleteLater();
    return read;
}

HttpHeaders controlHeaders(const QUrl &upstream, qint64 size)
{
    return {{u"x-request-url"_s, upstream.toString()},
            {u"x-accept"_s, u"mp3"_s},
            {u"x-content-length"_s, QString::number(size)}};
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"mb"_s, u"Size of the long body in MB."_s, u"mb"_s, u"200"_s});
    parser.process(app);
    const qint64 longMb = qMax(1, parser.value(u"mb"_s).toInt());

    QTemporaryDir work;
    FakeHttpServer upstream;
    CachingProxy proxy;
    QNetworkAccessManager nam;
    if (!proxy.isListening() || !upstream.isListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }

    // First byte: from the moment the server writes it to the moment the
    // player has it, on fresh sources each time (nothing cached).
    auto firstSent = std::make_shared<std::atomic<qint64>>(0);
    std::vector<double> delaysMs;
    for (int i = 0; i < 30; ++i) {
        FakeResponse body = FakeResponse::generated(256 * 1024, "audio/mpeg");
        body.delayMs = 5;
        body.onFirstByte = [firstSent] { firstSent->store(nowNs()); };
        upstream.get(u"/first"_s, body);
        const QUrl url = upstream.url(u"first?format=raw&n="_s + QString::number(i));
        auto source = proxy.registerSource(url, work.filePath(u"first-%1.mp3"_s.arg(i)),
                                           controlHeaders(url, 256 * 1024));
        const Read read = readAll(nam, source->url());
        if (!read.ok || read.firstByteNs == 0) {
            std::fprintf(stderr, "first-byte run %d failed\n", i);
            return 1;
        }
        delaysMs.push_back(double(read.firstByteNs - firstSent->load()) / 1e6);
    }
    std::sort(delaysMs.begin(), delaysMs.end());
    printFigure("proxy_first_byte_delay_median", delaysMs[delaysMs.size() / 2], "ms",
                qint64(delaysMs.size()));
    printFigure("proxy_first_byte_delay_max", delaysMs.back(), "ms", qint64(delaysMs.size()));

    // Memory: the peak after a short body, then after a long one.
    const auto stream = [&](const QString &name, qint64 bytes, bool viaProxy) {
        upstream.get(u"/long"_s, FakeResponse::generated(bytes, "audio/mpeg"));
        const QUrl url = upstream.url(u"long?format=raw&name="_s + name);
        if (!viaProxy)
            return readAll(nam, url);
        auto source = proxy.registerSource(url, work.filePath(name), controlHeaders(url, bytes));
        const Read read = readAll(nam, source->url());
        QFile::remove(work.filePath(name)); // a long cache file is no use to the next run
        return read;
    };
    const qint64 shortBytes = 20LL * 1024 * 1024;
    const qint64 longBytes = longMb * 1024 * 1024;
    const Read warm = stream(u"short.mp3"_s, shortBytes, true);
    const double peakShort = peakMemoryMb();
    const Read direct = stream(QString(), longBytes, false);
    const Read proxied = stream(u"long.mp3"_s, longBytes, true);
    const double peakLong = peakMemoryMb();
    if (!warm.ok || !direct.ok || !proxied.ok || proxied.bytes != longBytes) {
        std::fprintf(stderr, "a long stream failed\n");
        return 1;
    }

    const double mb = double(longBytes) / (1024.0 * 1024.0);
    printFigure("proxy_throughput", mb / proxied.seconds, "MB/s", longBytes);
    printFigure("direct_throughput", mb / direct.seconds, "MB/s", longBytes);
    printFigure("proxy_throughput_share_of_direct", direct.seconds / proxied.seconds, "ratio",
                longBytes);
    printFigure("peak_memory_after_20mb", peakShort, "MB", shortBytes);
    printFigure("peak_memory_after_long", peakLong, "MB", longBytes);
    printFigure("peak_memory_growth", peakLong - peakShort, "MB", longBytes);
    return 0;
}
