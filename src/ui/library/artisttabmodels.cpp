/*
 * Supplies the list models for an artist's albums and similar artists, with the cover key, grid
 * size and initial letter helpers their cells use. In both models load() starts a coroutine that
 * raises the loading flag, waits for the data, swaps the rows inside a model reset and then
 * signals the new count. The model may be destroyed during the wait, so each coroutine holds a
 * guarded pointer to it and tests that before touching members. Rows passed in from QML are
 * checked against the list before use.
 */
#include "artisttabmodels.h"

#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"
#include "songlistpageargs.h"
#include "ui/components/coverimagestate.h"
#include "ui/library/artistdetailmodel.h"
#include "ui/library/artistopening.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kGridMargin = 16;
constexpr double kGridColumnWidth = 108;
constexpr double kGridSpacing = 16;
constexpr double kCardTextHeight = 44;

} // namespace

CoverKey albumCoverKey(const LibraryAlbum &album)
{
    CoverKey key;
    key.type = CoverType::album;
    key.id = album.id;
    key.coverArtId = album.coverArtId;
    key.title = album.title;
    // The track artists stand in only when the album names no album artists.
    key.artistNames =
        (album.albumArtists.isEmpty() ? album.artists : album.albumArtists).join(u'/');
    return key;
}

AlbumGridGeometry albumGridGeometry(double width)
{
    // Clamped so that a width below both margins, such as 0 during layout, gives cells of width 0
    // and not a negative one.
    const double inner = std::max(0.0, width - 2 * kGridMargin);
    AlbumGridGeometry grid;
    // A window narrower than one column still shows one.
    grid.columns = std::max(1, int(std::floor(inner / kGridColumnWidth)));
    // The gaps between columns are taken out only here, not when counting columns, so a cell can
    // be narrower than 108. Width 400 leaves 368 inside, hence 3 columns of (368 - 32) / 3 = 112,
    // each 156 high; width 464 leaves 432, hence 4 columns of (432 - 48) / 4 = 96.
    grid.cellWidth = (inner - (grid.columns - 1) * kGridSpacing) / grid.columns;
    grid.cellHeight = grid.cellWidth + kCardTextHeight;
    return grid;
}

QString artistInitial(const QString &name)
{
    // The surrogate test below reads the first code unit, which an empty name does not have.
    if (name.isEmpty())
        return QString();
    // A character beyond the first plane takes two code units.
    const QString first = name.left(name.at(0).isHighSurrogate() ? 2 : 1);
    return chineseToPinyinInitials(first).toUpper();
}

// --- albums ----------------------------------------------------------------------

ArtistAlbumsModel::ArtistAlbumsModel(QObject *parent) : QAbstractListModel(parent)
{
}

int ArtistAlbumsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_albums.size());
}

