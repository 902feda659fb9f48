// The library at 100,000 songs: how long the sync's save, the list views'
// reads and the library tools' reads take. Prints one "figure:" line per
// measurement.

#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/encodings.h"
#include "data/librarydatabase.h"
#include "data/listrecords.h"
#include "data/schema.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "data/songsearchindex.h"
#include "data/sqlite.h"
#include "ui/library/duplicateranking.h"
#include "ui/library/duplicaterules.h"
#include "ui/library/librarytools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace BenchLibrary;

constexpr int kSyncChunk = 2'500; // what the library sync stores at once
constexpr int kRepeats = 5;

// The artist the library tools look at, among the generated ones, and one of
// its duplicate groups.
const QString kToolsArtist = u"artist-tools"_s;
constexpr int kToolsArtistSongs = 2'000;
constexpr int kToolsGroupSize = 10;
QStringList g_toolsGroup;

// Gives the tools' artist its songs: every tenth of them shares one title with
// the nine after it, in the spellings the grouping sets aside.
void makeToolsArtist(QList<LibrarySong> &songs)
{
    for (int i = 0; i < kToolsArtistSongs && i < songs.size(); ++i) {
        LibrarySong &song = songs[i];
        song.artistIds << kToolsArtist;
        const int lead = i - i % kToolsGroupSize;
        if (i != lead)
            song.title = songs[lead].title + (i % 2 ? u" (Live)"_s : u" "_s);
        song.path = u"/music/Artist/Album "_s + QString::number(i) + u"/song.mp3"_s;
        if (lead == 0)
            g_toolsGroup << song.id;
    }
}

// Only the figures whose name contains this text, when given (first argument).
QString g_only;

bool wanted(const QString &name)
{
    return g_only.isEmpty() || name.contains(g_only);
}

void figure(const QString &suffix, const QString &name, double value, const char *unit, int n)
{
    if (!wanted(name + suffix))
        return;
    std::printf("figure: %s value=%.1f unit=%s n=%d\n", qPrintable(name + suffix), value, unit, n);
    std::fflush(stdout);
}

// The median time of a few runs of `read`, in milliseconds; `size` gets the row
// count, `cpuMs` the median CPU time of the process (every thread) over the same
// runs, which a machine busy with other work inflates less than the wall time.
double medianMs(const std::function<qsizetype()> &read, qsizetype *size, double *cpuMs)
{
    std::vector<double> times;
    std::vector<double> cpu;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        *size = read();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(processCpuMs() - cpuStart);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    *cpuMs = cpu[cpu.size() / 2];
    return times[times.size() / 2];
}

} // namespace

// What SQLite alone takes for the full sorted read: every column of every row
// stepped through and touched, no record built. The floor under the mapping.
qsizetype stepOnly(const std::shared_ptr<LibraryDatabase> &db, SortType sort)
{
    auto work = [sort](SqliteConnection &c) {
        StatementUse use(c,
                         u"select a.*, "_s + localSongColumns(u"b"_s) +
                             u" from song a left join local_song b on a._id = b._id order by a."_s +
                             songSortOrder(sort),
                         {});
        qsizetype rows = 0;
        qint64 sum = 0;
        while (use.step()) {
            const SqlStatement &row = use.row();
            for (int i = 0; i < row.columnNames().size(); ++i)
                sum += row.type(i) == SqlType::text ? row.text(i).size() : row.integer(i);
            ++rows;
        }
        return sum >= 0 ? rows : -rows; // keeps the reads from being optimised away
    };
    return await(db->run(std::move(work)));
}

