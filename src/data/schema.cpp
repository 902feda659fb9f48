#include "schema.h"
#include "songsearchindex.h"

#include "core/logging.h"
#include "databaseerror.h"
#include "librarydatabase.h"
#include "sqlite.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The tables as they stand at version 14. Stored files keep these texts, so
// every word stays as it was first written, case included.
const QString kSongTable = u"create table song (_id text primary key, title text not null, "
                           "album text not null, artist text not null, album_artist text, "
                           "disc_number integer, disc_subtitle text, track integer, "
                           "year integer, cover_art_id text, size integer default 0, "
                           "content_type text, suffix text, starred text, "
                           "duration integer default 0, bit_rate integer default 0, path text, "
                           "play_count integer default 0, create_time text, "
                           "album_id text not null, artist_id text not null, "
                           "album_artist_id text, type text not null, last_play_time text, "
                           "lyric text, rating integer default 0, title_alpha text, "
                           "artist_alpha text, album_alpha text, sync_id text, "
                           "album_peak real default 0.0, track_peak real default 0.0, "
                           "album_gain real default 0.0, track_gain real default 0.0, "
                           "folder_id text, media_source_id text)"_s;

const QString kLocalSongTable = u"CREATE TABLE local_song (_id TEXT PRIMARY KEY, "
                                "cached_file_path TEXT, recommend_date TEXT, "
                                "last_queue_order integer, lyric_offset integer, "
                                "saved_lyrics TEXT, last_play_progress integer)"_s;

const QString kSongListTable = u"create table song_list (_id text primary key, "
                               "name text not null, songCount integer default 0, "
                               "duration integer default 0, public integer default 1, "
                               "owner text not null, create_time text not null, "
                               "update_time text not null, sync_id text)"_s;

const QString kSongListRelationTable = u"create table song_list_relation ("
                                       "song_list_id text not null, "
                                       "song_list_name text not null, song_id text not null, "
                                       "song_title text not null, list_index integer not null, "
                                       "remove_id text not null)"_s;

const QString kAlbumTable = u"CREATE TABLE album (_id TEXT PRIMARY KEY, title TEXT NOT NULL, "
                            "artist TEXT NOT NULL, year INTEGER NOT NULL, "
                            "cover_art_id TEXT NOT NULL, duration INTEGER NOT NULL, "
                            "create_time TEXT NOT NULL, artist_id TEXT NOT NULL, "
                            "song_count INTEGER NOT NULL, cached_cover_art_path TEXT, "
                            "cached_cover_art_md5 TEXT, title_alpha TEXT, artist_alpha TEXT, "
                            "sync_id TEXT, album_artist TEXT, album_artist_id TEXT, "
                            "rating REAL, starred TEXT)"_s;

const QString kArtistTable = u"create table artist (_id text primary key, name text not null, "
                             "biography text, album_count integer not null, "
                             "song_count integer, play_count integer, rating integer, "
                             "size real, artist_image_url text, index_type text not null, "
                             "play_date text, starred text, sync_id text)"_s;

const QString kDownloadTaskTable = u"CREATE TABLE download_task (_id TEXT PRIMARY KEY, "
                                   "title TEXT NOT NULL, quality INTEGER NOT NULL, "
                                   "download_url TEXT NOT NULL, suffix TEXT NOT NULL, "
                                   "create_time INTEGER NOT NULL, "
                                   "downloaded_bytes INTEGER NOT NULL, "
                                   "total_bytes INTEGER NOT NULL, "
                                   "download_status INTEGER NOT NULL)"_s;

const QString kFolderTable = u"create table folder (_id text primary key, "
                             "folder_name text not null, folder_name_alpha text, "
                             "folder_path text not null, parent_id text)"_s;

struct UpgradeStep {
    int fromBelow;   // runs when the old version is below this
    int fromAtLeast; // ... and at least this
    QStringList statements;
};