QVariant ArtistAlbumsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_albums.size())
        return {};
    const LibraryAlbum &album = m_albums.at(index.row());
    switch (role) {
    case AlbumIdRole:
        return album.id;
    case TitleRole:
        return album.title;
    case YearTextRole:
        return QString::number(album.year);
    case CoverKeyRole:
        return coverKeyToMap(albumCoverKey(album));
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtistAlbumsModel::roleNames() const
{
    return {{AlbumIdRole, "albumId"},
            {TitleRole, "title"},
            {YearTextRole, "yearText"},
            {CoverKeyRole, "coverKey"}};
}

void ArtistAlbumsModel::load(const QString &queryId)
{
    fireAndForget(loadArtistAlbums(queryId), u"加载歌手专辑失败："_s);
}

// The id is taken by value because the coroutine outlives the call from load(); a reference could
// dangle after the first wait.
QCoro::Task<> ArtistAlbumsModel::loadArtistAlbums(QString queryId)
{
    // An empty id leaves the rows and the loading flag as they are.
    if (queryId.isEmpty())
        co_return;
    QPointer<ArtistAlbumsModel> self(this);
    m_loading = true;
    Q_EMIT loadingChanged();
    QList<LibraryAlbum> albums;
    try {
        albums = co_await getAlbumsByKind(Sort::recentAdd, queryId);
    } catch (...) {
        // On failure the old rows stay; only the loading state ends before the error goes on to
        // fireAndForget().
        if (self) {
            m_loading = false;
            Q_EMIT loadingChanged();
        }
        throw;
    }
    if (!self)
        co_return;
    // Being stable, the sort keeps the order the query returned among albums of the same year.
    std::stable_sort(albums.begin(), albums.end(),
                     [](const LibraryAlbum &a, const LibraryAlbum &b) { return a.year > b.year; });
    beginResetModel();
    m_albums = std::move(albums);
    endResetModel();
    // Cleared before either signal, so a handler of countChanged already sees the load as
    // finished.
    m_loading = false;
    Q_EMIT countChanged();
    Q_EMIT loadingChanged();
}

QString ArtistAlbumsModel::albumLocation(int row) const
{
    if (row < 0 || row >= m_albums.size())
        return QString();
    const LibraryAlbum &album = m_albums.at(row);
    SongListPageArgs args;
    args.type = songSourceTypeText(SongSourceType::album);
    args.pageTitle = album.title;
    args.pageSubTitle = pickText(u"年代: "_s, u"year: "_s) + QString::number(album.year);
    args.id = album.id;
    return songListPageLocation(args);
}

// --- similar artists ---------------------------------------------------------------

SimilarArtistsModel::SimilarArtistsModel(QObject *parent) : QAbstractListModel(parent)
{
}

int SimilarArtistsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_artists.size());
}

QVariant SimilarArtistsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_artists.size())
        return {};
    const LibraryArtist &artist = m_artists.at(index.row());
    switch (role) {
    case NameRole:
        return artist.name;
    case CoverKeyRole:
        return coverKeyToMap(artistCoverKey(artist));
    case InitialRole:
        return artistInitial(artist.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> SimilarArtistsModel::roleNames() const
{
    return {{NameRole, "name"}, {CoverKeyRole, "coverKey"}, {InitialRole, "initial"}};
}

void SimilarArtistsModel::load(const QString &artistId)
{
    fireAndForget(loadSimilarArtists(artistId), u"加载相似歌手失败："_s);
}

QCoro::Task<> SimilarArtistsModel::loadSimilarArtists(QString artistId)
{
    // The shared pointer keeps the server API alive across the wait, even if the connection is
    // replaced meanwhile.
    const std::shared_ptr<MusicServerApi> api = artistDetailServerApi();
    if (artistId.isEmpty() || !api || !artistDetailServerOnline())
        co_return;
    QPointer<SimilarArtistsModel> self(this);
    m_loading = true;
    Q_EMIT loadingChanged();
    // Stays empty when the lookup throws, so the code below still resets the model, to no rows,
    // and ends the loading state.
    std::optional<Artist> info;
    try {
        info = co_await api->getArtist(artistId);
    } catch (const std::exception &error) {
        // "No Data" rather than a spinner that never ends.
        logError(u"获取相似歌手失败："_s + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    QList<LibraryArtist> similar;
    if (info)
        for (const Artist &artist : info->similarArtists)
            similar << libraryArtistFromArtist(artist);
    beginResetModel();
    m_artists = std::move(similar);
    // One empty slot per artist. Both lists are replaced within the same reset and keep equal
    // lengths, which lets open() use one row check for both.
    m_coverFiles = QList<std::optional<QString>>(m_artists.size());
    endResetModel();
    m_loading = false;
    Q_EMIT countChanged();
    Q_EMIT loadingChanged();
}

void SimilarArtistsModel::setCoverFile(int row, const QString &file)
{
    // An empty path is ignored, so the slot keeps what it had and open() passes on no file for a
    // row that never reported one.
    if (row >= 0 && row < m_coverFiles.size() && !file.isEmpty())
        m_coverFiles[row] = file;
}

void SimilarArtistsModel::open(int row)
{
    if (row < 0 || row >= m_artists.size())
        return;
    fireAndForget(openArtistFromList(artistOpenView(qmlEngine(this)), m_artists.at(row),
                                     m_coverFiles.at(row)),
                  u"打开歌手失败："_s);
}
