/*
 * Drives one search page: queries the library for the current text, hands the song rows to the
 * attached source and keeps the albums and artists with the cards built from them. start()
 * searches the text set from the route's keyword, a history chip replaces that text first, and
 * both run runLocalSearch(). That is a coroutine, so searches can overlap; m_lastSearched holds
 * the newest text, and a search that resumes and finds a different one there stops without
 * touching the page.
 */
#include "searchpagemodel.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "searchhistory.h"
#include "ui/appstate/shellevents.h"
#include "ui/components/coverimagestate.h"
#include "ui/home/homesectionsmodel.h"
#include "ui/library/artistopening.h"
#include "ui/library/songlistpageargs.h"
#include "ui/library/songsourcemodel.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/router.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QVariantMap albumCard(const LibraryAlbum &album)
{
    const QString artists = album.artists.join(u'/');
    CoverKey key;
    key.type = CoverType::album;
    key.id = album.id;
    key.coverArtId = album.coverArtId;
    key.title = album.title;
    key.artistNames = artists;
    return {
        {u"coverKey"_s, coverKeyToMap(key)}, {u"title"_s, album.title}, {u"subtitle"_s, artists}};
}

QVariantMap artistCard(const LibraryArtist &artist)
{
    return {{u"coverKey"_s, coverKeyToMap(artistCoverKey(artist))},
            {u"title"_s, artist.name},
            {u"initial"_s, artist.name.left(1).toUpper()}};
}

} // namespace

// The text is taken by value so that it lives in the coroutine's frame across the three waits.
QCoro::Task<SearchResults> searchLibrary(QString text)
{
    SearchResults results;
    results.songs = co_await searchSongRows(text);
    results.albums = co_await searchAlbums(text);
    results.artists = co_await searchArtists(text);
    co_return results;
}

SearchPageModel::SearchPageModel(QObject *parent) : QObject(parent)
{
    EventBus &bus = AppRuntime::eventBus();
    m_itemUpdated =
        bus.listen<LibraryItemUpdatedEvent>(this, [this](const LibraryItemUpdatedEvent &e) {
            // get_if gives null when the record is another kind of item, and the event is then
            // passed over.
            const LibrarySong *song = std::get_if<LibrarySong>(&e.record);
            if (song && m_source)
                m_source->replaceSong(*song);
        });
    m_routeChanged = bus.listen<RouteChangedEvent>(
        this, [this](const RouteChangedEvent &) { leaveMultiSelect(); });
    connect(&SearchHistory::instance(), &SearchHistory::entriesChanged, this,
            &SearchPageModel::changed);
}

SearchPageModel::~SearchPageModel()
{
    // Both handlers use this object, so they are cancelled before its members are destroyed.
    m_itemUpdated.cancel();
    m_routeChanged.cancel();
}

void SearchPageModel::setKeyword(const QString &keyword)
{
    if (m_keywordSet)
        return;
    // A flag of its own, because an empty keyword also counts as set and must block later ones.
    m_keywordSet = true;
    m_keyword = keyword;
    m_searchText = keyword;
    Q_EMIT keywordChanged();
    Q_EMIT changed();
}

void SearchPageModel::setSource(SongSourceModel *source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (m_source)
        m_source->setType(SongSourceType::search);
    Q_EMIT sourceChanged();
}

void SearchPageModel::setOverlay(QObject *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT sourceChanged();
}

void SearchPageModel::componentComplete()
{
    if (m_source)
        m_source->setType(SongSourceType::search);
}

bool SearchPageModel::showHistory() const
{
    // All three must hold: no text to search, no search running and at least one entry. Choosing a
    // chip sets m_searchText, which hides the chips.
    return m_searchText.isEmpty() && !m_searching && !history().isEmpty();
}

QStringList SearchPageModel::history() const
{
    return SearchHistory::instance().entries();
}

// Rebuilds both card lists in the order of the result lists, so a card's index is also its index
// in m_results; openArtist() and albumLocation() depend on that. Passing nullopt empties the
// cards.
void SearchPageModel::setResults(std::optional<SearchResults> results)
{
    m_results = std::move(results);
    m_artistCards.clear();
    m_albumCards.clear();
    if (m_results) {
        m_artistCards.reserve(m_results->artists.size());
        for (const LibraryArtist &artist : m_results->artists)
            m_artistCards.append(artistCard(artist));
        m_albumCards.reserve(m_results->albums.size());
        for (const LibraryAlbum &album : m_results->albums)
            m_albumCards.append(albumCard(album));
    }
    Q_EMIT cardsChanged();
}

void SearchPageModel::start()
{
    // After the first frame, so the page shows before the query runs.
    QTimer::singleShot(0, this, [this] { fireAndForget(runLocalSearch(), u"搜索失败："_s); });
}