// Columns added by an upgrade land at the end of their table, after the older ones.
const QList<UpgradeStep> &upgradeSteps()
{
    static const QList<UpgradeStep> steps = {
        {2,
         0,
         {u"ALTER TABLE song ADD disc_number integer"_s,
          u"ALTER TABLE song ADD disc_subtitle text"_s,
          u"ALTER TABLE local_song ADD last_queue_order integer"_s}},
        {3, 0, {kDownloadTaskTable}},
        {4, 0, {u"ALTER TABLE song_list_relation ADD list_index integer not null DEFAULT 0"_s}},
        {5,
         0,
         {u"ALTER TABLE album ADD title_alpha TEXT"_s, u"ALTER TABLE album ADD artist_alpha TEXT"_s,
          u"ALTER TABLE song ADD title_alpha text"_s, u"ALTER TABLE song ADD artist_alpha text"_s,
          u"ALTER TABLE song ADD album_alpha text"_s,
          u"ALTER TABLE local_song ADD lyric_offset integer"_s}},
        {6, 0, {u"ALTER TABLE song_list_relation ADD remove_id text not null DEFAULT ''"_s}},
        {7,
         0,
         {u"alter table song_list add sync_id text"_s, u"alter table artist add sync_id text"_s,
          u"ALTER TABLE album ADD sync_id TEXT"_s, u"ALTER TABLE song ADD sync_id text"_s}},
        {8,
         0,
         {u"ALTER TABLE song ADD album_peak real default 0.0"_s,
          u"ALTER TABLE song ADD track_peak real default 0.0"_s,
          u"ALTER TABLE song ADD album_gain real default 0.0"_s,
          u"ALTER TABLE song ADD track_gain real default 0.0"_s}},
        // Files of version 3 to 8 have the download queue without its quality;
        // their tasks were made at the standard quality.
        {9, 3, {u"ALTER TABLE download_task ADD quality INTEGER NOT NULL DEFAULT 2"_s}},
        {10, 0, {kFolderTable, u"ALTER TABLE song ADD folder_id text"_s}},
        {11, 0, {u"ALTER TABLE local_song ADD saved_lyrics TEXT"_s}},
        {12,
         0,
         {u"ALTER TABLE local_song ADD last_play_progress integer"_s,
          u"ALTER TABLE song ADD album_artist text"_s,
          u"ALTER TABLE song ADD album_artist_id text"_s, u"DELETE FROM song"_s,
          u"ALTER TABLE album ADD album_artist TEXT"_s,
          u"ALTER TABLE album ADD album_artist_id TEXT"_s, u"DELETE FROM folder"_s}},
        {13, 0, {u"ALTER TABLE song ADD media_source_id text"_s}},
        // The song and album rows are copied again by the next library sync.
        {14,
         0,
         {u"DELETE FROM song"_s, u"ALTER TABLE album ADD rating REAL"_s,
          u"ALTER TABLE album ADD starred TEXT"_s, u"DELETE FROM album"_s}},
    };
    return steps;
}

// Indexes for the list views: the lookups of the album, folder and playlist
// views; the song lists' most used order, by creation time (newest first is
// the default, and random and both publish-time orders read the same), and the
// favourites, which the starred index both finds and orders; every order of
// the album list, a small table whose indexes cost its save next to nothing;
// and the few rows of the saved play queue, which its save clears and its
// restore reads in order.
// The song sort keys have none: their keys land at random places in an index,
// which made a full save of 100,000 songs over half a second slower per key,
// while a full list by them gains little, its time going into building records.
// They are not part of the declared schema: the tables stay exactly as every
// version of the file has them, and a file without the indexes reads the same,
// only slower.
const QStringList kIndexStatements = {
    u"CREATE INDEX IF NOT EXISTS idx_song_album_id ON song (album_id)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_song_folder_id ON song (folder_id)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_song_list_relation_list ON song_list_relation "
    "(song_list_id)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_song_create_time ON song (create_time)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_song_starred ON song (starred)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_album_create_time ON album (create_time)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_album_title_alpha ON album (title_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_album_artist_alpha ON album (artist_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_album_year ON album (year)"_s,
    u"CREATE INDEX IF NOT EXISTS idx_local_song_queue_order ON local_song (last_queue_order) "
    "WHERE last_queue_order IS NOT NULL"_s,
    // The day's suggestion batch is read and cleared at every start of the
    // home page; only its few rows carry a key.
    u"CREATE INDEX IF NOT EXISTS idx_local_song_recommend_date ON local_song (recommend_date) "
    "WHERE recommend_date IS NOT NULL"_s,
};

