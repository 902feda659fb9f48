/*
 * Turns rows of song and local_song into records and records back into rows. Reading finds the
 * column positions by name once per result, then fills record after record through a cache that
 * lets songs share repeated texts. Writing walks the stored columns in one fixed order and hands
 * each value to a sink, which either collects QVariants or binds statement parameters. The column
 * enums, the name tables and the write order are tied together by position, so a new column needs
 * the same place in each. Reading computes the sort keys afresh, but writing stores the keys the
 * record holds, so they must be computed before a changed song is saved.
 */
#include "songrecords.h"

#include "encodings.h"
#include "rowreading.h"
#include "sqlite.h"

using namespace Qt::StringLiterals;
using namespace RowReading;

namespace {

// Indexes into kSongNames, in the same order in which writeLibrarySongColumns emits the values.
// Moving an entry here alone would make the reader take one column for another.
enum SongColumn : size_t {
    cId,
    cTitle,
    cAlbum,
    cArtist,
    cAlbumArtist,
    cDiscNumber,
    cDiscSubtitle,
    cTrack,
    cYear,
    cCoverArtId,
    cSize,
    cContentType,
    cSuffix,
    cStarred,
    cDuration,
    cBitRate,
    cPath,
    cPlayCount,
    cCreateTime,
    cAlbumId,
    cArtistId,
    cAlbumArtistId,
    cType,
    cLastPlayTime,
    cLyric,
    cRating,
    cTitleAlpha,
    cArtistAlpha,
    cAlbumAlpha,
    cSyncId,
    cAlbumPeak,
    cTrackPeak,
    cAlbumGain,
    cTrackGain,
    cFolderId,
    cMediaSourceId,
    // Equals 36, the number of entries above it. cRemoveId takes the same value again, so
    // cSongListId is 37 and kSongColumns 38. A new stored column belongs above this line, since
    // the names below it are left out of librarySongColumnNames().
    kStoredSongColumns,
    // Present only in the rows of a playlist's songs.
    cRemoveId = kStoredSongColumns,
    cSongListId,
    kSongColumns
};

// The array has a fixed size, so one name too many does not compile, but one too few does and
// leaves an empty name at the end.
constexpr QStringView kSongNames[kSongColumns] = {
    u"_id",          u"title",           u"album",         u"artist",
    u"album_artist", u"disc_number",     u"disc_subtitle", u"track",
    u"year",         u"cover_art_id",    u"size",          u"content_type",
    u"suffix",       u"starred",         u"duration",      u"bit_rate",
    u"path",         u"play_count",      u"create_time",   u"album_id",
    u"artist_id",    u"album_artist_id", u"type",          u"last_play_time",
    u"lyric",        u"rating",          u"title_alpha",   u"artist_alpha",
    u"album_alpha",  u"sync_id",         u"album_peak",    u"track_peak",
    u"album_gain",   u"track_gain",      u"folder_id",     u"media_source_id",
    u"remove_id",    u"song_list_id",
};

// lId has to stay first: localSongColumns() starts at lCachedFilePath to leave the id out.
enum LocalColumn : size_t {
    lId,
    lCachedFilePath,
    lRecommendDate,
    lLastQueueOrder,
    lLyricOffset,
    lSavedLyrics,
    lLastPlayProgress,
    kLocalColumns
};

constexpr QStringView kLocalNames[kLocalColumns] = {
    u"_id",          u"cached_file_path", u"recommend_date",     u"last_queue_order",
    u"lyric_offset", u"saved_lyrics",     u"last_play_progress",
};

using SongLayout = Layout<kSongColumns>;
using LocalLayout = Layout<kLocalColumns>;

// Row is either a SqlRow or a statement standing on a row. Only the fields that come from a column
// are assigned; the rest of `local` stays as it was.
template <typename Row>
void readLocalSong(LocalSong &local, const Row &row, const LocalLayout &layout,
                   const QString *readId = nullptr)
{
    const Reader<Row, kLocalColumns> r(row, layout, u"local_song", kLocalNames);
    // `readId`: the same column, already read and found to be text.
    local.id = readId ? *readId : r.requiredText(lId);
    local.cachedFilePath = r.text(lCachedFilePath);
    local.recommendDate = r.text(lRecommendDate);
    local.lastQueueOrder = r.template integer<int>(lLastQueueOrder);
    local.lyricOffset = r.template integer<int>(lLyricOffset);
    local.savedLyrics = r.text(lSavedLyrics);
    local.lastPlayProgress = r.template integer<int>(lLastPlayProgress);
}

// A slash-list column read once per distinct text: the names, and their sort key.
struct SlashNames {
    QStringList names;
    QString alpha;
};

// The key is made from the parsed names, not from the stored text, so it equals the one
// artistsSortKey gives for the record's own list.
SlashNames slashNames(const std::optional<QString> &text)
{
    SlashNames value{parseSlashList(text), {}};
    value.alpha = artistsSortKey(value.names);
    return value;
}

// Cached as a pair, so that the tracks of one album do not each compute the album's key again.
struct TitleAndKey {
    QString title;
    QString alpha;
};

// The repeating columns of one read of songs.
struct SongCache {
    RepeatCache<TitleAndKey> album;
    RepeatCache<SlashNames> artist;
    // Lists without a key: a song has sort keys for its title, artists and album only, so album
    // artists and ids need just the parsed names.
    RepeatCache<QStringList> albumArtist, artistId, albumArtistId;
    RepeatCache<std::optional<QString>> discSubtitle, coverArtId, contentType, suffix, syncId,
        folderId, mediaSourceId;
    RepeatCache<QString> albumId, type;
};

// Fills `song`, a fresh record: reading in place spares moving a large record.
template <typename Row>
void readLibrarySong(LibrarySong &song, const Row &row, const SongLayout &layout,
                     const LocalLayout &local, SongCache &cache)
{
    const Reader<Row, kSongColumns> r(row, layout, u"song", kSongNames);
    // `keep` passes NULL on as an empty optional. `required` dereferences without looking, which
    // is why it is only handed over together with the trailing true argument.
    const auto keep = [](std::optional<QString> text) { return text; };
    const auto required = [](std::optional<QString> text) { return *std::move(text); };
    // A NULL id is accepted here and stays a null string. The sharing of the id further down tests
    // for that case.
    song.id = r.textOrNullText(cId);
    song.title = r.requiredText(cTitle);
    // A local copy of the cached pair, so moving the title and later the key out of it leaves the
    // cache entry intact for the next song.
    TitleAndKey album = r.shared(
        cAlbum, cache.album,
        [](std::optional<QString> text) {
            TitleAndKey value{*std::move(text), {}};
            value.alpha = sortKey(value.title, false);
            return value;
        },
        true);
    song.album = std::move(album.title);
    SlashNames artists = r.shared(cArtist, cache.artist, slashNames);
    song.artists = std::move(artists.names);
    song.albumArtists = r.shared(cAlbumArtist, cache.albumArtist, parseSlashList);
    song.discNumber = r.template integer<int>(cDiscNumber);
    song.discSubtitle = r.shared(cDiscSubtitle, cache.discSubtitle, keep);
    song.track = r.template integer<int>(cTrack);
    song.year = r.template integer<int>(cYear);
    song.coverArtId = r.shared(cCoverArtId, cache.coverArtId, keep);
    song.size = r.template requiredInteger<qint64>(cSize);
    song.contentType = r.shared(cContentType, cache.contentType, keep);
    song.suffix = r.shared(cSuffix, cache.suffix, keep);
    song.starred = r.time(cStarred);
    song.duration = r.template requiredInteger<int>(cDuration);
    song.bitRate = r.template requiredInteger<int>(cBitRate);
    song.path = r.text(cPath);
    song.playCount = r.template requiredInteger<int>(cPlayCount);
    song.createTime = r.time(cCreateTime);
    song.albumId = r.shared(cAlbumId, cache.albumId, required, true);
    song.artistIds = r.shared(cArtistId, cache.artistId, parseSlashList);
    song.albumArtistIds = r.shared(cAlbumArtistId, cache.albumArtistId, parseSlashList);
    song.type = r.shared(cType, cache.type, required, true);
    song.lastPlayTime = r.time(cLastPlayTime);
    song.lyric = r.text(cLyric);
    // NULL becomes 0 here, and 0.0 for the peaks and gains below. Writing the record back stores
    // that number, so such a NULL does not survive a read followed by a save.
    song.rating = r.template integer<int>(cRating).value_or(0);
    song.syncId = r.shared(cSyncId, cache.syncId, keep);
    song.albumPeak = r.real(cAlbumPeak).value_or(0.0);
    song.trackPeak = r.real(cTrackPeak).value_or(0.0);
    song.albumGain = r.real(cAlbumGain).value_or(0.0);
    song.trackGain = r.real(cTrackGain).value_or(0.0);
    song.folderId = r.shared(cFolderId, cache.folderId, keep);
    song.mediaSourceId = r.shared(cMediaSourceId, cache.mediaSourceId, keep);
    song.removeId = r.text(cRemoveId);
    r.text(cSongListId); // accepted as text or NULL, not kept

    // The joined rows take the song's own _id as the local state's: share the text.
    const bool sameId = local.index[lId] == layout.index[cId] && !song.id.isNull();
    // The LocalSong is created even when a left join found no local_song row, so its presence says
    // nothing about whether such a row exists. Without a shared id, readLocalSong reads the id
    // column itself.
    readLocalSong(song.localSong.emplace(), row, local, sameId ? &song.id : nullptr);
    // The sort keys as computeLibrarySongAlphaKeys makes them, the repeating
    // ones taken from the cache.
    song.titleAlpha = sortKey(song.title, true);
    // The stored title_alpha, artist_alpha and album_alpha columns are not read, so an outdated
    // key in the table does not reach the record.
    song.artistAlpha = std::move(artists.alpha);
    song.albumAlpha = std::move(album.alpha);
}

} // namespace

