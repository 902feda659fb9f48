/*
 * Converts albums, artists and folders between database rows and records, and artists also to JSON
 * and route parameters. For each table, an enum, a name array and the value list of its ToRow
 * function share one column order; a change to one must be made in all three. Reading resolves the
 * names to positions in a Layout, then a template fills the record through a Reader. The same
 * template serves a stored SqlRow and a live SqlStatement, so both paths apply the same rules for
 * required and optional columns.
 */
#include "albumrecords.h"

#include "core/utils.h"
#include "encodings.h"
#include "rowreading.h"
#include "sqlite.h"

using namespace Qt::StringLiterals;
using namespace RowReading;

namespace {

// Each value is the index of its name in kAlbumNames, counted from 0: aYear is 3, and
// kAlbumNames[3] is "year". kAlbumColumns must stay last, since its value is the number of columns
// and sizes the array and the layout.
enum AlbumColumn : size_t {
    aId,
    aTitle,
    aArtist,
    aYear,
    aCoverArtId,
    aDuration,
    aCreateTime,
    aArtistId,
    aSongCount,
    aCachedCoverArtPath,
    aCachedCoverArtMd5,
    aTitleAlpha,
    aArtistAlpha,
    aSyncId,
    aAlbumArtist,
    aAlbumArtistId,
    aRating,
    aStarred,
    kAlbumColumns
};

// Too many names do not compile, but a missing one does: the last entry is then an empty view and
// the names after the gap shift by one. Add a column here and in the enum at the same place.
constexpr QStringView kAlbumNames[kAlbumColumns] = {
    u"_id",
    u"title",
    u"artist",
    u"year",
    u"cover_art_id",
    u"duration",
    u"create_time",
    u"artist_id",
    u"song_count",
    u"cached_cover_art_path",
    u"cached_cover_art_md5",
    u"title_alpha",
    u"artist_alpha",
    u"sync_id",
    u"album_artist",
    u"album_artist_id",
    u"rating",
    u"starred",
};

// Indexes into kArtistNames, with the count last. The order is that of the table, which differs
// from the field order in artistToJson().
enum ArtistColumn : size_t {
    rId,
    rName,
    rBiography,
    rAlbumCount,
    rSongCount,
    rPlayCount,
    rRating,
    rSize,
    rArtistImageUrl,
    rIndexType,
    rPlayDate,
    rStarred,
    rSyncId,
    kArtistColumns
};

constexpr QStringView kArtistNames[kArtistColumns] = {
    u"_id",        u"name",    u"biography", u"album_count",      u"song_count",
    u"play_count", u"rating",  u"size",      u"artist_image_url", u"index_type",
    u"play_date",  u"starred", u"sync_id",
};

// Same scheme as the two enums above: fPath is 3 and names "folder_path".
enum FolderColumn : size_t { fId, fName, fNameAlpha, fPath, fParentId, kFolderColumns };

constexpr QStringView kFolderNames[kFolderColumns] = {
    u"_id", u"folder_name", u"folder_name_alpha", u"folder_path", u"parent_id",
};

// Row is either SqlRow or SqlStatement. The layout comes from the caller, so one resolved layout
// can serve many rows of the same result.
template <typename Row> LibraryAlbum readAlbum(const Row &row, const Layout<kAlbumColumns> &layout)
{
    const Reader<Row, kAlbumColumns> r(row, layout, u"album", kAlbumNames);
    LibraryAlbum album;
    album.id = r.textOrNullText(aId);
    album.title = r.requiredText(aTitle);
    album.artists = parseSlashList(r.text(aArtist));
    album.albumArtists = parseSlashList(r.text(aAlbumArtist));
    // The word template is needed because the type of r depends on Row; without it the compiler
    // would read < as less-than.
    album.year = r.template requiredInteger<int>(aYear);
    album.coverArtId = r.requiredText(aCoverArtId);
    // A missing rating becomes 0.0, and libraryAlbumToRow() writes that number back, so a row read
    // and saved again no longer has a null rating.
    album.rating = r.real(aRating).value_or(0.0);
    album.starred = r.time(aStarred);
    album.duration = r.template requiredInteger<int>(aDuration);
    // An album always has a creation time; one the file lacks becomes the time of the read.
    album.createdTime = r.time(aCreateTime).value_or(QDateTime::currentDateTime());
    album.artistIds = parseSlashList(r.text(aArtistId));
    album.albumArtistIds = parseSlashList(r.text(aAlbumArtistId));
    album.songCount = r.template requiredInteger<int>(aSongCount);
    album.cachedCoverArtPath = r.text(aCachedCoverArtPath);
    album.cachedCoverArtMd5 = r.text(aCachedCoverArtMd5);
    album.syncId = r.text(aSyncId);
    // Must come after title and artists are set, as both keys are derived from them. The stored
    // title_alpha and artist_alpha are not read, so a key written under older rules does not
    // survive a read.
    computeAlbumAlphaKeys(album);
    return album;
}

template <typename Row>
LibraryArtist readArtist(const Row &row, const Layout<kArtistColumns> &layout)
{
    const Reader<Row, kArtistColumns> r(row, layout, u"artist", kArtistNames);
    LibraryArtist artist;
    artist.id = r.textOrNullText(rId);
    artist.name = r.requiredText(rName);
    artist.biography = r.text(rBiography);
    artist.albumCount = r.template requiredInteger<int>(rAlbumCount);
    // Song count, play count and rating stay optional, so an unknown count remains distinct from
    // 0. The album count is a plain number and must be present.
    artist.songCount = r.template integer<int>(rSongCount);
    artist.playCount = r.template integer<int>(rPlayCount);
    artist.rating = r.template integer<int>(rRating);
    artist.size = r.real(rSize);
    artist.artistImageUrl = r.text(rArtistImageUrl);
    artist.indexType = r.requiredText(rIndexType);
    artist.playDate = r.time(rPlayDate);
    artist.starred = r.time(rStarred);
    artist.syncId = r.text(rSyncId);
    return artist;
}

template <typename Row>
LibraryFolder readFolder(const Row &row, const Layout<kFolderColumns> &layout)
{
    const Reader<Row, kFolderColumns> r(row, layout, u"folder", kFolderNames);
    LibraryFolder folder;
    folder.id = r.text(fId);
    folder.folderName = r.requiredText(fName);
    // Unlike the album keys, the folder's sort key is taken as stored and not computed again.
    folder.folderNameAlpha = r.text(fNameAlpha);
    folder.folderPath = r.requiredText(fPath);
    folder.parentId = r.text(fParentId);
    return folder;
}

} // namespace

