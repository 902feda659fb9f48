/*
 * Builds SongRow records, a flat form of a song that carries lower-cased copies of its title,
 * artists and album. They come either straight from a query, where onLibrary runs a lambda that
 * calls selectRows, or from LibrarySong records already in memory. Both ways give the artists as
 * "a/b", but only the second fills sizeText and prefers the cached file's suffix. Columns are read
 * by position, so the select text and the Column enum have to change together.
 */
#include "songrows.h"

#include "queryhelpers.h"
#include "songqueries.h"
#include "sqlite.h"

#include <QByteArray>
#include <QHash>

#include <string_view>

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

// A text and its lower-cased form; the two share one copy when they are equal.
struct Lowered {
    QString text;
    QString lower;
};

Lowered lowered(QString text)
{
    QString lower = text.toLower();
    if (lower == text)
        lower = text;
    return {std::move(text), std::move(lower)};
}

// The names of a stored slash list ("/a/b/") joined with "/" ("a/b").
QString slashNamesText(const QString &stored)
{
    // "/a/b/" has 5 characters, so sliced(1, 3) gives "a/b". The size test is for a lone "/",
    // which both starts and ends with a slash and would ask for a length of -1.
    if (stored.size() >= 2 && stored.startsWith(u'/') && stored.endsWith(u'/'))
        return stored.sliced(1, stored.size() - 2);
    return stored;
}

// One copy per distinct stored text within a read.
template <typename Value> class TextCache {
public:
    template <typename Make> const Value &get(std::string_view bytes, Make make)
    {
        // Looked up by the statement's own bytes; copied only when new.
        const QByteArray probe = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        auto found = m_values.constFind(probe);
        // The probe only borrows SQLite's memory, which is valid until the statement moves on, so
        // the stored key has to be a real copy.
        if (found == m_values.cend())
            found = m_values.insert(QByteArray(bytes.data(), qsizetype(bytes.size())), make());
        // The reference points into the hash and may dangle after the next insertion. readRow
        // copies the texts out before it asks the same cache again.
        return *found;
    }

private:
    QHash<QByteArray, Value> m_values;
};

// One cache per column, since equal bytes can mean different values: "/a/" becomes "a" as an
// artist but stays "/a/" as an album.
struct RowCaches {
    TextCache<Lowered> artists;
    TextCache<Lowered> album;
    TextCache<std::optional<QString>> suffix;
};

// Result positions of kRowColumns, from 0 for a._id to 14 for the cached file path.
enum Column {
    cId,
    cTitle,
    cArtist,
    cAlbum,
    cSuffix,
    cSize,
    cBitRate,
    cDuration,
    cPlayCount,
    cRating,
    cYear,
    cTrack,
    cDisc,
    cStarred,
    cCachedFile,
};

// The left join keeps songs that have no local_song row; their cached_file_path is NULL. The text
// ends after the join, so a condition added to it must begin with a space.
const QString kRowColumns = u"select a._id, a.title, a.artist, a.album, a.suffix, a.size, "
                            "a.bit_rate, a.duration, a.play_count, a.rating, a.year, a.track, "
                            "a.disc_number, a.starred, b.cached_file_path from song a "
                            "left join local_song b on a._id = b._id"_s;

// Tests for NULL first because SQLite gives 0 when NULL is read as an integer, which would pass
// for a real year or track number.
std::optional<int> optionalInt(const SqlStatement &s, int column)
{
    if (s.type(column) == SqlType::null)
        return std::nullopt;
    return int(s.integer(column));
}

SongRow readRow(const SqlStatement &s, RowCaches &caches)
{
    SongRow row;
    row.id = s.text(cId);
    Lowered title = lowered(s.text(cTitle));
    row.title = std::move(title.text);
    row.titleLower = std::move(title.lower);
    // The lambda runs only for a text not yet seen in this read, so the songs of one artist share
    // a single pair of strings.
    const Lowered &artists = caches.artists.get(
        s.utf8(cArtist), [&] { return lowered(slashNamesText(s.text(cArtist))); });
    row.artists = artists.text;
    row.artistsLower = artists.lower;
    const Lowered &album =
        caches.album.get(s.utf8(cAlbum), [&] { return lowered(s.text(cAlbum)); });
    row.album = album.text;
    row.albumLower = album.lower;
    if (s.type(cSuffix) != SqlType::null)
        row.suffix = caches.suffix.get(s.utf8(cSuffix),
                                       [&] { return std::optional<QString>(s.text(cSuffix)); });
    row.size = s.integer(cSize);
    row.bitRate = int(s.integer(cBitRate));
    row.duration = int(s.integer(cDuration));
    row.playCount = int(s.integer(cPlayCount));
    row.rating = int(s.integer(cRating));
    row.year = optionalInt(s, cYear);
    row.track = optionalInt(s, cTrack);
    row.discNumber = optionalInt(s, cDisc);
    row.starred = s.type(cStarred) != SqlType::null;
    if (s.type(cCachedFile) != SqlType::null)
        row.cachedFilePath = s.text(cCachedFile);
    return row;
}

