#include "playlistsnotifier.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/tasks.h"
#include "data/songlistqueries.h"
#include "data/songreadtexts.h"

#include <QPointer>

using namespace Qt::StringLiterals;

PlaylistsNotifier::PlaylistsNotifier(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_taskSubscription =
        bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &event) {
            if (event.type == BackgroundTaskType::loadingSongList && !event.running)
                reload();
        });
    m_librarySubscription =
        bus.listen<LibraryChangedEvent>(this, [this](const LibraryChangedEvent &) { reload(); });
}

PlaylistsNotifier *PlaylistsNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new PlaylistsNotifier(AppRuntime::eventBus());
}

void PlaylistsNotifier::reload()
{
    fireAndForget(reloadSongLists(), u"加载歌单失败："_s);
}

void PlaylistsNotifier::clearPlaylistEntries()
{
    m_songLists.clear();
    Q_EMIT changed();
}

QCoro::Task<> PlaylistsNotifier::reloadSongLists()
{
    QPointer<PlaylistsNotifier> self(this);
    QList<SongList> lists = co_await getAllSongLists();
    if (!self)
        co_return;
    // Shown at once; the songs follow list by list.
    m_songLists = lists;
    const SortType sort = AppSettings::isLoaded() ? AppSettings::sortType().songListSongSortType
                                                  : SortTypeSettings().songListSongSortType;
    // A song of a large library stands in many lists, and its album and
    // artists in more: their texts are made once for the whole reload.
    const std::shared_ptr<SongReadTexts> texts = makeSongReadTexts();
    for (SongList &list : lists) {
        QList<LibrarySong> songs = co_await getSongListSongs(list.id, sort, texts);
        if (!self)
            co_return;
        list.songs = songs;
        if (list.songCount != songs.size()) {
            list.songCount = int(songs.size());
            co_await updateSongList(list);
            if (!self)
                co_return;
        }
        // Only into the lists this run read; a newer run may have replaced them.
        for (SongList &shown : m_songLists) {
            if (shown.id == list.id) {
                shown.songs = list.songs;
                shown.songCount = list.songCount;
            }
        }
        // The shown lists hold the songs from here on. Kept here as well,
        // every list's songs would live to the end of the run even once a
        // newer run replaced them: two overlapping runs (the start-up makes
        // two) would hold the songs of every playlist twice.
        list.songs = {};
    }
    Q_EMIT changed();
}
