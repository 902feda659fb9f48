#pragma once

#include <QString>

#include <stdexcept>

// A failure of the library database: SQLite's own errors, rows that do not read
// as their records, and operations on a database that is not open.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(sqliteCode)
    {
    }

    QString message() const { return m_message; }
    // SQLite's result code, 0 when the failure is not SQLite's.
    int sqliteCode() const { return m_code; }

private:
    QString m_message;
    int m_code;
};