// --- albums ---------------------------------------------------------------------

LibraryAlbum libraryAlbumFromAlbum(const Album &album, std::optional<QString> syncId)
{
    return LibraryAlbum(album, std::move(syncId));
}

LibraryAlbum libraryAlbumFromRow(const SqlRow &row)
{
    // The layout is resolved for this one row. For a whole result use readLibraryAlbums(), whose
    // reader is handed a layout along with each row.
    return readAlbum(row, Layout<kAlbumColumns>::resolve(row, kAlbumNames));
}

const QStringList &libraryAlbumColumnNames()
{
    // Built once on the first call, which C++ makes thread-safe; the returned reference stays
    // valid for the rest of the run.
    static const QStringList names = namesOf(kAlbumNames, kAlbumColumns);
    return names;
}

SqlRow libraryAlbumToRow(const LibraryAlbum &album)
{
    // The values are matched to the names by position alone, so two swapped entries of the same
    // type would go unnoticed and land in each other's column. The sort keys are written as the
    // album holds them: after changing a title or the artists, call computeAlbumAlphaKeys() before
    // saving.
    return SqlRow(libraryAlbumColumnNames(),
                  {textOrNull(album.id), album.title, slashListText(album.artists),
                   qint64(album.year), album.coverArtId, qint64(album.duration),
                   timeText(album.createdTime), slashListText(album.artistIds),
                   qint64(album.songCount), textOrNull(album.cachedCoverArtPath),
                   textOrNull(album.cachedCoverArtMd5), textOrNull(album.titleAlpha),
                   textOrNull(album.artistAlpha), textOrNull(album.syncId),
                   slashListOrNull(album.albumArtists), slashListOrNull(album.albumArtistIds),
                   album.rating, timeTextOrNull(album.starred)});
}

QString albumArtistIdsText(const Album &album)
{
    // Ids "12" and "34" give "12/34". An empty list gives empty text here, while the two album
    // artist functions below return an unset value for it.
    return album.artistIds.join(u'/');
}

std::optional<QString> albumAlbumArtistsText(const Album &album)
{
    // Keeps "no album artists" apart from a text: joining an empty list would give an empty
    // string, not an unset value.
    if (album.albumArtists.isEmpty())
        return std::nullopt;
    return album.albumArtists.join(u'/');
}

std::optional<QString> albumAlbumArtistIdsText(const Album &album)
{
    if (album.albumArtistIds.isEmpty())
        return std::nullopt;
    return album.albumArtistIds.join(u'/');
}

void computeAlbumAlphaKeys(Album &album)
{
    // Takes an Album so that it serves library albums too. Both keys are overwritten, whatever
    // they held before.
    album.titleAlpha = sortKey(album.title, false);
    album.artistAlpha = artistsSortKey(album.artists);
}

// --- artists --------------------------------------------------------------------

LibraryArtist libraryArtistFromArtist(const Artist &artist, std::optional<QString> syncId)
{
    return LibraryArtist(artist, std::move(syncId));
}

LibraryArtist libraryArtistFromRow(const SqlRow &row)
{
    return readArtist(row, Layout<kArtistColumns>::resolve(row, kArtistNames));
}

