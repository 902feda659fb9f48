/*
 * Feeds the playlist choice of the add sheet: a fixed favourites row followed by the stored song
 * lists. Starting the model subscribes to background tasks and queues a first load; each load
 * reads the lists and the starred count in a coroutine and then swaps both in through a model
 * reset. A tap turns the row back into a signal that carries the song ids set beforehand, and the
 * adding itself is left to the receiver.
 */
#include "playlistpickermodel.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"

#include <QTimer>

using namespace Qt::StringLiterals;

PlaylistPickerModel::PlaylistPickerModel(QObject *parent) : QAbstractListModel(parent)
{
}

PlaylistPickerModel::~PlaylistPickerModel()
{
    // The handler captures this, so the subscription has to end with the model.
    m_taskEvents.cancel();
}

void PlaylistPickerModel::start()
{
    // A second pass would subscribe again and queue another load.
    if (m_started)
        return;
    m_started = true;
    m_taskEvents = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
        this, [this](const BackgroundTaskEvent &event) {
            // Events that report the task as still running are skipped; the rows are read again
            // when the song-list load has stopped. The loader takes a QPointer made from this, so
            // the model may go while the read is under way.
            if (event.type == BackgroundTaskType::loadingSongList && !event.running)
                fireAndForget(loadSongListsAndStarredCount(this), u"加载歌单失败："_s);
        });
    // After the first frame: the sheet shows at once and fills when the rows are read.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(loadSongListsAndStarredCount(this), u"加载歌单失败："_s);
    });
}

void PlaylistPickerModel::setSongIds(const QStringList &ids)
{
    // Setting equal ids emits nothing, which keeps QML bindings on the property from running
    // again.
    if (ids == m_songIds)
        return;
    m_songIds = ids;
    Q_EMIT songIdsChanged();
}

void PlaylistPickerModel::showLoaded(QList<SongList> songLists, int starredCount)
{
    // Lists and count change inside one reset, so a view never sees new rows with the old count.
    // The signal comes after it and also announces starredCount.
    beginResetModel();
    m_songLists = std::move(songLists);
    m_starredCount = starredCount;
    endResetModel();
    Q_EMIT loaded();
}

int PlaylistPickerModel::rowCount(const QModelIndex &parent) const
{
    // The extra one is the favourites row, present even with no lists stored. Rows have no
    // children, hence 0 for a valid parent.
    return parent.isValid() ? 0 : int(m_songLists.size()) + 1;
}

QVariant PlaylistPickerModel::data(const QModelIndex &index, int role) const
{
    // The upper bound is > and not >=, because the favourites shift the lists by one: with three
    // lists the valid rows are 0 to 3, and row 3 reads list index 2.
    if (!index.isValid() || index.row() < 0 || index.row() > m_songLists.size())
        return {};
    const bool favorites = index.row() == 0;
    const bool chinese = isChineseLocale();
    switch (role) {
    case TitleRole:
        if (favorites)
            return chinese ? u"我喜欢的"_s : u"Favorites"_s;
        return m_songLists.at(index.row() - 1).name;
    case CountTextRole:
        return songCountText(favorites ? m_starredCount : m_songLists.at(index.row() - 1).songCount,
                             chinese);
    case FavoritesRole:
        return favorites;
    case SongListIdRole:
        return favorites ? QString() : m_songLists.at(index.row() - 1).id;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistPickerModel::roleNames() const
{
    return {{TitleRole, "title"},
            {CountTextRole, "countText"},
            {FavoritesRole, "favorites"},
            {SongListIdRole, "songListId"}};
}

void PlaylistPickerModel::choose(int row)
{
    // Undoes the same shift, so row 1 means list index 0. A row outside the range, such as -1,
    // emits nothing.
    if (row == 0)
        Q_EMIT favoritesChosen(m_songIds);
    else if (row > 0 && row <= m_songLists.size())
        Q_EMIT songListChosen(m_songLists.at(row - 1).id, m_songIds);
}

QCoro::Task<> loadSongListsAndStarredCount(QPointer<PlaylistPickerModel> picker)
{
    QList<SongList> songLists = co_await getAllSongLists();
    // The model can be destroyed during either await, so the pointer is tested after both; here it
    // also saves the second query.
    if (!picker)
        co_return;
    const qint64 starred = co_await countStarredSongs();
    if (picker)
        picker->showLoaded(std::move(songLists), int(starred));
}

QString songCountText(int count, bool chinese)
{
    return QString::number(count) + (chinese ? u" 首歌曲"_s : u" songs"_s);
}
