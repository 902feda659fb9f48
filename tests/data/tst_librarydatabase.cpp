/*
 * Checks how the SQLite library file is created, upgraded, opened and used. The tables of version
 * 14 and the version that introduced each later part are written out as data, and the helpers
 * subtract from them to build a file of any earlier version. The tests open such files through
 * openLibraryDatabaseAt, then read them back over a plain SqliteConnection and compare them with a
 * freshly created file. Later tests cover query plans, the order of queued work, batches and bound
 * values. Each test gets its own log capture, because the log shows which path an open took.
 */
#include "core/logging.h"
#include "data/albumqueries.h"
#include "data/databaseerror.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songqueries.h"
#include "data/sqlite.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The tables of a version-14 file, as they were declared.
const QStringList kTables = {
    u"create table song (_id text primary key, title text not null, album text not null, "
    "artist text not null, album_artist text, disc_number integer, disc_subtitle text, "
    "track integer, year integer, cover_art_id text, size integer default 0, "
    "content_type text, suffix text, starred text, duration integer default 0, "
    "bit_rate integer default 0, path text, play_count integer default 0, create_time text, "
    "album_id text not null, artist_id text not null, album_artist_id text, "
    "type text not null, last_play_time text, lyric text, rating integer default 0, "
    "title_alpha text, artist_alpha text, album_alpha text, sync_id text, "
    "album_peak real default 0.0, track_peak real default 0.0, album_gain real default 0.0, "
    "track_gain real default 0.0, folder_id text, media_source_id text)"_s,
    u"CREATE TABLE local_song (_id TEXT PRIMARY KEY, cached_file_path TEXT, "
    "recommend_date TEXT, last_queue_order integer, lyric_offset integer, saved_lyrics TEXT, "
    "last_play_progress integer)"_s,
    u"create table song_list (_id text primary key, name text not null, "
    "songCount integer default 0, duration integer default 0, public integer default 1, "
    "owner text not null, create_time text not null, update_time text not null, "
    "sync_id text)"_s,
    u"create table song_list_relation (song_list_id text not null, "
    "song_list_name text not null, song_id text not null, song_title text not null, "
    "list_index integer not null, remove_id text not null)"_s,
    u"CREATE TABLE album (_id TEXT PRIMARY KEY, title TEXT NOT NULL, artist TEXT NOT NULL, "
    "year INTEGER NOT NULL, cover_art_id TEXT NOT NULL, duration INTEGER NOT NULL, "
    "create_time TEXT NOT NULL, artist_id TEXT NOT NULL, song_count INTEGER NOT NULL, "
    "cached_cover_art_path TEXT, cached_cover_art_md5 TEXT, title_alpha TEXT, "
    "artist_alpha TEXT, sync_id TEXT, album_artist TEXT, album_artist_id TEXT, rating REAL, "
    "starred TEXT)"_s,
    u"create table artist (_id text primary key, name text not null, biography text, "
    "album_count integer not null, song_count integer, play_count integer, rating integer, "
    "size real, artist_image_url text, index_type text not null, play_date text, "
    "starred text, sync_id text)"_s,
    u"CREATE TABLE download_task (_id TEXT PRIMARY KEY, title TEXT NOT NULL, "
    "quality INTEGER NOT NULL, download_url TEXT NOT NULL, suffix TEXT NOT NULL, "
    "create_time INTEGER NOT NULL, downloaded_bytes INTEGER NOT NULL, "
    "total_bytes INTEGER NOT NULL, download_status INTEGER NOT NULL)"_s,
    u"create table folder (_id text primary key, folder_name text not null, "
    "folder_name_alpha text, folder_path text not null, parent_id text)"_s,
};

