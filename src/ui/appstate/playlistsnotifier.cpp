#include "playlistsnotifier.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/tasks.h"
#include "data/songlistqueries.h"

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
    for (SongList &list : lists) {
        // Nothing that watches the lists reads more of a song than its id: a
        // full record of every entry would hold about a kilobyte per entry
        // for as long as the window lives.
        QStringList ids = co_await getSongListSongIds(list.id, sort);
        if (!self)
            co_return;
        if (list.songCount != ids.size()) {
            list.songCount = int(ids.size());
            co_await updateSongList(list);
            if (!self)
                co_return;
        }
        // Only into the lists this run read; a newer run may have replaced them.
        for (SongList &shown : m_songLists) {
            if (shown.id == list.id) {
                shown.songIds = ids;
                shown.songCount = list.songCount;
            }
        }
    }
    Q_EMIT changed();
}
