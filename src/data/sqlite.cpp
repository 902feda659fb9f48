/*
 * Compiles SQL text once per connection, binds Qt values to it, steps through the rows and turns
 * SQLite's error codes into DatabaseError. A run goes from SqliteConnection::prepare, which looks
 * in the cache, through StatementUse, which binds, to step, and ends in a reset that leaves the
 * cached statement ready for its next user. The typed binds with runBound are the other way in,
 * for loops that hold one statement. Rows are read from the statement in place, or copied out with
 * row() when they must outlive the step. SqlTransaction sends its BEGIN, COMMIT and ROLLBACK
 * through the same cache.
 */
#include "sqlite.h"

#include "databaseerror.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// Statements differ mostly by the length of their IN lists; beyond this many
// the ones nobody holds are finalised.
constexpr qsizetype kStatementCacheLimit = 256;

QString errorText(sqlite3 *db, int code)
{
    // With a handle, SQLite describes the latest failure on that connection, so this is asked
    // before another call replaces it. A failed open can leave no handle, and then the code alone
    // gives the text.
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return QString::fromUtf8(message);
}

} // namespace

// --- SqlStatement ---------------------------------------------------------------

SqlStatement::SqlStatement(sqlite3 *db, sqlite3_stmt *stmt, QString sql)
    : m_db(db), m_stmt(stmt), m_sql(std::move(sql))
{
    const int count = sqlite3_column_count(m_stmt);
    m_names.reserve(count);
    for (int i = 0; i < count; ++i)
        m_names.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqlStatement::bind(const QVariantList &values)
{
    // SQLite treats a parameter left unbound as NULL, so a list that is too short would run with
    // wrong values instead of failing. The counts are compared before the first bind.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (expected != values.size())
        throw DatabaseError(
            u"SQL expects %1 values, %2 given: %3"_s.arg(expected).arg(values.size()).arg(m_sql));
    for (qsizetype i = 0; i < values.size(); ++i)
        bindAt(int(i), values.at(i));
}

void SqlStatement::bindAt(int index, const QVariant &value)
{
    // SQLite numbers parameters from 1, the callers from 0.
    const int at = index + 1;
    int rc = SQLITE_OK;
    switch (sqlTypeOf(value)) {
    case SqlType::null:
        rc = sqlite3_bind_null(m_stmt, at);
        break;
    case SqlType::integer:
        rc = sqlite3_bind_int64(m_stmt, at, value.toLongLong());
        break;
    case SqlType::real:
        rc = sqlite3_bind_double(m_stmt, at, value.toDouble());
        break;
    case SqlType::text:
        // sqlTypeOf also answers text for types it does not list, such as a date. The cast below
        // would read those as a QString, so they are refused here.
        if (value.metaType().id() != QMetaType::QString)
            throw DatabaseError(u"Cannot bind a value of type %1 in: %2"_s.arg(
                QString::fromLatin1(value.metaType().name()), m_sql));
        bindText(index, *static_cast<const QString *>(value.constData()));
        return;
    case SqlType::blob: {
        const QByteArray bytes = value.toByteArray();
        // The bytes die with this block, before the statement runs, so SQLite must take its own
        // copy, unlike in bindText.
        rc = sqlite3_bind_blob(m_stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void SqlStatement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index + 1); rc != SQLITE_OK)
        fail(rc);
}

void SqlStatement::bindInteger(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index + 1, value); rc != SQLITE_OK)
        fail(rc);
}

void SqlStatement::bindReal(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, index + 1, value); rc != SQLITE_OK)
        fail(rc);
}