// The artists' songs: a song's artist and album-artist ids are slash lists
// ("/a/b/"), which no index can search inside, so a list of (artist id, song
// id) pairs stands beside the song table. Triggers keep it in step with every
// write of a song, in the write's own transaction; NOCASE matches as the
// LIKE it replaces did. An id list is split by quoting it as one JSON text
// and turning each "/" into a string boundary.
const QString kArtistIds = u"json_each('[' || replace(json_quote(coalesce(%1.artist_id, '') || "
                           "coalesce(%1.album_artist_id, '')), '/', '\",\"') || ']')"_s;
// A song whose artist ids are one id ("/id/", no slash inside) and whose
// album artists are none or the same; %1 is the table's alias and a dot.
const QString kSingleArtist =
    u"length(%1artist_id) > 2 AND instr(substr(%1artist_id, 2), '/') = length(%1artist_id) - 1 "
    "AND (%1album_artist_id IS NULL OR %1album_artist_id = %1artist_id)"_s;
const QString kFillArtistIds =
    u"INSERT OR IGNORE INTO idx_song_artist (artist_id, song_id) SELECT value, %1._id "
    "FROM "_s +
    kArtistIds + u" WHERE value != ''"_s;

const QStringList &artistIndexStatements()
{
    static const QStringList statements = {
        // One b-tree keyed by the artist, and one by the song for the deletes.
        u"CREATE TABLE idx_song_artist (artist_id TEXT NOT NULL COLLATE NOCASE, "
        "song_id TEXT NOT NULL, PRIMARY KEY (artist_id, song_id)) WITHOUT ROWID"_s,
        // The songs stored while there was no list (before it existed, or
        // while a sync had set it aside), filled in key order before the song
        // index and the triggers exist: appended to one b-tree, then the other
        // built by one sort, a small part of what keeping both in step row by
        // row costs 100,000 songs.
        // Most songs have one artist and no other album artist: their id is cut
        // out of "/id/" directly, and only the others are split.
        u"INSERT OR IGNORE INTO idx_song_artist (artist_id, song_id) SELECT v, i FROM ("
        "SELECT substr(artist_id, 2, length(artist_id) - 2) AS v, _id AS i FROM song WHERE "_s +
            kSingleArtist.arg(QString()) + u" UNION ALL SELECT value, a._id FROM song a, "_s +
            kArtistIds.arg(u"a"_s) + u" WHERE NOT ("_s + kSingleArtist.arg(u"a."_s) +
            u") AND value != '') ORDER BY v COLLATE NOCASE, i"_s,
        u"CREATE INDEX idx_song_artist_song ON idx_song_artist (song_id)"_s,
        // INSERT OR REPLACE deletes the old row without its delete trigger.
        u"CREATE TRIGGER idx_song_artist_insert AFTER INSERT ON song BEGIN "
        "DELETE FROM idx_song_artist WHERE song_id = new._id; "_s +
            kFillArtistIds.arg(u"new"_s) + u"; END"_s,
        u"CREATE TRIGGER idx_song_artist_update AFTER UPDATE OF _id, artist_id, "
        "album_artist_id ON song BEGIN "
        "DELETE FROM idx_song_artist WHERE song_id = old._id; "_s +
            kFillArtistIds.arg(u"new"_s) + u"; END"_s,
        u"CREATE TRIGGER idx_song_artist_delete AFTER DELETE ON song BEGIN "
        "DELETE FROM idx_song_artist WHERE song_id = old._id; END"_s,
    };
    return statements;
}

// Triggers left without their list would fail every write of a song.
void dropArtistIndex(SqliteConnection &connection)
{
    for (const char *trigger : {"insert", "update", "delete"})
        connection.execute(u"DROP TRIGGER IF EXISTS idx_song_artist_"_s +
                           QLatin1StringView(trigger));
    connection.execute(u"DROP TABLE IF EXISTS idx_song_artist"_s);
}

