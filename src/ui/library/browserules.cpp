/*
 * Decides what the album grid and the artist index show and what their menus offer, in free
 * functions that keep no state between calls. Searches are plain substring tests without case
 * folding, so the query and the texts it meets must both be lower-cased beforehand. The menu
 * builders read the active filter to tick or disable entries, and the server kind to leave out or
 * disable what does not apply. The artist index has to be sorted before its letters are taken from
 * it.
 */
#include "browserules.h"

#include "core/localization.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

QString browseSearchQuery(const QString &text)
{
    QString query;
    query.reserve(text.size());
    // Every blank goes, inner ones too: "A b C" becomes "abc". The full-width space U+3000 counts
    // as white space here as well.
    for (const QChar c : text)
        if (!c.isSpace())
            query.append(c);
    return query.toLower();
}

// --- albums ----------------------------------------------------------------------

AlbumSearchTexts albumSearchTexts(const LibraryAlbum &album)
{
    return {album.title.toLower(), album.artists.join(u'/').toLower(),
            album.albumArtists.join(u'/').toLower()};
}

QString albumArtistLine(const LibraryAlbum &album)
{
    return (album.albumArtists.isEmpty() ? album.artists : album.albumArtists).join(u'/');
}

bool albumPassesFilter(const std::optional<FilterCondition> &filter, int divisor,
                       const LibraryAlbum &album, const QString &lowerTitle)
{
    if (!filter)
        return true;
    const FilterCondition &f = *filter;
    // Each test below needs the filter type, the comparison and the kind of value held to fit
    // together. A condition that matches none of them reaches the end and lets the album pass.
    if (f.type == FilterType::favorite && f.compareType == CompareType::eq)
        return album.starred.has_value();
    if (f.type == FilterType::stars && f.compareType == CompareType::eq)
        if (const int *stars = std::get_if<int>(&f.value))
            return int(std::trunc(album.rating / std::max(divisor, 1))) == *stars;
    if (f.type == FilterType::decade && f.compareType == CompareType::between)
        if (const YearRange *range = std::get_if<YearRange>(&f.value))
            return album.year >= range->min && album.year <= range->max;
    if (f.type == FilterType::albumType && f.compareType == CompareType::eq)
        if (const AlbumType *kind = std::get_if<AlbumType>(&f.value)) {
            // The live test works on the lower-cased title, so "Concert (Live)" matches. An album
            // of 100 songs is not yet a compilation; one of 101 is.
            switch (*kind) {
            case AlbumType::live:
                return lowerTitle.contains(u"(live)"_s) || lowerTitle.contains(u"（live）"_s);
            case AlbumType::track:
                return album.songCount == 1;
            case AlbumType::compilation:
                return album.songCount > 100;
            }
        }
    return true;
}

bool albumPassesSearch(const QString &query, const AlbumSearchTexts &texts)
{
    // The artist texts are joined, so a query with a slash, such as "a/b", can match across two
    // neighbouring names. An empty query passes every album.
    return query.isEmpty() || texts.title.contains(query) || texts.artists.contains(query) ||
           texts.albumArtists.contains(query);
}

QList<AlbumFilterEntry> albumFilterEntries(const std::optional<FilterCondition> &filter,
                                           MusicServerType server)
{
    QList<AlbumFilterEntry> entries;
    // Disabled while the favorite filter is already on, since choosing it again would change
    // nothing.
    if (server != MusicServerType::audioStation)
        entries.append({AlbumFilterAction::starred, pickText(u"已收藏"_s, u"Starred"_s),
                        !(filter && filter->type == FilterType::favorite)});
    if (server == MusicServerType::subsonic || server == MusicServerType::navidrome ||
        server == MusicServerType::plex)
        entries.append(
            {AlbumFilterAction::rating, pickText(u"按评分筛选"_s, u"Filter by Rating"_s)});
    entries.append({AlbumFilterAction::decade, pickText(u"按年代筛选"_s, u"Filter by Decade"_s)});
    entries.append(
        {AlbumFilterAction::albumType, pickText(u"按专辑类型筛选"_s, u"Filter by Album Type"_s)});
    entries.append(
        {AlbumFilterAction::clear, pickText(u"清除筛选"_s, u"Clear Filter"_s), filter.has_value()});
    return entries;
}

