// The artist page at 100,000 songs: from the opener to the push with a
// 1,000 px picture, the page's load and first tab for an artist of 2,000
// songs, the duplicate and unorganised rules over those songs, and the
// longest UI-loop event while all of it runs. Prints one "figure:" line per
// measurement.

#include "core/clock.h"
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/logging.h"
#include "data/albumqueries.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "ui/library/artistdetailmodel.h"
#include "ui/library/artistopening.h"
#include "ui/library/artisttabmodels.h"
#include "ui/library/duplicaterules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

namespace {

// Builds a seeded library in a temporary database, hands a spread of its songs to one artist, then
// times each step over several rounds and keeps the fastest. The opener runs against a stub view
// that notes the moment of the push, while the page's models are loaded directly and the duplicate
// and unorganised rules run on a list already read. All data must be saved before the first
// timing, and the loop's longest event is reset between the two so that setup stays out of it.
constexpr int kArtistSongs = 2'000;
constexpr int kRounds = 5;
const QString kArtistId = u"bench-artist"_s;

double elapsedMs(const QElapsedTimer &timer)
{
    // Nanoseconds keep the fraction of a millisecond that elapsed() would drop.
    return double(timer.nsecsElapsed()) / 1e6;
}

// Records when the push came; the picture is the one file it was given.
class BenchOpenView : public ArtistOpenView {
public:
    QString cover;
    // Borrowed from the caller: it must be set and started before the opener runs, since push()
    // reads it unchecked.
    QElapsedTimer *clock = nullptr;
    // Negative until push() runs, which is how main tells that no push came.
    double pushedAtMs = -1;

    bool isDark() const override { return true; }
    std::optional<QString> currentSongId() const override { return std::nullopt; }
    void showLoadingOverlay() override {}
    QCoro::Task<> closeModalOverlay() override { co_return; }
    void closeOverlayWithErrorToast(const QString &) override {}
    QCoro::Task<CoverFile> loadCover(CoverKey) override
    {
        // The key is ignored and the path is returned at once, so no cover lookup or download
        // enters the timing.
        co_return CoverFile{std::nullopt, cover};
    }
    void push(const QString &) override { pushedAtMs = elapsedMs(*clock); }
    void setNowPlayingOpen(bool) override {}
};

QString bigPicture(const QTemporaryDir &dir)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    // Twenty stripes of 50 px fill the 1,000 px width; hues step by 37 degrees and wrap, so stripe
    // 10 gets 370 % 360 = 10.
    for (int i = 0; i < 20; ++i)
        painter.fillRect(i * 50, 0, 50, 1000, QColor::fromHslF((i * 37 % 360) / 360.0, 0.5, 0.4));
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString file = dir.filePath(u"cover.jpg"_s);
    image.save(file, "JPG", 92);
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    MeteredLoop<QGuiApplication> app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    QTemporaryDir dir;
    // A fixed seed gives each run the same random sequence, so figures can be compared.
    QRandomGenerator random(20240601);
    QList<LibrarySong> songs = makeSongs(random);
    // One artist of 2,000 songs at two folder depths, with repeated titles.
    for (int i = 0; i < kArtistSongs; ++i) {
        // Spreads the artist's songs evenly: with 100,000 songs the stride is 50, giving indexes
        // 0, 50, 100 and so on. The library needs at least kArtistSongs songs, or the stride
        // becomes 0 and every pass rewrites the first one.
        LibrarySong &s = songs[i * (songs.size() / kArtistSongs)];
        s.artistIds = {kArtistId};
        s.artists = {u"Bench Artist"_s};
        s.albumArtistIds = {kArtistId};
        // Numbers wrap at 1,500, so the last 500 songs repeat earlier titles. As 1,500 divides by
        // 3, the suffix repeats too: songs 3 and 1503 are both "Song 3 (Live)".
        s.title = u"Song "_s + QString::number(i % 1500) + (i % 3 == 0 ? u" (Live)"_s : u""_s);
        s.path = (i % 10 == 0 ? u"/music/Bench Artist/"_s : u"/music/Bench Artist/Album/"_s) +
                 s.title + u".mp3"_s;
    }
    setLibraryDatabase(await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s))));
    for (qsizetype i = 0; i < songs.size(); i += 2'500)
        awaitVoid(saveLibrarySongs(songs.mid(i, 2'500)));
    saveAlbumsArtistsAndPlaylists(random, songs);
    Artist artist;
    artist.id = kArtistId;
    artist.name = u"Bench Artist"_s;
    artist.indexType = u"B"_s;
    awaitVoid(saveLibraryArtists({LibraryArtist(artist)}));
    // Index 0 is always among the rewritten songs, so this one leads to the bench artist.
    const QString songId = songs.first().id;
    const QString cover = bigPicture(dir);
    app.resetLongestEvent();

    double open = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh view each round starts with no push recorded.
        auto view = std::make_shared<BenchOpenView>();
        QElapsedTimer clock;
        view->clock = &clock;
        view->cover = cover;
        clock.start();
        awaitVoid(openArtistDetailOfSong(view, songId));
        if (view->pushedAtMs < 0)
            std::printf("the opener did not push\n");
        open = std::min(open, view->pushedAtMs);
    }
    printFigure("artist_open_to_push", open, "ms", songs.size());

    double load = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        ArtistDetailModel model;
        model.open(LibraryArtist(artist), PageColors());
        ArtistAlbumsModel albums;
        // The albums are awaited first; the loop below then handles events until the page's model
        // has loaded too, so the time covers both.
        awaitVoid(albums.loadArtistAlbums(model.queryId()));
        while (!model.loaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        load = std::min(load, elapsedMs(clock));
        if (model.artist().songCount != kArtistSongs)
            std::printf("loaded %d songs\n", model.artist().songCount.value_or(-1));
    }
    printFigure("artist_page_load_2000", load, "ms", kArtistSongs);

    // Read once outside the clock, so the rules' figure holds no database time.
    const QList<LibrarySong> artistSongs = await(getArtistSongs(kArtistId));
    double rules = 1e9;
    qsizetype found = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        found = findDuplicateGroups(artistSongs).size() + findUnorganizedSongs(artistSongs).size();
        rules = std::min(rules, elapsedMs(clock));
    }
    if (found == 0)
        std::printf("the rules found nothing\n");
    printFigure("artist_rules_2000", rules, "ms", artistSongs.size());
    printFigure("artist_longest_loop_event", app.longestEventMs(), "ms");
    return 0;
}