void measureReads(const std::shared_ptr<LibraryDatabase> &db, const QString &suffix)
{
    qsizetype size = 0;
    const auto measure = [&](const QString &name, const std::function<qsizetype()> &read,
                             int n = -1) {
        if (!wanted(name + suffix))
            return;
        double cpu = 0;
        const double ms = medianMs(read, &size, &cpu);
        figure(suffix, name, ms, "ms", n >= 0 ? n : int(size));
        figure(suffix, name + u"_cpu"_s, cpu, "ms", n >= 0 ? n : int(size));
    };
    const QMetaEnum sorts = QMetaEnum::fromType<SortType>();
    for (int i = 0; i < sorts.keyCount(); ++i) {
        const auto sort = SortType(sorts.value(i));
        measure(u"all_songs_"_s + QString::fromLatin1(sorts.key(i)),
                [&] { return await(getAllLibrarySongs(sort)).size(); });
    }
    for (const SortType sort : {SortType::addTimeDesc, SortType::nameAsc})
        measure(u"all_songs_sqlite_"_s + QString::fromLatin1(sorts.valueToKey(int(sort))),
                [&] { return stepOnly(db, sort); });
    measure(
        u"search_songs"_s, [&] { return await(searchSongs(u"love"_s)).size(); }, kSongs);
    // Two letters are too few for the index: the songs are scanned.
    measure(
        u"search_songs_scan"_s, [&] { return await(searchSongs(u"lo"_s)).size(); }, kSongs);
    measure(u"album_list"_s, [&] { return await(queryAlbums()).size(); });
    measure(u"album_list_nameAsc"_s, [&] { return await(queryAlbums(SortType::nameAsc)).size(); });
    measure(u"artist_list"_s, [&] { return await(getAllArtists()).size(); });
    measure(u"playlist_songs"_s,
            [&] { return await(getSongListSongs(u"pl-7"_s, SortType::addTimeAsc)).size(); });
    measure(u"playlist_songs_nameAsc"_s,
            [&] { return await(getSongListSongs(u"pl-7"_s, SortType::nameAsc)).size(); });
    measure(u"album_songs"_s,
            [&] { return await(getAlbumSongs(u"al-42"_s, SortType::addTimeAsc)).size(); });
    measure(u"artist_songs"_s, [&] { return await(getArtistSongs(u"artist-42"_s)).size(); });

    // The library tools over the artist of 2,000 songs: its duplicate groups,
    // and the ranked copies of one group of 10.
    LibraryArtist toolsArtist;
    toolsArtist.id = kToolsArtist;
    measure(
        u"tools_duplicate_groups"_s,
        [&] {
            const QList<LibrarySong> songs =
                await(artistSongsForTools(toolsArtist, MusicServerType::subsonic));
            return findDuplicateGroups(songs).size();
        },
        kToolsArtistSongs);
    measure(
        u"tools_duplicate_detail"_s,
        [&] {
            const QList<LibrarySong> songs = await(getLibrarySongsByIds(g_toolsGroup));
            QStringList ids;
            for (const LibrarySong &song : songs)
                ids << song.id;
            const QList<DuplicateCandidate> ranked =
                rankDuplicateCandidates(songs, await(countSongListsOfSongs(ids)));
            QStringList commands;
            for (const DuplicateCandidate &c : ranked)
                commands << deleteCommandText(c).value_or(QString());
            return commandHighlights(commands).size();
        },
        int(g_toolsGroup.size()));
}

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_only = QString::fromLocal8Bit(argv[1]);
    // The database's own start-up lines are not part of the figures.
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    QTemporaryDir dir;
    QRandomGenerator random(20240501);

    auto db = await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s)));
    setLibraryDatabase(db);

    QList<LibrarySong> songs = makeSongs(random);
    makeToolsArtist(songs);
    // The sync hands over chunks it has just built: copying them is not the save's time.
    QList<QList<LibrarySong>> chunks;
    for (qsizetype i = 0; i < songs.size(); i += kSyncChunk)
        chunks.append(songs.mid(i, kSyncChunk));
    QElapsedTimer timer;
    const double cpuStart = processCpuMs();
    timer.start();
    for (QList<LibrarySong> &chunk : chunks)
        awaitVoid(saveLibrarySongs(std::exchange(chunk, {})));
    figure(QString(), u"save_all_songs"_s, double(timer.nsecsElapsed()) / 1e6, "ms", kSongs);
    figure(QString(), u"save_all_songs_cpu"_s, processCpuMs() - cpuStart, "ms", kSongs);
    // The bulk saves set the search index aside; it is made once from what they stored.
    auto makeIndex = [](SqliteConnection &c) {
        QElapsedTimer made;
        made.start();
        SqlTransaction transaction(c);
        makeSongSearchIndex(c);
        transaction.commit();
        return double(made.nsecsElapsed()) / 1e6;
    };
    figure(QString(), u"search_index_rebuild"_s, await(db->run(std::move(makeIndex))), "ms",
           kSongs);

    saveAlbumsArtistsAndPlaylists(random, songs);

    for (const QString &suffix : {QString(), u"_noindex"_s}) {
        if (!suffix.isEmpty()) {
            auto drop = [](SqliteConnection &c) {
                for (
                    const SqlRow &index : c.select(
                        u"SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx\\_%' ESCAPE '\\'"_s))
                    c.execute(u"DROP INDEX "_s + index.value(u"name").toString());
                return 0;
            };
            await(db->run(std::move(drop)));
        }
        measureReads(db, suffix);
    }
    setLibraryDatabase(nullptr);
    return 0;
}
