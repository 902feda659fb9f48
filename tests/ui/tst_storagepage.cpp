/*
 * Checks how stored bytes become percentage shares, donut sections, pointer hits and chart
 * heights, and how cleaning the audio or metadata cache removes files from disk. The table-driven
 * slots mostly feed plain values to free functions, while the others mostly drive a
 * StorageSettingsPageState, with a ModalOverlayNotifier attached for the cleanings. Before each
 * test the cache and music paths move into a new temporary directory and the recorded usage goes
 * back to zero. The overlay's timers are moved by hand, so a test that starts a cleaning has to
 * keep advancing them until the task ends.
 */
#include "core/localization.h"
#include "core/utils.h"
#include "logcapture.h"
#include "playback/proxy/cachingsource.h"
#include "playback/queueitem.h"
#include "storage/playablefile.h"
#include "storage/storagepaths.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/settings/storagechart.h"
#include "ui/settings/storagesettingspagestate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// QTest carries column values as meta-types, so the two structs used in addColumn and QFETCH are
// declared here.
Q_DECLARE_METATYPE(StorageUsage)
Q_DECLARE_METATYPE(StorageShares)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// QVERIFY needs a function that returns void, and on failure it returns from this helper alone;
// the calling test goes on. The file gets its length from resize without any real content, which
// is enough because the tests look at existence and size.
void writeFile(const QString &path, qint64 bytes = 1)
{
    // QFile does not create missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(bytes));
}

// Builds the queue item of an mp3 song. With a download given, the song also gets a local record
// that holds this path; without one it has no local record and counts as streamed.
QueueItem itemOf(const QString &id, std::optional<QString> download = std::nullopt)
{
    LibrarySong song;
    song.id = id;
    song.title = u"Title "_s + id;
    song.suffix = u"mp3"_s;
    if (download) {
        song.localSong = LocalSong();
        song.localSong->cachedFilePath = download;
    }
    return queueItemFromSong(song);
}

