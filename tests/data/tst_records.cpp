/*
 * Checks the conversions between record types (songs, albums, artists, folders, song lists,
 * download tasks, list relations) and their database rows, along with the JSON and route forms.
 * Database tests create a LibraryTestDatabase, insert through insertSql() or hand-written SQL, and
 * read back either directly from a statement on the connection or through a generic SqlRow. Both
 * reading paths must give the same records and the same error messages. Other tests build an
 * SqlRow in memory, which allows values and gaps that are awkward to store. sampleSong() supplies
 * the filled song that many tests alter, and data-driven tests get their cases from the slot with
 * the _data suffix.
 */
#include "data/albumrecords.h"
#include "data/databaseerror.h"
#include "data/encodings.h"
#include "data/listrecords.h"
#include "data/songrecords.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// Starred is a local time and createTime a UTC one, both with milliseconds, so the round trip
// shows how each kind is written and read. The gain of -7.25 is exact in binary, so no rounding
// can blur a comparison. Album artists are left unset.
LibrarySong sampleSong()
{
    Song song;
    song.id = u"s1"_s;
    song.title = u"Track 7"_s;
    song.album = u"第2集"_s;
    song.artists = {u"春风"_s, u"大海"_s};
    song.discNumber = 1;
    song.track = 7;
    song.year = 2001;
    song.coverArtId = u"c1"_s;
    song.size = 5'000'000'000; // beyond 32 bits
    song.suffix = u"flac"_s;
    song.starred = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10, 123), Qt::LocalTime);
    song.duration = 245;
    song.bitRate = 900;
    song.path = u"a/b.flac"_s;
    song.playCount = 3;
    song.createTime = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    song.albumId = u"al1"_s;
    song.artistIds = {u"ar1"_s, u"ar2"_s};
    song.type = u"music"_s;
    song.rating = 4;
    song.albumGain = -7.25;
    song.mediaSourceId = u"m1"_s;
    // The keys are derived from the texts, so this has to follow the title, album and artists, and
    // precede the copy into LibrarySong.
    computeSongAlphaKeys(song);
    LibrarySong stored(song, u"sync1"_s, u"/music/a"_s);
    return stored;
}

// The left join keeps songs that have no local_song row; their b columns then come back NULL.
// Tests append to this text, for example an "order by", so it must end where such a clause can
// follow.
const QString kSongSelect = u"select a.*, "_s + localSongColumns(u"b"_s) +
                            u" from song a left join local_song b on a._id = b._id"_s;

// Names and placeholders come from the same row, so the caller must bind that row's values() and
// no other list. Table and column names go into the text as they are, which suits fixed names
// only. OR REPLACE lets albumRows() write an album back over the one it read.
QString insertSql(const QString &table, const SqlRow &row)
{
    return u"INSERT OR REPLACE INTO "_s + table + u" ("_s + row.names().join(u", "_s) +
           u") VALUES ("_s + placeholders(row.size()) + u')';
}

// Reads songs the way the queries do, straight from the statement.
QList<LibrarySong> readSongs(LibraryTestDatabase &db, const QString &sql)
{
    // The work is moved into the database's task, so it holds its own copy of the SQL. The songs
    // are collected into a list while the statement is still in use, and only that list leaves the
    // lambda.
    auto work = [sql](SqliteConnection &c) {
        StatementUse use(c, sql, {});
        return readLibrarySongs(use);
    };
    return awaitTask(db.database().run(std::move(work)));
}