QCoro::Task<> SearchPageModel::runLocalSearch()
{
    if (m_searchText.isEmpty()) {
        m_searching = false;
        m_searched = false;
        Q_EMIT changed();
        co_return;
    }
    // Searching the same text again keeps the results already shown.
    if (m_searchText == m_lastSearched)
        co_return;
    // The page can be destroyed while a query is awaited. After each wait self is tested first,
    // since reading m_lastSearched through a deleted page would be invalid.
    QPointer<SearchPageModel> self(this);
    // A copy, because a history chip can change m_searchText during a wait.
    const QString text = m_searchText;
    // Set before the first wait, so that an older search for another text sees it on resuming and
    // gives up.
    m_lastSearched = text;
    m_searching = true;
    m_searched = false;
    setResults(std::nullopt);
    m_songCount = 0;
    m_artistImages.clear();
    if (m_source)
        m_source->setRows({});
    Q_EMIT changed();
    Q_EMIT resultsReset();

    // A short text finds most of a large library: its first rows show while
    // the rest is read, as a first page, so that a tap meanwhile plays the
    // whole result and not these rows alone.
    QList<SongRow> songs = co_await searchSongRows(text, SongSourceModel::firstPageSize);
    if (!self || text != m_lastSearched)
        co_return;
    // Statements, not a conditional expression: g++ 12 frees the value of a
    // ?: that holds a co_await before it is used.
    const bool paged = songs.size() >= SongSourceModel::firstPageSize;
    // Fewer rows than the limit are the whole result and are shown once, as complete. A count
    // equal to the limit cannot tell whether more exist, so the full query runs even if it finds
    // the same rows.
    if (paged) {
        showSongs(text, std::move(songs), false);
        songs = co_await searchSongRows(text);
        if (!self || text != m_lastSearched)
            co_return;
    }
    // A first page shown is always followed by the whole list, even an empty one.
    if (paged || !songs.isEmpty())
        showSongs(text, std::move(songs), true);
    // The songs member stays empty here, which is why the test below also looks at m_songCount.
    // Songs without albums or artists still set a result, with empty lists; if nothing at all was
    // found m_results stays null and noData() becomes true.
    SearchResults found;
    found.albums = co_await searchAlbums(text);
    if (!self || text != m_lastSearched)
        co_return;
    found.artists = co_await searchArtists(text);
    // A newer search owns the flags and the results now.
    if (!self || text != m_lastSearched)
        co_return;
    m_searching = false;
    m_searched = true;
    // The source holds the songs; the page keeps the cards' lists.
    if (m_songCount > 0 || !found.isEmpty()) {
        // One empty slot per artist, made before setResults() announces the cards, so that a card
        // reporting its picture at once finds its slot.
        m_artistImages = QList<std::optional<QString>>(found.artists.size());
        setResults(std::move(found));
    }
    Q_EMIT changed();
}

void SearchPageModel::showSongs(const QString &text, QList<SongRow> rows, bool complete)
{
    // Counted before the rows are moved into the source, which may leave the list empty.
    m_songCount = rows.size();
    if (m_source) {
        m_source->setSourceId(text);
        m_source->setRows(std::move(rows), complete);
    }
    Q_EMIT changed();
}

void SearchPageModel::searchHistoryEntry(int index)
{
    const QStringList entries = history();
    if (index < 0 || index >= entries.size())
        return;
    m_searchText = entries.at(index);
    Q_EMIT changed();
    fireAndForget(runLocalSearch(), u"搜索失败："_s);
}

void SearchPageModel::removeHistoryEntry(int index)
{
    if (!SearchHistory::instance().removeAt(index))
        return;
    // The cast gives null for a missing overlay or one of another type; the entry is removed all
    // the same, only without a toast.
    if (auto *overlay = qobject_cast<ModalOverlayNotifier *>(m_overlay))
        overlay->closeOverlayWithSuccessToast(pickText(u"删除成功"_s, u"Delete Success"_s));
}

void SearchPageModel::clearHistory()
{
    SearchHistory::instance().clear();
}

void SearchPageModel::setArtistImage(int index, const QString &file)
{
    // An empty file name leaves the slot as it was, and an index beyond the current artists, such
    // as one reported after a new search cleared the slots, is dropped.
    if (index >= 0 && index < m_artistImages.size() && !file.isEmpty())
        m_artistImages[index] = file;
}

void SearchPageModel::openArtist(int index)
{
    if (!m_results || index < 0 || index >= m_results->artists.size())
        return;
    leaveMultiSelect();
    // value() gives an empty optional when the artist has no picture yet, so the page can open
    // before the image arrives.
    fireAndForget(openArtistFromList(artistOpenView(qmlEngine(this)), m_results->artists.at(index),
                                     m_artistImages.value(index)),
                  u"打开歌手失败："_s);
}

QString SearchPageModel::albumLocation(int index) const
{
    if (!m_results || index < 0 || index >= m_results->albums.size())
        return {};
    return songListPageLocation(albumRouteArgs(m_results->albums.at(index), isChineseLocale()));
}

void SearchPageModel::openAlbum(int index)
{
    const QString location = albumLocation(index);
    if (location.isEmpty())
        return;
    leaveMultiSelect();
    Router::instance().push(location);
}

void SearchPageModel::leaveMultiSelect()
{
    // The source offers a toggle, so the state is tested first; otherwise leaving would switch
    // selection on.
    if (m_source && m_source->multiSelect())
        m_source->toggleMultiSelect();
}
