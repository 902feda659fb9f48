/*
 * Runs loadCover against fake HTTP servers and checks which source answers, what lands in the
 * cache folder, what is logged and which headers are sent. A test builds a CoverFixture, scripts
 * routes on its server and cover service, loads a cover through the load helper, then reads back
 * the recorded requests and cached files. Routes and settings have to be in place before the load
 * that should meet them, because a cover already kept is answered without a new request. Two table
 * tests skip the network and check the extension and address functions directly.
 */
#include "servers/musicserversettings.h"
#include "core/logging.h"
#include "coverfixture.h"
#include "logcapture.h"
#include "storage/coverloader.h"
#include "storage/imagecache.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QCoroTask>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Passing another id gives a cover that has not been loaded yet, while repeating the default asks
// for the same cache entry again.
CoverKey albumKey(const QString &id = u"al-1"_s)
{
    return CoverKey{CoverType::album, id, u"art-1"_s, u"Blue Train"_s, u"John Coltrane"_s};
}

// Runs the loadCover coroutine to its end and unwraps the result. QVERIFY cannot be used here,
// since it expands to a bare return and this function returns a value, so a failed task aborts the
// whole test program. A cover that is merely not found is no failure: it comes back as a CoverFile
// without a file.
CoverFile load(const CoverKey &key, bool forceRefresh = false)
{
    TaskOutcome<CoverFile> outcome = runTask(loadCover(key, forceRefresh));
    if (outcome.failed())
        qFatal("loadCover failed");
    return *outcome.value;
}

