/*
 * Decides which songs of a list are shown and which of its rows are selected, working on plain
 * values so that a SongSource and the row model follow the same rules. visibleSongs lower-cases
 * the search text once, then puts the songs through passesFilter and, when there is a text,
 * passesSearch. A selection holds positions in that visible result, not in source.songs, so it has
 * a meaning only together with the filter and search text it was made under. The overload without
 * a divisor, and the selection functions that count through it, ask the current server for its
 * rating scale.
 */
#include "songsource.h"

#include "core/utils.h"
#include "servers/musicserverapi.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

SongSource initSongSource(std::optional<SongSourceType> type, QList<LibrarySong> songs,
                          std::optional<QString> id, std::optional<SongListPageArgs> headerArgs)
{
    SongSource source;
    source.type = type;
    source.songs = std::move(songs);
    source.id = std::move(id);
    source.headerArgs = std::move(headerArgs);
    return source;
}

QString songSourceKey(std::optional<SongSourceType> type, const std::optional<QString> &id)
{
    const QString text = type ? songSourceTypeText(*type) : QString();
    if (isBlank(id))
        return text;
    return text + u'=' + *id;
}

QString songSourceKey(const SongSource &source)
{
    return songSourceKey(source.type, source.id);
}

int ratingDivisor(std::optional<MusicServerType> server)
{
    if (!server)
        return 1;
    switch (*server) {
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
    case MusicServerType::plex:
        return 2;
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::audioStation:
        break;
    }
    return 1;
}

int currentRatingDivisor()
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    return ratingDivisor(api ? std::optional(api->serverType()) : std::nullopt);
}

bool passesFilter(const std::optional<FilterCondition> &filter, int divisor,
                  const FilterFields &song)
{
    if (!filter)
        return true;
    switch (filter->type) {
    case FilterType::favorite:
        return song.starred;
    case FilterType::multipleVersions: {
        // Either pair of brackets will do, plain or full-width, so "Song (Live)" passes; a pair
        // that mixes the two kinds does not match.
        static const QRegularExpression bracketed(u"\\(.*\\)|（.*）"_s);
        return song.title.contains(bracketed);
    }
    case FilterType::stars:
        // Integer division drops the half star: with divisor 2 the ratings 6 and 7 both count as 3
        // stars. A divisor below 1 is raised to 1, so it can't divide by zero.
        if (filter->compareType == CompareType::eq && std::holds_alternative<int>(filter->value))
            return song.rating / std::max(divisor, 1) == std::get<int>(filter->value);
        return true;
    case FilterType::decade:
        if (filter->compareType == CompareType::between &&
            std::holds_alternative<YearRange>(filter->value)) {
            const YearRange range = std::get<YearRange>(filter->value);
            // A song without a year counts as 1970 and so shows up in the decade 1970-1979.
            const int year = song.year.value_or(1970);
            return year >= range.min && year <= range.max;
        }
        return true;
    // The kind of album says nothing about a single song, so this filter lets every song through.
    case FilterType::albumType:
        break;
    }
    return true;
}

bool passesSearch(const QString &needle, const QString &title, const QString &artists,
                  const QString &album)
{
    return needle.isEmpty() || title.contains(needle) || artists.contains(needle) ||
           album.contains(needle);
}

QList<LibrarySong> visibleSongs(const SongSource &source, int divisor)
{
    const QString needle = source.searchText.toLower();
    QList<LibrarySong> visible;
    for (const LibrarySong &song : source.songs) {
        if (!passesFilter(source.filter, divisor,
                          {song.title, song.rating, song.year, song.starred.has_value()}))
            continue;
        // Testing the needle first spares the lower-casing and joining of every song when nothing
        // is searched.
        if (!needle.isEmpty() &&
            !passesSearch(needle, song.title.toLower(), song.artists.join(u'/').toLower(),
                          song.album.toLower()))
            continue;
        visible.append(song);
    }
    return visible;
}

QList<LibrarySong> visibleSongs(const SongSource &source)
{
    return visibleSongs(source, currentRatingDivisor());
}

QList<int> toggledSelection(const QList<int> &selected, int index)
{
    QList<int> next = selected;
    // A new position goes to the end, so the selection keeps the order of the taps: toggling 2 in
    // [4, 1] gives [4, 1, 2].
    if (next.contains(index))
        next.removeAll(index);
    else
        next.append(index);
    return next;
}

QList<int> toggledSelectAll(const QList<int> &selected, int visibleCount)
{
    if (allRowsSelected(selected, visibleCount))
        return {};
    QList<int> all(visibleCount);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

bool allRowsSelected(const QList<int> &selected, int visibleCount)
{
    // Only the sizes are compared, which is enough while the positions are distinct and inside the
    // visible rows; selectionWithin restores that after the rows shrink. With no rows, an empty
    // selection counts as all.
    return selected.size() == visibleCount;
}

QList<int> selectionWithin(const QList<int> &selected, int visibleCount)
{
    QList<int> kept;
    for (int index : selected)
        if (index >= 0 && index < visibleCount)
            kept.append(index);
    return kept;
}

void toggleSelected(SongSource &source, int index)
{
    source.selectedIndexes = toggledSelection(source.selectedIndexes, index);
}

void toggleSelectAll(SongSource &source)
{
    source.selectedIndexes =
        toggledSelectAll(source.selectedIndexes, int(visibleSongs(source).size()));
}

bool allSelected(const SongSource &source)
{
    return allRowsSelected(source.selectedIndexes, int(visibleSongs(source).size()));
}

QString compactCountText(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    if (n > 999999)
        return QString::number(double(n) / 1e6, 'f', 1) + u'm';
    // One decimal is kept: 12345 becomes 12.345 and prints as "12.3k".
    return QString::number(double(n) / 1e3, 'f', 1) + u'k';
}
