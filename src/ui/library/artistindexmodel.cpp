/*
 * Keeps two lists: the whole sorted library, and the rows shown, which are derived from it. A
 * reload fills the first; the filter and search setters only derive the rows again, without asking
 * for the artists anew. The view, the letter lookup and opening an artist all read the rows, so a
 * row number holds only until the next rebuild. An update event for a single artist patches both
 * lists in place instead of rebuilding.
 */
#include "artistindexmodel.h"

#include "artistopening.h"
#include "core/appruntime.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/musicserversettings.h"
#include "ui/components/coverimagestate.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QString firstCharacter(const QString &name)
{
    if (name.isEmpty())
        return u"#"_s;
    // A character beyond the first plane takes two code units.
    return name.left(name.at(0).isHighSurrogate() ? 2 : 1);
}

} // namespace

ArtistIndexModel::ArtistIndexModel(QObject *parent) : InPlaceListModel(parent)
{
    // The top row is there before any load, so the rows are never empty and the artists start at
    // row 1.
    m_rows.append({artistIndexTop()});
    m_itemUpdated = AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
        this, [this](const LibraryItemUpdatedEvent &e) {
            // The event's record can hold other kinds of item; those are passed over.
            if (const LibraryArtist *artist = std::get_if<LibraryArtist>(&e.record))
                replaceArtist(*artist);
        });
}

int ArtistIndexModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant ArtistIndexModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LibraryArtist &artist = m_rows.at(index.row()).artist;
    switch (role) {
    case KindRole:
        return artist.listTag.value_or(u"artist"_s);
    case ArtistIdRole:
        return artist.id;
    case NameRole:
        return artist.name;
    case InitialRole:
        return firstCharacter(artist.name);
    case CoverKeyRole:
        // A row with a list tag stands for no artist, so it gives an empty map rather than a key
        // without an artist behind it.
        return artist.listTag ? QVariant(QVariantMap()) : coverKeyToMap(artistCoverKey(artist));
    case SongCountTextRole:
        // The test is for a count being present, not for its value: an artist with 0 songs shows
        // "0", one without a count shows nothing.
        return showSongCount() && artist.songCount ? QString::number(*artist.songCount) : QString();
    case IndexTagRole:
        return artist.indexType;
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtistIndexModel::roleNames() const
{
    return {{KindRole, "kind"},         {ArtistIdRole, "artistId"},
            {NameRole, "name"},         {InitialRole, "initial"},
            {CoverKeyRole, "coverKey"}, {SongCountTextRole, "songCountText"},
            {IndexTagRole, "indexTag"}};
}

void ArtistIndexModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // The text property follows each edit, but the rows depend on the query made from it: an edit
    // that yields the same query rebuilds nothing.
    const QString query = browseSearchQuery(text);
    if (query == m_query)
        return;
    m_query = query;
    rebuildRows();
}

QString ArtistIndexModel::headerControl() const
{
    switch (artistHeaderControl(currentServerType())) {
    case ArtistHeaderControl::rating:
        return u"rating"_s;
    case ArtistHeaderControl::starred:
        return u"starred"_s;
    case ArtistHeaderControl::none:
        break;
    }
    return QString();
}

bool ArtistIndexModel::showSongCount() const
{
    return currentServerType() == MusicServerType::navidrome;
}

void ArtistIndexModel::setFilter(std::optional<FilterCondition> filter)
{
    if (filter == m_filter)
        return;
    m_filter = std::move(filter);
    // Sent before the rows are rebuilt, so a directly connected listener still sees the old rows;
    // countChanged marks the new ones.
    Q_EMIT filterChanged();
    rebuildRows();
}

QVariantList ArtistIndexModel::ratingMenu() const
{
    // The position in this list is what chooseRating takes back, so entries must not be left out
    // or reordered here.
    QVariantList list;
    for (const ArtistRatingEntry &entry : artistRatingEntries(m_filter))
        list.append(QVariantMap{{u"action"_s, int(entry.action)},
                                {u"title"_s, entry.title},
                                {u"value"_s, entry.value},
                                {u"icon"_s, entry.icon},
                                {u"enabled"_s, entry.enabled}});
    return list;
}

void ArtistIndexModel::reload()
{
    fireAndForget(reloadArtistList(), u"加载歌手列表失败："_s);
}

