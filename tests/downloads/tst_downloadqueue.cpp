/*
 * Runs the download queue end to end against a loopback HTTP server and a real database, then
 * checks the rows, files, requests and queue events it leaves. A test typically stores songs,
 * registers their audio routes, queues tasks and calls kick(). The runner then works on its own,
 * so outcomes are awaited with the QTRY_ macros. To act in the middle of a transfer, a test holds
 * the server's answer at world.gate, waits until the request has arrived there, changes something
 * and then opens the gate. Calls to world.settle() come before checks that nothing further
 * happened.
 */
#include "data/localsongqueries.h"
#include "data/songlistqueries.h"
#include "downloads/autodownload.h"
#include "downloadworld.h"
#include "logcapture.h"
#include "lyricstext/lyricbounds.h"
#include "servers/serverruntime.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// What the cover hook was asked.
struct CoverCall {
    QString url;
    QStringList rejected;
    HttpHeaders headers;
};

// The parameters are taken by value because a coroutine frame keeps its own copies of them, while
// references could dangle once the calling lambda has returned. The empty optional gives no cover
// back.
QCoro::Task<std::optional<QString>> recordCover(std::shared_ptr<QList<CoverCall>> calls,
                                                QString url, QStringList rejected,
                                                HttpHeaders headers)
{
    calls->append({url, rejected, headers});
    co_return std::nullopt;
}

// The refresh returns while downloads may still be running, so callers have to wait for results
// themselves. A failed QVERIFY in here leaves only this helper: the test is marked as failed, but
// its body runs on.
void kick()
{
    QVERIFY(!runTask(refreshDownloadQueue()).failed());
}

// Lists ids in the order they were first seen downloading. A task can report that status
// repeatedly, so the reports a, a, b give {a, b}. A downloading task must carry an id, since it is
// dereferenced here.
QStringList startedIds(const QList<DownloadTask> &tasks)
{
    QStringList ids;
    for (const DownloadTask &task : tasks)
        if (task.status == DownloadStatus::downloading && !ids.contains(*task.id))
            ids << *task.id;
    return ids;
}

} // namespace

