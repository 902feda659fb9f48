#include "librarydatabase.h"

#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<LibraryDatabase> g_database;

// One instance per file while anyone holds it; touched on the UI thread only.
QHash<QString, std::weak_ptr<LibraryDatabase>> &openDatabases()
{
    static QHash<QString, std::weak_ptr<LibraryDatabase>> instances;
    return instances;
}

void runStepInTransaction(SqliteConnection &connection, int version,
                          const LibraryDatabase::Steps &steps)
{
    SqlTransaction transaction(connection, SqlTransaction::Mode::exclusive);
    // Read again under the lock: another process may have moved it meanwhile.
    const int stored = connection.userVersion();
    if (stored == 0) {
        if (steps.create)
            steps.create(connection, version);
    } else if (stored < version) {
        if (steps.upgrade)
            steps.upgrade(connection, stored, version);
    } else {
        return; // rolls back the empty transaction
    }
    connection.setUserVersion(version);
    transaction.commit();
}

} // namespace

void SqlBatch::add(QString sql, QVariantList values)
{
    m_statements.append({std::move(sql), std::move(values)});
}

void SqlBatch::runOn(SqliteConnection &connection) const
{
    for (const auto &[sql, values] : m_statements)
        connection.execute(sql, values);
}

LibraryDatabase::LibraryDatabase(QString path) : m_path(std::move(path))
{
    // One thread that never expires: statements run strictly in the order issued.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

LibraryDatabase::~LibraryDatabase()
{
    m_pool.waitForDone();
    m_connection.reset();
}

void LibraryDatabase::post(std::function<void()> job)
{
    m_pool.start(std::move(job));
}

void LibraryDatabase::waitForIdle()
{
    m_pool.waitForDone();
}

QCoro::Task<std::shared_ptr<LibraryDatabase>> LibraryDatabase::open(QString path, int version,
                                                                    Steps steps)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = openDatabases().value(key).lock())
        co_return existing;

    std::shared_ptr<LibraryDatabase> database(new LibraryDatabase(key));
    LibraryDatabase *self = database.get();
    // The connection is made on the worker, where it is used from then on.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    self->post([self, key, version, steps, promise] {
        try {
            auto connection = std::make_unique<SqliteConnection>(key);
            // 8 MiB of page cache holds the indexes that lookups walk; a
            // whole-list read of a large library runs as fast from the
            // system's file cache, while a cache that held the whole file
            // stayed resident for the life of the app (64 MiB at 100,000
            // songs). Sorts are kept in memory.
            connection->execute(u"PRAGMA cache_size = -8192"_s);
            connection->execute(u"PRAGMA temp_store = MEMORY"_s);
            // Reading the version touches nothing, so a file that is not a
            // database is left exactly as it was.
            if (connection->userVersion() < version)
                runStepInTransaction(*connection, version, steps);
            if (steps.opened)
                steps.opened(*connection);
            self->m_connection = std::move(connection);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_await future;
    openDatabases().insert(key, database);
    co_return database;
}

QCoro::Task<> LibraryDatabase::commit(SqlBatch batch)
{
    auto work = [batch = std::move(batch)](SqliteConnection &connection) {
        SqlTransaction transaction(connection);
        batch.runOn(connection);
        transaction.commit();
    };
    co_await run(std::move(work));
}

std::shared_ptr<LibraryDatabase> libraryDatabase()
{
    return g_database;
}

void setLibraryDatabase(std::shared_ptr<LibraryDatabase> database)
{
    g_database = std::move(database);
}

std::shared_ptr<LibraryDatabase> requireLibraryDatabase(const QString &operation)
{
    if (g_database)
        return g_database;
    const QString message = u"数据库未打开，无法执行 "_s + operation;
    logError(message);
    throw DatabaseError(message);
}
