#pragma once

// Shared by the query files of src/data; not for use elsewhere.

#include "core/enums.h"
#include "core/logging.h"
#include "databaseerror.h"
#include "librarydatabase.h"
#include "sqlite.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <type_traits>

namespace LibraryQuery {

template <typename Work> using ResultOf = std::invoke_result_t<Work &, SqliteConnection &>;

template <typename R> QCoro::Task<R> failed(std::exception_ptr error)
{
    std::rethrow_exception(error);
    if constexpr (std::is_void_v<R>)
        co_return;
    else
        co_return R();
}

template <typename R> QCoro::Task<R> ready(R value)
{
    co_return value;
}

// Runs `work` on the open library database. Without one the task fails and the
// failure is logged, writes included: a write that went nowhere is no success.
// These are plain functions, not coroutines, so no caller writes a lambda
// inside a co_await expression.
template <typename Work> QCoro::Task<ResultOf<Work>> onLibrary(const QString &operation, Work work)
{
    std::shared_ptr<LibraryDatabase> db = libraryDatabase();
    if (!db) {
        try {
            requireLibraryDatabase(operation);
        } catch (...) {
            return failed<ResultOf<Work>>(std::current_exception());
        }
    }
    return db->run(std::move(work));
}

// Reads that give a neutral answer (none, false, 0, empty) without a database.
template <typename Work> QCoro::Task<ResultOf<Work>> onLibraryOr(ResultOf<Work> fallback, Work work)
{
    std::shared_ptr<LibraryDatabase> db = libraryDatabase();
    if (!db)
        return ready(std::move(fallback));
    return db->run(std::move(work));
}

// An id placed between slashes for LIKE, its own "%" and "_" escaped (ESCAPE '\'),
// so the id 1_2 does not also match 102.
QString slashIdPattern(const QString &id);
// The LIKE condition on a slash-list column: "artist_id like ? escape '\'".
QString slashIdCondition(const QString &column);

// The song select: every song column under a, the local-state columns under b.
QString songSelect(bool innerJoinLocal = false);

// The tables a list of the library is sorted in.
enum class SortedTable { song, album };
// The ORDER BY term of `sort` on `table`. Both sort by add time, title and
// artist; songs also by album and favourite time, albums by year. A sort the
// table has no column for lists the newest first.
QString sortOrderTerm(SortedTable table, SortType sort);

// IN lists are split so no statement exceeds SQLite's limit on bound values.
inline constexpr qsizetype kIdsPerStatement = 10000;
QList<QStringList> idChunks(const QStringList &ids);
// One bound value per id.
QVariantList idValues(const QStringList &ids);

// The first row of a read that asks for at most one.
template <typename T> std::optional<T> first(const QList<T> &items)
{
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

// "INSERT OR REPLACE INTO table (a, b) VALUES (?, ?)" for the row's columns.
QString insertStatement(const QString &verb, const QString &table, const QStringList &columns);
// "UPDATE table SET a = ?, b = ? WHERE _id = ?".
QString updateByIdStatement(const QString &table, const QStringList &columns);

} // namespace LibraryQuery