QList<BrowseSheetRow> albumRatingRows(const std::optional<FilterCondition> &filter)
{
    // Null unless the filter is by stars and holds an int, so another kind of filter ticks no row.
    // The pointer refers into the caller's filter and is used only during this call.
    const int *active =
        filter && filter->type == FilterType::stars ? std::get_if<int>(&filter->value) : nullptr;
    QList<BrowseSheetRow> rows;
    for (int n = 5; n >= 1; --n) {
        const QString title = n == 1 ? pickText(u"1 星"_s, u"1 Star"_s)
                                     : QString::number(n) + pickText(u" 星"_s, u" Stars"_s);
        rows.append({title, n, active && *active == n});
    }
    return rows;
}

QList<BrowseSheetRow> albumDecadeRows(const std::optional<FilterCondition> &filter, int currentYear)
{
    const YearRange *active = filter && filter->type == FilterType::decade
                                  ? std::get_if<YearRange>(&filter->value)
                                  : nullptr;
    QList<BrowseSheetRow> rows;
    // Starts at the decade of the current year and goes back to 1970: 2024 gives 2020, 2010, 2000,
    // 1990, 1980 and 1970. A year before 1970 gives no rows. Only the lower end of the active
    // range decides the tick.
    for (int first = currentYear - currentYear % 10; first >= 1970; first -= 10)
        rows.append({QString::number(first) + pickText(u" 年代"_s, u" Decade"_s), first,
                     active && active->min == first});
    return rows;
}

QList<BrowseSheetRow> albumTypeRows(const std::optional<FilterCondition> &filter,
                                    MusicServerType server)
{
    const AlbumType *active = filter && filter->type == FilterType::albumType
                                  ? std::get_if<AlbumType>(&filter->value)
                                  : nullptr;
    const bool counts = server == MusicServerType::subsonic ||
                        server == MusicServerType::navidrome || server == MusicServerType::jellyfin;
    // The tick and the enabled state are independent, so an active type stays ticked even where
    // its row is disabled. The value is the enum's number, to be cast back by whoever reads the
    // row.
    const auto row = [&](const QString &title, AlbumType kind, bool enabled) {
        return BrowseSheetRow{title, int(kind), active && *active == kind, enabled};
    };
    return {row(pickText(u"现场"_s, u"Live"_s), AlbumType::live, true),
            row(pickText(u"单曲和 EP"_s, u"Single & EP"_s), AlbumType::track, counts),
            row(pickText(u"合集"_s, u"Compilation"_s), AlbumType::compilation, counts)};
}

QList<AlbumSortEntry> albumSortEntries(SortType stored)
{
    // Both release date entries carry this same title; only their sort and direction tell them
    // apart.
    const QString releaseDate = pickText(u"按发行时间排序"_s, u"Sort by Release Date"_s);
    QList<AlbumSortEntry> entries{
        {SortType::addTimeAsc, pickText(u"按添加时间排序"_s, u"Sort by Add Time"_s), u"clock"_s,
         true},
        {SortType::addTimeDesc, pickText(u"按添加时间倒序"_s, u"Sort by Add Time Descending"_s),
         u"clock"_s, false},
        {SortType::nameAsc, pickText(u"按专辑名排序"_s, u"Sort by Album Name"_s), u"alpha"_s, true},
        {SortType::nameDesc, pickText(u"按专辑名倒序"_s, u"Sort by Album Name Descending"_s),
         u"alpha"_s, false},
        {SortType::artistAsc, pickText(u"按艺术家排序"_s, u"Sort by Artist"_s), u"alpha"_s, true},
        {SortType::artistDesc, pickText(u"按艺术家倒序"_s, u"Sort by Artist Descending"_s),
         u"alpha"_s, false},
        {SortType::publishTimeAsc, releaseDate, u"calendar"_s, true},
        {SortType::publishTimeDesc, releaseDate, u"calendar"_s, false},
    };
    // The flags are set in one pass after the list is built, so an entry's place in the list has
    // no effect on which one is disabled.
    for (AlbumSortEntry &entry : entries)
        entry.enabled = entry.sort != stored;
    return entries;
}

// --- artists ---------------------------------------------------------------------

namespace {

LibraryArtist syntheticArtist(const QString &tag, const QString &listTag)
{
    LibraryArtist artist;
    // The index type decides where the row sorts, while the list tag is what isSynthetic() tests
    // to tell it from a real artist.
    artist.indexType = tag;
    artist.listTag = listTag;
    return artist;
}

} // namespace

LibraryArtist artistIndexTop()
{
    // In plain text order "." comes before digits and letters, which puts this row ahead of
    // artists tagged with those.
    return syntheticArtist(u"."_s, u"top"_s);
}