LibrarySong librarySongFromSong(const Song &song)
{
    return LibrarySong(song);
}

// Resolves both layouts and starts an empty cache on each call. For many rows readLibrarySongs
// does this work once.
LibrarySong librarySongFromRow(const SqlRow &row)
{
    LibrarySong song;
    SongCache cache;
    readLibrarySong(song, row, SongLayout::resolve(row, kSongNames),
                    LocalLayout::resolve(row, kLocalNames), cache);
    return song;
}

// Holds the first 36 names only, without remove_id and song_list_id, which are no columns of the
// table. The list is built on the first call and lives until the program ends, so the reference
// may be kept.
const QStringList &librarySongColumnNames()
{
    static const QStringList names = namesOf(kSongNames, kStoredSongColumns);
    return names;
}

namespace {

// A text column that is NULL while the text is null.
struct NullableText {
    // A reference, not a copy: the wrapper must not outlive the call it is built for. Being a type
    // of its own, it selects the overload that checks for null, which the plain QString overload
    // does not.
    const QString &text;
};

// The stored columns of a song in column order, handed to `out` one by one:
// a list of QVariants for the row forms, a statement's parameters for the
// batch writes. One list, so the two cannot drift apart.
template <typename Out> void writeLibrarySongColumns(const LibrarySong &song, Out &out)
{
    out(NullableText{song.id});
    out(song.title);
    out(song.album);
    out(slashListText(song.artists));
    // No album artists are stored as NULL, while the artists above go through slashListText even
    // when the list is empty. The album artist ids follow the same rule.
    out(song.albumArtists.isEmpty() ? std::nullopt
                                    : std::optional<QString>(slashListText(song.albumArtists)));
    out(song.discNumber);
    out(song.discSubtitle);
    out(song.track);
    out(song.year);
    out(song.coverArtId);
    // The casts to qint64 settle the overload: a plain int converts equally well to qint64 and to
    // double, and the call would be ambiguous.
    out(qint64(song.size));
    out(song.contentType);
    out(song.suffix);
    out(song.starred);
    out(qint64(song.duration));
    out(qint64(song.bitRate));
    out(song.path);
    out(qint64(song.playCount));
    out(song.createTime);
    out(song.albumId);
    out(slashListText(song.artistIds));
    out(song.albumArtistIds.isEmpty() ? std::nullopt
                                      : std::optional<QString>(slashListText(song.albumArtistIds)));
    out(song.type);
    out(song.lastPlayTime);
    out(song.lyric);
    out(qint64(song.rating));
    // The keys go out as they stand, and a null one is stored as NULL; nothing is computed here.
    out(NullableText{song.titleAlpha});
    out(NullableText{song.artistAlpha});
    out(NullableText{song.albumAlpha});
    out(song.syncId);
    out(song.albumPeak);
    out(song.trackPeak);
    out(song.albumGain);
    out(song.trackGain);
    out(song.folderId);
    out(song.mediaSourceId);
}

// Sink that appends to a list. A value's position is simply its turn, so each overload has to add
// exactly one entry, also for an unset value.
class VariantColumns {
public:
    explicit VariantColumns(QVariantList &values) : m_values(values) {}

