/*
 * Checks how the audio cache is held to its limit, trimmed and measured, and how local songs are
 * listed and deleted, all on real files. The tests create files with chosen sizes and modification
 * times, run the task and compare the remaining names, the stored usage figures, the log or the
 * database. init gives each test fresh settings and empty folders, apart from one link in the
 * cache to a 5 GB file outside. That link must survive every operation and stay out of every
 * figure.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "downloads/deletesongfiles.h"
#include "downloads/storagesteps.h"
#include "downloadworld.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queueitem.h"
#include "playback/queuestate.h"
#include "servers/musicserversettings.h"
#include "storage/audiocachelimit.h"
#include "storage/storagepaths.h"
#include "storage/storageusage.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMegabyte = 1 << 20;
// A fixed time from which the tests derive file ages and song dates, so the order of files does
// not depend on when the tests run.
const QDateTime kBase(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);

// A file of `bytes` (sparse, so gigabytes cost nothing) last changed at `stamp`.
void makeFile(const QString &path, qint64 bytes, const QDateTime &stamp = kBase)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The size is set before the time stamp, because changing the size would update the
    // modification time again.
    QVERIFY(file.resize(bytes));
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

// Lists files in all subfolders by their path relative to the folder, sorted because the directory
// walk has no fixed order. A link to a file is listed as well, so linked.flac appears in each
// expected list of the audio cache.
QStringList namesIn(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// What a dialog would show.
class RecordingView : public LocalFilesView {
public:
    // Calls are kept in order with their text, so a single comparison checks both the sequence and
    // the message.
    QStringList calls;
    void showLoadingOverlay() override { calls << u"loading"_s; }
    void closeModalOverlay() override { calls << u"close"_s; }
    void closeOverlayWithSuccessToast(const QString &text) override { calls << u"ok: "_s + text; }
    void closeOverlayWithErrorToast(const QString &text) override { calls << u"error: "_s + text; }
};

// Atomic because SQLite calls the trace function on the thread that runs the statement, which need
// not be the thread of the test.
std::atomic<int> g_statements{0};

// Has the signature sqlite3_trace_v2 asks for. Registered for SQLITE_TRACE_STMT, it is called as a
// statement starts to run, and its arguments are not needed for counting.
int countStatement(unsigned, void *, void *, void *)
{
    ++g_statements;
    return 0;
}

} // namespace

// The audio-cache limit and trim, the storage figures and the local-music
// listing over real folders (files stamped with their modification time),
// and the deletion of local songs.
class TestCacheLimit : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString songs(const QString &name) const
    {
        return QDir(StoragePaths::audioCacheDir()).filePath(name);
    }
    QString outside(const QString &name) const { return m_dir->filePath(u"outside/"_s + name); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        AppSettings::useFreshDefaultsForTests();
        StoragePaths::setCacheRoot(m_dir->filePath(u"cache"_s));
        // The application data folder is not part of the temporary directory and outlives a test,
        // so it is emptied here. The music folder lies inside it and goes with it.
        QVERIFY(QDir(TestEnvironment::appDataDir()).removeRecursively());
        StoragePaths::setMusicDir(QDir(TestEnvironment::appDataDir()).filePath(u"songs"_s));
        // Clears the stored figures, so that a value read later in a test can't stem from an
        // earlier one.
        StoragePaths::setUsage({});
        // A link in the cache to a large file elsewhere is never counted nor deleted.
        makeFile(outside(u"precious.flac"_s), 5LL << 30);
        QDir().mkpath(StoragePaths::audioCacheDir());
        QVERIFY(QFile::link(outside(u"precious.flac"_s), songs(u"linked.flac"_s)));
        // The toast texts compared in the tests are the English ones.
        setAppLanguage(u"en"_s);
    }

    void cleanup()
    {
        // The size is compared and not just the presence of the file, so that emptying it through
        // the link would be noticed too.
        QVERIFY(QFileInfo(outside(u"precious.flac"_s)).size() == (5LL << 30));
        // A measurement still scheduled would otherwise go off during a later test, over that
        // test's folders.
        storageUsageRefreshTimer().stop();
        AppSettings::resetForTests();
        AppLog::resetForTests();
        m_dir.reset();
    }

    // The rows agree with freeing the larger of two amounts, the excess over the limit and a third
    // of the limit, in whole files. With 10 files the excess is 512 MB and a third of 2 GB is
    // about 683 MB, so 3 files go. With 40 files the excess of 8 GB decides and 32 go.
    void theLimitFreesTheOldestFiles_data()
    {
        QTest::addColumn<int>("limitGb");
        QTest::addColumn<int>("files"); // of 256 MB each, the first oldest
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("freed"); // as logged; "" for no eviction

        QTest::newRow("2.5 GB over 2 GB frees a third of the limit")
            << 2 << 10 << 7 << u"768.00 MB"_s;
        // 8 files of 256 MB are exactly 2 GB. The excess is 0, yet the third of the limit is
        // freed: 3 files, with 5 left.
        QTest::newRow("exactly at the limit counts as over") << 2 << 8 << 5 << u"768.00 MB"_s;
        QTest::newRow("below the limit nothing goes") << 2 << 7 << 7 << QString();
        QTest::newRow("10 GB comes back to the limit") << 2 << 40 << 8 << u"8.00 GB"_s;
        QTest::newRow("a limit of 0 empties the cache") << 0 << 3 << 0 << u"768.00 MB"_s;
    }

    void theLimitFreesTheOldestFiles()
    {
        QFETCH(int, limitGb);
        QFETCH(int, files);
        QFETCH(int, left);
        QFETCH(QString, freed);
        LogCapture log;
        AppSettings::transform().downloadLimit = limitGb;
        QStringList all;
        for (int i = 0; i < files; ++i) {
            // Every other file in a subfolder: the walk goes down into them.
            const QString name =
                (i % 2 ? u"deep/"_s : QString()) + u"s%1.mp3"_s.arg(i, 2, 10, QChar(u'0'));
            // Each file is one second newer than the one before, so the index gives the order in
            // which files must go.
            makeFile(songs(name), 256 * kMegabyte, kBase.addSecs(i));
            all << name;
        }
        QVERIFY(!runTask(enforceAudioCacheLimit()).failed());

        all.sort();
        QStringList expected;
        // The survivors are the newest files. With 10 files and 7 left, the indices 3 to 9 remain.
        for (int i = files - left; i < files; ++i)
            expected << (i % 2 ? u"deep/"_s : QString()) + u"s%1.mp3"_s.arg(i, 2, 10, QChar(u'0'));
        // The link stays even when a limit of 0 empties the cache of everything else.
        expected << u"linked.flac"_s;
        expected.sort();
        QCOMPARE(namesIn(StoragePaths::audioCacheDir()), expected);
        // The text is the common end of the message about freed space, so its absence shows that
        // nothing was evicted.
        QCOMPARE(log.contains(u"的音频缓存"_s), !freed.isEmpty());
        if (!freed.isEmpty()) {
            QVERIFY(log.contains(u"删除了 "_s + freed + u" 的音频缓存"_s));
            QVERIFY(log.contains(u"音频缓存大小超过限制 "_s + QString::number(limitGb) +
                                 u" G，开始删除最早的文件"_s));
        }
        // The stored songs figure must match what is left on disk, without the 5 GB behind the
        // link.
        QCOMPARE(StoragePaths::usage().songs, left * 256 * kMegabyte);
    }

    // The trim works on songs, not single files: the files of one song stay or go together, and
    // the newest of them gives the song its age. Here g1 counts as 100 s and g7 as 8 s because of
    // its unfinished file, so g1, g7, g6, g5 and g4 stay. All files of g2 and g3 go, including the
    // copy in the subfolder.
    void theTrimKeepsTheLastFiveSongs()
    {
        // Seven songs; g1 was played long ago, but its type file was written last.
        for (int i = 1; i <= 7; ++i) {
            makeFile(songs(u"g%1.mp3"_s.arg(i)), 10, kBase.addSecs(i));
            makeFile(songs(u"g%1.mp3.mime"_s.arg(i)), 10, kBase.addSecs(i));
        }
        makeFile(songs(u"g1.mp3.mime"_s), 10, kBase.addSecs(100));
        makeFile(songs(u"g7.flac.part"_s), 10, kBase.addSecs(8));
        makeFile(songs(u"deep/g2.flac"_s), 10, kBase.addSecs(2));

        PlayerManager manager;
        installStorageSteps(manager);
        // Called through the queue manager's hook, which shows that installStorageSteps put the
        // trim in place. The second call below uses the function directly.
        QVERIFY(!runTask(manager.queueManager().hooks().trimStreamingCache()).failed());

        QStringList expected = {u"linked.flac"_s, u"g7.flac.part"_s};
        for (int i : {1, 4, 5, 6, 7})
            expected << u"g%1.mp3"_s.arg(i) << u"g%1.mp3.mime"_s.arg(i);
        expected.sort();
        QCOMPARE(namesIn(StoragePaths::audioCacheDir()), expected);

        // Five songs or fewer: nothing goes.
        QVERIFY(!runTask(trimStreamingCache()).failed());
        QCOMPARE(namesIn(StoragePaths::audioCacheDir()), expected);
    }

    // Offline, the queue goes to songs that can play without the server:
    // downloaded ones and those the audio cache holds whole.
    void offlineTheQueueFindsCachedAndDownloadedSongs()
    {
        // The first file is a complete cache entry. The second has just a ".part" file, which must
        // not count as playable.
        makeFile(songs(u"cached.flac"_s), 10);
        makeFile(songs(u"partial.mp3.part"_s), 10);
        const QString download = QDir(StoragePaths::musicDir()).filePath(u"Downloaded.mp3"_s);
        makeFile(download, 10);
        QList<QueueItem> items;
        for (const QString &id :
             {u"playing"_s, u"none"_s, u"partial"_s, u"cached"_s, u"downloaded"_s}) {
            Song song;
            song.id = id;
            // The suffix has to agree with the file on disk, cached.flac, while the other songs
            // are mp3.
            song.suffix = id == u"cached"_s ? u"flac"_s : u"mp3"_s;
            LibrarySong library(song);
            library.localSong = LocalSong(id);
            if (id == u"downloaded"_s)
                library.localSong->cachedFilePath = download;
            items.append(queueItemFromSong(library));
        }
        const QueueState queue(items, 0, {}, u"t"_s, PlayMode::all);

        PlayerManager manager;
        installStorageSteps(manager);
        NavigationRules rules = queueNavigationRules();
        rules.offline = true;
        // From index 0 the search passes "none" and "partial", which have no complete file, and
        // stops at "cached" with index 3.
        QCOMPARE(queue.nextIndex(rules), std::optional(3));
        QStringList upcoming;
        for (const QueueItem &item : queue.upcomingItems(5, rules))
            upcoming << item->id;
        // The list begins with the current song although it has no local file. Five items are
        // asked for, but just three qualify.
        QCOMPARE(upcoming, (QStringList{u"playing"_s, u"cached"_s, u"downloaded"_s}));
    }

    // Each file has its own size, so a wrong total tells which file was misplaced. Songs are 100 +
    // 50, unfinished files included, and assets are 30. The system figure takes the rest of the
    // cache root and the application data, 5 + 7 + 11 + 13 + 17 = 53. The 1000 bytes in the music
    // folder belong to none of the three, and neither linked target is counted.
    void theStorageFigures()
    {
        const QString cache = StoragePaths::cacheRoot();
        const QString support = TestEnvironment::appDataDir();
        makeFile(songs(u"a.mp3"_s), 100);
        makeFile(songs(u"deep/b.flac.part"_s), 50);
        makeFile(cache + u"/vo_caches/assets/c.jpg"_s, 30);
        makeFile(cache + u"/vo_caches/songs_old/x.mp3"_s, 5);
        makeFile(cache + u"/loose.tmp"_s, 7);
        makeFile(support + u"/velloria.db"_s, 11);
        makeFile(support + u"/vo_caches/logs/velloria-2024-03-01.log"_s, 13);
        makeFile(support + u"/vo_caches/bg/picture.png"_s, 17);
        makeFile(StoragePaths::musicDir() + u"/Mira Vale - Tide.flac"_s, 1000);
        QVERIFY(QFile::link(outside(u"precious.flac"_s), support + u"/linked.flac"_s));
        QVERIFY(
            QFile::link(m_dir->filePath(u"outside"_s), cache + u"/vo_caches/assets/elsewhere"_s));
        // This folder lies beside the measured ones, so log files written there could not change
        // the system figure.
        LogCapture log(m_dir->filePath(u"logs"_s));

        const StorageUsage usage = runTask(computeStorageUsage()).value.value();
        QCOMPARE(usage, (StorageUsage{150, 30, 5 + 7 + 11 + 13 + 17}));
        QCOMPARE(StoragePaths::usage(), usage);
        QVERIFY(log.contains(
            u"歌曲占用空间: 150.00 B，元数据占用空间: 30.00 B，系统占用空间: 53.00 B"_s));

        // Measured again 300 s after each measurement.
        QTimer &timer = storageUsageRefreshTimer();
        QVERIFY(timer.isActive() && timer.isSingleShot());
        QCOMPARE(timer.interval(), 300 * 1000);
        makeFile(songs(u"new.mp3"_s), 1000);
        // Starting with 0 makes the timer fire at once in place of after 300 s, and it also
        // overwrites the interval. Finding 300 s again below proves that the new measurement set
        // the timer anew. The new file raises the songs figure from 150 to 1150.
        timer.start(0);
        QTRY_COMPARE(StoragePaths::usage().songs, 1150);
        QTRY_VERIFY(timer.isActive() && timer.interval() == 300 * 1000);
    }

    void theLocalMusicListing_data()
    {
        QTest::addColumn<SortType>("sort");
        QTest::addColumn<QStringList>("order");

        // Added: d1 on day 3, both on day 2, c1 on day 1, c3 on day 4.
        QTest::newRow("newest first")
            << SortType::addTimeDesc << QStringList{u"c3"_s, u"d1"_s, u"both"_s, u"c1"_s};
        QTest::newRow("random is newest first")
            << SortType::random << QStringList{u"c3"_s, u"d1"_s, u"both"_s, u"c1"_s};
        QTest::newRow("oldest first")
            << SortType::addTimeAsc << QStringList{u"c1"_s, u"both"_s, u"d1"_s, u"c3"_s};
        // Capital letters have lower codes than small ones, so "Zephyr" comes before "apple". This
        // row lists titles, the others ids.
        QTest::newRow("by title, by character code")
            << SortType::nameAsc << QStringList{u"Zephyr"_s, u"apple"_s, u"bay"_s, u"cove"_s};
        // The artists run Cy, Bo, Ari. Two songs share Ari, and the row pins "both" ahead of "c3".
        QTest::newRow("by artist, descending")
            << SortType::artistDesc << QStringList{u"c1"_s, u"d1"_s, u"both"_s, u"c3"_s};
    }

    // Two songs must be missing from the result: d2 has a stored path but no file, and the cache
    // file of c2 is empty. The file x9.mp3 belongs to no song in the library and is passed over.
    void theLocalMusicListing()
    {
        QFETCH(SortType, sort);
        QFETCH(QStringList, order);
        LibraryTestDatabase db;
        const auto song = [](const QString &id, const QString &title, const QString &artist,
                             int day) {
            Song s;
            s.id = id;
            s.title = title;
            s.artists = {artist};
            s.createTime = kBase.addDays(day);
            return LibrarySong(s);
        };
        const auto downloaded = [&song](const QString &id, const QString &title,
                                        const QString &artist, int day, const QString &file) {
            LibrarySong s = song(id, title, artist, day);
            s.localSong = LocalSong(id);
            s.localSong->cachedFilePath = file;
            return s;
        };
        const QString music = StoragePaths::musicDir();
        QVERIFY(!runTask(saveLibrarySongs(
                             {downloaded(u"d1"_s, u"apple"_s, u"Bo"_s, 3, music + u"/d1.flac"_s),
                              downloaded(u"d2"_s, u"gone"_s, u"Bo"_s, 5, music + u"/d2.flac"_s),
                              downloaded(u"both"_s, u"bay"_s, u"Ari"_s, 2, u"both.ogg"_s),
                              song(u"c1"_s, u"cove"_s, u"Cy"_s, 1),
                              song(u"c2"_s, u"empty"_s, u"Cy"_s, 1),
                              song(u"c3"_s, u"Zephyr"_s, u"Ari"_s, 4)}))
                     .failed());
        makeFile(music + u"/d1.flac"_s, 400);
        makeFile(music + u"/both.ogg"_s, 300);
        // This song is also downloaded, and the download wins: it is listed once with 300 bytes,
        // and these 999 do not enter the total.
        makeFile(songs(u"both.mp3"_s), 999);
        makeFile(songs(u"c1.flac"_s), 200);
        // Unfinished and type files do not add to a song's size, so c1 stays at 200 bytes.
        makeFile(songs(u"c1.flac.part"_s), 50);
        makeFile(songs(u"c1.flac.mime"_s), 10);
        makeFile(songs(u"c2.mp3"_s), 0);
        makeFile(songs(u"c3.mp3"_s), 100);
        makeFile(songs(u"x9.mp3"_s), 70);

        // One statement for the downloads and one for every cache file together.
        QVERIFY(!runTask(db.database().run([](SqliteConnection &c) {
                     sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, countStatement, nullptr);
                 })).failed());
        // Reset after the trace is installed, so that statements run up to that point are not
        // counted. The listing must need two statements however many files there are.
        g_statements = 0;
        const CachedSongList listed = runTask(collectCachedSongs(sort)).value.value();
        QCOMPARE(g_statements.load(), 2);

        QCOMPARE(listed.totalBytes, 400 + 300 + 200 + 100);
        QStringList got;
        for (const LibrarySong &s : listed.songs)
            got << (sort == SortType::nameAsc ? s.title : s.id);
        QCOMPARE(got, order);
        for (const LibrarySong &s : listed.songs) {
            if (s.id == u"both"_s || s.id == u"d1"_s) {
                QVERIFY(!s.cachedFilePath);
                // The size shown is read from the file on disk, since the saved rows were given
                // none.
                QCOMPARE(s.localSong->sizeText, s.id == u"d1"_s ? u"400 B"_s : u"300 B"_s);
                QCOMPARE(s.cachedFileSuffix, s.id == u"d1"_s ? u"flac"_s : u"ogg"_s);
            } else if (s.id == u"c1"_s) {
                QCOMPARE(s.cachedFilePath, songs(u"c1.flac"_s));
                QCOMPARE(s.cachedFileSuffix, u"flac"_s);
                QCOMPARE(s.localSong->sizeText, u"200 B"_s);
            }
        }
    }

    void deletingLocalSongs()
    {
        DownloadWorld world;
        const QString download = world.musicFile(u"Mira Vale - Tide.flac"_s);
        makeFile(download, 10);
        LibrarySong downloaded = world.song(u"d"_s, u"Tide"_s);
        downloaded.localSong = LocalSong(u"d"_s);
        downloaded.localSong->cachedFilePath = download;
        // The offset is a setting of the user's and must outlive the file: further down the stored
        // path of this song is gone while the 300 remains.
        downloaded.localSong->lyricOffset = 300;
        // A song of the cache listing also has a download: only its cache file goes.
        LibrarySong cached = world.song(u"c"_s, u"Cove"_s);
        cached.localSong = LocalSong(u"c"_s);
        cached.localSong->cachedFilePath = world.musicFile(u"cove.flac"_s);
        makeFile(world.musicFile(u"cove.flac"_s), 10);
        world.store({downloaded, cached});
        makeFile(songs(u"c.mp3"_s), 10);
        // Set after the songs were stored, on the copy handed to the deletion. This path marks the
        // song as an entry of the cache listing, so the cache file is the one to go.
        cached.cachedFilePath = songs(u"c.mp3"_s);

        auto view = std::make_shared<RecordingView>();
        int changes = 0;
        auto listening = AppRuntime::eventBus().listen<LibraryChangedEvent>(
            nullptr, [&changes](const LibraryChangedEvent &) { ++changes; });
        QVERIFY(!runTask(deleteSongFiles({downloaded, cached}, false, view)).failed());
        QCOMPARE(view->calls, (QStringList{u"loading"_s, u"ok: Delete Success"_s}));
        QVERIFY(!QFile::exists(download) && !QFile::exists(songs(u"c.mp3"_s)));
        QVERIFY(QFile::exists(world.musicFile(u"cove.flac"_s)));
        QCOMPARE(world.storedPath(u"d"_s), std::nullopt);
        QCOMPARE(runTask(getLocalSong(u"d"_s)).value.value()->lyricOffset, 300);
        QCOMPARE(world.storedPath(u"c"_s), world.musicFile(u"cove.flac"_s));
        // Waits, as the event may arrive after the task has ended. Deleting two songs announces a
        // single change.
        QTRY_COMPARE(changes, 1);

        // The server refuses: the files are gone, the library keeps the songs.
        view->calls.clear();
        // The flag asks for deletion on the server as well, which fails here. The view gets an
        // error in place of the success text, but the change is announced all the same.
        QVERIFY(!runTask(deleteSongFiles({cached}, true, view)).failed());
        QCOMPARE(view->calls, (QStringList{u"loading"_s, u"error: Delete failed"_s}));
        QVERIFY(runTask(getLibrarySongById(u"c"_s)).value.value());
        QTRY_COMPARE(changes, 2);
        // The listener holds a reference to the local counter, so it has to end before the counter
        // goes out of scope.
        listening.cancel();
    }
};

VELLORIA_TEST_MAIN(TestCacheLimit)
#include "tst_cachelimit.moc"
