/*
 * Keeps three lists in step: m_all holds the whole library, m_texts its search texts at the same
 * positions, and m_visible the positions that pass the filter and the search. A model row is an
 * index into m_visible, and the view is told of just the first m_shown of them. A reload replaces
 * all three lists, a new filter or search only recomputes m_visible, and scrolling only raises
 * m_shown. Reloads are coroutines that may overlap, so each carries a generation number and gives
 * up once a newer one has started.
 */
#include "albumgridmodel.h"

#include "artisttabmodels.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/musicserversettings.h"
#include "songlistpageargs.h"
#include "ui/components/coverimagestate.h"
#include "ui/home/homesectionsmodel.h"
#include "ui/overlay/shelltimers.h"

#include <QCoroFuture>
#include <QDate>
#include <QtConcurrent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Before the settings are loaded there is no stored order to read, so the list starts with
// addTimeDesc.
SortType storedAlbumSort()
{
    return AppSettings::isLoaded() ? AppSettings::sortType().albumSortType : SortType::addTimeDesc;
}

QVariantList sheetRows(const QList<BrowseSheetRow> &rows)
{
    QVariantList list;
    for (const BrowseSheetRow &row : rows)
        list.append(QVariantMap{{u"title"_s, row.title},
                                {u"value"_s, row.value},
                                {u"ticked"_s, row.ticked},
                                {u"enabled"_s, row.enabled}});
    return list;
}

// Whether a cell showing `a` would show `b` just the same.
bool sameCell(const LibraryAlbum &a, const LibraryAlbum &b)
{
    // These are the values data() builds a cell from. A new role in data() needs its field
    // compared here too, or replaceAlbumsInPlace() would leave cells showing the old value.
    return a.id == b.id && a.title == b.title && a.coverArtId == b.coverArtId &&
           albumArtistLine(a) == albumArtistLine(b);
}

} // namespace

AlbumGridModel::AlbumGridModel(QObject *parent) : InPlaceListModel(parent)
{
    // The event's record can hold other kinds than an album; get_if gives null for those and they
    // are ignored.
    m_itemUpdated = AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
        this, [this](const LibraryItemUpdatedEvent &e) {
            if (const LibraryAlbum *album = std::get_if<LibraryAlbum>(&e.record))
                replaceAlbum(*album);
        });
}

int AlbumGridModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : count();
}

