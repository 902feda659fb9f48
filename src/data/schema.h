#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

class LibraryDatabase;
class SqliteConnection;

inline constexpr int kLibraryDatabaseVersion = 14;
inline constexpr auto kLibraryDatabaseFileName = "velloria.db";

// The version-14 creation statements, in creation order.
QStringList libraryTableStatements();

// The creation step: every table of the current version.
void createLibraryDatabase(SqliteConnection &connection, int version);
// The upgrade step from `oldVersion` to `newVersion`.
void upgradeLibraryDatabase(SqliteConnection &connection, int oldVersion, int newVersion);
// The statements the upgrade from `oldVersion` runs, in order.
QStringList libraryUpgradeStatements(int oldVersion);
void logDatabaseVersion(SqliteConnection &connection);
// Runs after every open: the list views' indexes (CREATE INDEX IF NOT EXISTS,
// on version-14 files only), then logDatabaseVersion.
void prepareLibraryDatabase(SqliteConnection &connection);
QStringList libraryIndexStatements();
// The artists' song list beside the song table (a table, its indexes and the
// triggers that keep it in step), made with the indexes where it is missing.
QStringList libraryArtistIndexStatements();
bool hasArtistIndex(SqliteConnection &connection);
// A write of the whole library sets the artists' list and the list views'
// indexes of the song table aside (each would be kept in step row by row)
// and has them made again, in bulk, at its end. Meanwhile the same reads find
// the same songs, only slower, and a file closed in between gets them back
// when it is opened again.
void setSongIndexesAside(SqliteConnection &connection);
// Makes what is missing of them from the songs stored.
void restoreSongIndexes(SqliteConnection &connection);

// Opens "velloria.db" in the application-support directory, creating or
// upgrading it. Start-up keeps the result as libraryDatabase().
QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabase();
// The same for a file of the caller's choosing.
QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabaseAt(QString path);
