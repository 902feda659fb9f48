/*
 * Feeds playback positions to the lyric line tracker and checks which lines come out as player
 * events. A test sets the queue with play(), sends positions with track(), and takes the recorded
 * lines with posted(), which empties the record so that the next comparison covers only newer
 * ones. init() builds the manager, tracker and listeners anew for each test. The last two tests
 * reach further: one goes through the hooks that installLyricSteps fills, the other lets a media
 * feed turn posted lines into lock screen and status bar texts.
 */
#include "core/appsettings.h"
#include "data/entities.h"
#include "desktop/lyricmediafeed.h"
#include "lyrics/lyriclinetracker.h"
#include "lyrics/lyricsteps.h"
#include "lyricstext/lrctext.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <chrono>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

// Artist and album are built from the title, so expected texts can be predicted: "B" gives "B
// Singer" and "B Album". With an empty lrc both the raw and the parsed lyric stay unset, which
// makes an item without a lyric.
QueueItem queueItem(const QString &id, const QString &title, const QString &lrc = QString(),
                    int lyricOffset = 0)
{
    QueueItemData data;
    data.id = id;
    data.title = title;
    data.artist = title + u" Singer"_s;
    data.album = title + u" Album"_s;
    if (!lrc.isEmpty()) {
        data.details().lyrics = lrc;
        data.details().parsedLyrics = splitLyricTranslation(lrc);
    }
    data.details().lyricOffset = lyricOffset;
    return QueueItem(std::move(data));
}

PositionInfo at(qint64 ms)
{
    return PositionInfo{milliseconds(ms), milliseconds(0), milliseconds(240000)};
}

// "index current|translation|next|previous" of a posted line; "-" for none.
QString describe(const std::optional<CurrentLyricLine> &line)
{
    if (!line)
        return u"none"_s;
    // The dash marks a missing text, while an empty text prints as nothing. So "1 two||three|one"
    // has an empty translation, and "-1 -|-|-|-" has no texts at all.
    const auto text = [](const std::optional<QString> &t) { return t.value_or(u"-"_s); };
    return QString::number(line->index) + u' ' + text(line->currentLine) + u'|' +
           text(line->currentTranslation) + u'|' + text(line->nextLine) + u'|' +
           text(line->previousLine);
}

// Two lines with the same time tag are a text and its translation, so this lyric has three lines:
// index 0 at 1000 ms, 1 at 3000 ms and 2 at 5000 ms.
const QString kLyric = u"[00:01.00]one\n[00:01.00]一\n[00:03.00]two\n[00:05.00]three"_s;

// Stands in for the system media session and keeps one list of calls, so the order of state and
// item publications can be checked as well as their contents.
class FakeMediaSession : public LyricMediaSession {
public:
    bool hasItem = true;
    QStringList calls;
    QList<MediaItemLyric> published;

    bool hasCurrentMediaItem() const override { return hasItem; }
    QCoro::Task<> publishPlaybackState() override
    {
        calls << u"state"_s;
        co_return;
    }
    void publishMediaItem(const MediaItemLyric &lyric) override
    {
        calls << u"item"_s;
        published << lyric;
    }
};

} // namespace

// The current line followed through the positions of a player manager with
// a real queue and no outputs.
class TestLyricLineTracker : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerManager> m_manager;
    std::unique_ptr<LyricLineTracker> m_tracker;
    QStringList m_lines;
    int m_positions = 0;

    // Replaces the whole queue state, so calling it again in a test also stands for a change of
    // song.
    void play(QList<QueueItem> items, int current = 0)
    {
        m_manager->queueManager().setState(
            QueueState(std::move(items), current, {}, u"q"_s, PlayMode::all));
    }
    void track(qint64 ms, PlayerType type = PlayerType::local)
    {
        m_tracker->trackCurrentLyricLine(type, at(ms));
    }
    // The lines posted since the last call.
    QStringList posted() { return std::exchange(m_lines, {}); }

