#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The server's music-folder tree (table folder).

QCoro::Task<std::optional<LibraryFolder>> getFolderById(QString id);
// The top folders without a parent id; ordered by their sort key, those without one first.
QCoro::Task<QList<LibraryFolder>> getChildFolders(std::optional<QString> parentId);
// Leaves a stored folder of the same id as it is; returns the row id (0 then).
QCoro::Task<qint64> insertLibraryFolder(LibraryFolder folder);
QCoro::Task<int> clearFolders();
// Opens a folder (the first top folder without an id) with its children and its
// songs in the given order. A folder holding nothing but one sub-folder opens as
// that sub-folder, down the chain.
QCoro::Task<std::optional<LibraryFolder>> loadFolder(std::optional<QString> folderId,
                                                     SortType sort = SortType::nameAsc);