void SqlStatement::bindText(int index, QStringView text)
{
    // Each parameter has a buffer of its own that lives until it is bound
    // again, so SQLite reads the text where it is instead of copying it: a
    // batch of songs binds millions of texts.
    if (m_buffers.size() <= index)
        m_buffers.resize(index + 1);
    // Growing the list moves the QByteArray handles but not their heap bytes, so texts already
    // bound to other parameters stay where SQLite expects them.
    QByteArray &buffer = m_buffers[index];
    // A UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for its two).
    // "Café" gets 13 bytes: three are copied by the loop, the encoder adds two, and a length of 5
    // is bound.
    if (buffer.size() < text.size() * 3 + 1)
        buffer.resize(text.size() * 3 + 1);
    // Most texts are ASCII, copied a byte a character; the encoder, whose
    // every call costs more than such a text, takes the rest from the first
    // character that is not.
    char *out = buffer.data();
    const char16_t *in = text.utf16();
    const char16_t *const last = in + text.size();
    while (in < last && *in < 0x80)
        *out++ = char(*in++);
    const char *end = out;
    if (in < last) {
        QStringEncoder encoder(QStringEncoder::Utf8);
        end = encoder.appendToBuffer(out, QStringView(in, last));
    }
    const int rc = sqlite3_bind_text(m_stmt, index + 1, buffer.constData(),
                                     int(end - buffer.constData()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        fail(rc);
}

int SqlStatement::runBound()
{
    // Reset however the run ends, so the statement holds no lock afterwards.
    struct Reset {
        // Declared before the first step, so a step that throws resets the statement too.
        SqlStatement &statement;
        ~Reset() { statement.reset(); }
    } reset{*this};
    while (step()) {
    }
    // Read before the reset runs. SQLite keeps this count from the last INSERT, UPDATE or DELETE,
    // without rows changed by triggers; other statements leave it as it was.
    return sqlite3_changes(m_db);
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    // A reset alone keeps the bindings. Clearing them makes every parameter NULL, so no pointer
    // into m_buffers stays behind; the buffers keep their size for the next run.
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnIndex(QStringView name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names.at(i) == name)
            return int(i);
    return -1;
}

SqlType SqlStatement::type(int index) const
{
    // SQLite defines this answer only until the column is read as another type, so ask for the
    // type before calling text() or utf8() on a number.
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return SqlType::integer;
    case SQLITE_FLOAT:
        return SqlType::real;
    case SQLITE_TEXT:
        return SqlType::text;
    case SQLITE_BLOB:
        return SqlType::blob;
    default:
        return SqlType::null;
    }
}

qint64 SqlStatement::integer(int index) const
{
    return sqlite3_column_int64(m_stmt, index);
}

double SqlStatement::real(int index) const
{
    return sqlite3_column_double(m_stmt, index);
}

QString SqlStatement::text(int index) const
{
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
    // byte count is then that of the converted text. NULL gives a null QString.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, index));
}

std::string_view SqlStatement::utf8(int index) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    return {data ? data : "", size_t(sqlite3_column_bytes(m_stmt, index))};
}

QVariant SqlStatement::value(int index) const
{
    switch (type(index)) {
    case SqlType::null:
        return {};
    case SqlType::integer:
        return QVariant(integer(index));
    case SqlType::real:
        return QVariant(real(index));
    case SqlType::text:
        return QVariant(text(index));
    case SqlType::blob: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, index)));
    }
    }
    return {};
}

SqlRow SqlStatement::row() const
{
    // Copies the values, so the SqlRow stays valid after the next step or reset.
    QVariantList values;
    values.reserve(m_names.size());
    for (int i = 0; i < m_names.size(); ++i)
        values.append(value(i));
    return SqlRow(m_names, std::move(values));
}

void SqlStatement::fail(int code) const
{
    throw DatabaseError(u"%1 (SQLite %2) in: %3"_s.arg(errorText(m_db, code)).arg(code).arg(m_sql),
                        code);
}

// --- StatementUse ---------------------------------------------------------------

StatementUse::StatementUse(SqliteConnection &connection, const QString &sql,
                           const QVariantList &values)
    : StatementUse(connection.prepare(sql), values)
{
}

StatementUse::StatementUse(std::shared_ptr<SqlStatement> statement, const QVariantList &values)
    : m_statement(std::move(statement))
{
    // A constructor that throws gets no destructor call, so a bind that fails halfway is undone
    // here; the statement may live on in the cache.
    try {
        m_statement->bind(values);
    } catch (...) {
        m_statement->reset();
        throw;
    }
}

StatementUse::~StatementUse()
{
    m_statement->reset();
}

// --- SqliteConnection -----------------------------------------------------------