// The version in which each later table or column first appeared.
const QHash<QString, int> kIntroduced = {
    {u"song.disc_number"_s, 2},
    {u"song.disc_subtitle"_s, 2},
    {u"local_song.last_queue_order"_s, 2},
    {u"download_task"_s, 3},
    {u"song_list_relation.list_index"_s, 4},
    {u"album.title_alpha"_s, 5},
    {u"album.artist_alpha"_s, 5},
    {u"song.title_alpha"_s, 5},
    {u"song.artist_alpha"_s, 5},
    {u"song.album_alpha"_s, 5},
    {u"local_song.lyric_offset"_s, 5},
    {u"song_list_relation.remove_id"_s, 6},
    {u"song_list.sync_id"_s, 7},
    {u"artist.sync_id"_s, 7},
    {u"album.sync_id"_s, 7},
    {u"song.sync_id"_s, 7},
    {u"song.album_peak"_s, 8},
    {u"song.track_peak"_s, 8},
    {u"song.album_gain"_s, 8},
    {u"song.track_gain"_s, 8},
    {u"download_task.quality"_s, 9},
    {u"folder"_s, 10},
    {u"song.folder_id"_s, 10},
    {u"local_song.saved_lyrics"_s, 11},
    {u"local_song.last_play_progress"_s, 12},
    {u"song.album_artist"_s, 12},
    {u"song.album_artist_id"_s, 12},
    {u"album.album_artist"_s, 12},
    {u"album.album_artist_id"_s, 12},
    {u"song.media_source_id"_s, 13},
    {u"album.rating"_s, 14},
    {u"album.starred"_s, 14},
};

// The table name is the third word, which works for both spellings of CREATE TABLE. It needs
// single spaces and a space before the opening parenthesis.
QString tableName(const QString &statement)
{
    return statement.section(u' ', 2, 2);
}

// The table as a file of `version` declared it: the later columns left out.
std::optional<QString> olderTable(const QString &statement, int version)
{
    const QString table = tableName(statement);
    // A name that is not in the map counts as version 1. The folder table is listed with 10, so a
    // version-9 file gets none.
    if (kIntroduced.value(table, 1) > version)
        return std::nullopt;
    // Everything between the first parenthesis and the final one is split at comma and space. That
    // holds as long as no column definition contains a comma of its own, as a CHECK or a
    // two-argument type would.
    const qsizetype open = statement.indexOf(u'(');
    QStringList kept;
    for (const QString &column : statement.mid(open + 1).chopped(1).split(u", "_s))
        if (kIntroduced.value(table + u'.' + column.section(u' ', 0, 0), 1) <= version)
            kept.append(column);
    // For version 1, song keeps track but loses disc_number, which came with 2. The remaining
    // columns stay in their declared order.
    return statement.left(open + 1) + kept.join(u", "_s) + u')';
}

// Splits in the same way as olderTable, so its output can be passed in here as well.
QStringList columnNamesOf(const QString &statement)
{
    const qsizetype open = statement.indexOf(u'(');
    QStringList names;
    for (const QString &column : statement.mid(open + 1).chopped(1).split(u", "_s))
        names.append(column.section(u' ', 0, 0));
    return names;
}

// SQLite keeps the statement's text but writes its first two words as "CREATE TABLE".
QString asStored(const QString &statement)
{
    // The first 13 characters are the two keywords and their spaces, the same length in either
    // case, so the rest of the statement is kept exactly.
    return u"CREATE TABLE "_s + statement.mid(13);
}

// Holds what is compared between an upgraded and a fresh table. Default values are not part of it,
// so a difference there would go unnoticed.
struct ColumnInfo {
    QString name;
    QString type;
    bool notNull;
    // Compares member by member, which lets QCOMPARE work on whole lists of columns.
    bool operator==(const ColumnInfo &) const = default;
};

QList<ColumnInfo> columnsOf(SqliteConnection &c, const QString &table)
{
    QList<ColumnInfo> columns;
    for (const SqlRow &row : c.select(u"PRAGMA table_info("_s + table + u')'))
        columns.append({row.value(u"name").toString(), row.value(u"type").toString().toLower(),
                        row.value(u"notnull").toInt() == 1});
    return columns;
}

QStringList namesOf(const QList<ColumnInfo> &columns)
{
    QStringList names;
    for (const ColumnInfo &c : columns)
        names.append(c.name);
    return names;
}