void makeArtistIndex(SqliteConnection &connection)
{
    dropArtistIndex(connection);
    for (const QString &statement : artistIndexStatements())
        connection.execute(statement);
}

} // namespace

QStringList libraryArtistIndexStatements()
{
    return artistIndexStatements();
}

bool hasArtistIndex(SqliteConnection &connection)
{
    return connection.selectInteger(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                    "AND name = 'idx_song_artist'"_s) > 0;
}

void setSongIndexesAside(SqliteConnection &connection)
{
    dropArtistIndex(connection);
    dropSongSearchIndex(connection);
    // A file of a later version may have other plans for its indexes.
    if (connection.userVersion() != kLibraryDatabaseVersion)
        return;
    for (const QString &statement : kIndexStatements) {
        if (statement.contains(u" ON song ("_s))
            connection.execute(u"DROP INDEX IF EXISTS "_s + statement.section(u' ', 5, 5));
    }
}

void restoreSongIndexes(SqliteConnection &connection)
{
    if (connection.userVersion() == kLibraryDatabaseVersion) {
        for (const QString &statement : kIndexStatements)
            connection.execute(statement);
    }
    if (!hasArtistIndex(connection))
        makeArtistIndex(connection);
    if (!hasSongSearchIndex(connection))
        makeSongSearchIndex(connection);
}

QStringList libraryIndexStatements()
{
    return kIndexStatements;
}

QStringList libraryTableStatements()
{
    return {kSongTable,  kLocalSongTable, kSongListTable,     kSongListRelationTable,
            kAlbumTable, kArtistTable,    kDownloadTaskTable, kFolderTable};
}

void createLibraryDatabase(SqliteConnection &connection, int version)
{
    logDebug(u"正在创建数据库, 版本："_s + QString::number(version));
    for (const QString &statement : libraryTableStatements())
        connection.execute(statement);
}

QStringList libraryUpgradeStatements(int oldVersion)
{
    QStringList statements;
    for (const UpgradeStep &step : upgradeSteps())
        if (oldVersion < step.fromBelow && oldVersion >= step.fromAtLeast)
            statements += step.statements;
    return statements;
}

void upgradeLibraryDatabase(SqliteConnection &connection, int oldVersion, int newVersion)
{
    logInfo(u"升级数据库： "_s + QString::number(oldVersion) + u" to "_s +
            QString::number(newVersion));
    for (const QString &statement : libraryUpgradeStatements(oldVersion))
        connection.execute(statement);
}

void logDatabaseVersion(SqliteConnection &connection)
{
    logDebug(u"数据库版本："_s + QString::number(connection.userVersion()));
}

void prepareLibraryDatabase(SqliteConnection &connection)
{
    // A file of a later version may have other plans for its indexes.
    if (connection.userVersion() == kLibraryDatabaseVersion) {
        SqlTransaction transaction(connection);
        for (const QString &statement : kIndexStatements)
            connection.execute(statement);
        // Also where a bulk write that set the list aside ended before it was made again.
        if (!hasArtistIndex(connection))
            makeArtistIndex(connection);
        if (!hasSongSearchIndex(connection))
            makeSongSearchIndex(connection);
        transaction.commit();
    }
    logDatabaseVersion(connection);
}

QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabaseAt(QString path)
{
    LibraryDatabase::Steps steps;
    steps.create = createLibraryDatabase;
    steps.upgrade = upgradeLibraryDatabase;
    steps.opened = prepareLibraryDatabase;
    co_return co_await LibraryDatabase::open(std::move(path), kLibraryDatabaseVersion,
                                             std::move(steps));
}

QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabase()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw DatabaseError(u"没有可用的应用数据目录，无法打开数据库"_s);
    const QString path = QDir(folder).filePath(QString::fromLatin1(kLibraryDatabaseFileName));
    logDebug(u"数据库位置："_s + path);
    // A failure here shows up as the open's own failure.
    QDir().mkpath(folder);
    co_return co_await openLibraryDatabaseAt(path);
}