    void operator()(NullableText value) { m_values << textOrNull(value.text); }
    void operator()(const QString &text) { m_values << text; }
    void operator()(const std::optional<QString> &text) { m_values << textOrNull(text); }
    void operator()(const std::optional<int> &number) { m_values << valueOrNull(number); }
    void operator()(qint64 number) { m_values << number; }
    void operator()(double number) { m_values << number; }
    void operator()(const std::optional<QDateTime> &time) { m_values << timeTextOrNull(time); }

private:
    QVariantList &m_values;
};

// Sink that binds to consecutive parameters. Each overload has to advance m_next by one on both
// branches, or the values after it land in the wrong columns.
class BoundColumns {
public:
    explicit BoundColumns(SqlStatement &statement) : m_statement(statement) {}

    void operator()(NullableText value)
    {
        // NULL is bound explicitly instead of being skipped: SQLite keeps bindings across a reset,
        // so a statement used again could otherwise carry the previous row's value into this one.
        if (value.text.isNull())
            m_statement.bindNull(m_next++);
        else
            m_statement.bindText(m_next++, value.text);
    }
    void operator()(const QString &text) { m_statement.bindText(m_next++, text); }
    void operator()(const std::optional<QString> &text)
    {
        if (text)
            m_statement.bindText(m_next++, *text);
        else
            m_statement.bindNull(m_next++);
    }
    void operator()(const std::optional<int> &number)
    {
        if (number)
            m_statement.bindInteger(m_next++, *number);
        else
            m_statement.bindNull(m_next++);
    }
    void operator()(qint64 number) { m_statement.bindInteger(m_next++, number); }
    void operator()(double number) { m_statement.bindReal(m_next++, number); }
    void operator()(const std::optional<QDateTime> &time)
    {
        // A time that is set but invalid is bound as NULL too, just like an unset one.
        if (time && time->isValid())
            m_statement.bindText(m_next++, timeText(*time));
        else
            m_statement.bindNull(m_next++);
    }

