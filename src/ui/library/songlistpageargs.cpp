/*
 * Maps a list kind and its arguments to the texts, keys, settings fields and menu rows that a song
 * list page works with. Arguments travel as a variant map or as a "/songs" location, and a null
 * text stays distinct from an empty one through the map form. Two private lookups, one for sorts
 * and one for play modes, tie each list kind to its settings field, and both the readers and the
 * writers go through them. The rest is plain calculation from the parameters: nothing here keeps
 * state between calls, so the functions can be called in whatever order suits the caller.
 */
#include "songlistpageargs.h"

#include "core/localization.h"
#include "core/utils.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A null text becomes an invalid QVariant and an empty one a QVariant holding "", so textOf can
// tell them apart when the map is read back.
QVariant textOrNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

QString textOf(const QVariantMap &query, const QString &key)
{
    const auto found = query.constFind(key);
    // A missing key, an invalid value and a null value all count as absent and give a null
    // QString.
    if (found == query.cend() || !found->isValid() || found->isNull())
        return QString();
    QString text = found->toString();
    // Present but empty stays empty, not absent.
    return text.isNull() ? u""_s : text;
}

} // namespace

QVariantMap songListRouteArgsToJson(const SongListPageArgs &args)
{
    return {{u"type"_s, textOrNull(args.type)},
            {u"pageTitle"_s, textOrNull(args.pageTitle)},
            {u"pageSubTitle"_s, textOrNull(args.pageSubTitle)},
            {u"id"_s, textOrNull(args.id)}};
}

SongListPageArgs parseSongListPageArgs(const QVariantMap &query)
{
    SongListPageArgs args;
    args.type = textOf(query, u"type"_s);
    args.pageTitle = textOf(query, u"pageTitle"_s);
    args.pageSubTitle = textOf(query, u"pageSubTitle"_s);
    args.id = textOf(query, u"id"_s);
    return args;
}