QVariant AlbumGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    // Two lookups: with m_visible {0, 4, 7}, row 1 shows m_all[4].
    const LibraryAlbum &album = m_all.at(m_visible.at(index.row()));
    switch (role) {
    case AlbumIdRole:
        return album.id;
    case TitleRole:
        return album.title;
    case SubtitleRole:
        return albumArtistLine(album);
    case CoverKeyRole:
        return coverKeyToMap(albumCoverKey(album));
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumGridModel::roleNames() const
{
    return {{AlbumIdRole, "albumId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {CoverKeyRole, "coverKey"}};
}

void AlbumGridModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    // The text is kept as typed for the search field, while filtering uses the query made from it.
    // Two texts can give the same query, and then the rows need no new pass.
    m_searchText = text;
    Q_EMIT searchTextChanged();
    const QString query = browseSearchQuery(text);
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void AlbumGridModel::setFilter(std::optional<FilterCondition> filter)
{
    if (filter == m_filter)
        return;
    // Set before the signal, because the menu and the sheet rows are computed from m_filter when
    // they are read again.
    m_filter = std::move(filter);
    Q_EMIT filterChanged();
    refilter();
}

QVariantList AlbumGridModel::filterMenu() const
{
    QVariantList list;
    for (const AlbumFilterEntry &entry : albumFilterEntries(m_filter, currentServerType()))
        list.append(QVariantMap{{u"action"_s, int(entry.action)},
                                {u"title"_s, entry.title},
                                {u"enabled"_s, entry.enabled}});
    return list;
}

QVariantList AlbumGridModel::ratingRows() const
{
    return sheetRows(albumRatingRows(m_filter));
}

QVariantList AlbumGridModel::decadeRows() const
{
    return sheetRows(albumDecadeRows(m_filter, QDate::currentDate().year()));
}

QVariantList AlbumGridModel::albumTypeRows() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return sheetRows(::albumTypeRows(m_filter, currentServerType()));
}

QVariantList AlbumGridModel::sortMenu() const
{
    QVariantList list;
    for (const AlbumSortEntry &entry : albumSortEntries(storedAlbumSort()))
        list.append(QVariantMap{{u"sort"_s, int(entry.sort)},
                                {u"title"_s, entry.title},
                                {u"icon"_s, entry.icon},
                                {u"ascending"_s, entry.ascending},
                                {u"enabled"_s, entry.enabled}});
    return list;
}

QList<LibraryAlbum> AlbumGridModel::visibleAlbums() const
{
    QList<LibraryAlbum> albums;
    albums.reserve(m_visible.size());
    // Goes through m_visible rather than count(), so albums the grid has not been scrolled to yet
    // are included.
    for (const int position : m_visible)
        albums.append(m_all.at(position));
    return albums;
}

void AlbumGridModel::reload()
{
    fireAndForget(reloadAlbumList(), u"加载专辑列表失败："_s);
}

QCoro::Task<> AlbumGridModel::reloadAlbumList()
{
    // The page can close while a read is waiting. After each wait self is tested first, since even
    // m_loadGeneration belongs to the model.
    QPointer<AlbumGridModel> self(this);
    // Only the last read counts when sorts follow each other quickly.
    const quint64 generation = ++m_loadGeneration;
    // Read once, so that the short read and the whole one use the same order even if the setting
    // changes in between; replacing in place relies on that.
    const SortType sort = storedAlbumSort();
    m_loading = true;
    Q_EMIT loadingChanged();
    try {
        // The first screen of cards comes from a short read, so that a large
        // library shows at once; the whole list follows.
        bool firstScreen = false;
        // With cards already on screen the short read is skipped, and the old list stays until the
        // whole new one is there.
        if (m_all.isEmpty()) {
            AlbumsWithTexts first = withSearchTexts(co_await queryAlbums(sort, firstShown));
            // A load that has been overtaken leaves m_loading alone: the newer load has set it and
            // will clear it.
            if (!self || generation != m_loadGeneration)
                co_return;
            installAlbums(std::move(first));
            firstScreen = true;
        }
        QList<LibraryAlbum> albums = co_await queryAlbums(sort);
        if (!self || generation != m_loadGeneration)
            co_return;
        // Lower-casing thousands of texts would hold the UI loop.
        AlbumsWithTexts all = co_await QtConcurrent::run(&withSearchTexts, std::move(albums));
        if (!self || generation != m_loadGeneration)
            co_return;
        // The whole list begins with the first screen's cards: they stay
        // as they are rather than being made again.
        if (firstScreen)
            replaceAlbumsInPlace(std::move(all));
        else
            installAlbums(std::move(all));
    } catch (const std::exception &error) {
        // Logging needs no member, so it comes before the check. The newest load then goes on to
        // clear m_loading, and the lists stay as they were last installed.
        logError(u"加载专辑列表失败："_s + QString::fromUtf8(error.what()));
        if (!self || generation != m_loadGeneration)
            co_return;
    }
    m_loading = false;
    Q_EMIT loadingChanged();
}

// Static and given its own list, because reloadAlbumList() also runs it on a worker thread, where
// the model's members must not be touched.
AlbumGridModel::AlbumsWithTexts AlbumGridModel::withSearchTexts(QList<LibraryAlbum> albums)
{
    AlbumsWithTexts loaded;
    loaded.texts.reserve(albums.size());
    for (const LibraryAlbum &album : albums)
        loaded.texts.append(albumSearchTexts(album));
    // Moved only after the loop, which still reads the albums.
    loaded.albums = std::move(albums);
    return loaded;
}

void AlbumGridModel::installAlbums(AlbumsWithTexts loaded)
{
    beginResetModel();
    // Computed from the incoming lists before they are moved into the members. m_shown is not
    // reset, so a grid scrolled to 150 cells still offers up to 150 after another sort.
    m_visible = passingPositions(loaded.albums, loaded.texts);
    m_all = std::move(loaded.albums);
    m_texts = std::move(loaded.texts);
    endResetModel();
    Q_EMIT countChanged();
}

void AlbumGridModel::replaceAlbumsInPlace(AlbumsWithTexts loaded)
{
    QList<int> visible = passingPositions(loaded.albums, loaded.texts);
    const int newRows = int(std::min<qsizetype>(m_shown, visible.size()));
    // The row test compares the old lists with the loaded ones, so it has to run before the last
    // function moves the loaded lists into the members.
    replaceRowsInPlace(
        count(), newRows, 0,
        [&](int row) {
            return !sameCell(m_all.at(m_visible.at(row)), loaded.albums.at(visible.at(row)));
        },
        [&] {
            m_all = std::move(loaded.albums);
            m_texts = std::move(loaded.texts);
            m_visible = std::move(visible);
        });
    // Sent even when count() is the same, because visibleCount shares the signal: after a first
    // screen of 90, a library of 2000 keeps count at 90 while visibleCount goes from 90 to 2000.
    Q_EMIT countChanged();
}

QList<int> AlbumGridModel::passingPositions(const QList<LibraryAlbum> &albums,
                                            const QList<AlbumSearchTexts> &texts) const
{
    const int divisor = ratingDivisor(currentServerType());
    QList<int> visible;
    visible.reserve(albums.size());
    // Positions are added in rising order, so the visible albums keep the sort order of the list
    // without being sorted again.
    for (int i = 0; i < albums.size(); ++i)
        if (albumPassesFilter(m_filter, divisor, albums.at(i), texts.at(i).title) &&
            albumPassesSearch(m_query, texts.at(i)))
            visible.append(i);
    return visible;
}

void AlbumGridModel::refilter()
{
    QList<int> visible = passingPositions(m_all, m_texts);
    if (visible == m_visible)
        return;
    // Cells that stay keep their delegates: only the rows whose album changed
    // are told so, and the grid grows or shrinks at its end.
    const int newRows = int(std::min<qsizetype>(m_shown, visible.size()));
    // Comparing positions is enough here, unlike in replaceAlbumsInPlace(), because m_all does not
    // change: the same position is the same album.
    replaceRowsInPlace(
        count(), newRows, 0, [&](int row) { return m_visible.at(row) != visible.at(row); },
        [&] { m_visible = std::move(visible); });
    Q_EMIT countChanged();
}

void AlbumGridModel::setAlbumSortType(int sort)
{
    const SortType chosen = SortType(sort);
    if (!AppSettings::isLoaded() || chosen == AppSettings::sortType().albumSortType)
        return;
    // Stored before the signal and the reload, as sortMenu() and reloadAlbumList() both read the
    // order back from the settings.
    AppSettings::sortType().albumSortType = chosen;
    saveSortTypeSettings();
    Q_EMIT sortChanged();
    reload();
}

void AlbumGridModel::scrolled(double distanceToEnd)
{
    if (distanceToEnd <= loadMoreDistance)
        loadMore();
}

void AlbumGridModel::loadMore()
{
    const int before = count();
    if (before >= m_visible.size())
        return;
    // m_shown may pass the end of the list, and count() caps it. With 90 shown of 120 it becomes
    // 150, count() gives 120, and rows 90 to 119 are announced.
    m_shown += shownStep;
    beginInsertRows({}, before, count() - 1);
    endInsertRows();
    Q_EMIT countChanged();
}

void AlbumGridModel::chooseFilter(int action)
{
    QString sheet;
    switch (AlbumFilterAction(action)) {
    case AlbumFilterAction::starred:
        setFilter(FilterCondition::favorite());
        return;
    case AlbumFilterAction::clear:
        setFilter(std::nullopt);
        return;
    case AlbumFilterAction::rating:
        sheet = u"rating"_s;
        break;
    case AlbumFilterAction::decade:
        sheet = u"decade"_s;
        break;
    case AlbumFilterAction::albumType:
        sheet = u"albumType"_s;
        break;
    }
    // A number from QML that matches no action leaves the name empty, and nothing happens.
    if (sheet.isEmpty())
        return;
    // The name is captured by value, since the local is gone when the timer fires.
    shellTimers().runAfter(std::chrono::milliseconds(sheetDelayMs), this,
                           [this, sheet] { Q_EMIT sheetRequested(sheet); });
}

void AlbumGridModel::chooseStars(int stars)
{
    setFilter(FilterCondition::stars(stars));
}

void AlbumGridModel::chooseDecade(int firstYear)
{
    setFilter(FilterCondition::decade(YearRange::decadeOf(firstYear)));
}

void AlbumGridModel::chooseAlbumType(int kind)
{
    // The number comes from QML, so it is checked before the cast; others keep the present filter.
    // The test relies on the enum's order: a new type must lie between these two to be accepted.
    if (kind >= int(AlbumType::track) && kind <= int(AlbumType::compilation))
        setFilter(FilterCondition::albumType(AlbumType(kind)));
}

QString AlbumGridModel::albumLocation(int row) const
{
    // The limit is count(), as in data(), so a row not yet shown has no location.
    if (row < 0 || row >= count())
        return QString();
    return songListPageLocation(albumRouteArgs(m_all.at(m_visible.at(row)), isChineseLocale()));
}

void AlbumGridModel::replaceAlbum(const LibraryAlbum &album)
{
    for (int i = 0; i < m_all.size(); ++i) {
        if (m_all.at(i).id != album.id)
            continue;
        m_all[i] = album;
        // Rebuilt together with the album, or a later search would still match the old texts.
        // m_visible is left alone: an album that no longer passes the filter stays until the next
        // pass.
        m_texts[i] = albumSearchTexts(album);
        // The cell stays where it is, so the grid keeps its place.
        const qsizetype row = m_visible.indexOf(i);
        // The row is -1 when the album is filtered out, and from count() on the view does not know
        // it yet; neither has a cell to update.
        if (row >= 0 && row < count())
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
        return;
    }
}
