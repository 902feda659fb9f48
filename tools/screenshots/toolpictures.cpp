/*
 * Writes made-up songs of one artist and a playlist entry into the real library, opens three of
 * the library tool pages on them, and deletes them again. The songs have to be saved before a page
 * opens, since the pages are given just ids and a name. A failed page ends the loop but not the
 * function, so that the made-up rows do not stay behind. Their fixed ids are what the deletion
 * goes by.
 */
#include "toolpictures.h"
#include "picturefile.h"

#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "ui/library/librarytools.h"
#include "ui/shell/routetable.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stored in the songs and passed to the artist's pages, so the two must stay equal for a page to
// find its songs.
const QString kArtistId = u"pictures-tools-artist"_s;

// What differs between the hand-written songs; fixtureSongs fills in the rest alike for them.
struct FixtureSong {
    QString title;
    QString album;
    int bitRate;
    int year;
    bool starred;
    QString path;
};

// On the album of `cover` (a synced song), so that the rows show a picture.
QList<LibrarySong> fixtureSongs(const std::optional<LibrarySong> &cover)
{
    // The order matters to the caller: the first three, one title in different spellings, go to
    // the duplicate detail page, and the second one is put on the playlist.
    const QList<FixtureSong> rows = {
        {u"Northern Lights"_s, u"Northern Lights"_s, 320, 2003, true,
         u"/music/Aria Stone/Northern Lights/01 Northern Lights.flac"_s},
        {u"Northern Lights (Live)"_s, u"Live at the Harbour"_s, 256, 2008, false,
         u"/music/Aria Stone/Live at the Harbour/07 Northern Lights.flac"_s},
        {u"northern lights"_s, u"Best Of"_s, 128, 2001, false,
         u"/music/Aria Stone/Best Of/03 northern lights.mp3"_s},
        {u"Tidewater"_s, u"Northern Lights"_s, 320, 2003, false,
         u"/music/Aria Stone/Northern Lights/02 Tidewater.flac"_s},
        {u"Tidewater (Remix)"_s, u"Remixes"_s, 192, 2010, false,
         u"/music/Aria Stone/Remixes/Tidewater (Remix).mp3"_s},
    };
    QList<LibrarySong> songs;
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Song s;
        s.id = u"pictures-tools-%1"_s.arg(i);
        s.title = rows[i].title;
        s.album = rows[i].album;
        s.bitRate = rows[i].bitRate;
        s.year = rows[i].year;
        if (rows[i].starred)
            s.starred = now;
        s.path = rows[i].path;
        s.artists = {u"Aria Stone"_s};
        s.artistIds = {kArtistId};
        // Without a synced song the rows get a made-up album id and no cover.
        s.albumId = cover ? cover->albumId : u"pictures-tools-album"_s;
        s.coverArtId = cover ? cover->coverArtId : std::nullopt;
        // One hour older per row: the first is from now, the fifth from four hours ago.
        s.createTime = now.addSecs(-3600 * i);
        songs << LibrarySong(s);
    }
    // Ten more in one folder each: the two at another depth are unorganised.
    for (int i = 0; i < 10; ++i) {
        Song s;
        s.id = u"pictures-tools-track-%1"_s.arg(i);
        s.title = u"Track %1"_s.arg(i + 1);
        s.album = u"Harbour Sessions"_s;
        s.artists = {u"Aria Stone"_s};
        s.artistIds = {kArtistId};
        s.albumId = u"pictures-tools-album"_s;
        // Tracks 0 and 1 go two folders deeper than the other eight, which lie directly in the
        // album's folder.
        s.path = i < 2 ? u"/music/Aria Stone/Harbour Sessions/Disc 2/Extras/%1.mp3"_s.arg(i)
                       : u"/music/Aria Stone/Harbour Sessions/%1.mp3"_s.arg(i);
        // From one day ago for the first to ten days ago for the last, so these are older than the
        // hand-written songs.
        s.createTime = now.addDays(-i - 1);
        songs << LibrarySong(s);
    }
    return songs;
}

// Goes to the root first, so a page is not stacked on the one before it. The strings are copied
// into the coroutine, but `dir` is a reference and must outlive the task, which the caller ensures
// by awaiting it.
QCoro::Task<bool> picture(QQuickWindow *window, const QDir &dir, QString location, QString name)
{
    Router::instance().go(u"/"_s);
    if (!Router::instance().push(location)) {
        std::fprintf(stderr, "no page at %s\n", qPrintable(location));
        co_return false;
    }
    co_await QCoro::sleepFor(900ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
    co_return savePicture(window, dir, name);
}

} // namespace

QCoro::Task<int> takeLibraryToolPictures(QQuickWindow *window, QDir dir)
{
    const QList<LibrarySong> synced = co_await getAllLibrarySongs(SortType::addTimeAsc);
    const QList<LibrarySong> songs =
        fixtureSongs(synced.isEmpty() ? std::nullopt : std::optional(synced.first()));
    // Kept in the order of `songs`, because entries are picked by position below and the whole
    // list is deleted at the end.
    QStringList ids;
    for (const LibrarySong &song : songs)
        ids << song.id;
    co_await saveLibrarySongs(songs);
    // Puts the live version on a playlist called Evening, so one of the three duplicates belongs
    // to a list.
    SongListRelation relation;
    relation.songListId = u"pictures-tools-list"_s;
    relation.songListName = u"Evening"_s;
    relation.songId = ids[1];
    relation.songTitle = songs[1].title;
    const QList<SongListRelation> relations{relation};
    co_await saveSongListRelations(relations);

    const QVariantMap artist{{u"_id"_s, kArtistId}, {u"name"_s, u"Aria Stone"_s}};
    const QList<std::pair<QString, QString>> pages{
        {buildLocation(u"/duplicate_detection"_s, artist), u"tools_duplicate_detection"_s},
        {duplicateDetailLocation(ids.mid(0, 3)), u"tools_duplicate_detail"_s},
        {buildLocation(u"/unorganized_detail"_s, artist), u"tools_unorganized_detail"_s},
    };
    int written = 0;
    for (const auto &[location, name] : pages) {
        if (!co_await picture(window, dir, location, name)) {
            // Leaves the loop instead of returning, as the deletions below must still run.
            written = -1;
            break;
        }
        ++written;
    }

    // Leaves the tool page before the songs it shows are deleted.
    Router::instance().go(u"/"_s);
    co_await deleteSongListRelationsOfList(relation.songListId);
    co_await deleteSongsByIds(ids);
    co_return written;
}