// `where` and `order` become part of the SQL, while `values` fill the question marks in `where`. A
// negative limit means no limit.
QList<SongRow> selectRows(SqliteConnection &c, const QString &where, const QString &order,
                          int limit, qint64 expected, QVariantList values = {})
{
    QString sql = kRowColumns + where + u" order by "_s + order;
    if (limit >= 0) {
        sql += u" limit ?"_s;
        // Appended last because its question mark is the last one in the statement.
        values << limit;
    }
    StatementUse use(c, sql, values);
    QList<SongRow> rows;
    // With a limit of 50 and 3 rows expected, room for 3 is reserved. An expected count of 0
    // reserves nothing, and the list grows as it is read.
    rows.reserve(limit >= 0 ? std::min<qint64>(limit, expected) : expected);
    RowCaches caches;
    while (use.step())
        rows.append(readRow(use.row(), caches));
    return rows;
}

} // namespace

SongRow songRowFromSong(const LibrarySong &song)
{
    SongRow row;
    row.id = song.id;
    Lowered title = lowered(song.title);
    row.title = std::move(title.text);
    row.titleLower = std::move(title.lower);
    Lowered artists = lowered(song.artists.join(u'/'));
    row.artists = std::move(artists.text);
    row.artistsLower = std::move(artists.lower);
    Lowered album = lowered(song.album);
    row.album = std::move(album.text);
    row.albumLower = std::move(album.lower);
    row.suffix = song.cachedFileSuffix ? song.cachedFileSuffix : song.suffix;
    // Without local state, cachedFilePath and sizeText keep their defaults.
    if (song.localSong) {
        row.cachedFilePath = song.localSong->cachedFilePath;
        row.sizeText = song.localSong->sizeText;
    }
    row.size = song.size;
    row.bitRate = song.bitRate;
    row.duration = song.duration;
    row.playCount = song.playCount;
    row.rating = song.rating;
    row.year = song.year;
    row.track = song.track;
    row.discNumber = song.discNumber;
    row.starred = song.starred.has_value();
    return row;
}

QList<SongRow> songRowsFromSongs(const QList<LibrarySong> &songs)
{
    QList<SongRow> rows;
    rows.reserve(songs.size());
    for (const LibrarySong &song : songs)
        rows.append(songRowFromSong(song));
    return rows;
}

QCoro::Task<QList<SongRow>> getAllSongRows(SortType sort, int limit)
{
    return onLibrary(u"getAllSongRows"_s, [sort, limit](SqliteConnection &c) {
        // The extra count serves only to reserve room, and is skipped when a limit already bounds
        // the result.
        const qint64 count = limit >= 0 ? limit : c.selectInteger(u"select count(*) from song"_s);
        // Qualifies the sort column: "title_alpha ASC" becomes "a.title_alpha ASC". The prefix
        // reaches the first term only, so this relies on songSortOrder returning a single one.
        return selectRows(c, QString(), u"a."_s + songSortOrder(sort), limit, count);
    });
}

QCoro::Task<QList<SongRow>> getStarredSongRows(SortType sort, int limit)
{
    return onLibrary(u"getStarredSongRows"_s, [sort, limit](SqliteConnection &c) {
        return selectRows(c, u" where a.starred is not null"_s, u"a."_s + songSortOrder(sort),
                          limit, 0);
    });
}

QCoro::Task<QList<SongRow>> searchSongRows(QString text, int limit)
{
    return onLibrary(u"searchSongRows"_s, [text, limit](SqliteConnection &c) {
        // Empty text gives "%%", which matches any non-NULL value. The artist column is compared
        // in its stored form, so a search for "/a" finds "/a/b/" as well.
        const QString pattern = u'%' + text + u'%';
        return selectRows(c, u" where a.title like ? or a.artist like ? or a.album like ?"_s,
                          u"a.create_time desc"_s, limit, 0, {pattern, pattern, pattern});
    });
}
