// What a hostile server's oversized reply costs the client: a Subsonic song
// page padded with 200 MB of spaces, sent with its length declared and with
// no length at all, through the server client as every API request goes.
//   bench_hostilereplies [--without-limit]
// --without-limit lifts the size limit, to show what the same reply costs
// when it is read whole.

#include "core/clock.h"
#include "benchprobes.h"
#include "fakehttpserver.h"
#include "servers/httpclient.h"
#include "servers/musicserverclient.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPadding = 200LL * 1024 * 1024;

QCoro::Task<bool> fetch(HttpClient &client, QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    request.extra = {{u"type"_s, u"subsonic"_s}};
    try {
        co_await client.send(std::move(request));
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const bool withoutLimit = app.arguments().contains(u"--without-limit"_s);

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                            "status=\"ok\" version=\"1.16.1\"><searchResult2>";
    const QByteArray tail = "</searchResult2></subsonic-response>";
    FakeHttpServer server;
    auto sent = std::make_shared<std::atomic<qint64>>(0);
    FakeResponse declared =
        FakeResponse::xml(head).paddedWith(kPadding, ' ', tail).countingSentBytes(sent);
    declared.chunkSize = 64 * 1024;
    FakeResponse unstated = declared;
    unstated.withoutLength();
    server.get(u"/rest/declared"_s, declared);
    server.get(u"/rest/unstated"_s, unstated);

    MusicServerClient client;
    if (withoutLimit)
        client.httpClient()->setMaxBodyBytes(0);
    printFigure("hostile_reply_baseline_peak_rss", peakMemoryMb(), "MB");

    for (const char *path : {"declared", "unstated"}) {
        *sent = 0;
        QElapsedTimer clock;
        clock.start();
        const bool ok = QCoro::waitFor(
            fetch(*client.httpClient(), server.url(u"rest/"_s + QLatin1String(path))));
        const auto figure = [path](const char *what, double value, const char *unit) {
            const QByteArray name = QByteArray("hostile_reply_200mb_") + path + '_' + what;
            printFigure(name.constData(), value, unit);
        };
        figure("accepted", ok ? 1 : 0, "bool");
        figure("ms", double(clock.elapsed()), "ms");
        figure("server_sent", double(*sent) / (1024.0 * 1024.0), "MB");
        figure("peak_rss", peakMemoryMb(), "MB");
    }
    return 0;
}