// One row in each table the fixture has, with only the columns it has.
void fillOlderFile(SqliteConnection &c, int version)
{
    // Names just the columns that version 1 already had, so the same statement fits every fixture.
    // Artists are in the slash-enclosed list form.
    c.execute(u"INSERT INTO song (_id, title, album, artist, album_id, artist_id, type) "
              "VALUES ('s1', 'T', 'A', '/x/', 'al1', '/ar1/', 'music')"_s);
    c.execute(u"INSERT INTO local_song (_id, cached_file_path) VALUES ('s1', '/f.mp3')"_s);
    c.execute(u"INSERT INTO song_list (_id, name, owner, create_time, update_time) "
              "VALUES ('p1', 'P', 'me', '2020-01-01', '2020-01-01')"_s);
    // list_index and remove_id are NOT NULL without a default, so the insert has to name them once
    // they exist. The two replacements extend the end of the column list and the end of the values
    // in step: version 5 ends in list_index and 0, version 6 adds remove_id and '0'.
    c.execute(u"INSERT INTO song_list_relation (song_list_id, song_list_name, song_id, "
              "song_title) VALUES ('p1', 'P', 's1', 'T')"_s
                  .replace(u"song_title)"_s, version >= 6 ? u"song_title, list_index, remove_id)"_s
                                             : version >= 4 ? u"song_title, list_index)"_s
                                                            : u"song_title)"_s)
                  .replace(u"'T')"_s, version >= 6   ? u"'T', 0, '0')"_s
                                      : version >= 4 ? u"'T', 0)"_s
                                                     : u"'T')"_s));
    c.execute(u"INSERT INTO album (_id, title, artist, year, cover_art_id, duration, "
              "create_time, artist_id, song_count) "
              "VALUES ('al1', 'A', '/x/', 2000, 'c', 10, '2020-01-01', '/ar1/', 1)"_s);
    c.execute(u"INSERT INTO artist (_id, name, album_count, index_type) "
              "VALUES ('ar1', 'X', 1, 'X')"_s);
    // The queue table came with version 3 and its quality column with 9. The value 4 differs from
    // the 2 that older tasks are given, so the upgrade test can tell a kept quality from a filled
    // one.
    if (version >= 3) {
        const QString quality = version >= 9 ? u"quality, "_s : QString();
        const QString value = version >= 9 ? u"4, "_s : QString();
        for (const QString &id : {u"t1"_s, u"t2"_s})
            c.execute(u"INSERT INTO download_task (_id, title, "_s + quality +
                          u"download_url, suffix, create_time, downloaded_bytes, total_bytes, "
                          "download_status) VALUES (?, 'T', "_s +
                          value + u"'', 'mp3', 0, 0, 0, 0)"_s,
                      {id});
    }
    if (version >= 10)
        c.execute(u"INSERT INTO folder (_id, folder_name, folder_path) "
                  "VALUES ('/m', 'm', '/m')"_s);
}

// Builds the file with plain statements and not with the code under test, so an error there cannot
// hide in the fixture.
void writeOlderFile(const QString &path, int version)
{
    SqliteConnection c(path);
    // Tables newer than the version come back as nullopt and are skipped.
    for (const QString &statement : kTables)
        if (const auto older = olderTable(statement, version))
            c.execute(*older);
    fillOlderFile(c, version);
    // An open goes by this number to decide whether to upgrade, so without it the tables alone
    // would not make the file one of that version.
    c.setUserVersion(version);
}

} // namespace

class TestLibraryDatabase : public QObject {
    Q_OBJECT

private:
    // Every test writes to a fresh log, so the database's own lines can be read back.
    std::optional<LogCapture> m_log;

private Q_SLOTS:
    // Qt Test calls this before each test and each data row; emplace replaces the capture, so
    // lines from an earlier row cannot satisfy a check.
    void init() { m_log.emplace(); }
    // Runs after failed tests too. The database is let go before the capture, so a line logged on
    // closing would still have somewhere to go.
    void cleanup()
    {
        setLibraryDatabase(nullptr);
        m_log.reset();
    }

