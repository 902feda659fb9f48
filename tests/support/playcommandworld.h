#pragma once

#include "servers/serverruntime.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "loopbackregistry.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queueitem.h"
#include "playbackfakes.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

// An output that also records the calls the trackers make of it.
class TrackedPlayer : public RecordingPlayer {
    Q_OBJECT
public:
    using RecordingPlayer::RecordingPlayer;
    bool currentLoaded = true;
    bool isCurrentItemLoaded() const override { return currentLoaded; }
    QCoro::Task<> syncNextSource() override
    {
        calls.append(QStringLiteral("syncNext"));
        co_return;
    }
    QCoro::Task<> reloadSources() override
    {
        calls.append(QStringLiteral("reload"));
        co_return;
    }
};

// The engine as the play commands and the trackers meet it: a library
// database, a current server of one kind on a loopback fake whose HEAD
// replies are scripted, the audio cache in a temporary folder, streams
// transcoded on every connection, and a test PlayerManager with one output.
class PlayCommandWorld {
public:
    explicit PlayCommandWorld(MusicServerType kind = MusicServerType::navidrome)
    {
        AppSettings::useFreshDefaultsForTests();
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::standard;
        AppSettings::transform().ngOnlineAudioQuality = AudioQuality::standard;
        AppSettings::playMode().loopMode = false;
        AppRuntime::setConnectivity(ConnectivityType::wifi);
        StoragePaths::setCacheRoot(m_files.filePath(QStringLiteral("cache")));
        StoragePaths::setMusicDir(m_files.filePath(QStringLiteral("music")));

        m_registry = attachLoopbackServer(m_server.baseUrl(), kind);

        // A transcoding server answers a length of 0 until the stream is made.
        auto heads = m_notReadyHeads;
        m_server.route(QStringLiteral("HEAD"), QStringLiteral("/stream/*"),
                       [heads](const FakeRequest &) {
                           if (heads->fetch_sub(1) > 0)
                               return FakeResponse::bytes(QByteArray(), "audio/mpeg");
                           return FakeResponse::bytes(QByteArray(1000, 'a'), "audio/mpeg");
                       });

        manager = std::make_unique<PlayerManager>();
        manager->hooks().createPlayer = [this](PlayerType type,
                                               PlayQueueManager &queue) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto made = std::make_unique<TrackedPlayer>(queue, type);
            output = made.get();
            return made;
        };
    }
    ~PlayCommandWorld()
    {
        manager.reset();
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::saveQueueDebounced().cancel();
        AppSettings::resetForTests();
        setAppClock(nullptr);
    }
    PlayCommandWorld(const PlayCommandWorld &) = delete;
    PlayCommandWorld &operator=(const PlayCommandWorld &) = delete;

    void initialise() { awaitTask(manager->initPlayerManager()); }

    // The next `count` HEAD requests find the stream not ready.
    void setNotReadyHeads(int count) { m_notReadyHeads->store(count); }
    // The songs whose streams were asked for with HEAD, in order.
    QStringList headedSongs() const
    {
        QStringList ids;
        for (const FakeRequest &request : m_server.requests()) {
            if (request.method == QStringLiteral("HEAD") &&
                request.path.startsWith(QStringLiteral("/stream/")))
                ids.append(request.path.section(QLatin1Char('/'), -1));
        }
        return ids;
    }

    // A library song; `withLocalState` gives it a local_song row.
    static LibrarySong song(const QString &id, int durationSeconds = 180)
    {
        Song song;
        song.id = id;
        song.title = QStringLiteral("Song ") + id;
        song.album = QStringLiteral("Album");
        song.albumId = QStringLiteral("al");
        song.artists = {QStringLiteral("Artist")};
        song.artistIds = {QStringLiteral("ar")};
        song.type = QStringLiteral("music");
        song.suffix = QStringLiteral("flac");
        song.duration = durationSeconds;
        song.size = 1000;
        return LibrarySong(song);
    }
    LibrarySong addSong(const QString &id, int durationSeconds = 180, bool withLocalState = true)
    {
        LibrarySong made = song(id, durationSeconds);
        if (withLocalState)
            made.localSong = LocalSong(id);
        awaitTask(saveLibrarySong(made));
        return made;
    }
    static QueueState queueOf(const QList<LibrarySong> &songs, int current = 0)
    {
        QList<QueueItem> items;
        for (const LibrarySong &s : songs)
            items.append(queueItemFromSong(s));
        return QueueState(items, current, {}, QStringLiteral("song_list=1"), PlayMode::all);
    }

    LibraryTestDatabase &database() { return m_database; }
    FakeHttpServer &server() { return m_server; }

    std::unique_ptr<PlayerManager> manager;
    TrackedPlayer *output = nullptr;

private:
    LibraryTestDatabase m_database;
    QTemporaryDir m_files;
    FakeHttpServer m_server;
    std::unique_ptr<MusicServerSettings> m_registry;
    std::shared_ptr<std::atomic<int>> m_notReadyHeads = std::make_shared<std::atomic<int>>(0);
};
