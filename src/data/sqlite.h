#pragma once

#include "sqlrow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Thin RAII layer over SQLite's C API. A connection and everything made from it
// belong to the database worker thread; nothing here is used from two threads.

class SqliteConnection;

// A prepared statement. The connection keeps each one it prepares and hands it
// out again for the same SQL, so repeated queries are parsed once.
class SqlStatement {
public:
    SqlStatement(sqlite3 *db, sqlite3_stmt *stmt, QString sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    void bind(const QVariantList &values);
    void bindAt(int index, const QVariant &value); // from 0
    // Typed binds, from 0, for the loops that bind thousands of rows: no
    // QVariant is made and looked at per value.
    void bindNull(int index);
    void bindInteger(int index, qint64 value);
    void bindReal(int index, double value);
    void bindText(int index, QStringView text);
    // Runs a statement whose parameters were bound one by one to its end and
    // resets it; returns the number of rows it changed.
    int runBound();
    // Runs to the next row: true while there is one.
    bool step();
    void reset();
    const QString &sql() const { return m_sql; }
    const QStringList &columnNames() const { return m_names; }

    // The reading interface of a row (the current one), shared with SqlRow.
    int columnIndex(QStringView name) const;
    SqlType type(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;
    QString text(int index) const;
    // The text's UTF-8 bytes, valid until the next step or reset.
    std::string_view utf8(int index) const;
    QVariant value(int index) const;
    SqlRow row() const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    QString m_sql;
    QStringList m_names;
    // The bound texts in UTF-8 by parameter, read by SQLite until the next
    // bind or reset (bound without a copy).
    QList<QByteArray> m_buffers;
};

// Binds on creation, resets (and so releases its read lock) when it goes out of scope.
class StatementUse {
public:
    StatementUse(SqliteConnection &connection, const QString &sql, const QVariantList &values);
    // A statement of `connection`, prepared by the caller.
    StatementUse(std::shared_ptr<SqlStatement> statement, const QVariantList &values);
    ~StatementUse();
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

    SqlStatement &statement() { return *m_statement; }
    const SqlStatement &row() const { return *m_statement; }
    bool step() { return m_statement->step(); }

private:
    std::shared_ptr<SqlStatement> m_statement;
};

class SqliteConnection {
public:
    // Opens (or creates) the file read-write. Throws DatabaseError. The
    // connection is used from one thread at a time only, so SQLite's own
    // per-call locking is left out.
    explicit SqliteConnection(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Hold the returned pointer while the statement is in use.
    std::shared_ptr<SqlStatement> prepare(const QString &sql);

    // Runs one statement to its end; returns the number of rows it changed.
    int execute(const QString &sql, const QVariantList &values = {});
    // The same with a statement prepared from this connection: a loop over
    // thousands of rows skips finding it by its text for each.
    int execute(std::shared_ptr<SqlStatement> statement, const QVariantList &values);
    // Runs an insert; returns the row id it reported (0 when it inserted nothing).
    qint64 insert(const QString &sql, const QVariantList &values = {});
    QList<SqlRow> select(const QString &sql, const QVariantList &values = {});
    // Runs a select whose first row's first column is an integer (a count).
    qint64 selectInteger(const QString &sql, const QVariantList &values = {});

    int userVersion();
    void setUserVersion(int version);

    // Raises DatabaseError with SQLite's message for `code`, naming `sql`.
    [[noreturn]] void fail(int code, const QString &sql) const;

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<SqlStatement>> m_statements;
};

// A transaction that rolls back unless committed: a batch is all or nothing.
class SqlTransaction {
public:
    enum class Mode { deferred, immediate, exclusive };
    explicit SqlTransaction(SqliteConnection &connection, Mode mode = Mode::immediate);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void commit();

private:
    SqliteConnection &m_connection;
    bool m_open = true;
};

// "?, ?, ?": one placeholder per value of an IN list or a column list.
QString placeholders(qsizetype count);