const QStringList &libraryArtistColumnNames()
{
    static const QStringList names = namesOf(kArtistNames, kArtistColumns);
    return names;
}

SqlRow libraryArtistToRow(const LibraryArtist &artist)
{
    // In the order of ArtistColumn, as the names are paired with the values by position. Unset
    // optional counts are written as null rather than 0.
    return SqlRow(libraryArtistColumnNames(),
                  {textOrNull(artist.id), artist.name, textOrNull(artist.biography),
                   qint64(artist.albumCount), valueOrNull(artist.songCount),
                   valueOrNull(artist.playCount), valueOrNull(artist.rating),
                   valueOrNull(artist.size), textOrNull(artist.artistImageUrl), artist.indexType,
                   timeTextOrNull(artist.playDate), timeTextOrNull(artist.starred),
                   textOrNull(artist.syncId)});
}

SqlRow artistToJson(const Artist &artist)
{
    // The keys are the camel-case field names, not column names: "id" and "albumCount" here
    // against "_id" and "album_count" in the table. Numbers stay numbers. An Artist carries no
    // sync id, so none is written.
    return SqlRow{{u"id"_s, textOrNull(artist.id)},
                  {u"name"_s, artist.name},
                  {u"biography"_s, textOrNull(artist.biography)},
                  {u"albumCount"_s, qint64(artist.albumCount)},
                  {u"songCount"_s, valueOrNull(artist.songCount)},
                  {u"playCount"_s, valueOrNull(artist.playCount)},
                  {u"rating"_s, valueOrNull(artist.rating)},
                  {u"size"_s, valueOrNull(artist.size)},
                  {u"artistImageUrl"_s, textOrNull(artist.artistImageUrl)},
                  {u"indexType"_s, artist.indexType},
                  {u"playDate"_s, timeTextOrNull(artist.playDate)},
                  {u"starred"_s, timeTextOrNull(artist.starred)}};
}

SqlRow libraryArtistToRouteParams(const LibraryArtist &artist)
{
    // A count of 7 becomes the text "7" and 0 becomes "0"; just an unset count gives a null value,
    // so a reader can tell unknown from none.
    const auto number = [](const std::optional<int> &value) {
        return value ? QVariant(QString::number(*value)) : QVariant();
    };
    const auto timeOrEmpty = [](const std::optional<QDateTime> &time) {
        return time ? timeText(*time) : QString(u""_s);
    };
    // Every set value is text, numbers included: a size of 1.5 becomes "1.5" through realText().
    // The sync id is left out although the artist has one.
    return SqlRow{
        {u"_id"_s, artist.id.isNull() ? u""_s : artist.id},
        {u"name"_s, artist.name},
        {u"biography"_s, artist.biography.value_or(u""_s)},
        {u"album_count"_s, QString::number(artist.albumCount)},
        {u"song_count"_s, number(artist.songCount)},
        {u"play_count"_s, number(artist.playCount)},
        {u"rating"_s, number(artist.rating)},
        {u"size"_s, artist.size ? QVariant(realText(*artist.size)) : QVariant()},
        {u"artist_image_url"_s, artist.artistImageUrl.value_or(u""_s)},
        {u"index_type"_s, artist.indexType},
        {u"play_date"_s, timeOrEmpty(artist.playDate)},
        {u"starred"_s, timeOrEmpty(artist.starred)},
    };
}

// --- folders --------------------------------------------------------------------

LibraryFolder libraryFolderFromRow(const SqlRow &row)
{
    return readFolder(row, Layout<kFolderColumns>::resolve(row, kFolderNames));
}

const QStringList &libraryFolderColumnNames()
{
    static const QStringList names = namesOf(kFolderNames, kFolderColumns);
    return names;
}

SqlRow libraryFolderToRow(const LibraryFolder &folder)
{
    // Five values in the order of FolderColumn. The id and the parent id may be unset and are then
    // written as null.
    return SqlRow(libraryFolderColumnNames(),
                  {textOrNull(folder.id), folder.folderName, textOrNull(folder.folderNameAlpha),
                   folder.folderPath, textOrNull(folder.parentId)});
}

QList<LibraryAlbum> readLibraryAlbums(StatementUse &use)
{
    // Reads straight from the statement, without building an SqlRow for each result row. The
    // layout parameter is auto, so its column count follows from the name array passed in.
    return readAll<LibraryAlbum>(use, kAlbumNames, [](const SqlStatement &row, const auto &layout) {
        return readAlbum(row, layout);
    });
}

QList<LibraryArtist> readLibraryArtists(StatementUse &use)
{
    return readAll<LibraryArtist>(
        use, kArtistNames,
        [](const SqlStatement &row, const auto &layout) { return readArtist(row, layout); });
}

QList<LibraryFolder> readLibraryFolders(StatementUse &use)
{
    return readAll<LibraryFolder>(
        use, kFolderNames,
        [](const SqlStatement &row, const auto &layout) { return readFolder(row, layout); });
}