private Q_SLOTS:
    void init()
    {
        // Settings return to their defaults before the manager exists, so it cannot start with a
        // choice made by an earlier test.
        AppSettings::useFreshDefaultsForTests();
        m_manager = std::make_unique<PlayerManager>();
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        m_tracker = std::make_unique<LyricLineTracker>(*m_manager);
        connect(&m_manager->events(), &PlayerEvents::lyricLine, this,
                [this](const std::optional<CurrentLyricLine> &line) { m_lines << describe(line); });
        connect(&m_manager->events(), &PlayerEvents::position, this,
                [this](const PositionInfo &) { ++m_positions; });
        // The same test object serves all the slots, so lines and counts left by an earlier test
        // have to be cleared here.
        m_lines.clear();
        m_positions = 0;
    }

    void cleanup()
    {
        // The tracker was built on a reference to the manager and therefore has to go first.
        m_tracker.reset();
        m_manager.reset();
        AppSettings::resetForTests();
    }

    void aLineIsPostedOncePerChange()
    {
        play({queueItem(u"a"_s, u"A"_s, kLyric)});
        // Eight positions give three lines. 0 and 500 lie before the first tag and post nothing;
        // 2999, 3500 and 9000 stay on a line already posted. The position event still goes out
        // eight times.
        for (const qint64 ms : {0, 500, 1000, 2999, 3000, 3500, 5000, 9000})
            track(ms);
        QCOMPARE(posted(), (QStringList{u"0 one|一|two|-"_s, u"1 two||three|one"_s,
                                        u"2 three||(End)|two"_s}));
        QCOMPARE(m_positions, 8);
        QCOMPARE(m_tracker->currentLyricLine()->songId, u"a"_s);

        // Another output's positions are not ours: nothing at all is posted.
        track(1000, PlayerType::dlna);
        QCOMPARE(m_positions, 8);
        QVERIFY(posted().isEmpty());

        // Back at the start the line is dropped once; a new song starts afresh.
        track(0);
        QCOMPARE(posted(), QStringList{u"-1 -|-|-|-"_s});
        track(0);
        QVERIFY(posted().isEmpty());
        play({queueItem(u"b"_s, u"B"_s, kLyric)});
        track(3000);
        // The first position in the new song lands on index 1, yet "one" is its previous line:
        // that text comes from the lyric, not from an earlier post.
        QCOMPARE(posted(), QStringList{u"1 two||three|one"_s});
        QCOMPARE(m_tracker->currentLyricLine()->songId, u"b"_s);
    }

    void theOffsetMovesTheLineEarlier()
    {
        play({queueItem(u"a"_s, u"A"_s, kLyric, 500)});
        // The offset is added to the position: 2400 + 500 = 2900 is still on the line from 1000
        // ms, while 2500 + 500 = 3000 reaches the second line exactly.
        track(2400);
        track(2500);
        QCOMPARE(posted(), (QStringList{u"0 one|一|two|-"_s, u"1 two||three|one"_s}));
    }

    void withoutLinesOrItemNothingButTheDrop()
    {
        play({queueItem(u"a"_s, u"A"_s, kLyric), queueItem(u"n"_s, u"N"_s)});
        track(1000);
        QCOMPARE(posted().size(), 1);
        // The queue holds the same songs, but the current one now has no lyric. Two positions
        // follow and the drop is posted once.
        m_manager->queueManager().setState(
            QueueState({queueItem(u"a"_s, u"A"_s, kLyric), queueItem(u"n"_s, u"N"_s)}, 1, {},
                       u"q"_s, PlayMode::all));
        track(1000);
        track(2000);
        QCOMPARE(posted(), QStringList{u"-1 -|-|-|-"_s});
        QVERIFY(!m_tracker->currentLyricLine());

        m_manager->queueManager().setState(std::nullopt);
        track(1000);
        track(2000);
        // Without a queue there is no such holding back: each position posts an empty line.
        QCOMPARE(posted(), (QStringList{u"none"_s, u"none"_s}));
    }

    void aChangedLyricIsReadAtTheNextPosition()
    {
        play({queueItem(u"a"_s, u"A"_s, kLyric)});
        track(1500);
        // Only the parsed lyric changes, while the song id stays the same. The tracker therefore
        // cannot keep using lines it read earlier for that id: 1600 ms must find "y", at index 1
        // of the new lyric.
        m_manager->queueManager().updateCurrentItem(u"a"_s, [](QueueItem &item) {
            item.edit().details().parsedLyrics =
                splitLyricTranslation(u"[00:00.500]x\n[00:01.000]y"_s);
        });
        track(1600);
        QCOMPARE(posted(), (QStringList{u"0 one|一|two|-"_s, u"1 y||(End)|x"_s}));
    }

    void aBlankLineKeepsTheTextsBeforeIt()
    {
        // With empty lines kept, the blank at 2000 ms has its own index 1. The post moves to that
        // index but still shows "a" and its translation, so "a" is both current and previous text.
        AppSettings::theme().ignoreEmptyLine = false;
        play({queueItem(u"a"_s, u"A"_s, u"[00:01.00]a\n[00:01.00]甲\n[00:02.00]\n[00:03.00]c"_s)});
        track(1000);
        track(2000);
        QCOMPARE(posted(), (QStringList{u"0 a|甲|c|-"_s, u"1 a|甲|c|a"_s}));
    }

    void nextLine_data()
    {
        QTest::addColumn<bool>("preferTranslation");
        QTest::addColumn<std::optional<QString>>("tip");
        QTest::addColumn<bool>("withNext");
        QTest::addColumn<QStringList>("lines");

        // {nTitle} appears twice to show that each occurrence is filled in. The finished tip is
        // put in parentheses and stands as the next line after the last one.
        const QString tip = u"next: {nTitle} by {nArtist} ({nAlbum}), {nTitle}"_s;
        QTest::newRow("the tip names the next song")
            << false << std::optional(tip) << true
            << QStringList{u"0 one|一|two|-"_s, u"1 two||three|one"_s,
                           u"2 three||(next: B by B Singer (B Album), B)|two"_s};
        QTest::newRow("no next song") << false << std::optional(tip) << false
                                      << QStringList{u"0 one|一|two|-"_s, u"1 two||three|one"_s,
                                                     u"2 three||(next: 无 by 无 (无), 无)|two"_s};
        // Only the first line has a translation, so only there does it take the place of "two" as
        // the next text; the others fall back to the following line or the end mark.
        QTest::newRow("the translation comes next where a line has one")
            << true << std::optional<QString>() << true
            << QStringList{u"0 one|一|一|-"_s, u"1 two||three|one"_s, u"2 three||(End)|two"_s};
    }

    void nextLine()
    {
        QFETCH(bool, preferTranslation);
        QFETCH(std::optional<QString>, tip);
        QFETCH(bool, withNext);
        QFETCH(QStringList, lines);
        AppSettings::gesture().preferTranslationLyricBar = preferTranslation;
        AppSettings::customContent().lyricEndingTips = tip;
        QList<QueueItem> items{queueItem(u"a"_s, u"A"_s, kLyric)};
        if (withNext)
            items << queueItem(u"b"_s, u"B"_s);
        play(items);
        track(1000);
        track(3000);
        track(5000);
        QCOMPARE(posted(), lines);
    }

    void theStepsPlugIntoTheEngine()
    {
        installLyricSteps(*m_manager);
        // The raw lyric is set after the item is built, so the parsed pair stays unset and the
        // lookup has something to do.
        QueueItem unparsed = queueItem(u"a"_s, u"A"_s);
        unparsed.edit().details().lyrics = kLyric;
        play({unparsed});
        Song song;
        song.id = u"a"_s;
        // The item has its lyric: the lookup only parses it, through the queue's item check.
        QVERIFY(!runTask(m_manager->queueManager().hooks().fetchMissingLyrics(
                             m_manager->queueManager(), LibrarySong(song), u"a"_s))
                     .failed());
        QCOMPARE(m_manager->queueManager().currentItem()->data().details().parsedLyrics,
                 splitLyricTranslation(kLyric));
        // The position enters through the manager's hook instead of m_tracker, so a line appears
        // only if the installed step is connected.
        m_manager->hooks().trackCurrentLyricLine(PlayerType::local, at(3000));
        QCOMPARE(posted(), QStringList{u"1 two||three|one"_s});
        QCOMPARE(m_positions, 1);
    }

    void theLockScreenFeedFollowsEachLine()
    {
        AppSettings::player().enableLockLyric = true;
        AppSettings::player().enableSystemStatusBarLyric = true;
        AppSettings::player().enableStatusBarLyric = true;
        FakeMediaSession session;
        QStringList statusBar;
        // The feed refers to the session and to the status bar list; both are declared before it
        // and so outlive it.
        LyricMediaFeed feed(*m_manager, session,
                            [&statusBar](const QString &lyric) { statusBar << lyric; });
        play({queueItem(u"a"_s, u"Harbour"_s, kLyric)});

        track(1000);
        track(1500);
        track(3000);
        track(0);
        // Four positions give three publications, because 1500 ms is still on the first line. The
        // wait is needed since the state is published by a coroutine ahead of the item.
        QTRY_COMPARE(session.published.size(), 3);
        QCOMPARE(session.calls, (QStringList{u"state"_s, u"item"_s, u"state"_s, u"item"_s,
                                             u"state"_s, u"item"_s}));
        const QString joined = u"Harbour - Harbour Singer"_s;
        QCOMPARE(session.published[0], (MediaItemLyric{u"one"_s, joined, u"one"_s}));
        QCOMPARE(session.published[1], (MediaItemLyric{u"two"_s, joined, u"two"_s}));
        // The dropped line has no text: the song's own title and artists.
        QCOMPARE(session.published[2], (MediaItemLyric{u"Harbour"_s, u"Harbour Singer"_s, joined}));
        QCOMPARE(statusBar, (QStringList{u"one"_s, u"two"_s, joined}));

        AppSettings::player().enableLockLyric = false;
        AppSettings::player().enableSystemStatusBarLyric = false;
        AppSettings::player().enableStatusBarLyric = false;
        // With the three switches off, the line change still publishes an item, but with the
        // song's plain title and no third text. The status bar gets nothing new.
        track(1000);
        QTRY_COMPARE(session.published.size(), 4);
        QCOMPARE(session.published[3],
                 (MediaItemLyric{u"Harbour"_s, u"Harbour Singer"_s, std::nullopt}));
        QCOMPARE(statusBar.size(), 3);

        session.hasItem = false;
        track(3000);
        // Nothing was taken from the record before, so it holds one, two, the drop, and then one
        // and two again. The tracker goes on posting without a media item; only the publication
        // stops.
        QCOMPARE(posted().size(), 5);
        QCOMPARE(session.published.size(), 4);
    }
};

VELLORIA_TEST_MAIN(TestLyricLineTracker)
#include "tst_lyriclinetracker.moc"
