#pragma once

#include "databaseerror.h"
#include "sqlite.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QVariantList>

#include <functional>
#include <memory>
#include <type_traits>

// Statements collected to run together: committed as one transaction, all or nothing.
class SqlBatch {
public:
    void add(QString sql, QVariantList values = {});
    bool isEmpty() const { return m_statements.isEmpty(); }
    qsizetype size() const { return m_statements.size(); }
    // Runs every statement in order inside the caller's transaction.
    void runOn(SqliteConnection &connection) const;

private:
    QList<std::pair<QString, QVariantList>> m_statements;
};

// The library database: one SQLite file whose work runs on a worker thread of
// its own, in the order it was issued. Results come back to the caller's thread
// as tasks.
class LibraryDatabase : public std::enable_shared_from_this<LibraryDatabase> {
public:
    using Step = std::function<void(SqliteConnection &, int oldVersion, int newVersion)>;
    struct Steps {
        std::function<void(SqliteConnection &, int version)> create;
        Step upgrade;
        std::function<void(SqliteConnection &)> opened;
    };

    ~LibraryDatabase();
    LibraryDatabase(const LibraryDatabase &) = delete;
    LibraryDatabase &operator=(const LibraryDatabase &) = delete;

    // Opens the file at `version`: a new file (user version 0) runs `create`, an
    // older one `upgrade`, each in one exclusive transaction with the new version;
    // `opened` runs after every open. One instance per path while it is in use.
    static QCoro::Task<std::shared_ptr<LibraryDatabase>> open(QString path, int version,
                                                              Steps steps);

    const QString &path() const { return m_path; }

    // Runs `work` on the worker thread; its result, or the exception it threw,
    // comes back through the task. Name the lambda before awaiting the call:
    // g++ 12 destroys a closure written inside a co_await expression twice.
    template <typename Work>
    auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work &, SqliteConnection &>>;

    // Commits the batch as one transaction.
    QCoro::Task<> commit(SqlBatch batch);

    // Waits for everything issued so far (tests, shutdown).
    void waitForIdle();

private:
    explicit LibraryDatabase(QString path);
    void post(std::function<void()> job);

    QString m_path;
    QThreadPool m_pool;
    std::unique_ptr<SqliteConnection> m_connection; // used on the worker only
};

template <typename Work>
auto LibraryDatabase::run(Work work)
    -> QCoro::Task<std::invoke_result_t<Work &, SqliteConnection &>>
{
    using Result = std::invoke_result_t<Work &, SqliteConnection &>;
    // The database outlives every task that waits on it.
    const std::shared_ptr<LibraryDatabase> self = shared_from_this();
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    post([this, promise, work = std::move(work)]() mutable {
        try {
            if (!m_connection)
                throw DatabaseError(QStringLiteral("The library database is not open"));
            if constexpr (std::is_void_v<Result>)
                work(*m_connection);
            else
                promise->addResult(work(*m_connection));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    if constexpr (std::is_void_v<Result>)
        co_await future;
    else
        co_return co_await future;
}

// The process-wide library database; null until start-up has opened it, and
// again null when that failed.
std::shared_ptr<LibraryDatabase> libraryDatabase();
void setLibraryDatabase(std::shared_ptr<LibraryDatabase> database);

// The open database for `operation`; when there is none the failure is logged
// and raised as a DatabaseError.
std::shared_ptr<LibraryDatabase> requireLibraryDatabase(const QString &operation);
