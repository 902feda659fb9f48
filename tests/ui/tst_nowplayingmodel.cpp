/*
 * Checks the parts behind the now-playing page: cover decoding and blur, the delayed backdrop
 * swap, disc rotation and size, the lyric offset, and the model that joins them to a player.
 * Delays run on manual timers that init() installs and cleanup() removes, so a test moves time
 * with advance() and does not sleep. Notifier and model tests use FakeDecoder, where the cover's
 * name decides the result. The model tests feed songs in through the queue state and an audio-info
 * event. Settings and GlobalFlags are shared by the process, so a test that changes them puts them
 * back.
 */
#include "core/appsettings.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "core/utils.h"
#include "logcapture.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/appstate/globalflags.h"
#include "ui/lyrics/lyricoffsetadjuster.h"
#include "ui/nowplaying/albumdisclayout.h"
#include "ui/nowplaying/backdropimageprovider.h"
#include "ui/nowplaying/coverimagenotifier.h"
#include "ui/nowplaying/discrotation.h"
#include "ui/nowplaying/nowplayingmodel.h"
#include "ui/overlay/shelltimers.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A decoder that answers at once: the "file" name is the key; names starting
// with "bad" fail, as an undecodable cover does.
struct FakeDecoder {
    // A pointer, so that copies of the decoder write to the same list. The test owns the list and
    // declares it before the notifier or model, which keeps it alive longer than they are.
    QStringList *calls;
    QCoro::Task<std::optional<CoverResult>> operator()(QString cover) const
    {
        calls->append(cover);
        // A leading ":" marks a Qt resource path, so resource pictures fail here as well as the
        // "bad" names.
        if (cover.startsWith(u"bad"_s) || cover.startsWith(u":"_s))
            co_return std::nullopt;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The key is the part before "#": "fourth" and "fourth#other-file" both give "fourth",
        // which lets a test offer equal content under two names.
        co_return CoverResult{image, QByteArray("jpeg"), cover.section(u'#', 0, 0)};
    }
};

// The id doubles as the title. Without a cover argument the item has none, and the offset is in
// milliseconds.
QueueItem itemWith(const QString &id, std::optional<QString> cover = std::nullopt, int offset = 0)
{
    QueueItemData d;
    d.id = id;
    d.title = id;
    d.details().coverImage = std::move(cover);
    d.details().lyricOffset = offset;
    return QueueItem(std::move(d));
}

// The queue state goes in before the event is posted, so a listener that asks the queue for the
// current item while handling the event finds the same song that the event carries.
void playItem(PlayerManager &manager, const QueueItem &item)
{
    QueueState state(QList<QueueItem>{item}, 0, {}, u"q"_s, PlayMode::all);
    manager.queueManager().setState(state);
    manager.events().post(PlayerEvent::ofAudioInfo(state.currentItem()));
}

// The left half is black and the right half white: for a width of 400, columns 200 to 399 are
// white. PNG loses nothing, so the decoder gets an exactly sharp edge.
QByteArray pngOfHalves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

} // namespace

class TestNowPlayingModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppSettings::useFreshDefaultsForTests(); }
    // The same timers object serves each test in turn, so a timer left pending by one test would
    // still be there in the next.
    void init() { setShellTimers(&m_timers); }
    void cleanup() { setShellTimers(nullptr); }
    void cleanupTestCase() { AppSettings::resetForTests(); }

    // The real decoder: 100 px wide, height in proportion, blurred across the
    // black-white edge, keyed by the MD5 of the file's own bytes.
    void theRealDecodeIsSmallAndBlurred()
    {
        QTemporaryDir dir;
        const QByteArray png = pngOfHalves(400, 200);
        const QString file = dir.filePath(u"cover.png"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(png);
        // Closing writes out the buffered bytes. The decoder opens the file by its path and could
        // otherwise read an incomplete picture.
        out.close();
        const std::optional<CoverResult> result = awaitTask(decodeCoverImage(file));
        QVERIFY(result);
        // 400 x 200 shrinks by 4 to a width of 100, which makes the height 200 / 4 = 50.
        QCOMPARE(result->image.size(), QSize(100, 50));
        QCOMPARE(result->key, md5HexOfBytes(png));
        // FF D8 are the first two bytes of a JPEG stream, so the result is encoded anew even
        // though the source was a PNG.
        QVERIFY(result->jpeg.startsWith("\xFF\xD8"));
        // After the scaling the edge lies between columns 49 and 50. Unblurred, column 50 would be
        // plain white (255); a middle grey shows that black from the left was mixed in.
        const int edge = qGray(result->image.pixel(50, 25));
        QVERIFY2(edge > 60 && edge < 200, qPrintable(QString::number(edge)));
        // Radius 14 reaches 14 px: the far ends stay dark and light.
        QVERIFY(qGray(result->image.pixel(2, 25)) < 20);
        QVERIFY(qGray(result->image.pixel(97, 25)) > 235);
        // Each side of the edge is the mirror of the other.
        QVERIFY(qAbs(qGray(result->image.pixel(45, 25)) + qGray(result->image.pixel(54, 25)) -
                     255) < 8);
    }

    // Covers two ways to fail: a file whose bytes are no image, and a path with no file. Each adds
    // one line to the log, hence two lines in the end. The capture is set up before the first
    // decode so that it sees both.
    void aCoverThatCannotBeDecodedGivesNoneAndOneLogLine()
    {
        LogCapture log;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cover.jpg"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
        out.close();
        QVERIFY(!awaitTask(decodeCoverImage(file)));
        QVERIFY(!awaitTask(decodeCoverImage(dir.filePath(u"missing.jpg"_s))));
        // filter() keeps the lines that contain this text, so unrelated log output does not upset
        // the count.
        const QStringList lines = log.lines().filter(u"封面图片解析失败: "_s);
        QCOMPARE(lines.size(), 2);
    }

    // A radius of 14 spans 29 pixels, more than the 20 rows, so the kernel reaches past the border
    // at each pixel. If pixels outside counted as black, or the weights did not add up to one, the
    // two corners would change colour.
    void theBlurKeepsAFlatPictureFlat()
    {
        QImage flat(30, 20, QImage::Format_RGB32);
        flat.fill(qRgb(10, 120, 200));
        const QImage blurred = gaussianBlur(flat, 14);
        QCOMPARE(blurred.pixel(0, 0), flat.pixel(0, 0));
        QCOMPARE(blurred.pixel(29, 19), flat.pixel(29, 19));
    }

    // The first cover at once; a later one after 1 s + 2 s; three quick
    // changes in one swap to the last; an equal key changes nothing.
    void theNotifierSwapsOnceForQuickChanges()
    {
        QStringList calls;
        CoverImageNotifier notifier{FakeDecoder{&calls}};
        QSignalSpy changed(&notifier, &CoverImageNotifier::changed);
        notifier.updateCoverImage(u"first"_s);
        // No time has been advanced yet: the first cover does not wait for a timer, and the fake
        // decoder finishes without suspending, so slot A is filled when the call returns.
        QCOMPARE(notifier.slotA()->key, u"first"_s);
        QVERIFY(notifier.showA());
        QCOMPARE(changed.size(), 1);
        // The source address ends in the cover's key, and the picture is published to the provider
        // under that same key.
        QCOMPARE(notifier.sourceA(), u"image://backdrop/first"_s);
        QVERIFY(BackdropImageProvider::isPublished(u"first"_s));

        notifier.updateCoverImage(u"second"_s);
        // Each change comes 500 ms after the one before, inside the 1 s wait, and starts the wait
        // again. Counted from "fourth", 2900 ms is still too early, and the next 100 ms complete
        // the 1 s + 2 s.
        m_timers.advance(500ms);
        notifier.updateCoverImage(u"third"_s);
        m_timers.advance(500ms);
        notifier.updateCoverImage(u"fourth"_s);
        m_timers.advance(2900ms);
        QCOMPARE(changed.size(), 1);
        m_timers.advance(100ms);
        QCOMPARE(changed.size(), 2);
        // The new cover goes into the slot that is not on show, and showA then turns to that slot.
        QCOMPARE(notifier.slotB()->key, u"fourth"_s);
        QVERIFY(!notifier.showA());
        // Ten more seconds show that the replaced requests for "second" and "third" do not fire
        // late.
        m_timers.advance(10s);
        QCOMPARE(changed.size(), 2);
        // A cover that was overtaken during the wait is not published to the provider.
        QVERIFY(!BackdropImageProvider::isPublished(u"second"_s));

        // The same content (same key, another file) does not fade.
        notifier.updateCoverImage(u"fourth#other-file"_s);
        m_timers.advance(5s);
        QCOMPARE(changed.size(), 2);
        // The next different one goes back to slot A.
        notifier.updateCoverImage(u"fifth"_s);
        m_timers.advance(3s);
        QCOMPARE(notifier.slotA()->key, u"fifth"_s);
        QVERIFY(notifier.showA());
        // No timer may be left running once the last swap is done.
        QCOMPARE(m_timers.pendingCount(), 0);
    }

    // A failed first cover does not count as the first: slot A stays empty, so "good" still
    // appears without a wait. Once a picture is shown, a later failure leaves the slot and showA
    // as they were.
    void aFailedCoverKeepsThePictureAndTheFirstStaysImmediate()
    {
        QStringList calls;
        CoverImageNotifier notifier{FakeDecoder{&calls}};
        notifier.updateCoverImage(u"bad-first"_s);
        QVERIFY(!notifier.slotA());
        // The default background (whose decode fails here) leaves nothing to show.
        QCOMPARE(notifier.sourceA(), QString());
        notifier.updateCoverImage(u"good"_s);
        QCOMPARE(notifier.slotA()->key, u"good"_s);
        notifier.updateCoverImage(u"bad-later"_s);
        m_timers.advance(5s);
        QCOMPARE(notifier.slotA()->key, u"good"_s);
        QVERIFY(notifier.showA());
        // Five seconds outlast the whole wait, so the failed request has been dealt with and must
        // not stay marked as pending.
        QVERIFY(!notifier.pending());
    }

    // Power save comes first and resets both discs. Otherwise a square cover resets the page's
    // disc but only stops the panel's, and a circle turns while playing and stops when paused. The
    // actions are passed as int, so a failed comparison prints plain numbers.
    void theRotationRules_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("square");
        QTest::addColumn<bool>("powerSave");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("panel");
        const int reset = int(DiscRotationAction::reset), repeat = int(DiscRotationAction::repeat),
                  stop = int(DiscRotationAction::stop);
        QTest::newRow("circle playing") << true << false << false << repeat << repeat;
        QTest::newRow("circle paused") << false << false << false << stop << stop;
        QTest::newRow("square playing") << true << true << false << reset << stop;
        QTest::newRow("square paused") << false << true << false << reset << stop;
        QTest::newRow("power save playing") << true << false << true << reset << reset;
        QTest::newRow("power save square") << false << true << true << reset << reset;
    }

    void theRotationRules()
    {
        QFETCH(bool, playing);
        QFETCH(bool, square);
        QFETCH(bool, powerSave);
        QFETCH(int, page);
        QFETCH(int, panel);
        ThemeSettings theme;
        theme.albumCoverStyle = square ? AlbumCoverStyle::square : AlbumCoverStyle::circle;
        theme.powerSaveMode = powerSave;
        QCOMPARE(int(modelDiscRotationAction(playing, theme)), page);
        QCOMPARE(int(panelDiscRotationAction(playing, theme)), panel);

        DiscRotation rotation;
        // The disc starts out turning, so that stop and reset have something to change. After a
        // stop it is neither turning nor at rest, as in "circle paused", where both checks expect
        // false.
        rotation.apply(DiscRotationAction::repeat);
        updateModelDiscRotation(rotation, playing, theme);
        QCOMPARE(rotation.turning(), page == int(DiscRotationAction::repeat));
        QCOMPARE(rotation.atRest(), page == int(DiscRotationAction::reset));
    }

    // In the two full rows the shorter side is 300, which gives the same sizes for both shapes.
    // There the disc is 24 larger than the card (228 + 24 = 252), the inner side 20 smaller than
    // the disc (232), and the cover 0.7 of that (162.4). "tiny" stays visible, but its sizes stop
    // at 0 and do not go negative.
    void theDiscGeometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("disc");
        QTest::addColumn<double>("inner");
        QTest::addColumn<double>("cover");
        QTest::newRow("400 x 300") << 400.0 << 300.0 << true << 228.0 << 252.0 << 232.0 << 162.4;
        QTest::newRow("no height") << 400.0 << 0.0 << false << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("tiny") << 30.0 << 500.0 << true << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("tall") << 300.0 << 900.0 << true << 228.0 << 252.0 << 232.0 << 162.4;
    }

    void theDiscGeometry()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, visible);
        QFETCH(double, card);
        QFETCH(double, disc);
        QFETCH(double, inner);
        QFETCH(double, cover);
        const AlbumDiscGeometry g = albumDiscGeometry(width, height);
        QCOMPARE(g.visible, visible);
        QCOMPARE(g.cardSide, card);
        QCOMPARE(g.discSide, disc);
        QCOMPARE(g.innerSide, inner);
        // 0.7 has no exact double value, so the cover side is compared with a small tolerance.
        QVERIFY(qAbs(g.coverSide - cover) < 1e-9);
    }

    // Milliseconds become seconds with at least one decimal, and with more where the value needs
    // them: 500 gives "0.5s" and 1250 gives "1.25s", not a rounded "1.3s".
    void theOffsetText_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << u"0.0s"_s;
        QTest::newRow("half") << 500 << u"0.5s"_s;
        QTest::newRow("minus one") << -1000 << u"-1.0s"_s;
        QTest::newRow("one and a half") << 1500 << u"1.5s"_s;
        QTest::newRow("stored odd value") << 1250 << u"1.25s"_s;
    }

    void theOffsetText()
    {
        QFETCH(int, offset);
        QFETCH(QString, text);
        QCOMPARE(lyricOffsetText(offset), text);
    }

    // The steps move the playing item's offset with the shown one; a new song
    // brings its own offset into the adjuster.
    void theAdjusterMovesThePlayingItem()
    {
        // The manager, bus and lists are declared before the model, so they outlive it; the wake
        // callback and the decoder refer to them for as long as the model lives.
        PlayerManager manager;
        EventBus bus;
        QList<bool> wake;
        QStringList calls;
        awaitTask(manager.initPlayerManager());
        // The song plays before the model exists. That its cover is in slot A right after
        // construction shows that the model picks up the current item by itself, without a further
        // event.
        playItem(manager, itemWith(u"a"_s, u"cover-a"_s, 0));
        NowPlayingModel model(
            manager, bus, [&wake](bool on) { wake << on; },
            new CoverImageNotifier(FakeDecoder{&calls}));
        QCOMPARE(model.backdropImage()->slotA()->key, u"cover-a"_s);
        LyricOffsetAdjuster &adjuster = *model.offsetAdjuster();
        // One step is 500 ms: three steps up give 1500, one down gives 1000, and the reset gives
        // 0. The shown text and the queue's own item must move together.
        for (int i = 0; i < 3; ++i)
            adjuster.increaseLyricOffset();
        QCOMPARE(adjuster.offsetText(), u"1.5s"_s);
        QCOMPARE(manager.queueManager().currentItem().value()->details().lyricOffset, 1500);
        adjuster.decreaseLyricOffset();
        QCOMPARE(manager.queueManager().currentItem().value()->details().lyricOffset, 1000);
        adjuster.resetLyricOffset();
        QCOMPARE(adjuster.offsetText(), u"0.0s"_s);
        QCOMPARE(manager.queueManager().currentItem().value()->details().lyricOffset, 0);

        adjuster.setPanelVisible(true);
        playItem(manager, itemWith(u"b"_s, std::nullopt, 700));
        QCOMPARE(adjuster.offset(), 700);
        // A song without a cover leaves the picture.
        m_timers.advance(5s);
        // Five seconds outlast the 1 s + 2 s wait, so a swap, had one been started, would be in
        // slot B by now.
        QCOMPARE(model.backdropImage()->slotA()->key, u"cover-a"_s);
        QVERIFY(!model.backdropImage()->slotB());
        // An event without a song puts the adjuster back to 0, so the 700 of the last song does
        // not linger.
        manager.events().post(PlayerEvent::ofAudioInfo(std::nullopt));
        QCOMPARE(adjuster.offset(), 0);
    }

    // The callback's calls are collected in wake, and its last entry is the present state. It is
    // true while the page is open with its lyrics tab in front, and turns false when either of
    // these ends.
    void theLyricsTabKeepsTheScreenAwakeAndDragsLockSwiping()
    {
        PlayerManager manager;
        EventBus bus;
        QList<bool> wake;
        QStringList calls;
        GlobalFlags &flags = GlobalFlags::instance();
        {
            // The inner block ends the model's life while the list and the flags live on, so that
            // the calls made by its end can be checked.
            NowPlayingModel model(
                manager, bus, [&wake](bool on) { wake << on; },
                new CoverImageNotifier(FakeDecoder{&calls}));
            model.setLargeLayout(false);
            flags.setNowPlayingOpen(true);
            QCOMPARE(wake.last(), false); // the songs tab
            model.threeTabController()->setIndex(2);
            QCOMPARE(wake.last(), true);
            flags.setNowPlayingOpen(false);
            QCOMPARE(wake.last(), false);
            flags.setNowPlayingOpen(true);
            QCOMPARE(wake.last(), true);
            model.threeTabController()->setIndex(0);
            QCOMPARE(wake.last(), false);
            // The large layout's last tab is its second.
            model.setLargeLayout(true);
            QCOMPARE(model.tabController(), model.twoTabController());
            // Going to 0 first makes the step to 1 a real change, whichever tab the controller
            // started on.
            model.twoTabController()->setIndex(0);
            model.twoTabController()->setIndex(1);
            QCOMPARE(wake.last(), true);

            QSignalSpy swipe(&model, &NowPlayingModel::tabSwipeEnabledChanged);
            // Setting the same value twice signals once: true, true, false gives two signals, not
            // three.
            model.setTabSwipeFromDrag(true);
            QVERIFY(!model.tabSwipeEnabled());
            model.setTabSwipeFromDrag(true);
            model.setTabSwipeFromDrag(false);
            QVERIFY(model.tabSwipeEnabled());
            QCOMPARE(swipe.size(), 2);
            // Emptied just before the model goes, so that the list then holds only what its
            // destruction sends.
            wake.clear();
        }
        flags.setNowPlayingOpen(false);
        // The model's end lets the screen sleep, and nothing follows it.
        QCOMPARE(wake, QList<bool>{false});
    }

    // A square cover asks the page's disc to reset, playing or not, so one settings event must
    // give exactly one reset request. The spies are made after the model, which keeps requests
    // from its construction out of the count.
    void theSettingsEventAppliesThePagesRule()
    {
        PlayerManager manager;
        EventBus bus;
        QStringList calls;
        NowPlayingModel model(
            manager, bus, [](bool) {}, new CoverImageNotifier(FakeDecoder{&calls}));
        QSignalSpy settings(&model, &NowPlayingModel::settingsChanged);
        QSignalSpy resets(model.discRotation(), &DiscRotation::resetRequested);
        AppSettings::theme().powerSaveMode = false;
        AppSettings::theme().albumCoverStyle = AlbumCoverStyle::square;
        bus.post(SettingsChangedEvent{});
        // QTRY_COMPARE runs the event loop until the count is reached, so the event may arrive
        // after post() has returned.
        QTRY_COMPARE(settings.size(), 1);
        QCOMPARE(resets.size(), 1);
        QVERIFY(!model.discRotation()->turning());
        // The theme is shared by the whole process, so it goes back to its defaults for the tests
        // that run later.
        AppSettings::theme() = ThemeSettings{};
    }

private:
    ManualShellTimers m_timers;
};

VELLORIA_TEST_GUI_MAIN(TestNowPlayingModel)
#include "tst_nowplayingmodel.moc"