    void newFileHasTheVersion14Tables()
    {
        LogCapture &log = *m_log;
        const QString path = QDir(TestEnvironment::appDataDir()).filePath(u"velloria.db"_s);
        // This is the path openLibraryDatabase picks by itself, so a file from an earlier run has
        // to go, or nothing would be created.
        QFile::remove(path);
        {
            // The enclosing block ends this handle's life, so that the open further down is a
            // second one.
            auto db = awaitTask(openLibraryDatabase());
            QCOMPARE(db->path(), path);
            const QList<SqlRow> objects = awaitTask(db->run([](SqliteConnection &c) {
                // In LIKE an underscore matches any character, so it is escaped to mean itself.
                // Ordering by rowid gives the order of creation, which lets the loop below compare
                // by position with kTables.
                return c.select(u"SELECT type, name, sql FROM sqlite_master "
                                "WHERE type = 'table' AND name NOT LIKE 'idx\\_%' ESCAPE '\\' "
                                "AND name NOT LIKE 'song\\_search%' ESCAPE '\\' "
                                "ORDER BY rowid"_s);
            }));
            // Every table is one of the declared tables, besides the artists'
            // list and the search index (its table, the tables it keeps and
            // the four triggers that keep it in step).
            QCOMPARE(objects.size(), kTables.size());
            for (qsizetype i = 0; i < kTables.size(); ++i) {
                QCOMPARE(objects[i].value(u"type").toString(), u"table"_s);
                QCOMPARE(objects[i].value(u"name").toString(), tableName(kTables[i]));
                // Compares the stored statement itself, so defaults and the order of columns are
                // pinned here, which the column lists of the upgrade tests do not do.
                QCOMPARE(objects[i].value(u"sql").toString(), asStored(kTables[i]));
            }
            QCOMPARE(awaitTask(db->run([](SqliteConnection &c) { return c.userVersion(); })), 14);
            // Besides the tables only the list views' indexes and the artists'
            // list with its indexes and triggers, all named idx_: no view.
            const QList<SqlRow> others = awaitTask(db->run([](SqliteConnection &c) {
                // The indexes that SQLite makes by itself for text primary keys have no sql, so
                // that condition leaves them out of the count.
                return c.select(u"SELECT type, name, sql FROM sqlite_master "
                                "WHERE sql IS NOT NULL AND (type != 'table' "
                                "OR name LIKE 'idx\\_%' ESCAPE '\\') "
                                "AND name NOT LIKE 'song\\_search%' ESCAPE '\\'"_s);
            }));
            const QList<SqlRow> search = awaitTask(db->run([](SqliteConnection &c) {
                return c.select(u"SELECT type FROM sqlite_master WHERE name = 'song_search' "
                                "OR (type = 'trigger' AND name LIKE 'song\\_search\\_%' "
                                "ESCAPE '\\')"_s);
            }));
            // One search table and its four triggers.
            QCOMPARE(search.size(), 5);
            // The artist list's last statement fills it and makes nothing.
            QCOMPARE(others.size(),
                     libraryIndexStatements().size() + libraryArtistIndexStatements().size() - 1);
            for (const SqlRow &other : others) {
                QVERIFY(other.value(u"type").toString() != u"view"_s);
                QVERIFY(other.value(u"name").toString().startsWith(u"idx_"_s));
            }
        }
        // Keeps the lines that contain the word for database; whatever else is logged does not
        // count.
        QStringList lines = log.lines().filter(QRegularExpression(u"数据库"_s));
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(u"数据库位置："_s + path));
        QVERIFY(lines[1].endsWith(u"正在创建数据库, 版本：14"_s));
        QVERIFY(lines[2].endsWith(u"数据库版本：14"_s));

