// The library at 100,000 songs: how long the sync's save and the list views'
// reads take. Prints one "figure:" line per measurement.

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

constexpr int kSongs = 100'000;
constexpr int kAlbums = 8'000;
constexpr int kArtists = 3'000;
constexpr int kPlaylists = 200;
constexpr int kEntriesPerPlaylist = 500;
constexpr int kSyncChunk = 2'500; // what the library sync stores at once
constexpr int kRepeats = 5;

// Only the figures whose name contains this text, when given (first argument).
QString g_only;

bool wanted(const QString &name)
{
    return g_only.isEmpty() || name.contains(g_only);
}

template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto drive = [](QCoro::Task<T> t, std::optional<T> *out, std::exception_ptr *err, bool *flag,
                    QEventLoop *l) -> QCoro::Task<> {
        try {
            out->emplace(co_await std::move(t));
        } catch (...) {
            *err = std::current_exception();
        }
        *flag = true;
        l->quit();
    };
    drive(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void awaitVoid(QCoro::Task<> task)
{
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    };
    await(wrap(std::move(task)));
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

const QStringList kWords = {u"love"_s, u"night"_s, u"blue"_s, u"river"_s, u"dream"_s,
                            u"fire"_s, u"home"_s,  u"rain"_s, u"star"_s,  u"road"_s};
const QStringList kChinese = {u"春风"_s, u"大海"_s, u"月光"_s, u"故乡"_s, u"青春"_s,
                              u"夜空"_s, u"花开"_s, u"远方"_s, u"时光"_s, u"晴天"_s};

QString title(QRandomGenerator &random, int i)
{
    QString text;
    if (random.bounded(3) == 0)
        text = kChinese[random.bounded(10)] + kChinese[random.bounded(10)];
    else
        text = kWords[random.bounded(10)] + u' ' + kWords[random.bounded(10)];
    if (i % 7 == 0)
        text += u" "_s + QString::number(random.bounded(30));
    return text;
}

QString artistName(int i)
{
    return i % 3 == 0 ? kChinese[i % 10] + QString::number(i) : u"Artist "_s + QString::number(i);
}

QList<LibrarySong> makeSongs(QRandomGenerator &random)
{
    const QDateTime start(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    QList<LibrarySong> songs;
    songs.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        Song s;
        s.id = u"song-"_s + QString::number(i);
        s.title = title(random, i);
        const int album = random.bounded(kAlbums);
        s.album = u"Album "_s + QString::number(album);
        const int artist = random.bounded(kArtists);
        s.artists = {artistName(artist)};
        s.artistIds = {u"artist-"_s + QString::number(artist)};
        if (i % 5 == 0) {
            s.artists.append(artistName((artist + 1) % kArtists));
            s.artistIds.append(u"artist-"_s + QString::number((artist + 1) % kArtists));
        }
        s.albumArtists = {s.artists.first()};
        s.albumArtistIds = {s.artistIds.first()};
        s.discNumber = 1;
        s.track = i % 15 + 1;
        s.year = 1970 + random.bounded(55);
        s.coverArtId = u"al-"_s + QString::number(album);
        s.size = 3'000'000 + random.bounded(9'000'000);
        s.contentType = u"audio/flac"_s;
        s.suffix = u"flac"_s;
        if (i % 10 == 0)
            s.starred = start.addSecs(random.bounded(300'000'000));
        s.duration = 120 + random.bounded(300);
        s.bitRate = 900;
        s.path = u"Music/"_s + s.artists.first() + u'/' + s.album + u'/' + s.title + u".flac"_s;
        s.createTime = start.addSecs(i * 600 + random.bounded(600));
        s.albumId = u"al-"_s + QString::number(album);
        s.type = u"music"_s;
        computeSongAlphaKeys(s);
        LibrarySong song(s, u"sync-1"_s, u"Music/"_s + s.artists.first());
        songs.append(song);
    }
    return songs;
}

QList<LibraryAlbum> makeAlbums(QRandomGenerator &random)
{
    QList<LibraryAlbum> albums;
    for (int i = 0; i < kAlbums; ++i) {
        Album a;
        a.id = u"al-"_s + QString::number(i);
        a.title = title(random, i);
        const int artist = random.bounded(kArtists);
        a.artists = {artistName(artist)};
        a.artistIds = {u"artist-"_s + QString::number(artist)};
        a.year = 1970 + random.bounded(55);
        a.coverArtId = a.id;
        a.duration = 3000;
        a.createdTime = QDateTime(QDate(2015, 1, 1), QTime(0, 0)).addSecs(i * 3600);
        a.songCount = 12;
        computeAlbumAlphaKeys(a);
        albums.append(LibraryAlbum(a, u"sync-1"_s));
    }
    return albums;
}

QList<LibraryArtist> makeArtists()
{
    QList<LibraryArtist> artists;
    for (int i = 0; i < kArtists; ++i) {
        Artist a;
        a.id = u"artist-"_s + QString::number(i);
        a.name = artistName(i);
        a.albumCount = 3;
        a.indexType = QString(QChar(u'A' + i % 26));
        artists.append(LibraryArtist(a, u"sync-1"_s));
    }
    return artists;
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

    const QList<LibrarySong> songs = makeSongs(random);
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

    awaitVoid(saveLibraryAlbums(makeAlbums(random)));
    awaitVoid(saveLibraryArtists(makeArtists()));
    for (int p = 0; p < kPlaylists; ++p) {
        SongList list;
        list.id = u"pl-"_s + QString::number(p);
        list.name = u"Playlist "_s + QString::number(p);
        list.songCount = kEntriesPerPlaylist;
        list.owner = u"me"_s;
        list.createTime = QDateTime::currentDateTime();
        list.updateTime = list.createTime;
        await(saveSongList(list));
        QList<SongListRelation> entries;
        for (int e = 0; e < kEntriesPerPlaylist; ++e) {
            const LibrarySong &song = songs[random.bounded(kSongs)];
            entries.append({list.id, list.name, song.id, song.title, e, QString::number(e)});
        }
        awaitVoid(saveSongListRelations(entries));
    }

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
