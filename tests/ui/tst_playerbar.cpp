/*
 * Checks the rules and models behind the player bar: the cover tint, the status text, the title
 * lines, the idle title carousel and the now-playing panel. The plain functions are called
 * directly with sample values. The models are built over a PlayerManager local to each test, and
 * the events posted to it or to the EventBus play the part of running playback. Application
 * settings are swapped for fresh defaults before the first test and reset after the last, so a
 * test that changes one has to put it back for those that follow.
 */
#include "core/appsettings.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/appstate/globalflags.h"
#include "ui/nowplaying/nowplayingpanelmodel.h"
#include "ui/player/idletitlecarouselmodel.h"
#include "ui/player/playerbarmodel.h"
#include "ui/player/playerbarrules.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The title is built from the id, so item(u"s1"_s) is called "Title s1" and tests can tell songs
// apart by title. Leaving out the palette gives a song without one, the case in which the tint
// falls back to the default.
QueueItem item(const QString &id, std::optional<CoverPalette> palette = std::nullopt,
               const QString &album = u"Album"_s)
{
    QueueItemData d;
    d.id = id;
    d.title = u"Title "_s + id;
    d.artist = u"Artist"_s;
    d.album = album;
    d.details().palette = palette;
    return QueueItem(std::move(d));
}

// Songs s0 up to s(count - 1), with current as a zero-based index: queueOf(6, 3) has s3 as the
// current song.
QueueState queueOf(int count, int current)
{
    QList<QueueItem> items;
    for (int i = 0; i < count; ++i)
        items << item(u"s"_s + QString::number(i));
    return QueueState(items, current, {}, u"test"_s, PlayMode::all);
}

} // namespace

class TestPlayerBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppSettings::useFreshDefaultsForTests(); }
    void cleanupTestCase() { AppSettings::resetForTests(); }

    void colorWithLightnessKeepsHueSaturationAndAlpha()
    {
        // The colour is read as ARGB: half-transparent pure red, with hue 0, full saturation and
        // lightness 0.5. Only the lightness may move.
        const QColor out = colorWithLightness(QColor::fromRgba(0x80FF0000), 0.25);
        QCOMPARE(out.hslHue(), 0);
        QCOMPARE(out.alpha(), 0x80);
        // Converting to HSL and back can round, so the fractions are compared within 0.01.
        QVERIFY(qAbs(out.hslSaturationF() - 1.0) < 0.01);
        QVERIFY(qAbs(out.lightnessF() - 0.25) < 0.01);
        // Grey stays grey.
        QCOMPARE(colorWithLightness(QColor(0x808080), 1.0), QColor(0xFFFFFF));
    }

    void theTintFollowsMutedThenVibrantThenTheDefault_data()
    {
        QTest::addColumn<std::optional<CoverPalette>>("palette");
        QTest::addColumn<QRgb>("base");
        // The two swatches have different hues, so taking the wrong one cannot give the expected
        // target.
        const quint32 muted = 0xFF336699, vibrant = 0xFFFF3300;
        QTest::newRow("muted wins")
            << std::optional(CoverPalette{muted, vibrant, {}}) << QRgb(muted);
        QTest::newRow("vibrant") << std::optional(CoverPalette{{}, vibrant, {}}) << QRgb(vibrant);
        // An empty palette and a missing one are separate cases: the first has a value whose
        // swatches are unset, the second has no value to look into.
        QTest::newRow("empty palette") << std::optional(CoverPalette{}) << playerBarDefaultColor;
        QTest::newRow("no palette") << std::optional<CoverPalette>() << playerBarDefaultColor;
    }

    void theTintFollowsMutedThenVibrantThenTheDefault()
    {
        QFETCH(std::optional<CoverPalette>, palette);
        QFETCH(QRgb, base);
        // The default colour is brought to lightness 0.32 just as a swatch is, so the rows without
        // a usable palette expect that and not the raw default.
        QCOMPARE(playerBarTintTarget(palette), colorWithLightness(QColor::fromRgba(base), 0.32));
    }

    void theStatusText_data()
    {
        QTest::addColumn<std::optional<qint64>>("position");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<bool>("transcoding");
        QTest::addColumn<std::optional<QString>>("sleep");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("text");
        const std::optional<QString> none;
        // 3723 s is 62 min 3 s: the minutes run past 59 and are not folded into hours. The space
        // after the duration stays even when no note follows it.
        QTest::newRow("over an hour") << std::optional<qint64>(3723) << std::optional<qint64>(4500)
                                      << false << none << false << u"62:03 / 75:00 "_s;
        QTest::newRow("transcoding")
            << std::optional<qint64>(65) << std::optional<qint64>(270) << true << none << false
            << u"01:05 / 04:30 (Transcoding...)"_s;
        QTest::newRow("sleep timer")
            << std::optional<qint64>(5) << std::optional<qint64>(60) << false
            << std::optional<QString>(u"12:00"_s) << false << u"00:05 / 01:00 (12:00)"_s;
        // The sleep text is set here too, yet only the transcoding note appears. This row also
        // covers the Chinese wording.
        QTest::newRow("transcoding wins")
            << std::optional<qint64>(5) << std::optional<qint64>(60) << true
            << std::optional<QString>(u"12:00"_s) << true << u"00:05 / 01:00 (正在转码)"_s;
        // An unknown position or duration reads as zero; the text is not left blank.
        QTest::newRow("nothing known") << std::optional<qint64>() << std::optional<qint64>()
                                       << false << none << false << u"00:00 / 00:00 "_s;
    }

    void theStatusText()
    {
        QFETCH(std::optional<qint64>, position);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(bool, transcoding);
        QFETCH(std::optional<QString>, sleep);
        QFETCH(bool, chinese);
        QFETCH(QString, text);
        // The extra 400 ms must not show, as the text counts whole seconds. A missing value stays
        // missing and does not turn into 0.4 s.
        const auto toTime = [](std::optional<qint64> s) -> std::optional<PlayerDuration> {
            return s ? std::optional<PlayerDuration>(std::chrono::seconds(*s) + 400ms)
                     : std::nullopt;
        };
        QCOMPARE(
            playerBarStatusText(toTime(position), toTime(duration), transcoding, sleep, chinese),
            text);
    }

    void theTitleLines()
    {
        // For the current song an empty album leaves the separator standing, "Artist - "; for a
        // queued song the separator goes with the album.
        QCOMPARE(currentSongLines(item(u"a"_s, {}, QString())),
                 (TitleLines{u"Title a"_s, u"Artist - "_s}));
        QCOMPARE(queuedSongLines(item(u"a"_s, {}, QString())),
                 (TitleLines{u"Title a"_s, u"Artist"_s}));
        QCOMPARE(queuedSongLines(item(u"a"_s)), (TitleLines{u"Title a"_s, u"Artist - Album"_s}));
        CurrentLyricLine line;
        line.index = 4;
        line.previousLine = u"before"_s;
        line.currentLine = u"now"_s;
        line.nextLine = u"after"_s;
        QCOMPARE(lyricTitleLines(line), (TitleLines{u"now"_s, u"after"_s}));
        // The last line: the previous one above, small.
        line.nextLine.reset();
        QCOMPARE(lyricTitleLines(line), (TitleLines{u"now"_s, u"before"_s, true}));
        QCOMPARE(idleTitleLines(false), (TitleLines{u"Velloria"_s, u"Connect your music"_s}));
    }

    void theAlbumLocation()
    {
        QueueItem song = item(u"a"_s);
        song.edit().details().albumId = u"al 1"_s;
        // A year of -1 is written as Unknown. The values are encoded for a query: the space in the
        // id becomes +, the colon %3A.
        song.edit().year = -1;
        QCOMPARE(albumLocationOfItem(song, false),
                 u"/songs?id=al+1&pageSubTitle=year%3A+Unknown&pageTitle=Album&type=album"_s);
    }

    // A song change tweens the tint only when its target colour differs.
    void theTintAnimatesOnlyToANewColour()
    {
        PlayerManager manager;
        EventBus bus;
        PlayerBarModel model(manager, bus);
        QSignalSpy tweens(&model, &PlayerBarModel::tintAnimationRequested);
        const CoverPalette blue{0xFF2050A0, {}, {}};
        // A muted swatch of another lightness gives the same target.
        const CoverPalette sameHue{colorWithLightness(QColor(0xFF2050A0), 0.6).rgba(), {}, {}};
        // The queue is set first, so that the manager and the posted event name the same song. The
        // id is x each time, which leaves the palette as the one thing that differs between plays.
        const auto play = [&](std::optional<CoverPalette> palette) {
            QueueState state(QList<QueueItem>{item(u"x"_s, palette)}, 0, {}, u"q"_s, PlayMode::all);
            manager.queueManager().setState(state);
            manager.events().post(PlayerEvent::ofAudioInfo(state.currentItem()));
        };
        // The bar starts at the default colour itself, not at its 0.32 lightness.
        play(std::nullopt);
        QCOMPARE(tweens.size(), 1);
        // Argument 0 is the colour the tween starts from, the target being the default at 0.32
        // lightness.
        QCOMPARE(tweens.last().at(0).value<QColor>(), QColor::fromRgba(0xFF013C6B));
        play(std::nullopt);
        QCOMPARE(tweens.size(), 1);
        play(blue);
        QCOMPARE(tweens.size(), 2);
        play(sameHue);
        // Lightness is the part that the 0.32 step overwrites, so blue and sameHue end at one
        // target and no tween is asked for.
        QCOMPARE(tweens.size(), 2);
        play(std::nullopt);
        QCOMPARE(tweens.size(), 3);
        QCOMPARE(model.targetColor(), playerBarTintTarget(std::nullopt));
    }

    void theStatusTextFollowsPositionsAndTranscoding()
    {
        PlayerManager manager;
        EventBus bus;
        PlayerBarModel model(manager, bus);
        QSignalSpy texts(&model, &PlayerBarModel::statusTextChanged);
        // 3723 s of 4500 s gives 62:03 / 75:00; the middle field does not appear in the text.
        PositionInfo at{3723s, 0s, 4500s};
        manager.events().post(PlayerEvent::ofPosition(at));
        QCOMPARE(model.statusText(), u"62:03 / 75:00 "_s);
        // Within the same second the text stays and does not notify.
        at.position += 300ms;
        manager.events().post(PlayerEvent::ofPosition(at));
        // Two position events but one notification: 3723.3 s still reads 62:03.
        QCOMPARE(texts.size(), 1);
        bus.post(TranscodeWaitEvent(true));
        QTRY_VERIFY(model.transcoding());
        // Only the closing bracket is checked, which holds for the English and the Chinese note
        // alike.
        QVERIFY(model.statusText().endsWith(u")"_s));
        bus.post(TranscodeWaitEvent(false));
        // The text returns to the last known position without a new position event.
        QTRY_COMPARE(model.statusText(), u"62:03 / 75:00 "_s);
    }

    // The jump after a song change never asks for another song; a page the
    // user turned to does.
    void theCarouselJumpsWithoutSkipping()
    {
        PlayerManager manager;
        IdleTitleCarouselModel carousel(manager);
        QSignalSpy jumps(&carousel, &IdleTitleCarouselModel::jumpRequested);
        manager.queueManager().setState(queueOf(6, 3));
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
        QTRY_COMPARE(jumps.size(), 1);
        QCOMPARE(jumps.first().at(0).toInt(), 3);
        QCOMPARE(carousel.shownPosition(), 3);
        QCOMPARE(carousel.pageCount(), 6);
        carousel.pageChanged(3); // the pager reporting the jump
        // Still 3: a page equal to the shown position is not taken as a turn by the user.
        QCOMPARE(manager.currentQueueIndex(), std::optional<int>(3));
        // The same position again: no second jump.
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
        // A jump may arrive late, so the count proves something only after the event loop has run
        // for a while.
        QTest::qWait(20);
        QCOMPARE(jumps.size(), 1);
        // Pages other than the shown one read the queue; a page past it the product name.
        QCOMPARE(carousel.titleLinesFor(1).title, u"Title s1"_s);
        QCOMPARE(carousel.titleLinesFor(9).title, u"Velloria"_s);
        carousel.pageChanged(4);
        // Page 4 differs from the shown position 3, so it counts as a turn and the player moves to
        // that song.
        QTRY_COMPARE(manager.currentQueueIndex(), std::optional<int>(4));
    }

    void theCarouselShowsTheLyricOnTheShownPage()
    {
        PlayerManager manager;
        IdleTitleCarouselModel carousel(manager);
        manager.queueManager().setState(queueOf(2, 0));
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
        CurrentLyricLine line;
        line.index = 0;
        line.currentLine = u"la la"_s;
        line.nextLine = u"next"_s;
        manager.events().post(PlayerEvent::ofLyricLine(line));
        QCOMPARE(carousel.titleLinesFor(0), (TitleLines{u"la la"_s, u"next"_s}));
        // The lyric belongs to the shown page 0; page 1 keeps its own song's title.
        QCOMPARE(carousel.titleLinesFor(1).title, u"Title s1"_s);
        // The line texts stay set. The index of -1 alone takes the lyric away and brings the song
        // title back.
        line.index = -1;
        manager.events().post(PlayerEvent::ofLyricLine(line));
        QCOMPARE(carousel.titleLinesFor(0).title, u"Title s0"_s);
    }

    // Closing resets the pane and lets the screen sleep; opening holds it
    // awake only with the setting on.
    void thePanelResetsItsPaneAndHoldsTheScreen()
    {
        PlayerManager manager;
        QList<bool> wake;
        // The callback logs each request in order: true holds the screen awake, false lets it go.
        NowPlayingPanelModel panel(manager, [&wake](bool on) { wake << on; });
        // These flags are shared by the whole program, so the test ends with the panel closed
        // again.
        GlobalFlags &flags = GlobalFlags::instance();
        flags.setNowPlayingOpen(true);
        panel.toggleSuggestions();
        QCOMPARE(panel.shownPane(), 1);
        flags.setNowPlayingOpen(false);
        QCOMPARE(panel.shownPane(), 0);
        QCOMPARE(wake, (QList<bool>{true, false}));
        AppSettings::display().autoWakeScreen = false;
        flags.setNowPlayingOpen(true);
        flags.setNowPlayingOpen(false);
        // Put back before the comparison: a failing QCOMPARE returns at once and would leave the
        // setting off for later tests.
        AppSettings::display().autoWakeScreen = true;
        // With the setting off, opening adds nothing but closing still adds a false, so the list
        // grows by one entry.
        QCOMPARE(wake, (QList<bool>{true, false, false}));
    }
};

VELLORIA_TEST_GUI_MAIN(TestPlayerBar)
#include "tst_playerbar.moc"
