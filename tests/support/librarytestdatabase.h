#pragma once

#include "data/librarydatabase.h"
#include "data/schema.h"

#include "taskrunner.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>

// A fresh library database file in a temporary folder, installed as the
// process-wide libraryDatabase() for as long as the object lives.
class LibraryTestDatabase {
public:
    LibraryTestDatabase()
    {
        m_database = awaitTask(openLibraryDatabaseAt(path()));
        setLibraryDatabase(m_database);
    }
    ~LibraryTestDatabase()
    {
        setLibraryDatabase(nullptr);
        m_database.reset();
    }

    // Closes the file and opens it again, as the next start of the app does.
    void reopen()
    {
        setLibraryDatabase(nullptr);
        m_database.reset();
        m_database = awaitTask(openLibraryDatabaseAt(path()));
        setLibraryDatabase(m_database);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("velloria.db")); }
    LibraryDatabase &database() { return *m_database; }

    // Runs SQL on the worker, for fixtures and checks that no operation covers.
    int execute(const QString &sql, const QVariantList &values = {})
    {
        return awaitTask(
            m_database->run([sql, values](SqliteConnection &c) { return c.execute(sql, values); }));
    }
    QList<SqlRow> select(const QString &sql, const QVariantList &values = {})
    {
        return awaitTask(
            m_database->run([sql, values](SqliteConnection &c) { return c.select(sql, values); }));
    }
    qint64 count(const QString &table)
    {
        return awaitTask(m_database->run([table](SqliteConnection &c) {
            return c.selectInteger(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        }));
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<LibraryDatabase> m_database;
};