// The download runner against a loopback server, with the real database.
class TestDownloadQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, also after a failed one, so log state does not
    // carry over into the next.
    void cleanup() { AppLog::resetForTests(); }

    void aSuccessRecordsTheFileLyricAndCover()
    {
        DownloadWorld world;
        DownloadServerApi::lyric = u"[00:01.00]Harbour lights"_s;
        // The list is shared between the test and the hook, so it stays alive for as long as
        // either of them holds it.
        auto covers = std::make_shared<QList<CoverCall>>();
        setDownloadCoverFetcher([covers](QString url, QStringList rejected, HttpHeaders headers) {
            return recordCover(covers, url, rejected, headers);
        });
        world.store({world.song(u"s1"_s)});
        world.serveAudio(u"s1"_s, 70000);

        QCOMPARE(runTask(createDownloadTasks({world.song(u"s1"_s)}, AudioQuality::origin)).value,
                 1);
        QTRY_VERIFY(world.queueEmpty());

        const QString file = world.musicFile(u"Mira Vale - Harbour Lights.flac"_s);
        QCOMPARE(world.musicFiles(), QStringList{QFileInfo(file).fileName()});
        QCOMPARE(QFileInfo(file).size(), 70000);
        // The default world's server is probed with one HEAD before the download, unlike the
        // Jellyfin worlds below.
        QCOMPARE(world.heads(u"s1"_s).size(), 1);
        QCOMPARE(world.storedPath(u"s1"_s), file);
        QCOMPARE(runTask(getLocalSong(u"s1"_s)).value.value()->savedLyrics,
                 u"[00:01.00]Harbour lights"_s);
        QCOMPARE(world.db.count(u"download_task"_s), 0);
        // The cover is waited for separately: an empty queue does not prove that the hook has been
        // called yet.
        QTRY_COMPARE(covers->size(), 1);
        QCOMPARE(covers->first().url, world.http.baseUrl() + u"cover/s1"_s);
        QCOMPARE(covers->first().rejected, QStringList{u".txt"_s});
        QVERIFY(headerValue(covers->first().headers, u"authorization"_s));
        // Started, then done: the badge and the background task go away.
        QVERIFY(world.queue.first().running && world.queue.first().count == 1);
        QCOMPARE(world.queue.last().route, u"/downloads"_s);
        QVERIFY(!isDownloadRunnerBusy());
        // Downloaded songs are not queued again.
        const LibrarySong stored = runTask(getLibrarySongById(u"s1"_s)).value.value().value();
        // The song is read back from the database so that it carries its local file, which is what
        // makes the count of new tasks 0.
        QCOMPARE(runTask(createDownloadTasks({stored}, AudioQuality::origin)).value, 0);
    }

    // A lyric over the bounds would come back cut with every play: the
    // download goes on without it.
    void aGiantLyricIsNotKeptWithTheDownload()
    {
        DownloadWorld world;
        // The x's alone are exactly kMaxLyricLineChars long. The ten characters of the time tag
        // bring the whole line to kMaxLyricLineChars + 10.
        DownloadServerApi::lyric = u"[00:01.00]"_s + QString(kMaxLyricLineChars, u'x');
        world.store({world.song(u"s1"_s)});
        world.serveAudio(u"s1"_s, 7000);
        QCOMPARE(runTask(createDownloadTasks({world.song(u"s1"_s)}, AudioQuality::origin)).value,
                 1);
        QTRY_VERIFY(world.queueEmpty());
        QCOMPARE(world.musicFiles().size(), 1);
        QVERIFY(!runTask(getLocalSong(u"s1"_s)).value.value()->savedLyrics);
    }

    void oneDownloadAtATime()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QStringList ids = {u"a"_s, u"b"_s, u"c"_s};
        QList<LibrarySong> songs;
        for (const QString &id : ids) {
            songs << world.song(id, u"Song "_s + id);
            // The last argument holds the answer at the gate under the song's id until the test
            // opens it.
            world.serveAudio(id, 5000, true);
        }
        world.store(songs);
        world.queueSongs(songs);

        // Two kicks before the first request is seen, and a third while it is held, must still
        // lead to a single running download and one request.
        kick();
        kick();
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));
        kick();
        world.settle();
        QCOMPARE(startedIds(world.tasks), QStringList{u"a"_s});
        QCOMPARE(world.http.requestCount(), 1);

        world.gate.open(u"a"_s);
        QTRY_VERIFY(world.gate.isWaiting(u"b"_s));
        kick();
        world.settle();
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(startedIds(world.tasks), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(world.http.requestCount(), 2);
        // Opening everything lets b finish and c pass without a stop of its own.
        world.gate.openAll();
        QTRY_VERIFY(world.queueEmpty());
        for (const QString &id : ids) {
            QCOMPARE(world.gets(id).size(), 1);
            QVERIFY(world.heads(id).isEmpty()); // a Jellyfin stream is never probed
        }
        QCOMPARE(world.musicFiles().size(), 3);
    }

    void aRestartGoesOnWithTheInterruptedTask()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s)};
        world.store(songs);
        world.queueSongs(songs);
        world.serveAudio(u"a"_s, 5000, true);
        world.serveAudio(u"b"_s, 5000);
        kick();
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));

        // The process ends mid-download; the next one starts its runner anew.
        resetDownloadRunnerForTests();
        // The gate is opened for the held first answer and for the repeated request alike, so
        // leftovers of the old run can surface while the new one works.
        world.gate.openAll();
        kick();
        QTRY_VERIFY(world.queueEmpty());
        world.settle();

        // One GET belongs to the interrupted run and one to the new runner, which starts a again
        // from its stored row.
        QCOMPARE(world.gets(u"a"_s).size(), 2);
        QCOMPARE(world.gets(u"b"_s).size(), 1); // the interrupted run went no further
        QCOMPARE(world.musicFiles(),
                 (QStringList{u"Mira Vale - A.flac"_s, u"Mira Vale - B.flac"_s}));
        for (const DownloadTask &task : world.tasks)
            QVERIFY(task.status != DownloadStatus::failed);
    }

    void aPausedTaskStaysPaused()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s)};
        world.store(songs);
        world.queueSongs(songs);
        world.serveAudio(u"a"_s, 5000, true);
        world.serveAudio(u"b"_s, 5000);
        kick();
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));

        // What the downloads page's pause does.
        QCOMPARE(runTask(pauseDownloadTasks(u"a"_s)).value, 1);
        // The row is paused before the transfer is cancelled. The other way round, the runner
        // could meet the ended transfer while its row still says downloading.
        cancelRunningDownload();
        kick();
        // Row a stays in the table, so the wait is for b's stored path and not for an empty queue.
        QTRY_VERIFY(world.storedPath(u"b"_s));
        // The held answer for a is released only now: bytes that arrive this late must neither
        // create a file nor change the paused status.
        world.gate.openAll();
        world.settle();

        QCOMPARE(world.row(u"a"_s).value().status, DownloadStatus::paused);
        QCOMPARE(world.gets(u"a"_s).size(), 1);
        QCOMPARE(world.musicFiles(), QStringList{u"Mira Vale - B.flac"_s});
        QCOMPARE(startedIds(world.tasks), (QStringList{u"a"_s, u"b"_s}));
    }

    void aTaskDeletedWhileItFailsStaysDeleted()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s)};
        world.store(songs);
        world.queueSongs(songs);
        // The handler holds the 500 answer at the gate, which leaves time to delete the row
        // between the request and its failure.
        world.http.route(u"GET"_s, u"/stream/a"_s, [&world](const FakeRequest &) {
            world.gate.pass(u"a"_s);
            return FakeResponse::text("gone", 500);
        });
        world.serveAudio(u"b"_s);
        kick();
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));

        QVERIFY(runTask(deleteDownloadTaskRow(u"a"_s)).value.value());
        world.gate.open(u"a"_s);
        QTRY_VERIFY(world.queueEmpty());
        // Handling the failure may only update a row that still exists. Writing the whole task
        // back would bring a into the table again.
        QVERIFY(!world.row(u"a"_s));
        QCOMPARE(world.db.count(u"download_task"_s), 0);
        QVERIFY(world.storedPath(u"b"_s));
    }

    void aFailureMarksTheTaskAndGoesOn()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        // c is queued but no longer in the library; a's server answers an error.
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"A"_s), world.song(u"b"_s, u"B"_s)};
        world.store(songs);
        // Both failing tasks stand before b, so b's file shows that neither of them stops the
        // runner.
        world.queueSongs({songs.at(0), world.song(u"c"_s, u"C"_s), songs.at(1)});
        world.http.get(u"/stream/a"_s, FakeResponse::xml("<error/>"));
        world.serveAudio(u"b"_s);
        kick();
        QTRY_VERIFY(world.storedPath(u"b"_s));
        // The stored path can appear before the runner has finished its last steps, so its idle
        // state is awaited too.
        QTRY_VERIFY(!isDownloadRunnerBusy());

        QCOMPARE(world.row(u"a"_s).value().status, DownloadStatus::failed);
        QCOMPARE(world.row(u"c"_s).value().status, DownloadStatus::failed);
        QVERIFY(world.gets(u"c"_s).isEmpty());
        QCOMPARE(world.musicFiles(), QStringList{u"Mira Vale - B.flac"_s});
        // The two failed rows still count in the last queue event.
        QCOMPARE(world.queue.last().count, 2);
    }

    void aSongGoneDuringItsDownloadIsMarkedFailed()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        world.store({world.song(u"a"_s, u"A"_s)});
        world.queueSongs({world.song(u"a"_s, u"A"_s)});
        world.serveAudio(u"a"_s, 5000, true);
        kick();
        QTRY_VERIFY(world.gate.isWaiting(u"a"_s));
        // The library row goes while the audio is held at the gate, so the transfer itself can
        // succeed but there is no song left to record it for.
        QCOMPARE(runTask(deleteSongsByIds({u"a"_s})).value, 1);
        world.gate.openAll();
        QTRY_VERIFY(!isDownloadRunnerBusy());
        world.settle();

        QCOMPARE(world.row(u"a"_s).value().status, DownloadStatus::failed);
        // Audio that arrived for a deleted song leaves no file, and the single GET below shows
        // that the task is not tried again.
        QVERIFY(world.musicFiles().isEmpty());
        QCOMPARE(world.gets(u"a"_s).size(), 1);
    }

    void sameTitlesGetNumberedFiles()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        const QList<LibrarySong> songs = {world.song(u"a"_s, u"Tide"_s),
                                          world.song(u"b"_s, u"Tide"_s)};
        world.store(songs);
        world.serveAudio(u"a"_s);
        world.serveAudio(u"b"_s);
        world.queueSongs(songs);
        kick();
        QTRY_VERIFY(world.queueEmpty());
        // The tasks run in queue order, so a takes the plain name and b, finding it in use, gets
        // the number 2.
        QCOMPARE(world.storedPath(u"a"_s), world.musicFile(u"Mira Vale - Tide.flac"_s));
        QCOMPARE(world.storedPath(u"b"_s), world.musicFile(u"Mira Vale - Tide (2).flac"_s));
    }

    void offlineNothingStarts()
    {
        DownloadWorld world(MusicServerType::jellyfin);
        world.store({world.song(u"a"_s)});
        world.queueSongs({world.song(u"a"_s)});
        AppRuntime::connectionState().setOffline(true);
        // The refresh still counts the waiting task although no runner starts.
        QCOMPARE(runTask(refreshDownloadQueue()).value, 1);
        world.settle();
        QVERIFY(!isDownloadRunnerBusy());
        QCOMPARE(world.http.requestCount(), 0);
        QTRY_COMPARE(world.queue.size(), 1);
        // The queue is announced as running but not started, which tells waiting tasks from an
        // actual download.
        QVERIFY(world.queue.first().running && !world.queue.first().started);
    }

    void creatingTasksKeepsWhatIsQueued()
    {
        DownloadWorld world;
        // Being offline keeps the runner from working on the rows, so the table can be checked as
        // createDownloadTasks left it.
        AppRuntime::connectionState().setOffline(true);
        LibrarySong downloaded = world.song(u"d"_s);
        const QString file = world.musicFile(u"d.flac"_s);
        // The file has to exist on disk: a stored path alone does not count as downloaded, as the
        // song g with its missing file shows.
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        downloaded.localSong = LocalSong(u"d"_s);
        downloaded.localSong->cachedFilePath = file;
        LibrarySong gone = world.song(u"g"_s);
        gone.localSong = LocalSong(u"g"_s);
        gone.localSong->cachedFilePath = world.musicFile(u"deleted.flac"_s);
        world.queueSongs({world.song(u"q"_s)});
        QVERIFY(runTask(pauseDownloadTasks(u"q"_s)).value.value() == 1);

        const QList<LibrarySong> songs = {downloaded, gone, world.song(u"q"_s)};
        // Of three songs, d is skipped because its file exists. The 2 are g, whose file is
        // missing, and q, which already had a row.
        QCOMPARE(runTask(createDownloadTasks(songs, AudioQuality::high)).value, 2);
        QVERIFY(!world.row(u"d"_s));
        QCOMPARE(world.row(u"g"_s).value().suffix, u"mp3"_s);
        // Creating the task again must not wake a paused one by resetting its status.
        QCOMPARE(world.row(u"q"_s).value().status, DownloadStatus::paused);
    }

    void autoDownloadQueuesTheChosenCollections()
    {
        DownloadWorld world;
        AppRuntime::connectionState().setOffline(true);
        LibrarySong starred = world.song(u"st"_s, u"Starred"_s);
        starred.starred = world.clock.now();
        LibrarySong played = world.song(u"pl"_s, u"Played"_s);
        played.playCount = 4;
        world.store({starred, played, world.song(u"li"_s, u"Listed"_s), world.song(u"no"_s)});
        // The list L1 holds st and li. As st is also starred, it is chosen twice and must still
        // get a single row.
        QVERIFY(
            !runTask(saveSongListRelations(
                         {SongListRelation{u"L1"_s, u"Mix"_s, u"st"_s, u"Starred"_s, 0, u"0"_s},
                          SongListRelation{u"L1"_s, u"Mix"_s, u"li"_s, u"Listed"_s, 1, u"1"_s}}))
                 .failed());
        AppSettings::transform().autoDownloadAudioQuality = AudioQuality::high;
        // The last entry names a list that has no songs stored. It must neither fail the run nor
        // add a task.
        AppSettings::transform().autoDownloadSongTypes = QStringList{
            u"starred_music"_s, u"song_list=L1"_s, u"frequently_song"_s, u"song_list=deleted"_s};

        QVERIFY(!runTask(autoDownload()).failed());
        QTRY_COMPARE(world.db.count(u"download_task"_s), 3);
        QStringList queued;
        const QList<DownloadTask> rows = runTask(getAllDownloadTasks()).value.value();
        // Each row is turned into text such as "li:high" and the list is sorted, so the check
        // covers id and quality without depending on row order.
        for (const DownloadTask &task : rows)
            queued << *task.id + u':' + enumName(task.quality);
        queued.sort();
        QCOMPARE(queued, (QStringList{u"li:high"_s, u"pl:high"_s, u"st:high"_s}));
    }

    void autoDownloadSkipsAMobileNetwork()
    {
        LogCapture log;
        DownloadWorld world;
        LibrarySong starred = world.song(u"st"_s);
        // The starred song matches the chosen type, so it would be queued if the network were not
        // mobile.
        starred.starred = world.clock.now();
        world.store({starred});
        AppSettings::transform().autoDownloadSongTypes = QStringList{u"starred_music"_s};
        AppRuntime::setConnectivity(ConnectivityType::mobile);
        QVERIFY(!runTask(autoDownload()).failed());
        world.settle();
        QCOMPARE(world.db.count(u"download_task"_s), 0);
        // The logged message tells a deliberate skip from a run that merely found nothing to
        // queue.
        QVERIFY(log.contains(u"当前为移动网络，跳过自动下载"_s));
    }
};

VELLORIA_TEST_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