// A folder that does not exist lists as empty too, so comparing with an empty list holds whether
// or not the cache folder was created.
QStringList cachedNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// Turns the words used in the data tables into responses. Any word other than "image" and "html"
// becomes a 404, so a misspelt word in a row acts as a missing cover instead of stopping the test.
FakeResponse answer(const QString &kind)
{
    if (kind == u"image"_s)
        return FakeResponse::bytes(pictureBytes(), "image/png");
    if (kind == u"html"_s) {
        FakeResponse page = FakeResponse::text("<html><body>login first</body></html>");
        page.contentType = "text/html; charset=utf-8";
        return page;
    }
    return FakeResponse::text("missing", 404);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and fetches the columns by name, so the names and
// types in QFETCH must match addColumn.
class TestCoverLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and every data row, so log state set up by one does not reach the
    // next.
    void cleanup() { AppLog::resetForTests(); }

    void contentTypesNameTheFile_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpeg") << u"image/jpeg"_s << u".jpg"_s;
        // Letter case and anything after the semicolon must not matter: "image/PNG; q=1" still
        // gives ".png".
        QTest::newRow("png with parameters") << u"image/PNG; q=1"_s << u".png"_s;
        QTest::newRow("webp") << u"image/webp"_s << u".webp"_s;
        QTest::newRow("html") << u"text/html; charset=utf-8"_s << u".html"_s;
        QTest::newRow("json") << u"application/problem+json"_s << u".json"_s;
        QTest::newRow("xml") << u"application/xml"_s << u".xml"_s;
        // The "+xml" ending outweighs the "image/" start, so SVG is named as XML and not as a
        // picture.
        QTest::newRow("svg is xml") << u"image/svg+xml"_s << u".xml"_s;
        QTest::newRow("plain text") << u"text/plain"_s << u".txt"_s;
        QTest::newRow("unknown") << u"application/octet-stream"_s << QString();
        QTest::newRow("none") << QString() << QString();
    }
    void contentTypesNameTheFile()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, extension);
        QCOMPARE(ImageCache::extensionForContentType(contentType), extension);
    }

    void theCustomAddressEscapesEveryValue_data()
    {
        QTest::addColumn<QString>("coverUrl");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // The trailing slash goes before the query is added, giving "api?" and not "api/?". The
        // plus in "Black+" must become %2B, because many servers read a bare plus in a query as a
        // space.
        QTest::newRow("album, trailing slash")
            << u"http://covers.test/api/"_s << int(CoverType::album)
            << u"http://covers.test/api?artist=AC%2FDC%20%26%20Friends&album=Back%20in%20Black%2B"_s;
        QTest::newRow("artist has no album")
            << u"http://covers.test/api"_s << int(CoverType::artist)
            << u"http://covers.test/api?artist=AC%2FDC%20%26%20Friends"_s;
        QTest::newRow("blank address") << u"  "_s << int(CoverType::album) << QString();
    }
    void theCustomAddressEscapesEveryValue()
    {
        QFETCH(QString, coverUrl);
        QFETCH(int, type);
        QFETCH(QString, expected);
        const CoverKey key{CoverType(type), u"x"_s, std::nullopt, u"Back in Black+"_s,
                           u"AC/DC & Friends"_s};
        // A blank address yields no URL, which value_or turns into the empty string that row
        // expects.
        QCOMPARE(customCoverUrl(coverUrl, key).value_or(QString()), expected);
    }

    // Which source answers, by the order the settings give and what each
    // source has. Only GET requests count: a custom address is first resolved.
    void theOrderOfTheSources_data()
    {
        QTest::addColumn<bool>("preferServer");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("artistImages");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expectedSource");
        QTest::addColumn<int>("serviceGets");
        QTest::addColumn<int>("serverGets");
        const int album = int(CoverType::album);
        QTest::newRow("server first and it has one")
            << true << album << true << u"image"_s << u"image"_s << u"server"_s << 0 << 1;
        // A 404 from the preferred source moves on to the other one, so each is asked once.
        QTest::newRow("server first, then the service")
            << true << album << true << u"image"_s << u"404"_s << u"service"_s << 1 << 1;
        QTest::newRow("service first")
            << false << album << true << u"image"_s << u"image"_s << u"service"_s << 1 << 0;
        // The service is preferred and has a picture, yet gets no request: songs go straight to
        // the server.
        QTest::newRow("a song never asks the service")
            << false << int(CoverType::song) << true << u"image"_s << u"image"_s << u"server"_s << 0
            << 1;
        QTest::newRow("artist pictures switched off")
            << false << int(CoverType::artist) << false << u"image"_s << u"image"_s << u"server"_s
            << 0 << 1;
        // A page instead of a picture is asked for a second time before the server gets its turn,
        // hence 2 and 1. The 404 in the next row is taken as final after one request.
        QTest::newRow("the service answers a page twice")
            << false << album << true << u"html"_s << u"image"_s << u"server"_s << 2 << 1;
        QTest::newRow("neither has one")
            << false << album << true << u"404"_s << u"404"_s << u"none"_s << 1 << 1;
    }
    void theOrderOfTheSources()
    {
        QFETCH(bool, preferServer);
        QFETCH(int, type);
        QFETCH(bool, artistImages);
        QFETCH(QString, service);
        QFETCH(QString, server);
        QFETCH(QString, expectedSource);
        QFETCH(int, serviceGets);
        QFETCH(int, serverGets);
        LogCapture log;
        CoverFixture f;
        f.useCoverService(preferServer);
        // Must be set before the load. When false, an artist cover skips the service even though
        // the service is preferred.
        AppSettings::customApi().requestArtistImage = artistImages;
        f.coverService.route(u"GET"_s, u"/covers*"_s, answer(service));
        f.server.route(u"GET"_s, u"/Items/*"_s, answer(server));

        CoverKey key = albumKey();
        key.type = CoverType(type);
        const CoverFile cover = load(key);

        QCOMPARE(f.serviceGets().size(), serviceGets);
        QCOMPARE(f.serverCoverGets().size(), serverGets);
        const QString serverUrl = f.server.baseUrl() + u"Items/"_s;
        const QString serviceUrl = f.coverService.baseUrl() + u"covers?"_s;
        QVERIFY(cover.url.has_value());
        // With no picture anywhere the result still carries a URL, that of the server, which was
        // asked last. The return skips the checks that need a file.
        if (expectedSource == u"none"_s) {
            QVERIFY(!cover.file);
            QVERIFY2(cover.url->startsWith(serverUrl), qPrintable(*cover.url));
            return;
        }
        QVERIFY(cover.file.has_value());
        // The extension follows the image/png type that answer() sends.
        QVERIFY(cover.file->endsWith(u".png"_s));
        QVERIFY(cover.file->startsWith(f.cacheFolder() + u'/'));
        QVERIFY2(cover.url->startsWith(expectedSource == u"server"_s ? serverUrl : serviceUrl),
                 qPrintable(*cover.url));
    }

    void aPageInPlaceOfAPictureIsLoggedByHeaderNamesAndNotKept()
    {
        LogCapture log;
        CoverFixture f;
        f.useCoverService(false);
        f.coverService.route(u"GET"_s, u"/covers*"_s, answer(u"html"_s));
        f.server.route(u"GET"_s, u"/Items/*"_s, answer(u"404"_s));

        // The service sends a page and the server a 404, so both sources are used up and no file
        // results.
        QVERIFY(!load(albumKey()).file);

        QStringList lines;
        // Keeps only the three kinds of line that make up the report, in the order they were
        // logged. The page is fetched twice, but the report must appear once.
        for (const QString &line : log.lines())
            if (line.contains(u"封面格式有误："_s) || line.contains(u"封面地址："_s) ||
                line.contains(u"验证信息："_s))
                lines << line;
        // QCOMPARE leaves the test on a mismatch, which keeps the indexes below within range.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].contains(u"封面格式有误：<html><body>login first</body></html>"_s));
        // endsWith shows that the logged address stops before the query, so artist and album are
        // left out. The next check does the same for the headers: names are listed, values are
        // not.
        QVERIFY(lines[1].endsWith(u"封面地址："_s + f.coverService.baseUrl() + u"covers"_s));
        QVERIFY(lines[2].endsWith(u"验证信息：Authorization, User-Agent"_s));
        QVERIFY(!log.text().contains(u"service-secret"_s));
        QVERIFY(!log.text().contains(QString::fromUtf16(CoverFixture::kToken)));
        QCOMPARE(cachedNames(f.cacheFolder()), QStringList());
    }

    void coverAddressesEscapeSpacesAndSlashesNeverAsPlus()
    {
        CoverFixture f;
        f.useCoverService(false);
        f.coverService.route(u"GET"_s, u"/covers*"_s, answer(u"image"_s));
        // The names end up in the service's query and the id in the server's path, so each of them
        // holds a space or a slash to escape.
        const CoverKey key{CoverType::album, u"al 1/2"_s, std::nullopt, u"Kind of Blue"_s,
                           u"Miles Davis/John Coltrane"_s};
        QVERIFY(load(key).file);
        f.server.route(u"GET"_s, u"/Items/*"_s, answer(u"image"_s));
        // A song is never asked of the service, so this load brings about the server request
        // examined below.
        QVERIFY(load(CoverKey{CoverType::song, u"al 1/2"_s, {}, {}, {}}).file);

        // value(0) gives an empty request when there was none, so the comparison fails instead of
        // reading past the end of the list.
        const QString service = f.serviceGets().value(0).target;
        QCOMPARE(service,
                 u"/covers?artist=Miles%20Davis%2FJohn%20Coltrane&album=Kind%20of%20Blue"_s);
        const QString server = f.serverCoverGets().value(0).target;
        QVERIFY2(server.startsWith(u"/Items/al%201%2F2/Images/Primary"_s), qPrintable(server));
        // In a path a plus is a literal plus, so a space written that way would name another id.
        // %20 reads the same in path and query.
        QVERIFY(!service.contains(u'+') && !server.contains(u'+'));
    }

    void aForcedRefreshDownloadsAgain()
    {
        CoverFixture f;
        const CoverFile first = load(albumKey());
        QVERIFY(first.file);
        // The second load is answered from the cache: same file, and the server still counts one
        // GET.
        QCOMPARE(load(albumKey()).file, first.file);
        QCOMPARE(f.serverCoverGets().size(), 1);

        // Answering with another format makes the new file distinguishable from the old one by its
        // extension.
        f.server.route(u"GET"_s, u"/Items/*"_s,
                       FakeResponse::bytes(pictureBytes(32, "JPEG"), "image/jpeg"));
        const CoverFile refreshed = load(albumKey(), true);
        QCOMPARE(f.serverCoverGets().size(), 2);
        // The new file has another name, so the old .png is not simply overwritten and has to be
        // removed for the folder to hold one file.
        QVERIFY(refreshed.file && refreshed.file->endsWith(u".jpg"_s));
        // The entry holds one file, the new one.
        QCOMPARE(cachedNames(f.cacheFolder()), QStringList{QFileInfo(*refreshed.file).fileName()});
    }

    void withoutAServerNothingIsAsked()
    {
        CoverFixture f;
        // The fake server keeps running and only its configuration goes, so a count of 0 shows
        // that no request was tried. The load still finishes normally, with an empty CoverFile.
        AppSettings::musicServer().removeServerConfig(f.config->id());
        QCOMPARE(load(albumKey()), CoverFile{});
        QCOMPARE(f.server.requestCount(), 0);
    }

    void manyViewsOfOneCoverShareOneDownload()
    {
        CoverFixture f;
        // The delay keeps the first download open while the other loads start. Without it the
        // later ones might just find a finished file.
        f.server.route(u"GET"_s, u"/Items/*"_s,
                       FakeResponse::bytes(pictureBytes(), "image/png").withDelay(50));
        // A QCoro task starts running when it is created, so all twenty loads are under way before
        // the first one is waited for.
        std::vector<QCoro::Task<CoverFile>> tasks;
        for (int i = 0; i < 20; ++i)
            tasks.push_back(loadCover(albumKey()));
        QSet<QString> files;
        for (QCoro::Task<CoverFile> &task : tasks) {
            TaskOutcome<CoverFile> outcome = runTask(std::move(task));
            QVERIFY(!outcome.failed() && outcome.value->file);
            // Twenty equal paths collapse into one entry, so a size of 1 means that every view got
            // the same file.
            files.insert(*outcome.value->file);
        }
        QCOMPARE(files.size(), 1);
        QCOMPARE(f.serverCoverGets().size(), 1);
    }

    void aBrokenPictureShowsNothingAndIsNotKept_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // The body starts with the GIF signature and has a matching type, so only decoding shows
        // that it is no picture.
        QTest::newRow("not a picture")
            << QByteArray("GIF89a? no, just text") << QByteArray("image/gif");
        // The first 200 bytes still hold the PNG signature and the header with the dimensions, so
        // reading the size alone would not notice the cut.
        QTest::newRow("cut picture")
            << pictureBytes(256, "PNG").left(200) << QByteArray("image/png");
        QTest::newRow("no type, no picture") << QByteArray("\x01\x02\x03") << QByteArray();
        // Checked at a small size, a large picture still has to decode whole.
        const QByteArray large = pictureBytes(1024, "PNG");
        QTest::newRow("large cut picture")
            << large.left(large.size() / 2) << QByteArray("image/png");
    }
    void aBrokenPictureShowsNothingAndIsNotKept()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        CoverFixture f;
        FakeResponse broken = FakeResponse::bytes(body, contentType);
        // Makes sure the row without a type goes out with an empty one, whatever bytes() fills in.
        if (contentType.isEmpty())
            broken.contentType.clear();
        f.server.route(u"GET"_s, u"/Items/*"_s, broken);
        QVERIFY(!load(albumKey()).file);
        QCOMPARE(cachedNames(f.cacheFolder()), QStringList());
        // Nothing was kept, so the next view asks again and gets the mended picture.
        f.server.route(u"GET"_s, u"/Items/*"_s, answer(u"image"_s));
        QVERIFY(load(albumKey()).file);
        // One GET for each load: the broken answer is not asked for again within the first.
        QCOMPARE(f.serverCoverGets().size(), 2);
    }

    void credentialsStayOnTheServersOrigin()
    {
        CoverFixture f;
        // A second server with its own address stands for the foreign host that both redirects
        // lead to.
        FakeHttpServer elsewhere;
        elsewhere.get(u"/pic.png"_s, answer(u"image"_s));
        f.server.route(u"GET"_s, u"/Items/*"_s,
                       FakeResponse::redirect((elsewhere.baseUrl() + u"pic.png"_s).toUtf8()));
        QVERIFY(load(albumKey()).file);
        const QString token = QString::fromUtf16(CoverFixture::kToken);
        // Shows that the first hop does carry the token, so its absence after the redirect means
        // it was dropped there.
        QVERIFY(f.serverCoverGets()
                    .value(0)
                    .header(u"authorization"_s)
                    .value_or(QString())
                    .contains(token));
        const FakeRequest moved = elsewhere.requests().value(0);
        QCOMPARE(moved.path, u"/pic.png"_s);
        QVERIFY(!moved.header(u"authorization"_s));

        // The cover service gets its own value, never the server's, and a
        // service that sends it on to another host does not pass that on either.
        f.useCoverService(false);
        elsewhere.get(u"/svc.png"_s, answer(u"image"_s));
        f.coverService.route(u""_s, u"/covers*"_s,
                             FakeResponse::redirect((elsewhere.baseUrl() + u"svc.png"_s).toUtf8()));
        // The cover with the default id was kept by the load above and would be answered without
        // any request, so another id is needed to reach the service.
        QVERIFY(load(albumKey(u"al-2"_s)).file);
        // Goes through all requests, not only GETs, so the one that resolves the address must
        // carry the same value and the same two query keys.
        for (const FakeRequest &request : f.coverService.requests()) {
            QCOMPARE(request.header(u"Authorization"_s), u"service-secret"_s);
            QCOMPARE(request.queryKeys(), (QStringList{u"artist"_s, u"album"_s}));
        }
        // Covers the requests from both redirects and also looks for the token in the address
        // itself.
        for (const FakeRequest &request : elsewhere.requests()) {
            QVERIFY(!request.header(u"authorization"_s));
            QVERIFY(!request.target.contains(token));
        }
        // The address it leads to is fetched directly, once.
        QCOMPARE(f.gets(elsewhere, u"/svc.png"_s).size(), 1);
    }
};

// The class with Q_OBJECT sits in a .cpp file, so its generated meta-object code has to be
// included below, or the program would not link.
VELLORIA_TEST_MAIN(TestCoverLoader)
#include "tst_coverloader.moc"
