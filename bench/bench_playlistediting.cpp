// Adding a multi-select of 10,000 songs to a playlist at 100,000 songs and 200
// playlists: the check of which songs the playlist holds already, read once,
// against one query per song as the check would cost asked song by song.
// Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "benchlibrary.h"
#include "core/logging.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

namespace {

constexpr int kSelected = 10'000;
constexpr int kRounds = 5;

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QCoro::Task<int> countHeldOneByOne(QString playlistId, QStringList ids)
{
    int held = 0;
    for (const QString &id : std::as_const(ids))
        if (co_await isSongInSongList(playlistId, id))
            ++held;
    co_return held;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    QTemporaryDir dir;
    QRandomGenerator random(20240501);
    const QList<LibrarySong> songs = makeSongs(random);
    setLibraryDatabase(await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s))));
    for (qsizetype i = 0; i < songs.size(); i += 2'500)
        awaitVoid(saveLibrarySongs(songs.mid(i, 2'500)));
    saveAlbumsArtistsAndPlaylists(random, songs);
    const QList<SongList> lists = await(getAllSongLists());
    const QString playlistId = lists.constFirst().id;

    // A selection that holds the playlist's own songs among others.
    QStringList selected = await(getSongIdsOfSongList(playlistId));
    for (qsizetype i = 0; selected.size() < kSelected; ++i)
        selected.append(songs.at(i * 7 % songs.size()).id);

    double best = 1e9;
    qsizetype missing = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        missing = await(getSongIdsNotInSongList(playlistId, selected)).size();
        best = std::min(best, elapsedMs(timer));
    }
    QElapsedTimer timer;
    timer.start();
    const int held = await(countHeldOneByOne(playlistId, selected));
    const double oneByOne = elapsedMs(timer);
    if (held + missing != kSelected)
        std::printf("check disagrees: %d held, %lld missing\n", held, qlonglong(missing));

    std::printf("figure: add_to_playlist_check_10000 value=%.2f unit=ms n=%d\n", best, kSelected);
    std::printf("figure: add_to_playlist_check_one_query_per_song value=%.2f unit=ms n=%d\n",
                oneByOne, kSelected);
    setLibraryDatabase(nullptr);
    return 0;
}
