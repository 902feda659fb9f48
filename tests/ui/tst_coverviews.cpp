/*
 * Tests how covers are keyed, loaded, decoded and shown, along with the file size text and the
 * marquee. The cover state is driven in two ways: through a fixture with a fake server, or through
 * a fake loader that is set on the class and so shared by its objects. A load starts once the
 * state has a key and componentComplete() was called, and it shows in loading(), file() and the
 * loaded signal. Results that need the event loop are awaited with QTRY macros, while those due at
 * once are compared directly. The last test runs the whole path in a QML engine.
 */
#include "coverfixture.h"
#include "core/events.h"
#include "qmlguard.h"
#include "servers/musicserverapi.h"
#include "servers/serverauth.h"
#include "storage/imagecache.h"
#include "testenvironment.h"
#include "ui/components/coverimageprovider.h"
#include "ui/components/coverimagestate.h"
#include "ui/components/marqueestate.h"
#include "ui/components/sizetext.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked plugin so that the linker keeps it and "import Velloria" can be
// resolved in the QML test.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// Holds a fake load until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The fake loader awaits this signal, so emitting it resumes the suspended load.
    void opened();
};

// Posts the end (or the start) of a connection attempt and waits until the
// bus has handed it to every listener.
void postConnection(bool running)
{
    BackgroundTaskEvent event;
    event.type = BackgroundTaskType::connectServer;
    event.running = running;
    AppRuntime::eventBus().post(event);
    // The marker is posted after the connection event, so once it arrives the earlier event has
    // had its turn. Its type is local to this function and has no other listeners. The listener
    // holds seen by reference, which is why seen is declared before context and outlives it.
    struct Marker : AppEvent {};
    bool seen = false;
    QObject context;
    AppRuntime::eventBus().listen<Marker>(&context, [&seen](const Marker &) { seen = true; });
    AppRuntime::eventBus().post(Marker{});
    // Runs the event loop until the marker arrives. On a timeout the macro executes a plain
    // return, so this function has to return void.
    QTRY_VERIFY(seen);
}

} // namespace

class TestCoverViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test, failed ones included. The fake loaders capture locals of
    // their test by reference and must not stay set once those are gone.
    void cleanup() { CoverImageState::setLoaderForTests(nullptr); }

    void sizeTexts_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        const double kb = 1024;
        QTest::newRow("nothing") << 0.0 << 0 << u"0 B"_s;
        QTest::newRow("negative") << -5.0 << 1 << u"0 B"_s;
        QTest::newRow("bytes") << 1023.0 << 0 << u"1023 B"_s;
        QTest::newRow("one and a half KB") << 1536.0 << 1 << u"1.5 KB"_s;
        // 1536 / 1024 = 1.5 is rounded to 2 when no decimals are asked for, not cut to 1.
        QTest::newRow("rounded") << 1536.0 << 0 << u"2 KB"_s;
        QTest::newRow("exact MB") << kb * kb << 0 << u"1 MB"_s;
        QTest::newRow("GB with two decimals") << 3.25 * kb * kb * kb << 2 << u"3.25 GB"_s;
        QTest::newRow("5 TB") << 5 * std::pow(kb, 4) << 0 << u"5 TB"_s;
        // TB is the largest unit, so the number keeps growing: 1024^5 bytes are 1024 TB and 1024^6
        // bytes are 1024 * 1024 = 1048576 TB.
        QTest::newRow("a PB stays in TB") << std::pow(kb, 5) << 0 << u"1024 TB"_s;
        QTest::newRow("an EB too") << std::pow(kb, 6) << 0 << u"1048576 TB"_s;
    }
    void sizeTexts()
    {
        QFETCH(double, bytes);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes, decimals), text);
    }

    // What the marquee decides once a content was measured, and the scroll
    // that follows its pause.
    void marqueeCycles_data()
    {
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("box");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("center");
        QTest::addColumn<double>("leading");
        QTest::addColumn<double>("trailing");
        QTest::addColumn<bool>("overflowing");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("duration");
        // The free space is 200 - 150 = 50. Half of it, 25, goes in front when centred, and the
        // trailing gap is 50 plus the gap of 10 in either case.
        QTest::newRow("fits, centred")
            << 150.0 << 200.0 << true << 40.0 << true << 25.0 << 60.0 << false << 0.0 << 0;
        QTest::newRow("fits, left")
            << 150.0 << 200.0 << true << 40.0 << false << 0.0 << 60.0 << false << 0.0 << 0;
        // A loop moves by one content and its gap, 400 + 10 = 410. The duration is proportional to
        // distance / speed: 410 / 40 = 10.25 gives 5959 here and 200 / 20 = 10 gives 5813 below,
        // the same ratio of about 581.
        QTest::newRow("loops one full length")
            << 400.0 << 200.0 << true << 40.0 << false << 0.0 << 10.0 << true << 410.0 << 5959;
        // Without a loop the band stops when its end meets the edge of the box: 400 - 200 = 200.
        QTest::newRow("one way to its end")
            << 400.0 << 200.0 << false << 20.0 << false << 0.0 << 10.0 << true << 200.0 << 5813;
        QTest::newRow("overflowing is never centred")
            << 400.0 << 200.0 << true << 40.0 << true << 0.0 << 10.0 << true << 410.0 << 5959;
    }
    void marqueeCycles()
    {
        QFETCH(double, content);
        QFETCH(double, box);
        QFETCH(bool, loop);
        QFETCH(double, speed);
        QFETCH(bool, center);
        QFETCH(double, leading);
        QFETCH(double, trailing);
        QFETCH(bool, overflowing);
        QFETCH(double, distance);
        QFETCH(int, duration);
        MarqueeState state;
        state.setLoop(loop);
        state.setSpeed(speed);
        state.setCenterWhenFits(center);
        // A very short pause keeps the test fast. The settings and the box width come before
        // measure(), which decides the gaps and the overflow from them.
        state.setPause(1);
        state.setBoxWidth(box);
        QSignalSpy scrolls(&state, &MarqueeState::scrollRequested);
        state.measure(content);
        QCOMPARE(state.leadingGap(), leading);
        QCOMPARE(state.trailingGap(), trailing);
        QCOMPARE(state.overflowing(), overflowing);
        if (!overflowing) {
            // The pause passes without a scroll.
            QTRY_VERIFY(!state.scrollScheduled());
            QCOMPARE(scrolls.count(), 0);
            return;
        }
        // wait() only notices a signal that arrives while it runs. This works because the pause
        // puts the request off until the event loop turns.
        QVERIFY(scrolls.wait(2000));
        QCOMPARE(state.scrollTarget(), distance);
        QCOMPARE(state.scrollDuration(), duration);
    }

    void onlyAContentOfAnotherWidthRestartsTheMarquee()
    {
        MarqueeState state;
        state.setPause(1);
        state.setBoxWidth(200);
        QSignalSpy scrolls(&state, &MarqueeState::scrollRequested);
        state.measure(400);
        QVERIFY(scrolls.wait(2000));
        // The band reaches the end of one length and jumps back to its start.
        state.setOffset(200);
        QCOMPARE(state.offset(), 200.0);
        // 410 is the content of 400 plus the gap of 10, the point where the second copy stands
        // exactly where the first one began.
        state.setOffset(410);
        QCOMPARE(state.offset(), 0.0);

        state.setOffset(120);
        state.measure(400);     // a new text of the same width
        state.setBoxWidth(300); // the window was resized
        // Neither call may disturb the running scroll: the offset stays at 120 and no second
        // request is made. Only the gaps follow the new box, and the content still overflows it,
        // so nothing goes in front.
        QVERIFY(!state.scrollScheduled());
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(state.offset(), 120.0);
        QCOMPARE(state.leadingGap(), 0.0);
        QCOMPARE(state.trailingGap(), 10.0); // max(300 - 400, 0) + gap

        state.measure(500);
        QCOMPARE(state.offset(), 0.0);
        QVERIFY(scrolls.wait(2000));
        QCOMPARE(scrolls.count(), 2);
    }

    void coverKeyStringsLeaveTheCoverArtIdOut()
    {
        const CoverKey key{CoverType::artist, u"ar-1"_s, u"c-9"_s, u"Nina"_s, u"Nina Simone"_s};
        // The leading 1 is the number of CoverType::artist. The third member, c-9, is missing from
        // the string, so a changed cover art id still gives the same string.
        QCOMPARE(coverKeyString(key), u"1-ar-1-Nina-Nina Simone"_s);
        CoverKey other = key;
        other.coverArtId = u"c-10"_s;
        QCOMPARE(coverKeyString(other), coverKeyString(key));
        QCOMPARE(coverKeyFromMap(coverKeyToMap(key)), key);
    }

    void decodeSizes_data()
    {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("square down") << QSize(600, 600) << QSize(80, 80) << QSize(80, 80);
        // The larger of the two factors wins, so the box is filled: max(100 / 600, 100 / 300) =
        // 1/3 turns 600 x 300 into 200 x 100.
        QTest::newRow("covers the box") << QSize(600, 300) << QSize(100, 100) << QSize(200, 100);
        QTest::newRow("never up") << QSize(50, 50) << QSize(120, 120) << QSize(50, 50);
        // A side of 0 follows the ratio of the picture: 400 to 100 is a quarter, so 200 becomes
        // 50. A default QSize in the next row is invalid and leaves the size alone.
        QTest::newRow("one side asked") << QSize(400, 200) << QSize(100, 0) << QSize(100, 50);
        QTest::newRow("nothing asked") << QSize(400, 200) << QSize() << QSize(400, 200);
    }
    void decodeSizes()
    {
        QFETCH(QSize, original);
        QFETCH(QSize, requested);
        QFETCH(QSize, decoded);
        QCOMPARE(CoverImageProvider::decodeSize(original, requested), decoded);
    }

    // The first load finds no picture (the server is not answering yet); when
    // the connection attempt ends the view asks again and shows it.
    void aCoverLoadsAgainOnceTheServerConnected()
    {
        CoverFixture f;
        f.server.route(u"GET"_s, u"/Items/*"_s, FakeResponse::text("starting", 503));
        CoverImageState state;
        QSignalSpy loaded(&state, &CoverImageState::loaded);
        state.setCoverKey(CoverKey{CoverType::album, u"al-1"_s, {}, u"A"_s, u"B"_s});
        state.componentComplete();
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.file(), QString());
        QCOMPARE(loaded.count(), 0);

        // A connection attempt that is still running changes nothing.
        f.server.route(u"GET"_s, u"/Items/*"_s, FakeResponse::bytes(pictureBytes(), "image/png"));
        // The helper returns only after the listeners were called, so a load started by mistake
        // would already be visible in the check that follows.
        postConnection(true);
        QVERIFY(!state.loading());

        postConnection(false);
        QTRY_VERIFY(!state.file().isEmpty());
        QVERIFY(state.source().startsWith(u"image://cover/"_s));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().toString(), state.file());
        // Remembers how many requests the server has seen, so that a further one would show up
        // below even if it had already ended.
        const int asked = int(f.serverCoverGets().size());

        // With a picture shown, later connections load nothing more.
        postConnection(false);
        QVERIFY(!state.loading());
        QCOMPARE(f.serverCoverGets().size(), asked);
    }

    // A list row reused for another cover while its first load runs shows
    // the new cover, never the one it asked for before.
    void aKeyChangedWhileLoadingLoadsTheNewKey()
    {
        Gate gate;
        QStringList asked;
        // The key is taken by value because it is read again after co_await, when the caller's
        // copy may be gone. Only "first" waits for the gate; other ids are answered at once.
        CoverImageState::setLoaderForTests([&gate, &asked](CoverKey key) -> QCoro::Task<CoverFile> {
            asked << key.id;
            if (key.id == u"first"_s)
                co_await qCoro(&gate, &Gate::opened);
            co_return CoverFile{u"http://x/"_s + key.id, u"/covers/"_s + key.id};
        });
        CoverImageState state;
        QStringList shown;
        connect(&state, &CoverImageState::fileChanged, &state, [&] { shown << state.file(); });
        state.setCoverKey(CoverKey{CoverType::album, u"first"_s, {}, {}, {}});
        state.componentComplete();
        state.setCoverKey(CoverKey{CoverType::album, u"second"_s, {}, {}, {}});
        // The second key does not start a load beside the running one. It is asked for only after
        // the gate lets the first load end, and the outdated answer is dropped.
        QCOMPARE(asked, QStringList{u"first"_s});
        Q_EMIT gate.opened();
        QTRY_COMPARE(state.file(), u"/covers/second"_s);
        QCOMPARE(asked, (QStringList{u"first"_s, u"second"_s}));
        // fileChanged was recorded from the beginning, so this also rules out a short appearance
        // of the first cover.
        QCOMPARE(shown, QStringList{u"/covers/second"_s});
        QVERIFY(!state.loading());
    }

    // A cover the cache answers at once (or none to be had) never shows the
    // loading state: a grid cell given another album builds no loading box.
    void anAnswerAtOnceIsNeverLoading()
    {
        // This coroutine never suspends, and a QCoro task starts running when it is called, so the
        // answer is there when setCoverKey() returns. Hence the plain QCOMPARE checks without any
        // waiting.
        CoverImageState::setLoaderForTests([](CoverKey key) -> QCoro::Task<CoverFile> {
            if (key.id == u"none"_s)
                co_return CoverFile{};
            co_return CoverFile{u"http://x/"_s + key.id, u"/covers/"_s + key.id};
        });
        CoverImageState state;
        QSignalSpy loading(&state, &CoverImageState::loadingChanged);
        QSignalSpy loaded(&state, &CoverImageState::loaded);
        state.setCoverKey(CoverKey{CoverType::album, u"first"_s, {}, u"First"_s, {}});
        state.componentComplete();
        QCOMPARE(state.file(), u"/covers/first"_s);
        state.setCoverKey(CoverKey{CoverType::album, u"none"_s, {}, {}, {}});
        QCOMPARE(state.file(), QString());
        state.setCoverKey(CoverKey{CoverType::album, u"second"_s, {}, u"Second"_s, {}});
        QCOMPARE(state.file(), u"/covers/second"_s);
        QCOMPARE(state.title(), u"Second"_s);
        QVERIFY(!state.loading());
        QCOMPARE(loading.count(), 0);
        // Two of the three keys had a picture; the empty answer clears the file without counting
        // as loaded.
        QCOMPARE(loaded.count(), 2);
    }

    // The view in QML: the provider decodes the cached file off the UI
    // thread at the view's size and shapes it round.
    void theViewShowsTheDecodedPicture()
    {
        CoverFixture f;
        f.server.route(u"GET"_s, u"/Items/*"_s,
                       FakeResponse::bytes(pictureBytes(300, "JPEG"), "image/jpeg"));
        QQmlEngine engine;
        // Where "import Velloria" finds the module's own QML types.
        engine.addImportPath(u"qrc:/"_s);
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velloria\n"
                          "CoverImageView { size: 48; radius: 24;"
                          " coverKey: ({type: 1, id: 'ar-1', title: 'Nina'}) }",
                          QUrl(u"qrc:/test/CoverView.qml"_s));
        // create() returns null when the QML does not compile, and errorString() then tells why.
        // The view is declared after the engine and so is destroyed before it.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        auto *picture = view->findChild<QQuickItem *>(u"coverPicture"_s);
        QVERIFY(picture);
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        // The implicit width of an Image comes from the loaded picture, so 48 shows that it was
        // decoded at the size of the view.
        QCOMPARE(picture->property("implicitWidth").toDouble(), 48.0);
        QVERIFY(view->property("hasPicture").toBool());
        // The radius is passed as a share of the size: 24 / 48 = 0.5, a full circle.
        QVERIFY(picture->property("source").toString().contains(u"radius=0.5"_s));
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }
};

// Qt Quick items and pictures need a QGuiApplication; a plain core application would not do.
VELLORIA_TEST_MAIN_WITH(QGuiApplication, TestCoverViews)
#include "tst_coverviews.moc"
