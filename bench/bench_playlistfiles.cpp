// Playlist files at 100,000 songs: matching the 1,000 entries of an imported
// file in one pass over the songs, against one query per entry as a lookup
// entry by entry would cost; writing all 100,000 songs to a file; and the
// song list menu's Download All on them, up to its dialog, with the longest
// UI-loop event meanwhile. Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/logging.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "recordingeditview.h"
#include "ui/library/m3uplaylist.h"
#include "ui/library/songlistmenu.h"
#include "ui/library/songlistpagemodel.h"
#include "ui/library/songsource.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace BenchLibrary;

namespace {

constexpr int kEntries = 1'000;
constexpr int kOneByOne = 50;
constexpr int kRounds = 5;

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QCoro::Task<int> matchOneByOne(QList<PlaylistEntryQuery> entries)
{
    int found = 0;
    for (const PlaylistEntryQuery &entry : std::as_const(entries))
        if (!(co_await findSongsForPlaylistEntry(entry.path.value_or(QString()), entry.artist,
                                                 entry.title))
                 .isEmpty())
            ++found;
    co_return found;
}

// The window's side of Download All: the dialog takes the songs; the time
// and the loop's longest event are read as it opens.
class DialogProbe : public RecordingEditView {
public:
    DialogProbe(EditJournal &journal, std::function<void(qsizetype)> opened)
        : RecordingEditView(journal), m_opened(std::move(opened))
    {
    }
    QCoro::Task<> showDownloadDialog(QList<LibrarySong> songs) override
    {
        m_opened(songs.size());
        co_return;
    }

private:
    std::function<void(qsizetype)> m_opened;
};

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredLoop<QGuiApplication> app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    QTemporaryDir dir;
    QRandomGenerator random(20240601);
    const QList<LibrarySong> songs = makeSongs(random);
    setLibraryDatabase(await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s))));
    for (qsizetype i = 0; i < songs.size(); i += 2'500)
        awaitVoid(saveLibrarySongs(songs.mid(i, 2'500)));

    // A file as another player writes it: half the entries carry the path
    // the server knows, the others only their title and artist, and some
    // name songs that are not there.
    QList<PlaylistEntryQuery> entries;
    for (int i = 0; i < kEntries; ++i) {
        const LibrarySong &song = songs.at(random.bounded(int(songs.size())));
        if (i % 10 == 9)
            entries.append({u"elsewhere/"_s + QString::number(i), u"Nobody"_s, song.title});
        else if (i % 2 == 0)
            entries.append({song.path, song.artists.value(0), song.title});
        else
            entries.append({u"other/root/"_s + song.title, song.artists.value(0), song.title});
    }

    double best = 1e9;
    qsizetype found = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QList<std::optional<QString>> ids = await(matchPlaylistEntries(entries));
        best = std::min(best, elapsedMs(timer));
        found = std::count_if(ids.cbegin(), ids.cend(), [](const auto &id) { return id; });
    }
    QElapsedTimer timer;
    timer.start();
    const int foundOneByOne = await(matchOneByOne(entries.mid(0, kOneByOne)));
    const double oneByOne = elapsedMs(timer) * kEntries / kOneByOne;

    double exportBest = 1e9;
    const QString file = dir.filePath(u"all.m3u8"_s);
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer exportTimer;
        exportTimer.start();
        if (!exportM3uPlaylist(u"All"_s, file, songs))
            std::printf("export failed\n");
        exportBest = std::min(exportBest, elapsedMs(exportTimer));
    }

    // Download All over the whole library, from the tap to the dialog.
    SongSourceModel source;
    SongListPageModel page;
    page.setSource(&source);
    page.setRouteArgs({{u"type"_s, u"all_music"_s}, {u"pageTitle"_s, u"Songs"_s}});
    runUntil([&page, &source] { return !page.loading() && source.rowCount() > 0; });
    EditJournal journal;
    QElapsedTimer downloadTimer;
    double downloadMs = 0;
    double downloadLongest = 0;
    qsizetype dialogSongs = -1;
    SongListMenuContext context;
    context.view = std::make_shared<DialogProbe>(journal, [&](qsizetype count) {
        downloadMs = elapsedMs(downloadTimer);
        downloadLongest = app.longestEventMs();
        dialogSongs = count;
    });
    bool done = false;
    const auto tap = [](QPointer<SongListPageModel> model, SongListMenuContext c,
                        bool *finished) -> QCoro::Task<> {
        co_await runSongListMenuAction(model, std::move(c), PopupMenuType::downloadAll);
        *finished = true;
    };
    downloadTimer.start();
    app.resetLongestEvent();
    QCoro::Task<> tapped = tap(&page, context, &done);
    runUntil([&done] { return done; });
    if (dialogSongs != source.rowCount())
        std::printf("Download All gave the dialog %lld songs\n", qlonglong(dialogSongs));

    std::printf("matched %lld of %d entries (%d of the first %d one by one)\n", qlonglong(found),
                kEntries, foundOneByOne, kOneByOne);
    std::printf("figure: m3u_import_match_1000 value=%.2f unit=ms n=%d\n", best, kEntries);
    std::printf("figure: m3u_import_match_one_query_per_entry value=%.2f unit=ms n=%d\n", oneByOne,
                kEntries);
    std::printf("figure: m3u_export_100000 value=%.2f unit=ms n=%lld\n", exportBest,
                qlonglong(songs.size()));
    std::printf("figure: download_all_100000_to_dialog value=%.2f unit=ms n=%d\n", downloadMs,
                source.rowCount());
    std::printf("figure: download_all_100000_longest_ui_event value=%.2f unit=ms n=%d\n",
                downloadLongest, source.rowCount());
    return 0;
}