QCoro::Task<> ArtistIndexModel::reloadArtistList()
{
    // The model can be destroyed while the read is awaited. This pointer lives in the coroutine's
    // frame and is checked before any member is touched again.
    QPointer<ArtistIndexModel> self(this);
    m_loading = true;
    Q_EMIT loadingChanged();
    // Stays unset when the read throws, which keeps the old list. An empty list is a success and
    // leaves just the top row.
    std::optional<QList<LibraryArtist>> artists;
    try {
        artists = co_await getAllArtists();
    } catch (const std::exception &error) {
        logError(u"加载歌手列表失败："_s + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    if (artists) {
        QList<ArtistIndexEntry> entries;
        entries.reserve(artists->size());
        for (LibraryArtist &artist : *artists)
            entries.append({std::move(artist)});
        // Sorting has to come before the lower-case names are taken: name i belongs to entry i,
        // and the search relies on that pairing.
        sortArtistIndexEntries(entries);
        m_lowerNames.clear();
        m_lowerNames.reserve(entries.size());
        for (const ArtistIndexEntry &entry : entries)
            m_lowerNames.append(entry.artist.name.toLower());
        m_entries = std::move(entries);
        // The files reported for the old list go with it; coverFileOf gives none for an artist
        // until setCoverFile is called again.
        m_coverFiles.clear();
        rebuildRows();
    }
    m_loading = false;
    Q_EMIT loadingChanged();
}

void ArtistIndexModel::rebuildRows()
{
    const int divisor = ratingDivisor(currentServerType());
    QList<ArtistIndexEntry> rows;
    rows.append({artistIndexTop()});
    for (int i = 0; i < m_entries.size(); ++i)
        if (artistPassesFilter(m_filter, divisor, m_entries.at(i).artist) &&
            artistPassesSearch(m_query, m_lowerNames.at(i)))
            rows.append(m_entries.at(i));
    // With three artists of which one passes, the rows are top, artist, bottom; when none passes,
    // the top row stands alone.
    if (rows.size() > 1)
        rows.append({artistIndexBottom()});
    // The top row stays, so the search field in it keeps its focus and text;
    // rows that show the same artist keep their delegates.
    const auto same = [](const ArtistIndexEntry &a, const ArtistIndexEntry &b) {
        // Added rows are told apart by their tag and artists by their id, so a changed name or
        // rating does not make a row a different one.
        return a.artist.listTag == b.artist.listTag && a.artist.id == b.artist.id;
    };
    // The comparison reads the old and the new rows, so it is valid only until the last callback
    // has moved the new ones into m_rows.
    replaceRowsInPlace(
        int(m_rows.size()), int(rows.size()), 1,
        [&](int row) { return !same(m_rows.at(row), rows.at(row)); },
        [&] { m_rows = std::move(rows); });
    // Sent even when the number of rows is unchanged, because indexLetters notifies through it too
    // and the letters may differ.
    Q_EMIT countChanged();
}

void ArtistIndexModel::chooseRating(int entry)
{
    // Built from the current filter just as ratingMenu builds it, so the position means the same
    // entry. This is a local list, untouched when setFilter changes the filter below.
    const QList<ArtistRatingEntry> entries = artistRatingEntries(m_filter);
    if (entry < 0 || entry >= entries.size() || !entries.at(entry).enabled)
        return;
    switch (entries.at(entry).action) {
    case ArtistRatingAction::starred:
        setFilter(artistStarredFilter());
        break;
    case ArtistRatingAction::stars:
        setFilter(FilterCondition::stars(entries.at(entry).value));
        break;
    case ArtistRatingAction::clear:
        setFilter(std::nullopt);
        break;
    case ArtistRatingAction::title:
        break;
    }
}

void ArtistIndexModel::toggleStarred()
{
    // A stars filter counts as a filter too: the first press clears it, and the next one sets the
    // starred filter.
    setFilter(m_filter ? std::nullopt : std::optional(artistStarredFilter()));
}

int ArtistIndexModel::rowForLetter(const QString &letter) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).tag() == letter)
            return i;
    return -1;
}

const LibraryArtist *ArtistIndexModel::artistAt(int row) const
{
    // The pointer leads into m_rows and is valid only until the rows change; callers copy what
    // they need before that.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).isSynthetic())
        return nullptr;
    return &m_rows.at(row).artist;
}

void ArtistIndexModel::setCoverFile(int row, const QString &file)
{
    if (const LibraryArtist *artist = artistAt(row); artist && !file.isEmpty())
        m_coverFiles.insert(artist->id, file);
}

std::optional<QString> ArtistIndexModel::coverFileOf(const QString &artistId) const
{
    const auto it = m_coverFiles.constFind(artistId);
    return it == m_coverFiles.cend() ? std::nullopt : std::optional(*it);
}

void ArtistIndexModel::open(int row)
{
    const LibraryArtist *artist = artistAt(row);
    if (!artist)
        return;
    // The coroutine takes the artist by value, so a rebuild while the picture is being read does
    // not affect the opening.
    fireAndForget(
        openArtistFromList(artistOpenView(qmlEngine(this)), *artist, coverFileOf(artist->id)),
        u"打开歌手失败："_s);
}

QString ArtistIndexModel::nameAt(int row) const
{
    const LibraryArtist *artist = artistAt(row);
    return artist ? artist->name : QString();
}

// Updates the artist where it stands, without sorting or filtering again: an artist whose new
// rating no longer passes the filter keeps its row until the next rebuild. An id not in the list
// is ignored, not added.
void ArtistIndexModel::replaceArtist(const LibraryArtist &artist)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).artist.id != artist.id)
            continue;
        // A record from the server may carry no index tag: the entry keeps
        // the one it is sorted by.
        const QString tag = m_entries.at(i).artist.indexType;
        m_entries[i].artist = artist;
        m_entries[i].artist.indexType = tag;
        m_lowerNames[i] = artist.name.toLower();
        // Row 0 is the top row. An artist hidden by the filter or the search has no row, so just
        // its stored entry changes and no signal is sent.
        for (int row = 1; row < m_rows.size(); ++row)
            if (!m_rows.at(row).isSynthetic() && m_rows.at(row).artist.id == artist.id) {
                m_rows[row] = m_entries.at(i);
                Q_EMIT dataChanged(index(row), index(row));
                break;
            }
        return;
    }
}