    int bound() const { return m_next; }

private:
    SqlStatement &m_statement;
    // Parameters are counted from 0: the id goes to 0 and media_source_id to 35, after which
    // bound() returns 36.
    int m_next = 0;
};

} // namespace

// Clearing first lets the caller pass the same list again: without it, the second song would leave
// 72 values instead of 36.
void librarySongRowValues(const LibrarySong &song, QVariantList &values)
{
    values.clear();
    values.reserve(kStoredSongColumns);
    VariantColumns out(values);
    writeLibrarySongColumns(song, out);
}

void bindLibrarySongRow(SqlStatement &statement, const LibrarySong &song)
{
    BoundColumns out(statement);
    writeLibrarySongColumns(song, out);
    // Catches, in builds with asserts enabled, a column that was added to the enum but not to
    // writeLibrarySongColumns, or the other way round. It compares the count only, not the order.
    Q_ASSERT(out.bound() == int(kStoredSongColumns));
}

SqlRow librarySongToRow(const LibrarySong &song)
{
    QVariantList values;
    librarySongRowValues(song, values);
    return SqlRow(librarySongColumnNames(), std::move(values));
}

SqlRow librarySongToJson(const LibrarySong &song)
{
    SqlRow json = librarySongToRow(song);
    // Both keys are inserted even for a song without local state, with an invalid QVariant as
    // value, so the result has the same 38 keys for each song.
    json.insert(u"cached_file_path"_s,
                song.localSong ? textOrNull(song.localSong->cachedFilePath) : QVariant());
    json.insert(u"recommend_date"_s,
                song.localSong ? textOrNull(song.localSong->recommendDate) : QVariant());
    return json;
}