// The message of the read failure, empty when the read succeeds.
template <typename Read> QString readFailure(Read read)
{
    // Only DatabaseError is turned into text; any other exception passes through to the test
    // framework. A read that wrongly succeeds gives an empty string, which then fails the
    // comparison with the expected message.
    try {
        read();
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test function on one object, so m_log stays in place for the
// whole run. A slot named like a test plus _data is not a test itself; it fills the table that its
// partner fetches from.
class TestRecords : public QObject {
    Q_OBJECT

    LogCapture m_log; // the database logs as it opens

private Q_SLOTS:
    // Writes one song, reads it back by both paths and compares the row forms, so a column lost or
    // changed on the way shows up by name.
    void songRoundTripThroughTheTable()
    {
        LibraryTestDatabase db;
        const LibrarySong song = sampleSong();
        const SqlRow row = librarySongToRow(song);
        QCOMPARE(row.size(), 36);
        // The row's order must match the published column list, not only its length.
        QCOMPARE(row.names(), librarySongColumnNames());
        db.execute(insertSql(u"song"_s, row), row.values());

        const QList<LibrarySong> read = readSongs(db, kSongSelect);
        // A failed QCOMPARE leaves the function, so first() below is not reached on an empty list.
        QCOMPARE(read.size(), 1);
        const LibrarySong &back = read.first();
        // What differs when written back: times as local times. The keys a
        // read computes are those that were stored.
        SqlRow expected = row;
        // The sample's create_time is written as UTC but read back as local time. At UTC+8,
        // 03:04:05.006Z would return as 11:04:05.006, so the expected text has to be made from the
        // local form. Inserting under an existing name replaces that value and keeps the column
        // order.
        expected.insert(u"create_time"_s, timeText(song.createTime->toLocalTime()));
        QCOMPARE(librarySongToRow(back), expected);
        QCOMPARE(back.starred, song.starred);
        // The text may differ by time zone, but the moment must be the same to the millisecond.
        QCOMPARE(back.createTime->toMSecsSinceEpoch(), song.createTime->toMSecsSinceEpoch());
        // No local_song row: the song still carries local state holding its id.
        QVERIFY(back.localSong);
        QCOMPARE(*back.localSong, LocalSong(u"s1"_s));
        // Chinese names shrink to the first letters of their pinyin: chun feng and da hai give
        // "cfdh".
        QCOMPARE(back.artistAlpha, u"cfdh"_s);
        // The title is lower-cased and its number padded to ten digits, so that as text "Track 7"
        // sorts before "Track 10".
        QCOMPARE(back.titleAlpha, u"track 0000000007"_s);
        QVERIFY(!back.removeId);

        // The generic row form reads the same.
        const LibrarySong viaRow = librarySongFromRow(db.select(kSongSelect).first());
        QCOMPARE(librarySongToRow(viaRow), librarySongToRow(back));
    }

    // Reads 1500 varied songs in one go and compares each with the same song converted singly from
    // its SqlRow, so any shortcut in the bulk read must leave the results unchanged.
    void largeReadEqualsRowByRowRead()
    {
        // Enough rows that the read's sharing of repeated texts comes into play
        // and, for the columns whose texts do not repeat, is given up again.
        LibraryTestDatabase db;
        constexpr int kRows = 1500;
        auto fill = [](SqliteConnection &c) {
            // One transaction covers all the inserts, which spares SQLite a commit for each of
            // them.
            SqlTransaction transaction(c);
            for (int i = 0; i < kRows; ++i) {
                LibrarySong song = sampleSong();
                song.id = u"s"_s + QString::number(i);
                // The differing divisors mix repeated, changing and absent values across rows:
                // every third title is the same, albums cycle through seven names, every fifth
                // song has no artists, and every eleventh has no suffix.
                song.title = i % 3 ? u"Track "_s + QString::number(i) : u"夜空 Night"_s;
                song.album = u"第"_s + QString::number(i % 7) + u"集"_s;
                song.artists = i % 5 ? QStringList{u"春风"_s, u"Band "_s + QString::number(i % 4)}
                                     : QStringList{};
                song.albumArtists = i % 2 ? song.artists : QStringList{};
                song.artistIds = {u"ar"_s + QString::number(i % 9)};
                song.coverArtId = u"cover-"_s + QString::number(i); // never repeats
                song.suffix = i % 11 ? std::optional<QString>(u"flac"_s) : std::nullopt;
                song.type = i % 2 ? u"music"_s : u"podcast"_s;
                song.syncId = i % 3 ? std::optional<QString>(u"sync1"_s) : std::nullopt;
                // sampleSong() computed the keys for its own texts; title, album and artists have
                // changed since, so they are computed again before the row is made.
                computeSongAlphaKeys(song);
                const SqlRow row = librarySongToRow(song);
                c.execute(insertSql(u"song"_s, row), row.values());
                // Every fourth song, 375 of the 1500, gets a local_song row, so the read meets
                // both matched and unmatched sides of the join.
                if (i % 4 == 0) {
                    LocalSong local(song.id);
                    local.lyricOffset = i;
                    const SqlRow localRow = localSongToRow(local);
                    c.execute(insertSql(u"local_song"_s, localRow), localRow.values());
                }
            }
            transaction.commit();
            return 0;
        };
        awaitTask(db.database().run(std::move(fill)));

        // Without an order SQLite may return rows in any sequence. Ordering by rowid follows the
        // inserts, so index i in both results is the song made in round i, and the spot checks by
        // index below hold.
        const QString sql = kSongSelect + u" order by a.rowid"_s;
        const QList<LibrarySong> read = readSongs(db, sql);
        const QList<SqlRow> rows = db.select(sql);
        QCOMPARE(read.size(), kRows);
        QCOMPARE(rows.size(), kRows);
        for (int i = 0; i < kRows; ++i) {
            const LibrarySong one = librarySongFromRow(rows[i]);
            // Song equality would not do here, since songs that share just an id already compare
            // equal. The row form compares every column; local state and removeId are then
            // compared separately.
            QCOMPARE(librarySongToRow(read[i]), librarySongToRow(one));
            QCOMPARE(read[i].localSong, one.localSong);
            QCOMPARE(read[i].removeId, one.removeId);
        }
        QCOMPARE(read[5].artists, QStringList{u""_s}); // "//" reads as one empty name
        QCOMPARE(read[5].artistAlpha, QString());
        // Song 1 has the artists 春风 and "Band 1", which give "cf" and "band 1".
        QCOMPARE(read[1].artistAlpha, u"cfband 1"_s);
        // Song 7 is on album 第0集, as 7 % 7 is 0; the digit stays between the two initials.
        QCOMPARE(read[7].albumAlpha, u"d0j"_s);
        // 4 % 4 is 0, so song 4 has a local row, whose offset was set to the loop index.
        QCOMPARE(read[4].localSong->lyricOffset, 4);
    }

    // Pins the stored form of empty and unset fields, which other readers of the table depend on.
    void songColumnsAsWritten()
    {
        LibrarySong song = sampleSong();
        song.artists.clear();
        song.albumArtists.clear();
        song.albumArtistIds.clear();
        song.starred.reset();
        const SqlRow row = librarySongToRow(song);
        // Empty lists are not written alike: artists become "//", while album artists and their
        // ids become NULL.
        QCOMPARE(row.value(u"artist").toString(), u"//"_s);
        QVERIFY(!row.value(u"album_artist").isValid());
        QVERIFY(!row.value(u"album_artist_id").isValid());
        QVERIFY(!row.value(u"starred").isValid());
        QCOMPARE(row.value(u"create_time").toString(), u"2023-01-02T03:04:05.006Z"_s);
        QCOMPARE(row.value(u"sync_id").toString(), u"sync1"_s);
        QCOMPARE(row.value(u"folder_id").toString(), u"/music/a"_s);

        // An empty artist list comes back as one empty name.
        LibraryTestDatabase db;
        db.execute(insertSql(u"song"_s, row), row.values());
        QCOMPARE(readSongs(db, kSongSelect).first().artists, QStringList{u""_s});
    }

    void songDefaultsForMissingValues()
    {
        LibraryTestDatabase db;
        // Six columns from rating to create_time are NULL, starred is an empty text and
        // last_play_time is not a time. The three time columns thus cover three ways of holding no
        // usable time, and each must read as unset.
        db.execute(u"INSERT INTO song (_id, title, album, artist, album_id, artist_id, type, "
                   "rating, album_peak, track_peak, album_gain, track_gain, create_time, starred, "
                   "last_play_time) VALUES ('s', 't', 'a', '/x/', 'al', '/1/', 'music', NULL, "
                   "NULL, NULL, NULL, NULL, NULL, '', 'not a time')"_s);
        db.execute(u"INSERT INTO local_song (_id, last_play_progress, lyric_offset) "
                   "VALUES ('s', 95, -300)"_s);
        const LibrarySong song = readSongs(db, kSongSelect).first();
        QCOMPARE(song.rating, 0);
        QCOMPARE(song.albumPeak, 0.0);
        QCOMPARE(song.trackGain, 0.0);
        // Albums and song lists do fall back to the current time here; songs must not.
        QVERIFY(!song.createTime); // not replaced by the current time
        QVERIFY(!song.starred);
        QVERIFY(!song.lastPlayTime);
        QVERIFY(song.albumArtists.isEmpty());
        QCOMPARE(song.localSong->lastPlayProgress, 95);
        QCOMPARE(song.localSong->lyricOffset, -300);
        // Written back, the local state keeps what the join read.
        QCOMPARE(localSongToRow(*song.localSong).value(u"last_play_progress").toLongLong(), 95);
    }

    void songJsonAddsTheLocalFile()
    {
        LibrarySong song = sampleSong();
        SqlRow json = librarySongToJson(song);
        // The 36 table columns plus two from the local state. Both names are present even when the
        // song has no local state, with null values.
        QCOMPARE(json.size(), 38);
        QCOMPARE(json.names().mid(36), (QStringList{u"cached_file_path"_s, u"recommend_date"_s}));
        QVERIFY(!json.value(u"cached_file_path").isValid());
        song.localSong = LocalSong(u"s1"_s);
        song.localSong->cachedFilePath = u"/d/s1.flac"_s;
        song.localSong->recommendDate = u"2024-05-01"_s;
        json = librarySongToJson(song);
        QCOMPARE(json.value(u"cached_file_path").toString(), u"/d/s1.flac"_s);
        QCOMPARE(json.value(u"recommend_date").toString(), u"2024-05-01"_s);
    }

    // Each case stores one bad value that SQLite accepts, so that the reader has to reject it, and
    // gives the full message expected.
    void readFailuresNameTableAndColumn_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        // %1 is the column under test and %2 its SQL literal, so text needs its own quotes, as in
        // 'big'. The other columns hold valid values, which leaves one possible cause of failure.
        const QString song = u"INSERT INTO song (_id, title, album, artist, album_id, "
                             "artist_id, type, %1) VALUES ('s', 't', 'a', '/x/', 'al', "
                             "'/1/', 'music', %2)"_s;
        QTest::newRow("song size NULL") << song.arg(u"size"_s, u"NULL"_s) << u"song"_s
                                        << u"Cannot read song.size: NULL in a required column"_s;
        // SQLite keeps text that is no number as text, even in an integer column, so the wrong
        // type reaches the reader. In the same way 1999.5 stays a real number, as it has no exact
        // integer form.
        QTest::newRow("song size as text")
            << song.arg(u"size"_s, u"'big'"_s) << u"song"_s
            << u"Cannot read song.size: expected an integer, found text"_s;
        QTest::newRow("song year as real")
            << song.arg(u"year"_s, u"1999.5"_s) << u"song"_s
            << u"Cannot read song.year: expected an integer, found a real number"_s;
        // 9999999999 is above 2147483647, the 32-bit limit. The range depends on the column:
        // song.size takes 5000000000 in the sample.
        QTest::newRow("song duration too large")
            << song.arg(u"duration"_s, u"9999999999"_s) << u"song"_s
            << u"Cannot read song.duration: integer 9999999999 out of range"_s;
        QTest::newRow("song title as a blob")
            << u"INSERT INTO song (_id, title, album, artist, album_id, artist_id, type) "
               "VALUES ('s', x'00ff', 'a', '/x/', 'al', '/1/', 'music')"_s
            << u"song"_s << u"Cannot read song.title: expected text, found a blob"_s;
        // The insert itself succeeds with a NULL _id, so only the reader can notice it.
        QTest::newRow("local state without id")
            << u"INSERT INTO local_song (_id) VALUES (NULL)"_s << u"local_song"_s
            << u"Cannot read local_song._id: NULL in a required column"_s;
        // These inserts name no columns, so the nine values must follow the table's order: quality
        // is third, create_time sixth and download_status ninth. A change to that order would move
        // the bad value to another column.
        QTest::newRow("task quality outside the range")
            << u"INSERT INTO download_task VALUES ('t', 'T', 6, '', 'mp3', 0, 0, 0, 0)"_s
            << u"download_task"_s
            << u"Cannot read download_task.quality: 6 is not an AudioQuality index"_s;
        QTest::newRow("task status outside the range")
            << u"INSERT INTO download_task VALUES ('t', 'T', 0, '', 'mp3', 0, 0, 0, 5)"_s
            << u"download_task"_s
            << u"Cannot read download_task.download_status: 5 is not a DownloadStatus index"_s;
        // 8640000000000001 ms is 100,000,000 days of 86,400,000 ms plus one millisecond. It fits a
        // 64-bit integer, so it is refused for its range and not its type.
        QTest::newRow("task time outside the range")
            << u"INSERT INTO download_task VALUES ('t', 'T', 0, '', 'mp3', 8640000000000001, 0, "
               "0, 0)"_s
            << u"download_task"_s
            << u"Cannot read download_task.create_time: 8640000000000001 ms lies outside the "
               "range of times"_s;
        QTest::newRow("relation index as text")
            << u"INSERT INTO song_list_relation VALUES ('p', 'P', 's', 'T', 'first', '0')"_s
            << u"song_list_relation"_s
            << u"Cannot read song_list_relation.list_index: expected an integer, found text"_s;
        QTest::newRow("album year as text")
            << u"INSERT INTO album (_id, title, artist, year, cover_art_id, duration, "
               "create_time, artist_id, song_count) VALUES ('a', 't', '/x/', 'MCMXCIX', 'c', 1, "
               "'', '/1/', 1)"_s
            << u"album"_s << u"Cannot read album.year: expected an integer, found text"_s;
        QTest::newRow("artist count as real")
            << u"INSERT INTO artist (_id, name, album_count, index_type) VALUES ('a', 'n', 1.5, "
               "'N')"_s
            << u"artist"_s
            << u"Cannot read artist.album_count: expected an integer, found a "
               "real number"_s;
    }

    void readFailuresNameTableAndColumn()
    {
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QFETCH(QString, message);
        LibraryTestDatabase db;
        db.execute(insert);
        // Reading songs needs the joined local columns as well; the other tables are read as they
        // stand.
        const QString select = table == u"song"_s ? kSongSelect : u"SELECT * FROM "_s + table;

        // Both ways of reading fail alike: straight from the statement, and from a row.
        const auto readStatement = [&] {
            // The inner lambda copies what it needs because it is moved into the task, while the
            // outer one may use references, as it is called before this function returns.
            auto work = [select, table](SqliteConnection &c) {
                StatementUse use(c, select, {});
                // The last branch takes any table not named above as song_list_relation. A case
                // for a new table needs a branch here and in readRow, or the wrong reader will
                // run.
                if (table == u"song"_s)
                    readLibrarySongs(use);
                else if (table == u"local_song"_s)
                    readLocalSongs(use);
                else if (table == u"album"_s)
                    readLibraryAlbums(use);
                else if (table == u"artist"_s)
                    readLibraryArtists(use);
                else if (table == u"download_task"_s)
                    readDownloadTasks(use);
                else
                    readSongListRelations(use);
            };
            // Waiting also brings a DatabaseError thrown inside the work back to this thread of
            // control, where readFailure() catches it.
            awaitTask(db.database().run(std::move(work)));
        };
        // The generic select accepts the bad value; only the conversion to a record may fail.
        // Selecting outside readRow keeps the two apart.
        const SqlRow row = db.select(select).first();
        const auto readRow = [&] {
            if (table == u"song"_s)
                librarySongFromRow(row);
            else if (table == u"local_song"_s)
                localSongFromRow(row);
            else if (table == u"album"_s)
                libraryAlbumFromRow(row);
            else if (table == u"artist"_s)
                libraryArtistFromRow(row);
            else if (table == u"download_task"_s)
                downloadTaskFromRow(row);
            else
                songListRelationFromRow(row);
        };
        QCOMPARE(readFailure(readStatement), message);
        QCOMPARE(readFailure(readRow), message);
    }

    void requiredColumnsTheTableCannotHoldAsNull_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("title") << u"title"_s
                               << u"Cannot read song.title: NULL in a required column"_s;
        QTest::newRow("album id") << u"album_id"_s
                                  << u"Cannot read song.album_id: NULL in a required column"_s;
        // A leading '-' is this test's own mark for taking the column out of the row, in contrast
        // to setting it to NULL. The two cases have different messages.
        QTest::newRow("type absent")
            << u"-type"_s << u"Cannot read song.type: the column is missing"_s;
    }

    // Works on a row in memory, starting from a valid song and spoiling one column, so no table
    // constraint gets in the way.
    void requiredColumnsTheTableCannotHoldAsNull()
    {
        QFETCH(QString, column);
        QFETCH(QString, message);
        SqlRow row = librarySongToRow(sampleSong());
        if (column.startsWith(u'-')) {
            QStringList names = row.names();
            QVariantList values = row.values();
            // mid(1) drops the mark, so "-type" looks up "type". Name and value are removed at the
            // same index to keep the rest paired. The name must exist in the row, as indexOf()
            // otherwise gives -1, which removeAt() does not accept.
            const qsizetype at = names.indexOf(column.mid(1));
            names.removeAt(at);
            values.removeAt(at);
            row = SqlRow(names, values);
        } else {
            row.insert(column, QVariant());
        }
        QCOMPARE(readFailure([&] { librarySongFromRow(row); }), message);
    }

    // Reads an album with an empty time, outdated keys and NULLs, then writes it back over the
    // same row.
    void albumRows()
    {
        LibraryTestDatabase db;
        db.execute(u"INSERT INTO album (_id, title, artist, year, cover_art_id, duration, "
                   "create_time, artist_id, song_count, cached_cover_art_path, "
                   "cached_cover_art_md5, title_alpha, artist_alpha, album_artist, rating) "
                   "VALUES ('a', '第2集', '/春风/大海/', 2001, 'c', 60, '', '/1/2/', 3, "
                   "'/covers/a.jpg', 'abc', 'stale', 'stale', NULL, NULL)"_s);
        // Taken before the read, because the empty create_time is replaced by the current time.
        // The value must lie between this moment, less a second of slack, and the moment of the
        // check.
        const QDateTime before = QDateTime::currentDateTime();
        const LibraryAlbum album = libraryAlbumFromRow(db.select(u"SELECT * FROM album"_s).first());
        QVERIFY(album.createdTime >= before.addSecs(-1));
        QVERIFY(album.createdTime <= QDateTime::currentDateTime());
        QCOMPARE(album.rating, 0.0);
        // The stored key was 'stale'; reading ignores it and computes d, 2, j from 第2集.
        QCOMPARE(album.titleAlpha, u"d2j"_s);
        QCOMPARE(album.artistAlpha, u"cfdh"_s);
        QVERIFY(album.albumArtists.isEmpty());

        // Written back, the cover cache is kept and the keys come from the texts.
        const SqlRow row = libraryAlbumToRow(album);
        QCOMPARE(row.names(), libraryAlbumColumnNames());
        QCOMPARE(row.size(), 18);
        QCOMPARE(row.value(u"cached_cover_art_path").toString(), u"/covers/a.jpg"_s);
        QCOMPARE(row.value(u"cached_cover_art_md5").toString(), u"abc"_s);
        QCOMPARE(row.value(u"title_alpha").toString(), u"d2j"_s);
        QVERIFY(!row.value(u"album_artist").isValid());
        db.execute(insertSql(u"album"_s, row), row.values());
        // Asks the table itself, so the test also covers the new key replacing 'stale' in storage.
        QCOMPARE(db.select(u"SELECT title_alpha FROM album"_s).first().value(u"title_alpha"),
                 QVariant(u"d2j"_s));
    }

    void artistForms()
    {
        LibraryTestDatabase db;
        db.execute(u"INSERT INTO artist (_id, name, album_count, size, index_type, play_date) "
                   "VALUES ('ar', 'N', 3, 1.5, 'N', NULL)"_s);
        const LibraryArtist artist =
            libraryArtistFromRow(db.select(u"SELECT * FROM artist"_s).first());
        QVERIFY(!artist.playDate);
        QVERIFY(artist.similarArtists.isEmpty());
        QVERIFY(!artist.listTag);
        // The table row has 13 columns, the route and JSON forms below 12 each.
        QCOMPARE(libraryArtistToRow(artist).size(), 13);

        const SqlRow route = libraryArtistToRouteParams(artist);
        // The order is compared too, not just the set of names.
        QCOMPARE(route.names(), (QStringList{u"_id"_s, u"name"_s, u"biography"_s, u"album_count"_s,
                                             u"song_count"_s, u"play_count"_s, u"rating"_s,
                                             u"size"_s, u"artist_image_url"_s, u"index_type"_s,
                                             u"play_date"_s, u"starred"_s}));
        // Route parameters carry numbers as text, so 3 becomes "3" and 1.5 becomes "1.5"; missing
        // texts and dates become "".
        QCOMPARE(route.value(u"album_count").toString(), u"3"_s);
        QCOMPARE(route.value(u"size").toString(), u"1.5"_s);
        QCOMPARE(route.value(u"biography").toString(), u""_s);
        QCOMPARE(route.value(u"play_date").toString(), u""_s);
        // Unset counts stay null rather than becoming "".
        QVERIFY(!route.value(u"song_count").isValid());
        QVERIFY(!route.value(u"rating").isValid());

        const SqlRow json = artistToJson(artist);
        QCOMPARE(json.size(), 12);
        // JSON uses "id" where the row and the route use "_id", and keeps size as a number.
        QCOMPARE(json.names().first(), u"id"_s);
        QCOMPARE(json.names().last(), u"starred"_s);
        QCOMPARE(json.value(u"size").toDouble(), 1.5);
    }

    // Unlike an album, a folder takes its key from the row. The stored text here could not come
    // from the name "a", so a computed key would be noticed.
    void folderKeepsItsStoredKey()
    {
        const LibraryFolder folder =
            libraryFolderFromRow(SqlRow{{u"_id"_s, u"/m/a"_s},
                                        {u"folder_name"_s, u"a"_s},
                                        {u"folder_name_alpha"_s, u"lower as stored"_s},
                                        {u"folder_path"_s, u"/m/a"_s},
                                        {u"parent_id"_s, QVariant()}});
        QCOMPARE(folder.folderNameAlpha, u"lower as stored"_s);
        QVERIFY(!folder.parentId);
        // Songs and children are not part of the row, so they stay unset.
        QVERIFY(!folder.songs && !folder.children);
        QCOMPARE(libraryFolderToRow(folder).size(), 5);
    }

    void songListRows()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const SongList list = songListFromRow(SqlRow{{u"_id"_s, u"p"_s},
                                                     {u"name"_s, QVariant()},
                                                     {u"songCount"_s, qint64(2)},
                                                     {u"duration"_s, qint64(10)},
                                                     {u"public"_s, QVariant()},
                                                     {u"owner"_s, QVariant()},
                                                     {u"create_time"_s, QVariant()},
                                                     {u"update_time"_s, u""_s},
                                                     {u"sync_id"_s, QVariant()}});
        QCOMPARE(list.name, u""_s);
        QCOMPARE(list.owner, u""_s);
        // One time is NULL and the other empty; both must fall back to the same moment, so a list
        // with no times does not look as if it was updated after its creation.
        QCOMPARE(list.createTime, list.updateTime);
        QVERIFY(list.createTime >= before);
        QVERIFY(list.songs.isEmpty());

        const SqlRow row = songListToRow(list);
        QCOMPARE(row.names(), songListColumnNames());
        // The NULL read as not public is written back as a plain 0.
        QCOMPARE(row.value(u"public").toLongLong(), 0);
    }

    void publicIsTrueOnlyForOne_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("1") << QVariant(qint64(1)) << true;
        QTest::newRow("0") << QVariant(qint64(0)) << false;
        // Together with the text "1" below, this rules out a loose conversion to bool: only the
        // integer 1 counts as public.
        QTest::newRow("2") << QVariant(qint64(2)) << false;
        QTest::newRow("NULL") << QVariant() << false;
        QTest::newRow("text 1") << QVariant(u"1"_s) << false;
    }

    void publicIsTrueOnlyForOne()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, isPublic);
        // Just the two counts and the flag are given; the reader does without the remaining
        // columns.
        const SqlRow row{
            {u"songCount"_s, qint64(0)}, {u"duration"_s, qint64(0)}, {u"public"_s, stored}};
        QCOMPARE(songListFromRow(row).isPublic, isPublic);
    }

    void downloadTaskRows()
    {
        LibraryTestDatabase db;
        DownloadTask task;
        task.id = u"s1"_s;
        task.title = u"Song"_s;
        task.quality = AudioQuality::higher;
        task.suffix = u"mp3"_s;
        task.createTime = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10, 123), Qt::LocalTime);
        task.totalBytes = 1 << 20;
        task.status = DownloadStatus::completed;
        const SqlRow row = downloadTaskToRow(task);
        QCOMPARE(row.names(), downloadTaskColumnNames());
        // Tasks store their time as an integer of milliseconds since the epoch, where songs store
        // text.
        QCOMPARE(row.value(u"create_time").toLongLong(), task.createTime.toMSecsSinceEpoch());
        // The enums are stored by index, so reordering AudioQuality or DownloadStatus would change
        // the meaning of rows already saved.
        QCOMPARE(row.value(u"quality").toLongLong(), 4);
        QCOMPARE(row.value(u"download_status").toLongLong(), 4);
        db.execute(insertSql(u"download_task"_s, row), row.values());

        const DownloadTask back =
            downloadTaskFromRow(db.select(u"SELECT * FROM download_task"_s).first());
        QCOMPARE(back.createTime, task.createTime);
        QCOMPARE(back.createTime.time().msec(), 123);
        // QDateTime equality compares moments whatever the time zone, so the local form needs its
        // own check.
        QCOMPARE(back.createTime.timeSpec(), Qt::LocalTime);
        QCOMPARE(back.quality, AudioQuality::higher);
        QCOMPARE(back.status, DownloadStatus::completed);
    }

    void relationRows()
    {
        // Filled by position; the 3 is the integer list index and the last "3" a separate text.
        const SongListRelation relation{u"p"_s, u"P"_s, u"s"_s, u"T"_s, 3, u"3"_s};
        const SqlRow row = songListRelationToRow(relation);
        QCOMPARE(row.names(), songListRelationColumnNames());
        QCOMPARE(songListRelationFromRow(row), relation);
    }

    // Only the id is copied to b, so equality and hash must ignore all other fields. Equal songs
    // need equal hashes, or hashed containers would fail to find them.
    void songEquality()
    {
        LibrarySong a = sampleSong();
        LibrarySong b;
        b.id = a.id;
        // Copies only the Song part of a, leaving the same id in the base type.
        const Song plain = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        // A library song and the server's song of the same id are different things.
        QVERIFY(!(a == plain));
        QVERIFY(!(plain == a));
        QVERIFY(LibrarySong() == LibrarySong());
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in a .cpp; without it
// the class's meta-object code would be absent at link time.
VELLORIA_TEST_MAIN(TestRecords)
#include "tst_records.moc"
