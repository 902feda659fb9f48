/*
 * Ties the download code to fake HTTP servers and records what it does. The constructor installs a
 * server API for each server kind, a manual clock and listeners for task and queue events; the
 * destructor takes these out of the process-wide state again. A test stores or queues songs,
 * routes audio by song id, starts the downloads itself and then checks events, requests, database
 * rows and files. Audio handlers run on the server's thread and can be held in AnswerGate, which
 * guards its state with a mutex.
 */
#pragma once

// A current server of a chosen kind on loopback (a FakeServerApi that streams
// from "stream/<id>"), a fresh library database, download and cache folders in
// a temporary folder, the network up, and the clock and the probe's waits
// under the test's control.

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/logging.h"
#include "data/downloadtaskqueries.h"
#include "data/songqueries.h"
#include "downloads/downloadqueue.h"
#include "downloads/songdownload.h"
#include "fakehttpserver.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <set>

// Streams, and the lyric it is told to find.
class DownloadServerApi : public FakeServerApi {
public:
    using FakeServerApi::FakeServerApi;

    // Static because the connectors are created inside the factory, where a test has no hold on
    // the object. The values outlive a test, so the DownloadWorld constructor clears both.
    static inline QString streamQuery; // appended to every stream URL
    static inline QString lyric;       // "" finds none

    QString getStreamUrl(const QString &songId, AudioFormat format,
                         const std::optional<QString> &source, AudioQuality quality) override
    {
        // The text is appended as it stands, so a test has to include the leading question mark.
        return FakeServerApi::getStreamUrl(songId, format, source, quality) + streamQuery;
    }
    QCoro::Task<QList<LyricsInfo>> getLyrics(QString, int, std::optional<QString>,
                                             std::optional<QString>, QString) override
    {
        QList<LyricsInfo> found;
        if (!lyric.isEmpty())
            found.append({QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("l1"),
                          QStringLiteral("server"), lyric});
        co_return found;
    }
};

// Server answers held back until the test lets them go, one name at a time.
class AnswerGate {
public:
    ~AnswerGate() { openAll(); }

    // Waits (on the server's thread) until `name` or everything is let go.
    void pass(const QString &name)
    {
        std::unique_lock lock(m_mutex);
        // Entered before the wait, so isWaiting() tells the test that a request has reached the
        // gate.
        m_waiting.insert(name);
        m_changed.notify_all();
        // The wait releases the mutex, which lets open() get in. The condition is checked first,
        // so a name opened before its request arrives passes without blocking.
        m_changed.wait(lock, [&] { return m_all || m_open.count(name) > 0; });
        m_waiting.erase(name);
    }
    bool isWaiting(const QString &name) const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting.count(name) > 0;
    }
    void open(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        // Names are not removed again: once opened, a name stays open for later requests too.
        m_open.insert(name);
        m_changed.notify_all();
    }
    void openAll()
    {
        std::lock_guard lock(m_mutex);
        m_all = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<QString> m_open;
    std::set<QString> m_waiting;
    bool m_all = false;
};

