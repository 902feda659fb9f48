// How long a list of 10,000 songs takes from the play call to startQueue
// (the queue installed), over an audio cache of 20,000 files whose walk the
// play must not wait for; the walk itself is measured beside it. The songs
// are read from the library as a list page reads them, and half of them have
// no local_song row yet. Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "servers/musicserversettings.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "playback/playcommands.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "storage/audiocachelimit.h"
#include "storage/filenames.h"
#include "storage/storagepaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSongs = 10000;
constexpr int kCacheFiles = 20000;
constexpr int kRounds = 5;

template <typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

class NoView : public PlayListContext {
public:
    QCoro::Task<MobileNetworkAnswer> confirmMobileNetworkPlayback() override
    {
        co_return MobileNetworkAnswer::liftThisTime;
    }
    QCoro::Task<bool> confirmDialog(QString, QString, QString) override { co_return false; }
    void showCancellableLoading(const QString &, std::function<void()>) override {}
    void showLoadingOverlay() override {}
    void closeModalOverlay() override {}
    void closeOverlayWithInfoToast(const QString &) override {}
    void setNowPlayingOpen(bool) override {}
};

LibrarySong song(int i)
{
    Song s;
    s.id = u"song-"_s + QString::number(i);
    s.title = u"Title "_s + QString::number(i);
    s.album = u"Album "_s + QString::number(i / 12);
    s.albumId = u"al-"_s + QString::number(i / 12);
    s.artists = {u"Artist "_s + QString::number(i % 300)};
    s.artistIds = {u"ar-"_s + QString::number(i % 300)};
    s.type = u"music"_s;
    s.suffix = u"mp3"_s;
    s.duration = 120 + i % 400;
    s.size = 4000000;
    LibrarySong out(s);
    if (i % 2 == 0)
        out.localSong = LocalSong(s.id);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"velloria-bench"_s);
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath(u"data"_s).toUtf8());
    AppSettings::useFreshDefaultsForTests();
    AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
    AppRuntime::setConnectivity(ConnectivityType::wifi);
    StoragePaths::setCacheRoot(work.filePath(u"cache"_s));
    QDir().mkpath(StoragePaths::audioCacheDir());
    setLibraryDatabase(wait(openLibraryDatabaseAt(work.filePath(u"velloria.db"_s))));

    for (int i = 0; i < kCacheFiles; ++i) {
        QFile file(QDir(StoragePaths::audioCacheDir())
                       .filePath(cacheFileName(u"cached-"_s + QString::number(i), u"mp3"_s)));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(1024))
            qFatal("cannot write the cache");
    }
    QList<LibrarySong> made;
    for (int i = 0; i < kSongs; ++i)
        made << song(i);
    wait(saveLibrarySongs(made));
    const QList<LibrarySong> songs = wait(getAllLibrarySongs(SortType::nameAsc));

    PlayerManager manager;
    setPlayCommandEngine(&manager);
    wait(manager.initPlayerManager());
    auto view = std::make_shared<NoView>();

    double best = 1e18;
    double worst = 0;
    for (int round = 0; round < kRounds; ++round) {
        manager.playThrottle().reset();
        manager.queueManager().setState(std::nullopt);
        // A fresh library each round would measure the file system: the first
        // round makes the missing rows, the later ones find them.
        SongListPlay list;
        list.type = SongSourceType::allMusic;
        list.key = u"all_music"_s;
        list.songs = songs;
        QElapsedTimer timer;
        timer.start();
        wait(playSongList(list, view, kSongs / 2));
        // startQueue hands the queue over without waiting; it is installed
        // within the same turn of the loop.
        while (!manager.queueManager().state())
            QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (manager.queueManager().state()->items.size() != kSongs)
            qFatal("the queue holds %d songs", int(manager.queueManager().state()->items.size()));
        if (round == 0)
            std::printf("figure: play_to_start_queue_first value=%.1f unit=ms n=%d\n", ms, kSongs);
        best = std::min(best, ms);
        worst = std::max(worst, ms);
    }
    std::printf("figure: play_to_start_queue value=%.1f unit=ms n=%d\n", best, kSongs);
    std::printf("figure: play_to_start_queue_worst value=%.1f unit=ms n=%d\n", worst, kSongs);

    // The walk the play does not wait for, for comparison.
    wait(enforceAudioCacheLimit());
    QElapsedTimer walk;
    walk.start();
    wait(enforceAudioCacheLimit());
    std::printf("figure: cache_limit_walk value=%.1f unit=ms n=%d\n",
                double(walk.nsecsElapsed()) / 1e6, kCacheFiles);

    setPlayCommandEngine(nullptr);
    libraryDatabase()->waitForIdle();
    setLibraryDatabase(nullptr);
    return 0;
}