// Lets a test poll for the end of a coroutine. The flag is set after the awaited task has
// returned, so a task that throws leaves it false. The bool is written through the pointer and
// must live until then.
QCoro::Task<> markDone(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

// The storage page: its shares and donut as tables, and its cleanings over
// real folders with the real overlay.
class TestStoragePage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // One set of timers serves the whole class: it is installed before the first test and taken
    // out after the last.
    ManualShellTimers m_timers;

    // Adds the cache subfolder, so cache("songs/a.mp3") is the file vo_caches/songs/a.mp3 below
    // the root set in init.
    QString cache(const QString &relative) const
    {
        return StoragePaths::cacheRoot() + u"/vo_caches/"_s + relative;
    }
    QString music(const QString &relative) const
    {
        return StoragePaths::musicDir() + u'/' + relative;
    }

    // Runs a cleaning to its end, moving the overlay's time along.
    void runCleaning(StorageSettingsPageState &state, ModalOverlayNotifier &overlay, bool audio)
    {
        bool done = false;
        // The overlay may load for only part of the run, so the polling loop has to remember that
        // it was seen.
        bool sawLoading = false;
        QCoro::Task<> task =
            markDone(audio ? state.cleanAudioCache() : state.cleanMetadataCache(), &done);
        // The comma expression runs at each poll: it notes whether the overlay is loading,
        // advances the manual timers by 50 ms and gives done as the result. Loading is sampled
        // before the advance, so a state that ends in this very step is still seen. Between polls
        // QTRY_VERIFY runs the event loop, which lets queued work go on.
        QTRY_VERIFY(((sawLoading = sawLoading || overlay.loading()), m_timers.advance(50ms), done));
        QVERIFY(sawLoading);
        // When the task is over, the overlay must be gone and the page ready for another cleaning;
        // cleaning() runs two in a row on one page.
        QVERIFY(!overlay.visible());
        QVERIFY(!state.cleaning());
    }

private Q_SLOTS:
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        setShellTimers(&m_timers);
    }
    // The global pointer refers to a member of this object, so it is cleared before the object is
    // destroyed.
    void cleanupTestCase() { setShellTimers(nullptr); }

    void init()
    {
        // Replacing the old QTemporaryDir deletes its folder with all files in it, so a test does
        // not find what an earlier one wrote.
        m_dir = std::make_unique<QTemporaryDir>();
        StoragePaths::setCacheRoot(m_dir->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_dir->filePath(u"data/songs"_s));
        // The usage is static and would carry over from the test before.
        StoragePaths::setUsage({});
    }

    // Usage and shares are both in the order audio, metadata, other. The first two shares are
    // percentages rounded up, and other gets what is left of 100, but not less than 0. For 2 and 1
    // bytes that is 66.7 and 33.3, hence 67 and 34.
    void shares_data()
    {
        QTest::addColumn<StorageUsage>("usage");
        QTest::addColumn<StorageShares>("shares");
        QTest::addColumn<QStringList>("titles");
        // With a total of zero there is nothing to divide by, so other takes the whole 100.
        // Sections with a share of 0 are left out, which leaves one title.
        QTest::newRow("nothing stored")
            << StorageUsage{0, 0, 0} << StorageShares{0, 0, 100} << QStringList{u"100%"_s};
        // Titles start at 10 percent: the section with 9 is drawn with an empty title.
        QTest::newRow("9 untitled, 10 titled")
            << StorageUsage{9, 10, 81} << StorageShares{9, 10, 81}
            << QStringList{QString(), u"10%"_s, u"81%"_s};
        // 1 of 999 or 1000 bytes is about 0.1 percent and still rounds up to 1, so a small amount
        // stays visible. Other is 100 - 1 - 1 = 98.
        QTest::newRow("ceilings") << StorageUsage{1, 1, 998} << StorageShares{1, 1, 98}
                                  << QStringList{QString(), QString(), u"98%"_s};
        // 67 + 34 passes 100: "other" stays at 0 and is not drawn.
        QTest::newRow("ceilings past the whole")
            << StorageUsage{2, 1, 0} << StorageShares{67, 34, 0} << QStringList{u"67%"_s, u"34%"_s};
        QTest::newRow("only audio")
            << StorageUsage{5, 0, 0} << StorageShares{100, 0, 0} << QStringList{u"100%"_s};
    }

    void shares()
    {
        QFETCH(StorageUsage, usage);
        QFETCH(StorageShares, shares);
        QFETCH(QStringList, titles);
        QCOMPARE(storageShares(usage), shares);
        const QList<DonutSection> sections = donutSections(shares, 100);
        QStringList shown;
        double sweep = 0;
        for (const DonutSection &s : sections) {
            shown << s.title;
            sweep += s.sweepAngle;
            QCOMPARE(s.innerRadius, kDonutHoleRadius);
            QCOMPARE(s.outerRadius, kDonutHoleRadius + 100);
        }
        QCOMPARE(shown, titles);
        // The circle closes even when the shares add up to 101. At 3.6 degrees per percent, 67 and
        // 34 would sweep 363.6 degrees, so the angles have to be relative to the sum of the
        // shares.
        QCOMPARE(sweep, 360.0);
        // With y pointing down, -90 degrees is twelve o'clock, and the sections follow clockwise
        // from there.
        QCOMPARE(sections.first().startAngle, -90.0);
    }

    void nothingStoredShowsOneGreySection()
    {
        StorageSettingsPageState state;
        state.setChartWidth(500);
        QCOMPARE(state.audioSizeText(), u"0 B"_s);
        QCOMPARE(state.metadataSizeText(), u"0 B"_s);
        QCOMPARE(state.otherSizeText(), u"0 B"_s);
        QCOMPARE(state.otherPercent(), 100);
        QCOMPARE(state.donut().size(), 1);
        QCOMPARE(state.donut().first().kind, StorageKind::other);
        QCOMPARE(state.donut().first().color, QRgb(0xFF9E9E9E));
        QCOMPARE(state.donut().first().title, u"100%"_s);
    }

    // Points are relative to the donut's centre, with negative y above it. The touched column is
    // the section already enlarged and the section column the expected hit; -1 stands for none in
    // both.
    void hitTest_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("touched");
        QTest::addColumn<int>("section");
        // Audio 50 (right half), metadata 25 (bottom left), other 25 (top
        // left); the ring from 40 to 140, 150 for the touched section.
        QTest::newRow("audio") << QPointF(80, 10) << -1 << 0;
        // The two points beside twelve o'clock lie on either side of the seam where the last
        // section meets the first.
        QTest::newRow("audio just past twelve") << QPointF(1, -100) << -1 << 0;
        QTest::newRow("metadata") << QPointF(-60, 60) << -1 << 1;
        QTest::newRow("other") << QPointF(-60, -60) << -1 << 2;
        QTest::newRow("other just before twelve") << QPointF(-1, -100) << -1 << 2;
        QTest::newRow("hole") << QPointF(0, 0) << -1 << -1;
        QTest::newRow("hole's edge") << QPointF(0, 39) << -1 << -1;
        QTest::newRow("outside") << QPointF(200, 0) << -1 << -1;
        // (100, 100) is 141.4 away from the centre, beyond the normal edge at 140 but within the
        // 150 of a touched section. The next row hits with the same point because section 0 is
        // enlarged. The last row is just as far out over section 1, which has not grown, and so
        // misses.
        QTest::newRow("past an untouched ring") << QPointF(100, 100) << -1 << -1;
        QTest::newRow("on the touched ring") << QPointF(100, 100) << 0 << 0;
        QTest::newRow("past another's growth") << QPointF(-100, 100) << 0 << -1;
    }

    void hitTest()
    {
        QFETCH(QPointF, point);
        QFETCH(int, touched);
        QFETCH(int, section);
        const QList<DonutSection> sections = donutSections({50, 25, 25}, 100, touched);
        QCOMPARE(donutSectionAt(sections, point), section);
        // Without sections there is nothing to hit, whatever the point.
        QCOMPARE(donutSectionAt({}, point), -1);
    }

    void pointerTouchesAndEnds()
    {
        StoragePaths::setUsage({50, 25, 25});
        StorageSettingsPageState state;
        state.setChartWidth(500); // sections 100 deep
        state.pointerMoved(-60, 60);
        QCOMPARE(state.touchedIndex(), 1);
        // The touched section reaches 10 further out and its title grows from 16 to 25, while the
        // others keep their size.
        QCOMPARE(state.donut()[1].outerRadius, kDonutHoleRadius + 110);
        QCOMPARE(state.donut()[1].titleSize, 25);
        QCOMPARE(state.donut()[0].titleSize, 16);
        // The hole belongs to no section, so moving there ends the touch just as leaving the chart
        // does.
        state.pointerMoved(0, 0);
        QCOMPARE(state.touchedIndex(), -1);
        state.pointerMoved(80, 10);
        QCOMPARE(state.touchedIndex(), 0);
        state.pointerEnded();
        QCOMPARE(state.touchedIndex(), -1);
        QCOMPARE(state.donut()[0].outerRadius, kDonutHoleRadius + 100);
    }

    // With the flag set, the results are the last argument less 30 with a floor of zero: 400 gives
    // 370, and 10 gives 0 instead of -20.
    void chartHeights()
    {
        QCOMPARE(storageChartHeight(false, 500, 900), 300.0);
        QCOMPARE(storageChartHeight(true, 500, 400), 370.0);
        QCOMPARE(storageChartHeight(true, 500, 10), 0.0);
    }

    // Files are kept only for a playing path that lies inside the songs cache. No path, a
    // downloaded song and the songs folder itself all give an empty list.
    void keptFiles()
    {
        const QString playing = cache(u"songs/a.mp3"_s);
        QCOMPARE(audioCacheFilesToKeep(playing),
                 (QStringList{playing, playing + u".part"_s, playing + u".mime"_s}));
        QVERIFY(audioCacheFilesToKeep(std::nullopt).isEmpty());
        QVERIFY(audioCacheFilesToKeep(music(u"a.mp3"_s)).isEmpty());
        // As text this path begins with the songs folder, but its ".." leads into assets, so a
        // plain prefix comparison would wrongly keep it.
        QVERIFY(audioCacheFilesToKeep(cache(u"songs/../assets/a.jpg"_s)).isEmpty());
        QVERIFY(audioCacheFilesToKeep(cache(u"songs"_s)).isEmpty());
    }

    void cleaning_data()
    {
        QTest::addColumn<QString>("playing"); // the song id that plays, "" for none
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("nothing playing") << QString() << false << QStringList();
        QTest::newRow("a song streams")
            << u"a"_s << false << QStringList{u"a.mp3"_s, u"a.mp3.part"_s, u"a.mp3.mime"_s};
        // Its download plays: the cache has nothing of it to spare.
        QTest::newRow("a download plays") << u"a"_s << true << QStringList();
    }

    void cleaning()
    {
        QFETCH(QString, playing);
        QFETCH(bool, downloaded);
        QFETCH(QStringList, kept);
        // The sizes differ so that the sums show which files were counted: the three files of song
        // a make 100 + 10 + 10 = 120 bytes, those of song b 1010.
        writeFile(cache(u"songs/a.mp3"_s), 100);
        writeFile(cache(u"songs/a.mp3.part"_s), 10);
        writeFile(cache(u"songs/a.mp3.mime"_s), 10);
        writeFile(cache(u"songs/b.mp3"_s), 1000);
        writeFile(cache(u"songs/b.mp3.mime"_s), 10);
        writeFile(cache(u"assets/cover.jpg"_s), 300);
        writeFile(music(u"a.mp3"_s), 5000);
        const QStringList all{u"a.mp3"_s, u"a.mp3.part"_s, u"a.mp3.mime"_s, u"b.mp3"_s,
                              u"b.mp3.mime"_s};

        ModalOverlayNotifier overlay;
        StorageSettingsPageState state;
        state.setOverlay(&overlay);
        state.setCurrentItemSource([playing, downloaded]() -> std::optional<QueueItem> {
            if (playing.isEmpty())
                return std::nullopt;
            return itemOf(playing, downloaded ? std::optional<QString>(u"a.mp3"_s) : std::nullopt);
        });
        // Makes sure of the premise of the streaming row: the item resolves to the very cache file
        // written above. Otherwise the list of kept files would test nothing.
        if (!playing.isEmpty() && !downloaded)
            QCOMPARE(playableFilePath(playableItemOf(itemOf(playing))), cache(u"songs/a.mp3"_s));

        runCleaning(state, overlay, true);
        // A failed check inside runCleaning returns from that helper only, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        // Checks both directions: a listed file must survive and an unlisted one must be gone.
        for (const QString &name : all)
            QVERIFY2(QFile::exists(cache(u"songs/"_s + name)) == kept.contains(name),
                     qPrintable(name));
        QVERIFY(QFile::exists(cache(u"assets/cover.jpg"_s)));
        QVERIFY(QFile::exists(music(u"a.mp3"_s)));
        // The figures are measured again: downloads count nowhere.
        qint64 keptBytes = 0;
        // The expected size comes from the files left on disk: 120 bytes in the streaming row and
        // 0 in the other two.
        for (const QString &name : kept)
            keptBytes += QFileInfo(cache(u"songs/"_s + name)).size();
        QCOMPARE(StoragePaths::usage().songs, keptBytes);
        QCOMPARE(state.audioSizeText(), formatFileSize(double(keptBytes), 2));
        QCOMPARE(StoragePaths::usage().metadata, 300);

        // The same page cleans again, now the metadata: the cover goes, the downloaded song stays.
        runCleaning(state, overlay, false);
        QVERIFY(!QFile::exists(cache(u"assets/cover.jpg"_s)));
        QVERIFY(QFile::exists(music(u"a.mp3"_s)));
        QCOMPARE(state.metadataSizeText(), u"0 B"_s);
    }

    // No file is written first, so there is nothing to delete. The run must still show and close
    // the overlay, and neither the message for a failed file deletion nor the one for a failed
    // cleaning may be logged.
    void cleaningWithoutFoldersEndsQuietly()
    {
        LogCapture log;
        ModalOverlayNotifier overlay;
        StorageSettingsPageState state;
        state.setOverlay(&overlay);
        state.setCurrentItemSource([] { return std::optional<QueueItem>(); });
        runCleaning(state, overlay, true);
        runCleaning(state, overlay, false);
        QVERIFY(!log.contains(u"删除文件失败"_s));
        QVERIFY(!log.contains(u"清理缓存失败"_s));
    }

    // A page closed while its cleaning runs: the overlay still closes.
    void pageClosedDuringCleaning()
    {
        writeFile(cache(u"songs/b.mp3"_s));
        ModalOverlayNotifier overlay;
        auto state = std::make_unique<StorageSettingsPageState>();
        state->setOverlay(&overlay);
        state->setCurrentItemSource([] { return std::optional<QueueItem>(); });
        bool done = false;
        QCoro::Task<> task = markDone(state->cleanAudioCache(), &done);
        // The page goes before the test has advanced any time or run the event loop. What is left
        // of the cleaning has to manage without it, still deleting the file and closing the
        // overlay, which outlives the page.
        state.reset();
        // runCleaning cannot be used here, because it reads the page after the task has ended.
        QTRY_VERIFY((m_timers.advance(50ms), done));
        QVERIFY(!overlay.visible());
        QVERIFY(!QFile::exists(cache(u"songs/b.mp3"_s)));
    }
};

VELLORIA_TEST_GUI_MAIN(TestStoragePage)
#include "tst_storagepage.moc"
