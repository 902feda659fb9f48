/*
 * Checks how the lyric panel ties playback to lyrics, using one PlayerManager whose player merely
 * records the calls it gets. Playback positions go in as player events and the current line comes
 * out of LyricPanelModel; a picked line travels the other way and ends as a recorded seek.
 * LyricOffsetAdjuster supplies the offset for both directions and also copies and saves through a
 * temporary library database. The manager and its player are shared by all test functions, so a
 * test clears what it needs clean or leaves behind. Style, colour, volume and the length bounds
 * are checked on their own.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricbounds.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/lyrics/lyricoffsetadjuster.h"
#include "ui/lyrics/lyricpanelmodel.h"
#include "ui/lyrics/lyricviewstyle.h"
#include "ui/player/playerbarrules.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Four lines at 1, 5, 70 and 80 seconds. The translation covers the first and the third, so a test
// can tell a matched line from one without a counterpart.
const QString kMain = u"[00:01.000]one\n[00:05.000]two\n[01:10.000]three\n[01:20.000]four\n"_s;
const QString kTranslation = u"[00:01.000]eins\n[01:10.000]drei\n"_s;

} // namespace

class TestLyricPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppSettings::useFreshDefaultsForTests();
        m_manager = new PlayerManager(this);
        // The hook has to be in place before initPlayerManager(), which creates the player through
        // it.
        m_manager->hooks().createPlayer =
            [this](PlayerType type, PlayQueueManager &queue) -> std::unique_ptr<Player> {
            // Only the local player is faked; a request for another type gets null.
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(queue, type);
            // The manager takes ownership of the player. This plain pointer just lets the tests
            // read the recorded calls, and it holds as long as the manager keeps that player.
            m_player = player.get();
            return player;
        };
        QVERIFY(!runTask(m_manager->initPlayerManager()).failed());
        QVERIFY(m_player);
    }
    void cleanupTestCase() { AppSettings::resetForTests(); }

    // The reader's line is the line at position + offset, never before 0.
    void theReaderFollowsPositionPlusOffset_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("index");
        // The first line starts at one second, yet the index is 0 and not -1: with timed lines
        // present, the time before the first one counts as the first.
        QTest::newRow("before the first line") << qint64(0) << 0 << 0;
        QTest::newRow("second line") << qint64(5000) << 0 << 1;
        // 69600 + 500 = 70100 ms, just past the third line's start at 70000, although the position
        // alone is still on the second.
        QTest::newRow("offset reaches the third") << qint64(69600) << 500 << 2;
        // 70200 - 500 = 69700 ms, so the second line is kept although the position has already
        // passed 70000.
        QTest::newRow("negative offset holds back") << qint64(70200) << -500 << 1;
        // 300 - 1000 gives -700, which is taken as 0.
        QTest::newRow("negative sum clamps at 0") << qint64(300) << -1000 << 0;
        QTest::newRow("past the end") << qint64(600000) << 0 << 3;
    }

    void theReaderFollowsPositionPlusOffset()
    {
        QFETCH(qint64, position);
        QFETCH(int, offset);
        QFETCH(int, index);
        LyricPanelModel model(*m_manager);
        LyricOffsetAdjuster adjuster(*m_manager, 0);
        model.setAdjuster(&adjuster);
        model.setLyricPair({kMain, kTranslation});
        // The offset is changed after the adjuster was handed to the model, so the model must use
        // the current value and not the one from the start.
        adjuster.setOffset(offset);
        // The result is compared right below without waiting, so the position must have reached
        // the model by the time post() returns.
        m_manager->events().post(
            PlayerEvent::ofPosition(PositionInfo{std::chrono::milliseconds(position), 0us, 300s}));
        QCOMPARE(model.currentIndex(), index);
        // The same answer is computed from the reader's own rule, so the model and the reader
        // cannot drift apart unnoticed.
        QCOMPARE(model.currentIndex(),
                 int(lineIndexAt(model.readerModel(), lyricReaderProgress(position, offset))));
        QCOMPARE(model.rowCount(), 4);
        // Translations are matched by time: "drei" is the second entry of its text but belongs to
        // row 2, and row 1 stays without one.
        QCOMPARE(model.data(model.index(2), LyricPanelModel::TranslationRole).toString(),
                 u"drei"_s);
        QCOMPARE(model.data(model.index(1), LyricPanelModel::TranslationRole).toString(),
                 QString());
    }

    // A picked line plays from its time minus the offset, never before 0.
    void aPickedLineSeeksToItsTimeMinusTheOffset_data()
    {
        QTest::addColumn<qint64>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("seek");
        // 70000 - 500 = 69500 ms. The label drops the half second and reads 01:09, while the seek
        // keeps it and is recorded in microseconds.
        QTest::newRow("offset +500 at 1:10")
            << qint64(70000) << 500 << u"01:09"_s << u"seek 69500000"_s;
        QTest::newRow("no offset") << qint64(5000) << 0 << u"00:05"_s << u"seek 5000000"_s;
        // Subtracting a negative offset moves forward: 5000 + 1500 = 6500 ms, which is shown as
        // 00:06.
        QTest::newRow("negative offset")
            << qint64(5000) << -1500 << u"00:06"_s << u"seek 6500000"_s;
        // 500 - 1000 would be negative, so both the label and the seek stop at 0.
        QTest::newRow("clamped at 0") << qint64(500) << 1000 << u"00:00"_s << u"seek 0"_s;
    }

    void aPickedLineSeeksToItsTimeMinusTheOffset()
    {
        QFETCH(qint64, line);
        QFETCH(int, offset);
        QFETCH(QString, text);
        QFETCH(QString, seek);
        LyricPanelModel model(*m_manager);
        LyricOffsetAdjuster adjuster(*m_manager, offset);
        model.setAdjuster(&adjuster);
        QCOMPARE(model.selectionTimeText(line), text);
        // The player is shared by all rows, so calls left from an earlier one have to go before
        // the whole list is compared.
        m_player->calls.clear();
        model.seekToLine(line);
        // The seek may reach the player after seekToLine() has returned, so the list is polled.
        // Comparing it whole also rules out extra calls.
        QTRY_COMPARE(m_player->calls, QStringList{seek});
    }

    void anEmptyOrUntimedLyricReadsAsText()
    {
        LyricPanelModel model(*m_manager);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // An empty pair is what a new model already holds, so it causes no reset, and the notice
        // for missing lyrics stands in as text.
        model.setLyricPair({QString(), QString()});
        QVERIFY(!model.hasLines());
        QCOMPARE(model.plainText(), LyricPanelModel::noLyricsText());
        QCOMPARE(resets.size(), 0);
        // Without timed lines there is no current line, which is reported as -1.
        QCOMPARE(model.currentIndex(), -1);

        model.setLyricPair({u"just words\nno times"_s, QString()});
        QVERIFY(!model.hasLines());
        QCOMPARE(model.plainText(), u"just words\nno times"_s);
        QCOMPARE(resets.size(), 1);
        // The same pair again builds nothing.
        model.setLyricPair({u"just words\nno times"_s, QString()});
        QCOMPARE(resets.size(), 1);
        model.setLyricPair({kMain, QString()});
        // Going from plain text to timed lines is a real change and brings the second reset.
        QVERIFY(model.hasLines());
        QCOMPARE(resets.size(), 2);
        // A blank text is no lyric.
        model.setLyricPair({u"  \n "_s, QString()});
        QCOMPARE(model.plainText(), LyricPanelModel::noLyricsText());
        QCOMPARE(model.plainLines(), QStringList{LyricPanelModel::noLyricsText()});
        // The view gets the first lines of a long text, each cut.
        QStringList many(LyricPanelModel::kMaxPlainLines + 5, u"la"_s);
        // Both limits are exceeded by five: the list has five lines too many, and its first line
        // is five characters too long.
        many.first() = QString(kMaxLyricLineChars + 5, u'w');
        model.setLyricPair({many.join(u'\n'), QString()});
        QCOMPARE(model.plainLines().size(), LyricPanelModel::kMaxPlainLines);
        QCOMPARE(model.plainLines().first(), QString(kMaxLyricLineChars, u'w'));
    }

    void theStyleFollowsTheThemeSettings()
    {
        ThemeSettings theme;
        // With no colour set, the current line falls back to the primary colour passed in.
        theme.playingLyricColor.reset();
        theme.playingLyricTextSize = 20;
        const QColor primary = QColor::fromRgba(0xFF013C6B);
        LyricViewStyle style = lyricViewStyle(theme, primary);
        QCOMPARE(style.currentColor, primary);
        // Around a setting of 20 the current line is larger at 22 and the translation smaller at
        // 18; the setting itself applies to the other lines.
        QCOMPARE(style.currentSize, 22.0);
        QCOMPARE(style.otherSize, 20.0);
        QCOMPARE(style.translationSize, 18.0);
        QCOMPARE(style.otherColor, QColor(Qt::white));
        // A colour that is set takes precedence over the primary one. The value is read as ARGB,
        // so its first byte is the alpha.
        theme.playingLyricColor = 0xFFFF8800;
        style = lyricViewStyle(theme, primary);
        QCOMPARE(style.currentColor, QColor::fromRgba(0xFFFF8800));
    }

    void theSelectionColourIsTheAccentAtLightness08()
    {
        LyricPanelModel model(*m_manager);
        // Without a usable accent, be it a missing value or an invalid colour, the selection is
        // white.
        QCOMPARE(model.selectionColor(QVariant()), QColor(Qt::white));
        QCOMPARE(model.selectionColor(QVariant::fromValue(QColor())), QColor(Qt::white));
        const QColor accent(0x2050A0);
        QCOMPARE(model.selectionColor(QVariant::fromValue(accent)),
                 colorWithLightness(accent, 0.8));
    }

    void theVolumeIsSavedAndAnnounced()
    {
        LyricPanelModel model(*m_manager);
        int announced = 0;
        const Subscription subscription = AppRuntime::eventBus().listen<VolumeChangedEvent>(
            this, [&announced](const VolumeChangedEvent &) { ++announced; });
        model.setVolume(0.35);
        // The setting is written at once, while the announcement travels over the event bus and is
        // therefore polled.
        QCOMPARE(AppSettings::player().volume, 0.35);
        QTRY_COMPARE(announced, 1);
        model.setVolume(1.7);
        // A value above the range is limited to 1.0.
        QCOMPARE(model.volume(), 1.0);
    }

    // Save stores the offset for the song; copy shifts the saved lyric, else
    // the song's own, and hides the column either way.
    void saveAndCopyGoThroughTheLibrary()
    {
        LibraryTestDatabase database;
        Song s;
        s.id = u"song1"_s;
        s.title = u"One"_s;
        s.lyric = u"[00:00.500]own\n[00:03.000]lyric"_s;
        LibrarySong song(s);
        // The song has to be in the library before the adjuster looks up its saved lyric or stores
        // an offset for it.
        awaitTask(saveLibrarySong(song));
        // Makes the song the current queue entry, the one that the adjuster's copy and save act
        // on.
        m_manager->queueManager().setState(
            QueueState(QList<QueueItem>{queueItemFromSong(song)}, 0, {}, u"q"_s, PlayMode::all));

        LyricOffsetAdjuster adjuster(*m_manager, 0);
        QSignalSpy copies(&adjuster, &LyricOffsetAdjuster::copyRequested);
        // Each call adds 500 ms, so the two make the 1000 ms used in the checks below.
        adjuster.increaseLyricOffset();
        adjuster.increaseLyricOffset();
        adjuster.setPanelVisible(true);
        adjuster.copyShiftedLyrics();
        // The panel hides immediately, while the text to copy arrives later through the signal.
        QVERIFY(!adjuster.panelVisible());
        QTRY_COMPARE(copies.size(), 1);
        QCOMPARE(copies.last().at(0).toString(), applyLyricOffset(*s.lyric, 1000));
        // The first line would move to 500 - 1000 = -500 ms and is held at 0 instead.
        QVERIFY(copies.last().at(0).toString().startsWith(u"[00:00.000]own"_s));

        // With a saved lyric present, the copy must use it in place of the song's own text: 5 s
        // less the 1000 ms offset gives 4 s.
        LocalSong local(s.id);
        local.savedLyrics = u"[00:05.000]saved"_s;
        awaitTask(saveLocalSong(local));
        adjuster.copyShiftedLyrics();
        QTRY_COMPARE(copies.size(), 2);
        QCOMPARE(copies.last().at(0).toString(), u"[00:04.000]saved"_s);

        adjuster.setPanelVisible(true);
        adjuster.saveLyricOffset();
        QVERIFY(!adjuster.panelVisible());
        // Saving is not awaited, so the song is loaded again on each try until the offset shows
        // up. The local record was stored above, so it can be dereferenced.
        QTRY_COMPARE(awaitTask(getLibrarySongById(s.id))->localSong->lyricOffset,
                     std::optional<int>(1000));
        // The manager is shared, so the queue is emptied to keep this song out of later tests.
        m_manager->queueManager().setState(std::nullopt);
    }

    // A lyric kept from before the bounds comes back cut, never whole.
    void aStoredMegabyteLineIsCutWhereItEntersTheQueue()
    {
        Song s;
        s.id = u"giant"_s;
        // One line of more than a million characters. The bound covers the time tag too, so the
        // whole result is exactly one maximum line long.
        s.lyric = u"[00:01.000]"_s + QString(1024 * 1024, u'x');
        LibrarySong song(s);
        const QueueItem fromRecord = queueItemFromSong(song);
        QCOMPARE(fromRecord->details().lyrics->size(), kMaxLyricLineChars);
        song.localSong = LocalSong(s.id);
        // The saved lyric takes precedence over the song's own. Its short first line survives
        // whole, while the second, twice the limit for an entire text, is cut to the limit for one
        // line.
        song.localSong->savedLyrics = u"[00:01.000]ok\n"_s + QString(2 * kMaxLyricChars, u'y');
        QCOMPARE(queueItemFromSong(song)->details().lyrics,
                 u"[00:01.000]ok\n"_s + QString(kMaxLyricLineChars, u'y'));
    }

private:
    // Owned through its QObject parent, this test object.
    PlayerManager *m_manager = nullptr;
    RecordingPlayer *m_player = nullptr;
};

VELLORIA_TEST_GUI_MAIN(TestLyricPanel)
#include "tst_lyricpanel.moc"