LibraryArtist artistIndexBottom()
{
    // Artists may carry the "#" tag too, and equal tags keep their order, so this row ends up last
    // only if it is added after them.
    return syntheticArtist(u"#"_s, u"bottom"_s);
}

void sortArtistIndexEntries(QList<ArtistIndexEntry> &entries)
{
    // The entries are large: sort their positions, then move each once.
    QList<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&entries](int a, int b) {
        const QString &tagA = entries.at(a).tag();
        const QString &tagB = entries.at(b).tag();
        const bool aLast = tagA == u'#';
        const bool bLast = tagB == u'#';
        // In plain text order "#" would come before "." and the letters, so it is handled apart:
        // "B", "#", ".", "A" sorts to ".", "A", "B", "#". Two "#" tags compare as equal, which the
        // sort needs for a consistent order and which keeps them as they came.
        if (aLast || bLast)
            return !aLast && bLast;
        return tagA < tagB;
    });
    QList<ArtistIndexEntry> sorted;
    sorted.reserve(entries.size());
    // The positions are a permutation, so no entry is moved from twice. The moves must wait until
    // sorting is done, because the comparison reads the tags from these entries.
    for (const int position : order)
        sorted.append(std::move(entries[position]));
    entries = std::move(sorted);
}

bool artistPassesFilter(const std::optional<FilterCondition> &filter, int divisor,
                        const LibraryArtist &artist)
{
    if (!filter)
        return true;
    // Whole stars by integer division: a rating of 7 with divisor 2 counts as 3. The divisor is
    // raised to at least 1 here too.
    if (filter->type == FilterType::stars && filter->compareType == CompareType::eq)
        if (const int *stars = std::get_if<int>(&filter->value))
            return artist.rating.value_or(0) / std::max(divisor, 1) == *stars;
    // Unlike in the album filter, the comparison is not looked at here: any favorite condition
    // asks for a starred time.
    if (filter->type == FilterType::favorite)
        return artist.starred.has_value();
    return true;
}

bool artistPassesSearch(const QString &query, const QString &lowerName)
{
    return query.isEmpty() || lowerName.contains(query);
}

FilterCondition artistStarredFilter()
{
    return {FilterType::favorite, CompareType::eq, 5};
}

QStringList artistIndexLetters(const QList<ArtistIndexEntry> &rows)
{
    QStringList letters;
    // Only the previous letter is compared, so the rows must already be sorted: tags A, A, B give
    // A, B, but A, B, A would list A twice.
    for (const ArtistIndexEntry &row : rows)
        if (letters.isEmpty() || letters.constLast() != row.tag())
            letters.append(row.tag());
    return letters;
}

ArtistHeaderControl artistHeaderControl(MusicServerType server)
{
    switch (server) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::plex:
        return ArtistHeaderControl::rating;
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return ArtistHeaderControl::starred;
    case MusicServerType::audioStation:
        // Leaves the switch for the shared result below, no control at all.
        break;
    }
    return ArtistHeaderControl::none;
}

int artistRatingIconLevel(const std::optional<FilterCondition> &filter)
{
    if (!filter)
        return 0;
    // A filter whose value is not an int gives null here and so level 2, as does an int outside 1
    // to 4: 3 gives level 1 and 5 gives level 2.
    const int *value = std::get_if<int>(&filter->value);
    return value && *value >= 1 && *value <= 4 ? 1 : 2;
}

QList<ArtistRatingEntry> artistRatingEntries(const std::optional<FilterCondition> &filter)
{
    QList<ArtistRatingEntry> entries;
    entries.append({ArtistRatingAction::starred, pickText(u"已收藏"_s, u"Starred"_s), 0, 0,
                    !(filter && filter->type == FilterType::favorite)});
    // A heading for the star entries below it, disabled so that it cannot be chosen.
    entries.append(
        {ArtistRatingAction::title, pickText(u"按评分筛选"_s, u"Filter by Rating"_s), 0, 0, false});
    for (int n = 5; n >= 1; --n) {
        const QString title = n == 1 ? pickText(u"1 星"_s, u"1 Star"_s)
                                     : QString::number(n) + pickText(u" 星"_s, u" Stars"_s);
        entries.append({ArtistRatingAction::stars, title, n, n == 1 ? 0 : n == 5 ? 2 : 1});
    }
    // Can be chosen only while some filter is set, whatever its type.
    entries.append({ArtistRatingAction::clear, pickText(u"清除筛选"_s, u"Clear Filter"_s), 0, 0,
                    filter.has_value()});
    return entries;
}