// Has no outer slashes: the names a and b give "a/b". A name that itself contains "/" cannot be
// told apart in the result.
QString songArtistsText(const Song &song)
{
    return song.artists.join(u'/');
}

QString songArtistIdsText(const Song &song)
{
    return song.artistIds.join(u'/');
}

// An empty list gives nullopt, not the empty string that join would return, so a caller can tell
// that there are no album artists.
std::optional<QString> songAlbumArtistsText(const Song &song)
{
    if (song.albumArtists.isEmpty())
        return std::nullopt;
    return song.albumArtists.join(u'/');
}

std::optional<QString> songAlbumArtistIdsText(const Song &song)
{
    if (song.albumArtistIds.isEmpty())
        return std::nullopt;
    return song.albumArtistIds.join(u'/');
}

// The flags passed to sortKey, true for the title and false for the album, are repeated in
// computeSongAlphaKeys and readLibrarySong. Change them in all three, or songs that were read sort
// differently from songs that were built.
void computeLibrarySongAlphaKeys(LibrarySong &song)
{
    song.titleAlpha = sortKey(song.title, true);
    song.artistAlpha = artistsSortKey(song.artists);
    song.albumAlpha = sortKey(song.album, false);
}

void computeSongAlphaKeys(Song &song)
{
    song.titleAlpha = sortKey(song.title, true);
    song.artistAlpha = artistsSortKey(song.artists);
    song.albumAlpha = sortKey(song.album, false);
}

// Fields with no column in local_song, such as sizeText, keep the value they had before the call.
void localSongInitFromRow(LocalSong &localSong, const SqlRow &row)
{
    readLocalSong(localSong, row, LocalLayout::resolve(row, kLocalNames));
}

LocalSong localSongFromRow(const SqlRow &row)
{
    LocalSong local;
    localSongInitFromRow(local, row);
    return local;
}

const QStringList &localSongColumnNames()
{
    static const QStringList names = namesOf(kLocalNames, kLocalColumns);
    return names;
}

// Values and names are paired by position, so this list has to follow the order of kLocalNames.
SqlRow localSongToRow(const LocalSong &local)
{
    return SqlRow(localSongColumnNames(),
                  {local.id, textOrNull(local.cachedFilePath), textOrNull(local.recommendDate),
                   valueOrNull(local.lastQueueOrder), valueOrNull(local.lyricOffset),
                   textOrNull(local.savedLyrics), valueOrNull(local.lastPlayProgress)});
}

// Leaves _id out so that a select joining both tables returns a single _id, the song's, which both
// layouts then resolve to.
QString localSongColumns(const QString &alias)
{
    QStringList columns;
    for (size_t i = lCachedFilePath; i < kLocalColumns; ++i)
        columns.append(alias + u'.' + kLocalNames[i]);
    return columns.join(u',');
}

// `expected` only sizes the reservation; a wrong guess costs memory or time but does not change
// the result.
QList<LibrarySong> readLibrarySongs(StatementUse &use, qsizetype expected)
{
    QList<LibrarySong> songs;
    songs.reserve(expected);
    // The layouts are resolved once the statement stands on its first row, and they hold for the
    // whole result because its columns do not change between rows. An empty result returns before
    // that.
    if (!use.step())
        return songs;
    const SqlStatement &row = use.row();
    const SongLayout layout = SongLayout::resolve(row, kSongNames);
    const LocalLayout local = LocalLayout::resolve(row, kLocalNames);
    SongCache cache;
    do {
        // The record goes into the list as it is read; if the read fails the
        // whole list is dropped anyway.
        readLibrarySong(songs.emplace_back(), row, layout, local, cache);
    } while (use.step());
    return songs;
}

QList<LocalSong> readLocalSongs(StatementUse &use)
{
    QList<LocalSong> locals;
    if (!use.step())
        return locals;
    const SqlStatement &row = use.row();
    const LocalLayout layout = LocalLayout::resolve(row, kLocalNames);
    // The loop tests at its end because the first row has already been stepped onto; a plain while
    // loop would skip it.
    do {
        LocalSong local;
        readLocalSong(local, row, layout);
        locals.append(std::move(local));
    } while (use.step());
    return locals;
}
