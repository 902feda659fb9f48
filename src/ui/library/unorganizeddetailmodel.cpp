/*
 * Lists the songs that findUnorganizedSongs picks from one artist's library. QML sets the route
 * arguments first; componentComplete then starts a coroutine that turns them into an artist,
 * fetches its songs and swaps the result into m_songs under a model reset. Views read the rows
 * through roles, while the row actions look a song up in the same list by row number and ignore a
 * number outside it.
 */
#include "unorganizeddetailmodel.h"

#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "duplicateranking.h"
#include "duplicaterules.h"
#include "librarytools.h"
#include "playback/playcommands.h"
#include "servers/musicserversettings.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/viewplaycontext.h"
#include "ui/shell/routequery.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

UnorganizedDetailModel::UnorganizedDetailModel(QObject *parent) : QAbstractListModel(parent)
{
}

UnorganizedDetailModel::~UnorganizedDetailModel() = default;

int UnorganizedDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant UnorganizedDetailModel::data(const QModelIndex &index, int role) const
{
    // checkIndex also rejects a row past the end, so the lookup below stays inside m_songs.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LibrarySong &song = m_songs[index.row()];
    switch (role) {
    case SongIdRole:
        return song.id;
    case HeadingRole:
        return joinWithDash(song.title, song.album);
    case AddTimeRole:
        return song.createTime ? duplicateAddTimeText(*song.createTime) : QString();
    case PathRole:
        return song.path.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> UnorganizedDetailModel::roleNames() const
{
    return {{SongIdRole, "songId"},
            {HeadingRole, "heading"},
            {AddTimeRole, "addTime"},
            {PathRole, "path"}};
}

void UnorganizedDetailModel::componentComplete()
{
    // Started here and not in the constructor because QML has assigned its initial routeArgs by
    // now. A later change of them does not reload.
    fireAndForget(loadUnorganizedSongs(), u"加载未整理歌曲失败："_s);
}

void UnorganizedDetailModel::setRouteArgs(const QVariantMap &args)
{
    if (m_routeArgs == args)
        return;
    m_routeArgs = args;
    Q_EMIT routeArgsChanged();
}

ModalOverlayNotifier *UnorganizedDetailModel::overlay() const
{
    return m_overlay;
}

void UnorganizedDetailModel::setOverlay(ModalOverlayNotifier *overlay)
{
    if (m_overlay == overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

void UnorganizedDetailModel::copyPath(int row)
{
    if (row < 0 || row >= m_songs.size() || isBlank(m_songs[row].path))
        return;
    // The QPointer reads as null once the overlay is destroyed; then nothing is copied.
    if (m_overlay)
        m_overlay->copyTextWithToast(*m_songs[row].path);
}

void UnorganizedDetailModel::play(int row)
{
    if (row >= 0 && row < m_songs.size())
        fireAndForget(playSongNow(viewPlayContext(this), m_songs[row].id), u"播放歌曲失败："_s);
}

void UnorganizedDetailModel::openDetails(int row)
{
    if (row >= 0 && row < m_songs.size())
        Router::instance().push(songInfoLocation(m_songs[row].id));
}

QCoro::Task<> UnorganizedDetailModel::loadUnorganizedSongs()
{
    // The model can be destroyed while the songs are fetched, so code after the co_await reaches
    // members through this pointer, once it is checked.
    const QPointer<UnorganizedDetailModel> self(this);
    const LibraryArtist artist = artistFromRouteQuery(m_routeArgs);
    QList<LibrarySong> songs;
    try {
        songs = findUnorganizedSongs(co_await artistSongsForTools(artist, currentServerType()));
    } catch (const std::exception &e) {
        // A failure keeps the old rows and leaves loaded as it was, so a failed first load differs
        // from an artist with no such songs.
        logError(u"加载未整理歌曲失败："_s + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;
    self->beginResetModel();
    self->m_songs = std::move(songs);
    self->endResetModel();
    if (!self->m_loaded) {
        // Set after the reset, so a listener of loadedChanged finds the rows in place.
        self->m_loaded = true;
        Q_EMIT self->loadedChanged();
    }
}