struct DownloadWorld {
    explicit DownloadWorld(MusicServerType kind = MusicServerType::emby)
    {
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        AppRuntime::connectionState().setOffline(false);
        // Every kind gets the fake API, so the constructor works for whichever kind the test
        // chose. The cast from i relies on the enum values running from 0 without gaps.
        for (int i = 0; i < enumCount<MusicServerType>(); ++i)
            setServerApiFactory(MusicServerType(i), [](const std::shared_ptr<ServerConfig> &server,
                                                       HttpClient *client) {
                return std::make_shared<DownloadServerApi>(server->serverType, server, client);
            });
        DownloadServerApi::streamQuery.clear();
        DownloadServerApi::lyric.clear();
        ServerCredential account(QStringLiteral("mira"), QStringLiteral("secret"));
        account.token = QStringLiteral("tok-123");
        config = ServerConfig::create(QList<ServerCredential>{account}, QStringList{http.baseUrl()},
                                      kind);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        StoragePaths::setCacheRoot(dir.filePath(QStringLiteral("cache")));
        StoragePaths::setMusicDir(dir.filePath(QStringLiteral("music")));
        QDir().mkpath(StoragePaths::musicDir());
        // The app keeps a pointer to a member of this object, so the destructor has to set it back
        // to null.
        setAppClock(&clock);
        setDownloadProbeWait([this](std::chrono::milliseconds wait) -> QCoro::Task<> {
            return advance(&clock, wait);
        });
        // Clears what an earlier test left in the runner, before the listeners below begin to
        // record.
        resetDownloadRunnerForTests();
        taskEvents = AppRuntime::eventBus().listen<DownloadTaskEvent>(
            nullptr, [this](const DownloadTaskEvent &e) { tasks.append(e.task); });
        queueEvents = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
            nullptr, [this](const BackgroundTaskEvent &e) {
                // Other background tasks are left out, so the last entry of the list always
                // describes the audio queue, as queueEmpty() needs.
                if (e.type == BackgroundTaskType::downloadAudio)
                    queue.append(e);
            });
    }
    ~DownloadWorld()
    {
        // The runner is reset first, while the servers, the clock and the database it works with
        // still exist.
        resetDownloadRunnerForTests();
        // Opened before the servers stop, since a handler may still be blocked in pass(). The gate
        // is declared after http and is destroyed before it, so the handlers using it have to be
        // finished with here.
        gate.openAll();
        http.stop();
        other.stop();
        // The listeners append to members of this object, so they are cancelled before those go
        // away.
        taskEvents.cancel();
        queueEvents.cancel();
        // An empty function removes the wait that captured this object; the next line does the
        // same for a cover fetcher a test may have set.
        setDownloadProbeWait({});
        setDownloadCoverFetcher({});
        setAppClock(nullptr);
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::connectionState().setOffline(false);
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    // A probe's wait: the clock moves on, nothing sleeps.
    static QCoro::Task<> advance(ManualClock *clock, std::chrono::milliseconds wait)
    {
        clock->advanceMs(wait.count());
        co_return;
    }

    // A library song by "Mira Vale" with a path whose file name is `file`.
    LibrarySong song(const QString &id, const QString &title = QStringLiteral("Harbour Lights"),
                     const QString &file = QString())
    {
        Song s;
        s.id = id;
        s.title = title;
        s.artists = {QStringLiteral("Mira Vale")};
        s.album = QStringLiteral("Coastline");
        s.suffix = QStringLiteral("flac");
        s.coverArtId = QStringLiteral("c-") + id;
        s.createTime = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
        // Without a file name the path stays unset, which gives a song whose server reports no
        // path.
        if (!file.isEmpty())
            s.path = QStringLiteral("Mira Vale/Coastline/") + file;
        return LibrarySong(s);
    }
    void store(const QList<LibrarySong> &songs)
    {
        QVERIFY(!runTask(saveLibrarySongs(songs)).failed());
    }
    // Queues the songs at the origin quality, without starting anything.
    void queueSongs(const QList<LibrarySong> &songs)
    {
        QList<DownloadTask> queued;
        for (const LibrarySong &s : songs) {
            DownloadTask task = downloadTaskFromSong(s, AudioQuality::origin);
            task.createTime = clock.now();
            // Gives each task its own creation time, so the order is unambiguous: three songs get
            // 12:00:00, 12:00:01 and 12:00:02, and the clock is left at 12:00:03.
            clock.advanceMs(1000);
            queued << task;
        }
        QVERIFY(!runTask(insertDownloadTasks(queued)).failed());
    }

    // Serves `bytes` audio bytes for the song, after the gate lets its name pass.
    void serveAudio(const QString &id, qint64 bytes = 4096, bool gated = false)
    {
        // The handler runs later and on another thread, so it captures copies of the name and the
        // size, not references to the arguments.
        const QString name = id;
        http.route(QStringLiteral("GET"), QStringLiteral("/stream/") + id,
                   [this, name, bytes, gated](const FakeRequest &request) {
                       // Only GET is held back; a HEAD request for the same song is answered at
                       // once even when gated.
                       if (gated && request.method == QStringLiteral("GET"))
                           gate.pass(name);
                       return FakeResponse::generated(bytes, "audio/flac");
                   });
    }
    QList<FakeRequest> gets(const QString &id) const { return requestsOf(http, id, "GET"); }
    QList<FakeRequest> heads(const QString &id) const { return requestsOf(http, id, "HEAD"); }
    static QList<FakeRequest> requestsOf(const FakeHttpServer &server, const QString &id,
                                         const char *method)
    {
        QList<FakeRequest> out;
        for (const FakeRequest &r : server.requestsTo(QStringLiteral("/stream/") + id))
            if (r.method == QLatin1String(method))
                out << r;
        return out;
    }

    QString musicFile(const QString &name) const
    {
        return QDir(StoragePaths::musicDir()).filePath(name);
    }
    QStringList musicFiles() const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot is noticed.
        // Sorting by name lets tests compare whole lists.
        return QDir(StoragePaths::musicDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    std::optional<DownloadTask> row(const QString &id)
    {
        // A failed query counts as an empty list, so nullopt means either no such row or no answer
        // from the database.
        for (const DownloadTask &t :
             runTask(getAllDownloadTasks()).value.value_or(QList<DownloadTask>()))
            if (t.id == id)
                return t;
        return std::nullopt;
    }
    std::optional<QString> storedPath(const QString &id)
    {
        // The task's result is itself optional; value_or folds a failed query and an unknown id
        // into the same nullopt. A song without a local record ends up there as well.
        const auto s = runTask(getLibrarySongById(id)).value.value_or(std::nullopt);
        return s && s->localSong ? s->localSong->cachedFilePath : std::nullopt;
    }
    // The last queue event says no task is left.
    bool queueEmpty() const
    {
        // False until a first event has arrived, so a queue that never started does not pass for a
        // finished one.
        return !queue.isEmpty() && queue.last().count == 0 && !queue.last().running;
    }
    // Lets the database and the event bus finish what was started before.
    void settle()
    {
        // The counts themselves are not used; what matters is waiting for queries that go through
        // the database after the earlier work.
        for (int i = 0; i < 4; ++i)
            runTask(countDownloadTasks());
        QCoreApplication::processEvents();
    }

    FakeHttpServer http;
    FakeHttpServer other; // another origin (another port)
    LibraryTestDatabase db;
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<ServerConfig> config;
    AnswerGate gate;
    QList<DownloadTask> tasks;
    QList<BackgroundTaskEvent> queue;
    Subscription taskEvents;
    Subscription queueEvents;
};