namespace {

// A new database is the owner's alone whatever the umask; SQLite gives its
// journal and WAL files the database's mode.
void createOwnerOnly(const QByteArray &file)
{
    // An empty name, ":memory:" and "file:" URIs are not plain paths, so no file is made for them.
    if (file.isEmpty() || file.startsWith(':') || file.startsWith("file:"))
        return;
    // O_EXCL leaves an existing database and its mode alone. Failures are not reported here: the
    // open that follows meets the same path and raises the error.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path) : m_path(path)
{
    // SQLite's allocation counters take a process-wide lock around every
    // malloc and free it makes; nothing here reads them. Set before SQLite's
    // first use, which the first connection is.
    static const bool countersOff = [] {
        return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    }();
    Q_UNUSED(countersOff);
    const QByteArray file = path.toUtf8();
    createOwnerOnly(file);
    const int rc =
        sqlite3_open_v2(file.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before the close, since it belongs to the handle, and a failed
        // open can still leave a handle to close.
        const QString message = errorText(m_db, rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(u"Cannot open %1: %2"_s.arg(path, message), rc);
    }
    // Codes in DatabaseError are therefore extended ones, with the primary code in the low byte:
    // 2067 (a unique constraint) is 8 * 256 + 19, where 19 is the plain constraint error.
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteConnection::~SqliteConnection()
{
    // Statements are finalised first, because sqlite3_close refuses while one is left. A pointer
    // from prepare must be let go before the connection goes.
    m_statements.clear();
    sqlite3_close(m_db);
}

std::shared_ptr<SqlStatement> SqliteConnection::prepare(const QString &sql)
{
    // Equal SQL gives the same object, with one cursor and one set of bindings, so a run must end
    // before the same text is used again.
    if (auto it = m_statements.constFind(sql); it != m_statements.constEnd())
        return it.value();
    if (m_statements.size() >= kStatementCacheLimit) {
        // A use count of 1 means that only the cache holds the statement. With 256 cached and 3 in
        // use, 253 go and 3 stay; if all are in use, the cache grows past the limit.
        for (auto it = m_statements.begin(); it != m_statements.end();)
            it = it.value().use_count() == 1 ? m_statements.erase(it) : std::next(it);
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Only the first statement in the text is compiled; the end position SQLite could report is
    // not asked for.
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    if (!stmt) // only blanks or a comment
        throw DatabaseError(u"Empty SQL statement: %1"_s.arg(sql));
    auto statement = std::make_shared<SqlStatement>(m_db, stmt, sql);
    m_statements.insert(sql, statement);
    return statement;
}

int SqliteConnection::execute(const QString &sql, const QVariantList &values)
{
    StatementUse use(*this, sql, values);
    while (use.step()) {
    }
    return sqlite3_changes(m_db);
}

int SqliteConnection::execute(std::shared_ptr<SqlStatement> statement, const QVariantList &values)
{
    StatementUse use(std::move(statement), values);
    while (use.step()) {
    }
    return sqlite3_changes(m_db);
}

qint64 SqliteConnection::insert(const QString &sql, const QVariantList &values)
{
    StatementUse use(*this, sql, values);
    while (use.step()) {
    }
    // SQLite's last row id survives an insert that adds nothing, such as an ignored duplicate, so
    // the change count is checked first.
    return sqlite3_changes(m_db) > 0 ? sqlite3_last_insert_rowid(m_db) : 0;
}

QList<SqlRow> SqliteConnection::select(const QString &sql, const QVariantList &values)
{
    StatementUse use(*this, sql, values);
    QList<SqlRow> rows;
    while (use.step())
        rows.append(use.row().row());
    return rows;
}

qint64 SqliteConnection::selectInteger(const QString &sql, const QVariantList &values)
{
    StatementUse use(*this, sql, values);
    // No row, a NULL and a text all raise an error, so a returned 0 is a real zero.
    if (!use.step() || use.row().type(0) != SqlType::integer)
        throw DatabaseError(u"Expected an integer from: %1"_s.arg(sql));
    return use.row().integer(0);
}

int SqliteConnection::userVersion()
{
    return int(selectInteger(u"PRAGMA user_version"_s));
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is our own integer.
    execute(u"PRAGMA user_version = "_s + QString::number(version));
}

void SqliteConnection::fail(int code, const QString &sql) const
{
    throw DatabaseError(u"%1 (SQLite %2) in: %3"_s.arg(errorText(m_db, code)).arg(code).arg(sql),
                        code);
}

// --- SqlTransaction -------------------------------------------------------------

SqlTransaction::SqlTransaction(SqliteConnection &connection, Mode mode) : m_connection(connection)
{
    // Deferred takes no lock until the first read or write, while immediate claims the write lock
    // now, so a busy database fails here, before any work. SQLite does not nest BEGIN: one inside
    // an open transaction throws.
    switch (mode) {
    case Mode::deferred:
        m_connection.execute(u"BEGIN"_s);
        break;
    case Mode::immediate:
        m_connection.execute(u"BEGIN IMMEDIATE"_s);
        break;
    case Mode::exclusive:
        m_connection.execute(u"BEGIN EXCLUSIVE"_s);
        break;
    }
}

SqlTransaction::~SqlTransaction()
{
    if (!m_open)
        return;
    // An exception leaving a destructor would end the program, and this one often runs while
    // another is on its way up.
    try {
        m_connection.execute(u"ROLLBACK"_s);
    } catch (...) {
        // SQLite may have rolled back already (after a full disk, for one).
    }
}

void SqlTransaction::commit()
{
    m_connection.execute(u"COMMIT"_s);
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    m_open = false;
}

QString placeholders(qsizetype count)
{
    QString text;
    // Three characters a value is just enough: 3 values make 7 characters of the 9 reserved. A
    // count of 0 gives an empty text.
    text.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        text += i ? u", ?"_s : u"?"_s;
    return text;
}
