/*
 * Finds the songs an artist has more than once and lists them as groups. The load takes the artist
 * from the route, fetches the songs, groups them on a worker thread and then fills the rows, with
 * the loading flag raised throughout. Opening a row marks it visited and passes the ids of its
 * songs to the detail page through the router.
 */
#include "duplicatedetectionmodel.h"

#include "core/logging.h"
#include "core/tasks.h"
#include "duplicateranking.h"
#include "librarytools.h"
#include "servers/musicserversettings.h"
#include "ui/components/coverimagestate.h"
#include "ui/shell/routequery.h"
#include "ui/shell/router.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

DuplicateDetectionModel::DuplicateDetectionModel(QObject *parent) : QAbstractListModel(parent)
{
}

DuplicateDetectionModel::~DuplicateDetectionModel() = default;

int DuplicateDetectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant DuplicateDetectionModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DuplicateGroup &group = m_groups[index.row()];
    switch (role) {
    case TitleRole:
        return group.displayTitle;
    case CoverKeyRole:
        return coverKeyToMap(group.cover);
    case BadgeRole:
        // The badge is capped, so a group of 12 songs shows 9 while SongIdsRole still lists all
        // 12.
        return duplicateBadgeCount(group.songs.size());
    case VisitedRole:
        return m_visited.contains(index.row());
    case SongIdsRole: {
        QStringList ids;
        for (const LibrarySong &song : group.songs)
            ids << song.id;
        return ids;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> DuplicateDetectionModel::roleNames() const
{
    return {{TitleRole, "title"},
            {CoverKeyRole, "coverKey"},
            {BadgeRole, "badge"},
            {VisitedRole, "visited"},
            {SongIdsRole, "songIds"}};
}

// Runs once QML has set the properties; the artist is read from routeArgs as soon as the load
// begins.
void DuplicateDetectionModel::componentComplete()
{
    fireAndForget(loadArtistDuplicates(), u"加载重复歌曲失败："_s);
}

void DuplicateDetectionModel::setRouteArgs(const QVariantMap &args)
{
    if (m_routeArgs == args)
        return;
    m_routeArgs = args;
    Q_EMIT routeArgsChanged();
}

void DuplicateDetectionModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void DuplicateDetectionModel::openGroup(int row)
{
    if (row < 0 || row >= m_groups.size())
        return;
    // The mark is announced only the first time, but the page is opened on each call.
    if (!m_visited.contains(row)) {
        m_visited.insert(row);
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i, {VisitedRole});
    }
    QStringList ids;
    for (const LibrarySong &song : m_groups[row].songs)
        ids << song.id;
    Router::instance().push(duplicateDetailLocation(ids));
}

QCoro::Task<> DuplicateDetectionModel::loadArtistDuplicates()
{
    // The page can be closed during either wait below, so after the first co_await members are
    // reached only through this pointer.
    const QPointer<DuplicateDetectionModel> self(this);
    const LibraryArtist artist = artistFromRouteQuery(m_routeArgs);
    setLoading(true);
    QList<DuplicateGroup> groups;
    try {
        const QList<LibrarySong> songs = co_await artistSongsForTools(artist, currentServerType());
        // Thousands of songs keep the grouping busy longer than a frame.
        groups = co_await QtConcurrent::run(&findDuplicateGroups, songs);
    } catch (const std::exception &e) {
        logError(u"加载重复歌曲失败："_s + QString::fromUtf8(e.what()));
        // A failure keeps the rows as they were but must still lower the flag, or the page would
        // go on showing that it loads.
        if (self)
            self->setLoading(false);
        co_return;
    }
    if (!self)
        co_return;
    self->setLoading(false);
    // Rows that exist are replaced by a reset. An empty model gets an insertion, and when nothing
    // was found either, no row signal is sent, since an insertion from 0 to -1 would be an invalid
    // range.
    if (!self->m_groups.isEmpty()) {
        self->beginResetModel();
        self->m_groups = std::move(groups);
        self->endResetModel();
    } else if (!groups.isEmpty()) {
        self->beginInsertRows({}, 0, int(groups.size()) - 1);
        self->m_groups = std::move(groups);
        self->endInsertRows();
    }
    // Sent even when no group was found, because `empty` is notified through this signal.
    Q_EMIT self->countChanged();
}