QString songListPageLocation(const SongListPageArgs &args)
{
    // Percent-encoding keeps a title from breaking the query: "A&B" is written as "A%26B", not as
    // the start of another pair. A null value is written like an empty one, as "id=", so the
    // location does not keep that difference.
    const auto pair = [](const QString &key, const QString &value) -> QString {
        return key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    return u"/songs?"_s + pair(u"type"_s, args.type) + u'&' + pair(u"pageTitle"_s, args.pageTitle) +
           u'&' + pair(u"pageSubTitle"_s, args.pageSubTitle) + u'&' + pair(u"id"_s, args.id);
}

bool isSongListPageType(std::optional<SongSourceType> type)
{
    if (!type)
        return false;
    // There is no default label, so a compiler that checks enum switches can report a new kind
    // that was not sorted into either group. The final return covers values outside the enum.
    switch (*type) {
    case SongSourceType::allMusic:
    case SongSourceType::localMusic:
    case SongSourceType::starredMusic:
    case SongSourceType::suggest:
    case SongSourceType::album:
    case SongSourceType::songList:
    case SongSourceType::folder:
        return true;
    case SongSourceType::artistSong:
    case SongSourceType::oftenPlayed:
    case SongSourceType::recentlyPlayed:
    case SongSourceType::search:
        return false;
    }
    return false;
}

QString songListPageKey(const SongListPageArgs &args)
{
    const std::optional<SongSourceType> type = songSourceTypeFromText(args.type);
    // An unknown type text and a known kind without a page both end here, so callers can take an
    // empty key to mean "no such page".
    if (!isSongListPageType(type))
        return QString();
    const QString text = songSourceTypeText(*type);
    if (type == SongSourceType::allMusic || type == SongSourceType::localMusic ||
        type == SongSourceType::starredMusic)
        return text;
    return text + u'=' + (args.id.isNull() ? u""_s : args.id);
}

namespace {

// The pointer leads into the settings object passed in and is valid only as long as that object.
// Null means the kind has no remembered sort. The reader and the setter share this lookup, so a
// new kind is added in one place.
SortType *sortField(std::optional<SongSourceType> type, SortTypeSettings &s)
{
    if (!type)
        return nullptr;
    switch (*type) {
    case SongSourceType::allMusic:
        return &s.allSongSortType;
    case SongSourceType::localMusic:
        return &s.localSongSortType;
    case SongSourceType::starredMusic:
        return &s.starredSongSortType;
    case SongSourceType::suggest:
        return &s.suggestSongSortType;
    case SongSourceType::album:
        return &s.albumSongSortType;
    case SongSourceType::songList:
        return &s.songListSongSortType;
    case SongSourceType::folder:
        return &s.folderSortType;
    case SongSourceType::artistSong:
    case SongSourceType::oftenPlayed:
    case SongSourceType::recentlyPlayed:
    case SongSourceType::search:
        return nullptr;
    }
    return nullptr;
}

// Works like sortField, but albums and playlists lead to the same field: a mode set on an album
// also applies to playlists.
PlayMode *modeField(std::optional<SongSourceType> type, PlayModeSettings &m)
{
    if (!type)
        return nullptr;
    switch (*type) {
    case SongSourceType::allMusic:
        return &m.allSong;
    case SongSourceType::localMusic:
        return &m.localSong;
    case SongSourceType::starredMusic:
        return &m.starredSong;
    case SongSourceType::suggest:
        return &m.suggestSong;
    case SongSourceType::album:
    case SongSourceType::songList:
        return &m.albumSong;
    case SongSourceType::folder:
        return &m.folderSong;
    case SongSourceType::artistSong:
    case SongSourceType::oftenPlayed:
    case SongSourceType::recentlyPlayed:
    case SongSourceType::search:
        return nullptr;
    }
    return nullptr;
}

} // namespace

std::optional<SortType> sortTypeForSource(std::optional<SongSourceType> type,
                                          const SortTypeSettings &sorts)
{
    // The lookup needs a mutable object, so it runs on a local copy. The value is read out before
    // the copy goes away; the pointer must not be returned.
    SortTypeSettings copy = sorts;
    const SortType *field = sortField(type, copy);
    return field ? std::optional(*field) : std::nullopt;
}

PlayMode playModeForSource(std::optional<SongSourceType> type, const PlayModeSettings &modes)
{
    PlayModeSettings copy = modes;
    const PlayMode *field = modeField(type, copy);
    return field ? *field : PlayMode::all;
}

bool setSortTypeField(std::optional<SongSourceType> type, SortType sort, SortTypeSettings &sorts)
{
    // Writes straight into the caller's settings. Nothing is stored on disk here; the caller has
    // to save after a true result.
    SortType *field = sortField(type, sorts);
    if (!field)
        return false;
    *field = sort;
    return true;
}

bool setPlayModeField(std::optional<SongSourceType> type, PlayMode mode, PlayModeSettings &modes)
{
    PlayMode *field = modeField(type, modes);
    if (!field)
        return false;
    *field = mode;
    return true;
}

QString defaultSongListTitle(std::optional<SongSourceType> type)
{
    return type == SongSourceType::folder ? pickText(u"文件夹"_s, u"Folders"_s)
                                          : pickText(u"歌单"_s, u"Playlist"_s);
}

QString localMusicSubtitle(qint64 bytes)
{
    const QString size = formatFileSize(double(bytes), 2);
    if (!currentLocalizations())
        return u"总占用空间："_s + size;
    return pickText(u"共计占用 "_s + size + u" 空间"_s, u"Total space occupied: "_s + size);
}

QList<FilterMenuEntry> filterMenuEntries(const std::optional<FilterCondition> &filter,
                                         std::optional<MusicServerType> server)
{
    // Starred and multiple versions have no value to choose, so each is disabled while it is the
    // active filter. Rating and decade stay enabled because another value can still be picked.
    const auto is = [&](FilterType type) { return filter && filter->type == type; };
    QList<FilterMenuEntry> entries;
    entries.append({FilterMenuAction::starred, pickText(u"已收藏"_s, u"Starred"_s),
                    !is(FilterType::favorite)});
    entries.append({FilterMenuAction::multipleVersions,
                    pickText(u"多版本"_s, u"Multiple Versions"_s),
                    !is(FilterType::multipleVersions)});
    // With no server the optional differs from both values, so the rating entry is kept.
    if (server != MusicServerType::jellyfin && server != MusicServerType::emby)
        entries.append(
            {FilterMenuAction::rating, pickText(u"按评分筛选"_s, u"Filter by Rating"_s), true});
    entries.append(
        {FilterMenuAction::decade, pickText(u"按年代筛选"_s, u"Filter by Decade"_s), true});
    entries.append(
        {FilterMenuAction::clear, pickText(u"清除筛选"_s, u"Clear Filter"_s), filter.has_value()});
    return entries;
}

QList<FilterSheetRow> ratingSheetRows(const std::optional<FilterCondition> &filter)
{
    // Stays empty unless a star filter is active, and an empty optional equals no number, so no
    // row is ticked then.
    std::optional<int> active;
    if (filter && filter->type == FilterType::stars)
        if (const int *stars = std::get_if<int>(&filter->value))
            active = *stars;
    QList<FilterSheetRow> rows;
    for (int n = 5; n >= 1; --n) {
        const QString title = n == 1 ? pickText(u"1 星"_s, u"1 Star"_s)
                                     : QString::number(n) + pickText(u" 星"_s, u" Stars"_s);
        rows.append({title, n, active == n});
    }
    return rows;
}

QList<FilterSheetRow> decadeSheetRows(const std::optional<FilterCondition> &filter, int currentYear)
{
    std::optional<int> active;
    if (filter && filter->type == FilterType::decade)
        if (const YearRange *range = std::get_if<YearRange>(&filter->value))
            active = range->min;
    QList<FilterSheetRow> rows;
    // The remainder rounds the year down to its decade: for 2025 the first row is 2020, followed
    // by 2010 and so on to 1970, six rows in all. A year before 1970 gives no rows.
    for (int first = currentYear - currentYear % 10; first >= 1970; first -= 10)
        rows.append(
            {QString::number(first) + pickText(u" 年代"_s, u" Decade"_s), first, active == first});
    return rows;
}

std::optional<LocateOffsets> locateOffsetsFor(int position)
{
    // Positions count from 0 and each row adds 64. Positions 0 and 1 give -64 and 0, so they do
    // not scroll; position 5 gives 256, and the list offset becomes 294.
    const double x = double(position - 1) * 64;
    if (x <= 0)
        return std::nullopt;
    return LocateOffsets{x + 38, kSongListHeaderScroll};
}

double headerOffsetForListScroll(double listOffset)
{
    // A list offset of -20 gives 0, 75 stays 75, and 400 is held at 160.
    return std::clamp(listOffset, 0.0, kSongListHeaderScroll);
}