        // A plain open of the same file logs only where it is and its version.
        auto again = awaitTask(openLibraryDatabase());
        lines = log.lines().filter(QRegularExpression(u"数据库"_s));
        // Three lines from the creation and two from this open: there is no third, as nothing was
        // created.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[3].contains(u"数据库位置："_s));
        QVERIFY(lines[4].endsWith(u"数据库版本：14"_s));
    }

    // Texts bound one by one and as values arrive whole, in UTF-8, however
    // much of them is ASCII.
    void boundTextsArriveWhole()
    {
        // Declared before the connection and so destroyed after it: the file is closed by the time
        // the directory is removed.
        QTemporaryDir dir;
        SqliteConnection c(dir.filePath(u"texts.db"_s));
        c.execute(u"create table t (v text)"_s);
        // One prepared statement serves all the texts, so a run must also leave it ready for the
        // next bind.
        const auto insert = c.prepare(u"insert into t (v) values (?)"_s);
        // Covers the empty text, ASCII alone, mixtures, characters of two UTF-16 units, and 300
        // ASCII letters with one accented letter at the very end. That last one takes 302 bytes,
        // so a length counted in characters would cut it short.
        const QStringList texts{u""_s,
                                u"Plain ASCII title"_s,
                                u"Café del Mar"_s,
                                u"海阔天空"_s,
                                u"ASCII then 中文 then ASCII"_s,
                                u"🎵 emoji 🎶"_s,
                                QString(300, u'x') + u"é"_s};
        for (const QString &text : texts) {
            // Parameters are counted from 0 here, unlike in SQLite's own interface.
            insert->bindText(0, text);
            insert->runBound();
            // The same text goes in a second time through the value list, so each text fills two
            // neighbouring rows.
            c.execute(u"insert into t (v) values (?)"_s, {text});
        }
        // As a blob, length counts bytes; on the text it would count characters and miss a cut
        // inside the last one.
        const QList<SqlRow> rows =
            c.select(u"select v, length(cast(v as blob)) as bytes from t order by rowid"_s);
        QCOMPARE(rows.size(), texts.size() * 2);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Two rows belong to each text, so rows 6 and 7 both belong to text 3.
            const QString &text = texts.at(i / 2);
            QCOMPARE(rows.at(i).value(u"v"_s).toString(), text);
            QCOMPARE(rows.at(i).value(u"bytes"_s).toLongLong(), qint64(text.toUtf8().size()));
        }
    }

    void oneInstancePerFileWhileInUse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        auto first = awaitTask(openLibraryDatabaseAt(path));
        // The same file under another spelling. Both handles must be one object, so the path has
        // to be brought to one form before it is looked up.
        auto second = awaitTask(openLibraryDatabaseAt(dir.path() + u"/./velloria.db"_s));
        QCOMPARE(first.get(), second.get());
    }

    void upgradesReachVersion14_data()
    {
        QTest::addColumn<int>("version");
        // One row for each version before the present one; a new schema version has to move this
        // limit along.
        for (int v = 1; v <= 13; ++v)
            QTest::addRow("from %d", v) << v;
    }

    void upgradesReachVersion14()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        writeOlderFile(path, version);
        LogCapture &log = *m_log;

        auto db = awaitTask(openLibraryDatabaseAt(path));
        QVERIFY(log.contains(u"升级数据库： %1 to 14"_s.arg(version)));
        // Lets work that is still queued finish before the handle goes and the file is read over a
        // connection of its own.
        db->waitForIdle();
        db.reset();

        SqliteConnection c(path);
        // The expected columns come from a newly created file and not from kTables. The test of a
        // new file ties the two together.
        QTemporaryDir freshDir;
        const QString freshPath = freshDir.filePath(u"fresh.db"_s);
        awaitTask(openLibraryDatabaseAt(freshPath)).reset();
        SqliteConnection fresh(freshPath);

        QCOMPARE(c.userVersion(), 14);
        for (const QString &statement : kTables) {
            const QString table = tableName(statement);
            QList<ColumnInfo> upgraded = columnsOf(c, table);
            QList<ColumnInfo> expected = columnsOf(fresh, table);
            // Older columns keep their places; the added ones follow in the upgrade's order.
            if (const auto older = olderTable(statement, version)) {
                const QStringList olderNames = columnNamesOf(*older);
                // The old columns must keep their positions at the front; the added ones are
                // compared by name further down.
                QCOMPARE(namesOf(upgraded).mid(0, olderNames.size()), olderNames);
            }
            const auto byName = [](const ColumnInfo &a, const ColumnInfo &b) {
                return a.name < b.name;
            };
            // Added columns stand at the end of an upgraded table but in the middle of a fresh
            // one, such as album_artist in song. Both lists are sorted to compare what they hold
            // rather than where.
            std::sort(upgraded.begin(), upgraded.end(), byName);
            std::sort(expected.begin(), expected.end(), byName);
            // Compared before the full entries, so that a missing column is reported by its name.
            QCOMPARE(namesOf(upgraded), namesOf(expected));
            QCOMPARE(upgraded, expected);
        }

        // The library is copied again, so songs and albums go; everything
        // else the user has stays.
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM song"_s), 0);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM album"_s), 0);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM local_song"_s), 1);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM song_list"_s), 1);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM song_list_relation"_s), 1);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM artist"_s), 1);
        // Fixtures of versions 10 and 11 hold a folder row as well, but it does not survive the
        // upgrade; from 12 on it does.
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM folder"_s), version >= 12 ? 1 : 0);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM download_task"_s), version >= 3 ? 2 : 0);
        // Tasks queued before the quality existed were made at the standard quality.
        if (version >= 3)
            QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM download_task WHERE quality = ?"_s,
                                     {version >= 9 ? 4 : 2}),
                     2);
    }

    void upgradeAppendsColumnsInItsOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        // Starting at version 1 takes the file through every later addition.
        writeOlderFile(path, 1);
        awaitTask(openLibraryDatabaseAt(path)).reset();
        SqliteConnection c(path);
        // The first 22 names are the columns of version 1. From disc_number on they follow the
        // versions that added them. A fresh file has album_artist in fifth place, so the position
        // of a column in song depends on the file's history, and reading by position is not
        // portable between files.
        QCOMPARE(namesOf(columnsOf(c, u"song"_s)), (QStringList{u"_id"_s,
                                                                u"title"_s,
                                                                u"album"_s,
                                                                u"artist"_s,
                                                                u"track"_s,
                                                                u"year"_s,
                                                                u"cover_art_id"_s,
                                                                u"size"_s,
                                                                u"content_type"_s,
                                                                u"suffix"_s,
                                                                u"starred"_s,
                                                                u"duration"_s,
                                                                u"bit_rate"_s,
                                                                u"path"_s,
                                                                u"play_count"_s,
                                                                u"create_time"_s,
                                                                u"album_id"_s,
                                                                u"artist_id"_s,
                                                                u"type"_s,
                                                                u"last_play_time"_s,
                                                                u"lyric"_s,
                                                                u"rating"_s,
                                                                u"disc_number"_s,
                                                                u"disc_subtitle"_s,
                                                                u"title_alpha"_s,
                                                                u"artist_alpha"_s,
                                                                u"album_alpha"_s,
                                                                u"sync_id"_s,
                                                                u"album_peak"_s,
                                                                u"track_peak"_s,
                                                                u"album_gain"_s,
                                                                u"track_gain"_s,
                                                                u"folder_id"_s,
                                                                u"album_artist"_s,
                                                                u"album_artist_id"_s,
                                                                u"media_source_id"_s}));
        // Skips the first nine columns, which are the same in both layouts. The two
        // cached_cover_art columns date from version 1 and the rest were added.
        QCOMPARE(namesOf(columnsOf(c, u"album"_s)).mid(9),
                 (QStringList{u"cached_cover_art_path"_s, u"cached_cover_art_md5"_s,
                              u"title_alpha"_s, u"artist_alpha"_s, u"sync_id"_s, u"album_artist"_s,
                              u"album_artist_id"_s, u"rating"_s, u"starred"_s}));
        QCOMPARE(namesOf(columnsOf(c, u"local_song"_s)),
                 (QStringList{u"_id"_s, u"cached_file_path"_s, u"recommend_date"_s,
                              u"last_queue_order"_s, u"lyric_offset"_s, u"saved_lyrics"_s,
                              u"last_play_progress"_s}));
        // Made whole by the upgrade, the download queue has its columns in their usual order.
        QCOMPARE(namesOf(columnsOf(c, u"download_task"_s)), columnNamesOf(kTables[6]));
    }

    void failingUpgradeChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        writeOlderFile(path, 13);
        {
            // A column the upgrade means to add is there already.
            SqliteConnection c(path);
            // Version 14 adds this very column, so the upgrade from 13 fails on a duplicate while
            // it is under way, which is the case to be rolled back.
            c.execute(u"ALTER TABLE album ADD rating REAL"_s);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is kept as bytes, because a count of rows would miss a change in the
        // schema or the header.
        const QByteArray before = file.readAll();
        file.close();

        bool failed = false;
        // Caught by hand rather than with the throwing macro, since the message has to be looked
        // at as well.
        try {
            awaitTask(openLibraryDatabaseAt(path));
        } catch (const DatabaseError &e) {
            failed = true;
            QVERIFY2(e.message().contains(u"duplicate column"_s), qPrintable(e.message()));
        }
        QVERIFY(failed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read again after the failed open: the file must equal its earlier state byte for byte.
        QCOMPARE(file.readAll(), before);
        file.close();
        SqliteConnection c(path);
        // Still 13, so a later open sees a file that has yet to be upgraded.
        QCOMPARE(c.userVersion(), 13);
        // A finished upgrade empties song and album, so the rows still being there shows that the
        // clearing was undone too.
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM song"_s), 1);
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM album"_s), 1);
    }

    void fileThatIsNotADatabaseIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        QByteArray bytes = "My notes, not a database.\n";
        // Makes 2600 bytes of text, well past the header that SQLite reads first, so the file is
        // refused for its content and not for being short.
        bytes = bytes.repeated(100);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(openLibraryDatabaseAt(path)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // The directory must hold this one file: a refused open leaves no journal or replacement
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"velloria.db"_s});
    }

    void newerFileIsOpenedAsItIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        {
            SqliteConnection c(path);
            // One column is far less than any real song table has, so an attempt to upgrade or
            // index it would show.
            c.execute(u"CREATE TABLE song (_id text primary key)"_s);
            c.setUserVersion(20);
        }
        LogCapture &log = *m_log;
        awaitTask(openLibraryDatabaseAt(path)).reset();
        QVERIFY(log.contains(u"数据库版本：20"_s));
        // Higher than 14 is not a reason to upgrade, and the log must not claim one.
        QVERIFY(!log.contains(u"升级数据库"_s));
        SqliteConnection c(path);
        QCOMPARE(c.userVersion(), 20);
        // Nothing added to a file of a later version, not even an index.
        QCOMPARE(c.selectInteger(u"SELECT COUNT(*) FROM sqlite_master WHERE sql IS NOT NULL"_s), 1);
    }

    void version14FileWithoutIndexesGetsThem()
    {
        // A version-14 file as earlier builds left it: the tables and nothing else.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria.db"_s);
        {
            SqliteConnection c(path);
            // Creates the tables by the same function but without the steps that an open performs
            // afterwards, and the version is set separately.
            createLibraryDatabase(c, 14);
            c.setUserVersion(14);
        }
        auto db = awaitTask(openLibraryDatabaseAt(path));
        QStringList indexes;
        for (const SqlRow &row : awaitTask(db->run([](SqliteConnection &c) {
                 return c.select(u"SELECT name FROM sqlite_master WHERE type = 'index' "
                                 "AND name LIKE 'idx%' ORDER BY name"_s);
             })))
            indexes.append(row.value(u"name").toString());
        // This index belongs to the artists' list and is not among libraryIndexStatements, so it
        // is named by hand.
        QStringList expected{u"idx_song_artist_song"_s};
        // The sixth word of a statement is taken as the index name, so a statement worded
        // differently would put a wrong name in the list.
        for (const QString &statement : libraryIndexStatements())
            expected.append(statement.section(u' ', 5, 5));
        // Matches the ORDER BY name of the query; the names are plain ASCII, so both sort alike.
        expected.sort();
        QCOMPARE(indexes, expected);

        // The list orders that have an index are read through it, with no sort
        // of their own; the song sort keys are sorted.
        const auto sortsItself = [&db](const QString &sql) {
            // SQLite's query plan mentions a temporary B-tree when it has to sort the rows itself.
            // No such step means that the rows already come in order from an index.
            const QList<SqlRow> plan = awaitTask(db->run(
                [sql](SqliteConnection &c) { return c.select(u"EXPLAIN QUERY PLAN "_s + sql); }));
            return std::any_of(plan.begin(), plan.end(), [](const SqlRow &step) {
                return step.value(u"detail").toString().contains(u"TEMP B-TREE"_s);
            });
        };
        // The join is part of the check, because an index on song has to stay usable with
        // local_song attached. The alias is put directly before the sort text, so that text must
        // begin with a column name.
        const QString songs = u"select a.* from song a left join local_song b on a._id = b._id"_s;
        // A failure prints the sort text, as the row alone would not say which order lost its
        // index.
        for (const SortType sort : {SortType::addTimeAsc, SortType::addTimeDesc, SortType::random,
                                    SortType::publishTimeDesc, SortType::starTimeDesc})
            QVERIFY2(!sortsItself(songs + u" order by a."_s + songSortOrder(sort)),
                     qPrintable(songSortOrder(sort)));
        // The ascending star order is checked with the filter on starred, unlike the descending
        // one in the loop above.
        QVERIFY(!sortsItself(songs + u" where a.starred is not null order by a."_s +
                             songSortOrder(SortType::starTimeAsc)));
        // The opposite case: sorting by name has no index here. It also shows that the helper does
        // recognise a sort, so the negative checks mean something.
        QVERIFY(sortsItself(songs + u" order by a."_s + songSortOrder(SortType::nameAsc)));
        for (const SortType sort : {SortType::addTimeAsc, SortType::nameDesc, SortType::artistAsc,
                                    SortType::publishTimeAsc, SortType::albumAsc})
            QVERIFY2(!sortsItself(u"select * from album order by "_s + albumSortOrder(sort)),
                     qPrintable(albumSortOrder(sort)));

        // The queue save, at every play, pause and minute, clears the few
        // ordered rows through their index instead of passing over every row.
        const QList<SqlRow> clearing = awaitTask(db->run([](SqliteConnection &c) {
            // EXPLAIN QUERY PLAN describes the update without running it, so no row is changed
            // here.
            return c.select(u"EXPLAIN QUERY PLAN update local_song set last_queue_order = NULL "
                            "where last_queue_order IS NOT NULL"_s);
        }));
        QVERIFY(std::any_of(clearing.begin(), clearing.end(), [](const SqlRow &step) {
            return step.value(u"detail").toString().contains(u"idx_local_song_queue_order"_s);
        }));
    }

    void workRunsInIssueOrderAndFailuresComeBack()
    {
        LibraryTestDatabase db;
        // Holds the tasks so that their results can be collected later. Nothing is awaited in the
        // loop, so all 50 pieces of work are issued first.
        std::vector<QCoro::Task<int>> writes;
        for (int i = 0; i < 50; ++i)
            writes.push_back(db.database().run([i](SqliteConnection &c) {
                // The lambda holds its own copy of i, as the work may run after the loop has moved
                // on.
                return c.execute(u"INSERT INTO local_song (_id, last_queue_order) VALUES (?, ?)"_s,
                                 {QString::number(i), i});
            }));
        // Issued after the writes and not awaited before them: still sees them all.
        const QList<SqlRow> rows =
            db.select(u"SELECT last_queue_order FROM local_song ORDER BY rowid"_s);
        QCOMPARE(rows.size(), 50);
        // rowid follows the order of insertion, so row i holding the value i shows that the writes
        // ran in the order they were issued.
        for (int i = 0; i < 50; ++i)
            QCOMPARE(rows[i].value(u"last_queue_order").toInt(), i);
        // Each insert reports one changed row. A task cannot be copied, so it is moved into the
        // wait.
        for (auto &write : writes)
            QCOMPARE(awaitTask(std::move(write)), 1);

        // The error arises where the statement runs and must reach the caller that waits for it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.execute(u"SELECT * FROM no_such_table"_s));
    }

    void batchIsAllOrNothing()
    {
        LibraryTestDatabase db;
        SqlBatch batch;
        // Valid by itself, so it would stay in the table if the batch were not undone as a whole.
        batch.add(u"INSERT INTO local_song (_id) VALUES (?)"_s, {u"a"_s});
        // Leaves out further NOT NULL columns, so this second statement fails after the first has
        // already run.
        batch.add(u"INSERT INTO song_list_relation (song_list_id) VALUES (?)"_s, {u"p"_s});
        try {
            awaitTask(db.database().commit(batch));
            // Reached only if the commit did not throw; QFAIL returns from the test at once.
            QFAIL("the NOT NULL columns were not enforced");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(u"NOT NULL"_s), qPrintable(e.message()));
        }
        QCOMPARE(db.count(u"local_song"_s), 0);
        // The connection is usable afterwards: no transaction was left open.
        SqlBatch good;
        // Uses the same key again, which would clash with the first batch's row had it been kept.
        good.add(u"INSERT INTO local_song (_id) VALUES (?)"_s, {u"a"_s});
        awaitTask(db.database().commit(good));
        QCOMPARE(db.count(u"local_song"_s), 1);
    }

    void boundValuesStayValues()
    {
        LibraryTestDatabase db;
        // Pasted into the statement, this text would end the insert and drop a table. Bound as a
        // parameter it is stored character for character.
        const QString hostile = u"x'); DROP TABLE song; --"_s;
        db.execute(u"INSERT INTO local_song (_id) VALUES (?)"_s, {hostile});
        QCOMPARE(db.select(u"SELECT _id FROM local_song"_s).value(0).value(u"_id").toString(),
                 hostile);
        // The count would throw if the table were gone. Zero is its normal state, since this test
        // puts no songs in.
        QCOMPARE(db.count(u"song"_s), 0);
        // Builds just the question marks, separated by commas with none at the end; the values
        // themselves still have to be bound.
        QCOMPARE(placeholders(3), u"?, ?, ?"_s);
    }
};

VELLORIA_TEST_MAIN(TestLibraryDatabase)
#include "tst_librarydatabase.moc"
