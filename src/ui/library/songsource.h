#pragma once

#include "core/enums.h"
#include "data/entities.h"
#include "playback/queuestate.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// A decade: min is the first year (a multiple of 10), max the last.
struct YearRange {
    int min = 0;
    int max = 9;
    static YearRange decadeOf(int firstYear) { return {firstYear, firstYear + 9}; }
    QString text() const { return QString::number(min) + u'-' + QString::number(max); }
    bool operator==(const YearRange &) const = default;
};

// What a list's filter menu narrows it to; replaced whole, never edited.
struct FilterCondition {
    FilterType type = FilterType::favorite;
    CompareType compareType = CompareType::eq;
    // A star count, a decade, true, or the kind of album.
    std::variant<int, YearRange, bool, AlbumType> value = true;

    static FilterCondition favorite() { return {FilterType::favorite, CompareType::eq, true}; }
    static FilterCondition multipleVersions()
    {
        return {FilterType::multipleVersions, CompareType::eq, true};
    }
    static FilterCondition stars(int count) { return {FilterType::stars, CompareType::eq, count}; }
    static FilterCondition decade(YearRange range)
    {
        return {FilterType::decade, CompareType::between, range};
    }
    static FilterCondition albumType(AlbumType kind)
    {
        return {FilterType::albumType, CompareType::eq, kind};
    }
    bool operator==(const FilterCondition &) const = default;
};

// The songs behind one list view, what kind of list they are, what narrows
// them, how they play and what is selected.
struct SongSource {
    // None for a list of no known kind.
    std::optional<SongSourceType> type;
    std::optional<QString> id;
    QString searchText;
    std::optional<FilterCondition> filter;
    QList<LibrarySong> songs;
    PlayMode playMode = PlayMode::all;
    std::optional<SongListPageArgs> headerArgs;
    bool multiSelect = false;
    // Positions in the visible songs.
    QList<int> selectedIndexes;
};

SongSource initSongSource(std::optional<SongSourceType> type, QList<LibrarySong> songs,
                          std::optional<QString> id = std::nullopt,
                          std::optional<SongListPageArgs> headerArgs = std::nullopt);

// The type's text alone when the id is blank, else type "=" id: the play
// queue's id. A source of no kind has an empty text there.
QString songSourceKey(const SongSource &source);
QString songSourceKey(std::optional<SongSourceType> type, const std::optional<QString> &id);

// 2 on the servers that rate from 0 to 10 (Jellyfin, Emby, Plex), else 1;
// 1 without a server.
int ratingDivisor(std::optional<MusicServerType> server);
// The divisor of the current server.
int currentRatingDivisor();

// The fields of a song that a filter reads.
struct FilterFields {
    const QString &title;
    int rating;
    std::optional<int> year;
    bool starred;
};
bool passesFilter(const std::optional<FilterCondition> &filter, int divisor,
                  const FilterFields &song);
// `needle` and the three texts lower-cased; an empty needle passes every song.
bool passesSearch(const QString &needle, const QString &title, const QString &artists,
                  const QString &album);

// The songs that pass the filter and the search text, in list order.
QList<LibrarySong> visibleSongs(const SongSource &source, int divisor);
QList<LibrarySong> visibleSongs(const SongSource &source);

// The selection operations on a selection of `visibleCount` visible rows.
QList<int> toggledSelection(const QList<int> &selected, int index);
QList<int> toggledSelectAll(const QList<int> &selected, int visibleCount);
bool allRowsSelected(const QList<int> &selected, int visibleCount);
// The positions still inside the visible rows, in their order.
QList<int> selectionWithin(const QList<int> &selected, int visibleCount);

void toggleSelected(SongSource &source, int index);
void toggleSelectAll(SongSource &source);
bool allSelected(const SongSource &source);

// The row number: 999, "1.0k", "2.0m".
QString compactCountText(qint64 n);
