/*
 * Reads and writes the folder table and opens folders together with their songs. Each public
 * function passes onLibrary its name and a lambda that works on a SqliteConnection, capturing its
 * arguments by value so that the work does not depend on the caller's variables. The helpers in
 * the unnamed namespace take the connection directly, which lets loadFolder run several of them
 * within one lambda.
 */
#include "folderqueries.h"

#include "albumrecords.h"
#include "queryhelpers.h"
#include "songqueries.h"
#include "songrecords.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace LibraryQuery;

namespace {

std::optional<LibraryFolder> folderById(SqliteConnection &c, const QString &id)
{
    StatementUse use(c, u"select * from folder where _id = ? limit 1"_s, {id});
    return first(readLibraryFolders(use));
}

QList<LibraryFolder> childFolders(SqliteConnection &c, const std::optional<QString> &parentId)
{
    // In SQL "parent_id = NULL" matches no row, so top folders need a query of their own.
    if (!parentId) {
        StatementUse use(c,
                         u"select * from folder where parent_id is null "
                         "order by folder_name_alpha"_s,
                         {});
        return readLibraryFolders(use);
    }
    StatementUse use(c, u"select * from folder where parent_id = ? order by folder_name_alpha"_s,
                     {*parentId});
    return readLibraryFolders(use);
}

QList<LibrarySong> folderSongs(SqliteConnection &c, const QString &folderId, SortType sort)
{
    // The order clause ends in "a.", so the text from songSortOrder has to begin with a column of
    // the song table.
    StatementUse use(c,
                     songSelect() + u" where a.folder_id = ? order by a."_s + songSortOrder(sort),
                     {folderId});
    return readLibrarySongs(use);
}

} // namespace

QCoro::Task<std::optional<LibraryFolder>> getFolderById(QString id)
{
    return onLibrary(u"getFolderById"_s, [id](SqliteConnection &c) { return folderById(c, id); });
}

QCoro::Task<QList<LibraryFolder>> getChildFolders(std::optional<QString> parentId)
{
    return onLibrary(u"getChildFolders"_s,
                     [parentId](SqliteConnection &c) { return childFolders(c, parentId); });
}

QCoro::Task<qint64> insertLibraryFolder(LibraryFolder folder)
{
    return onLibrary(u"insertLibraryFolder"_s, [folder](SqliteConnection &c) {
        // Built on the first call and kept. The column names must stand in the same order as the
        // values libraryFolderToRow gives.
        static const QString sql =
            insertStatement(u"INSERT OR IGNORE"_s, u"folder"_s, libraryFolderColumnNames());
        return c.insert(sql, libraryFolderToRow(folder).values());
    });
}

QCoro::Task<int> clearFolders()
{
    return onLibrary(u"clearFolders"_s,
                     [](SqliteConnection &c) { return c.execute(u"delete from folder"_s); });
}

QCoro::Task<std::optional<LibraryFolder>> loadFolder(std::optional<QString> folderId, SortType sort)
{
    return onLibrary(u"loadFolder"_s,
                     [folderId, sort](SqliteConnection &c) -> std::optional<LibraryFolder> {
                         std::optional<LibraryFolder> folder;
                         if (folderId) {
                             folder = folderById(c, *folderId);
                         } else {
                             // The roots come ordered by sort key, so the first one is where
                             // browsing starts; an empty table leaves the result at none.
                             const QList<LibraryFolder> roots = childFolders(c, std::nullopt);
                             if (!roots.isEmpty())
                                 folder = roots.first();
                         }
                         // A folder table whose parents loop back must not hold us forever.
                         QSet<QString> visited;
                         while (folder) {
                             const QString id = folder->id.value_or(QString());
                             visited.insert(id);
                             // A missing id is passed as an empty string, because none would make
                             // childFolders return the top folders.
                             folder->children = childFolders(c, folder->id.value_or(QString()));
                             folder->songs = folderSongs(c, id, sort);
                             // Stops where there is something to show or to choose, and also at an
                             // empty folder. If A holds only B, and B holds two songs, opening A
                             // returns B.
                             if (folder->children->size() != 1 || !folder->songs->isEmpty())
                                 break;
                             const LibraryFolder only = folder->children->first();
                             // A child without an id cannot be looked up, and one already visited
                             // closes a loop; either way the current folder is returned with its
                             // children and songs.
                             if (!only.id || visited.contains(*only.id))
                                 break;
                             // Replaces the parent, so its children and songs are dropped and the
                             // next round fills those of the sub-folder.
                             folder = folderById(c, *only.id);
                         }
                         return folder;
                     });
}
