/*
 * Works out what the driver in use and the server behind it do differently, and hides that from
 * the connection code. Dialect::of picks the driver kind from the Qt driver name and a row of SQL
 * forms from the provider name or connection string. Every later answer (lock clause, session
 * statements, time-outs, error states, procedure calls) depends on that driver kind, that row, and
 * the server name identifyServer reads. For ODBC, identifyServer must run on the open database
 * before reachesPostgres can be true, so any PostgreSQL-only behaviour through ODBC waits on it.
 * limitStatement and limitLockWait change session or handle state, which restoreLockWait or the
 * returned StatementLimit's action puts back.
 */
#include "platform/database/database_dialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <initializer_list>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <memory>

namespace sql {
namespace {

// Each row is matched by the upper-cased first seven letters of the provider name. After the key
// and database type, it holds the current-time expression, the wildcard, the date quote, the query
// that reads the last inserted id, and the concatenation operator. Row order matters to ofDbType,
// which takes the first row with a given type.
const SqlForms kForms[] = {
    {"SQLOLED", "MS_SQL", "getDate()", "%", "'", " SELECT @@IDENTITY AS 'NewRNo' ", "+"},
    {"MSDAORA", "ORACLE", "SYSDATE", "%", "TO_DATE", " SELECT @@IDENTITY AS 'NewRNo' ", "||"},
    // ODBC connections are taken to reach PostgreSQL
    {"MSDASQL", "PG_SQL", "now()", "%", "'", " SELECT lastval() AS NewRNo ", "||"},
    {"MICROSO", "ACCESS", "now()", "%", "#", " SELECT @@IDENTITY AS 'NewRNo' ", "+"},
    {"POSTGRE", "PG_SQL", "now()", "%", "'", " SELECT lastval() AS NewRNo ", "||"},
    {"SQLITE", "SQLITE", "strftime('%Y/%m/%d %H:%M:%S','now','localtime')", "%", "'",
     " SELECT last_insert_rowid() AS NewRNo ", "||"},
};
// Used for every key not in the table, including the empty key of a connection with no provider.
const SqlForms kOtherForms = {"", "SQL_DB", "getDate()", "%", "'", " SELECT @@IDENTITY AS 'NewRNo' ", "+"};

// Position 2 or later: the text must not start with it.
bool containsAfterFirst(const QString& text, const QString& part) {
    // Searching from index 1 skips a match at position 0: "PostgreSQL;..." alone gives false,
    // while "Driver={PostgreSQL Unicode}" finds it at 8 and gives true.
    return text.indexOf(part, 1, Qt::CaseInsensitive) >= 1;
}

// A driver's native handle; ODBC handles come as plain pointers.
template <typename Handle> Handle nativeHandle(const QVariant& v, const char* typeName) {
    // Accepts the variant only when it carries the named handle type or a bare void*; anything
    // else gives null. The handle is read straight out of the variant's storage.
    if (!v.isValid() || (qstrcmp(v.typeName(), typeName) != 0 && qstrcmp(v.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<Handle const*>(v.constData());
}

} // namespace

// Any Qt driver other than these three leaves driver_ as a default Dialect has it, so only the SQL
// forms answer for it.
Dialect Dialect::of(const QString& qtDriver, const QString& providerName, const QString& connectionString) {
    Dialect d;
    if (qtDriver == QLatin1String("QSQLITE"))
        d.driver_ = Driver::SQLite;
    else if (qtDriver == QLatin1String("QPSQL"))
        d.driver_ = Driver::PostgreSQL;
    else if (qtDriver == QLatin1String("QODBC"))
        d.driver_ = Driver::Odbc;
    // formsOf returns a reference into static tables, so the stored pointer stays valid for as
    // long as the program runs.
    d.forms_ = &formsOf(keyOf(providerName, connectionString));
    return d;
}

// A connection string naming PostgreSQL after its first character wins over the provider.
// Otherwise "SQLOLEDB.1" gives "SQLOLED", and "SQLite" gives "SQLITE".
QString Dialect::keyOf(const QString& providerName, const QString& connectionString) {
    if (containsAfterFirst(connectionString, QStringLiteral("PostgreSQL"))) return QStringLiteral("POSTGRE");
    return providerName.left(7).toUpper();
}

const SqlForms& Dialect::formsOf(const QString& key) {
    for (const SqlForms& row : kForms)
        if (key == QLatin1String(row.key)) return row;
    return kOtherForms;
}

// Forms only: the driver stays unset, so the driver-dependent methods answer as for no driver.
Dialect Dialect::ofKey(const QString& key) {
    Dialect d;
    d.forms_ = &formsOf(key);
    return d;
}

// The first matching row decides: "PG_SQL" gives the MSDASQL row, not POSTGRE. An unknown type,
// including "SQL_DB", falls back to the SQLOLED forms.
Dialect Dialect::ofDbType(const QString& dbType) {
    for (const SqlForms& row : kForms)
        if (dbType == QLatin1String(row.dbType)) return ofKey(QString::fromLatin1(row.key));
    return ofKey(QStringLiteral("SQLOLED"));
}

namespace {
bool isDbType(const SqlForms& forms, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (qstrcmp(forms.dbType, n) == 0) return true;
    return false;
}
} // namespace

bool Dialect::numbersOnServer() const {
    return isDbType(*forms_, {"MS_SQL", "SQL_DB", "ORACLE"});
}

bool Dialect::insertsIgnoringConflicts() const {
    return isDbType(*forms_, {"PG_SQL", "SQLITE"});
}

bool Dialect::keysCompareWithCase() const {
    return isDbType(*forms_, {"PG_SQL"});
}

// Only the MSDAORA row has "TO_DATE" as its date quote.
bool Dialect::writesDatesWithToDate() const {
    return qstrcmp(forms_->dateQuote, "TO_DATE") == 0;
}

// Each part is wrapped so that a NULL part reads as '' instead of making the whole result NULL. On
// PostgreSQL, {"a","b"} gives "COALESCE(a, '') || COALESCE(b, '')"; an empty list gives an empty
// string.
QString Dialect::concat(const QStringList& parts) const {
    QStringList wrapped;
    for (const QString& part : parts) {
        if (key() == QLatin1String("MICROSO")) // Jet has no COALESCE
            wrapped << QStringLiteral("IIf(IsNull(%1), '', %1)").arg(part);
        else
            wrapped << QStringLiteral("COALESCE(%1, '')").arg(part);
    }
    return wrapped.join(QLatin1Char(' ') + QLatin1String(forms_->concat) + QLatin1Char(' '));
}

// Options are joined with ';'. For ODBC with empty options and a time-out of 0, this gives
// "SQL_ATTR_LOGIN_TIMEOUT=1", because the login time-out is at least one second. Drivers other
// than PostgreSQL and ODBC get the options back unchanged.
QString Dialect::connectOptions(const QString& options, int connectTimeoutSeconds) const {
    if (driver_ == Driver::PostgreSQL) {
        // The session reads literals plainly from its first statement on: Qt's
        // driver judges once, at open, whether to double backslashes in the
        // values it binds, and on a server whose default is the old rule it
        // would go on doubling them after sessionSetup() had switched the rule
        // (a bound A\B stored as A\\B).
        return options + (options.isEmpty() ? QString() : QStringLiteral(";")) +
               QStringLiteral("options='-c standard_conforming_strings=on'");
    }
    if (driver_ != Driver::Odbc) return options;
    return options + (options.isEmpty() ? QString() : QStringLiteral(";")) +
           QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(qMax(1, connectTimeoutSeconds));
}

QString Dialect::lockClause() const {
    // through ODBC too: without it two workstations read the same counter row
    // and hand out the same number
    return reachesPostgres() ? QStringLiteral(" FOR UPDATE") : QString();
}

QString Dialect::beginForUpdate() const {
    // SQLite takes the write lock at once, so two writers cannot both read first
    return driver_ == Driver::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

// Meant for an open database. For ODBC it asks the connection handle for the server's name. The
// buffer size goes in bytes and the length comes back in bytes, so it is divided by the character
// size and capped at 127 so the terminator fits. When there is no handle or the call fails, the
// name stays empty.
void Dialect::identifyServer(QSqlDatabase& db) {
    switch (driver_) {
    case Driver::SQLite:
        serverName_ = QStringLiteral("SQLite");
        return;
    case Driver::PostgreSQL:
        serverName_ = QStringLiteral("PostgreSQL");
        return;
    case Driver::Odbc: {
        serverName_.clear();
        const SQLHANDLE dbc =
            db.driver() ? nativeHandle<SQLHANDLE>(db.driver()->handle(), "SQLHANDLE") : nullptr;
        if (!dbc) return;
        SQLWCHAR name[128] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof(name), &length)))
            serverName_ = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                             qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 127));
        return;
    }
    case Driver::None:
        return;
    }
}

// Through ODBC this holds only once identifyServer has read a server name starting with
// "PostgreSQL"; before that it is false.
bool Dialect::reachesPostgres() const {
    return driver_ == Driver::PostgreSQL ||
           (driver_ == Driver::Odbc &&
            serverName_.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive));
}

// The lock wait goes to the server in milliseconds, at least one second: 60 gives "SET
// lock_timeout = 60000". Servers other than PostgreSQL get no statements.
QStringList Dialect::sessionSetup(int lockWaitSeconds) const {
    if (!reachesPostgres()) return {};
    return {QStringLiteral("SET standard_conforming_strings = on"),
            QStringLiteral("SET lock_timeout = %1").arg(qint64(qMax(1, lockWaitSeconds)) * 1000)};
}

// For ODBC, the first diagnostic record on the statement handle gives its five-character SQLSTATE.
// The message buffer is kept tiny because a truncated message still counts as success. Otherwise
// the driver's native error code is used.
QString Dialect::errorState(QSqlQuery* query, const QSqlError& error) const {
    if (driver_ == Driver::Odbc && query && query->result()) {
        const SQLHANDLE stmt = nativeHandle<SQLHANDLE>(query->result()->handle(), "SQLHANDLE");
        SQLWCHAR state[6] = {};
        SQLWCHAR text[8] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (stmt && SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, text, 7, &length)))
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
    }
    return error.nativeErrorCode();
}

// SQLite reports a lock wait as its busy code, compared as decimal text.
bool Dialect::lockWaitEnded(const QString& errorState) const {
    if (driver_ == Driver::SQLite) return errorState == QString::number(kSQLiteBusy);
    // lock_not_available, which lock_timeout gives
    return reachesPostgres() && errorState == QLatin1String("55P03");
}

// Checks run from cheapest to dearest. A closed database is lost; an SQLite file never is;
// SQLSTATE classes 08 and 57P0 mean lost. Inside a transaction no probe is sent, since a
// PostgreSQL transaction that had a failed statement rejects every further command and the probe
// would fail on a live connection. Outside one, a failing "SELECT 1" means lost.
bool Dialect::connectionLost(QSqlDatabase& db, const QString& errorCode, bool inTransaction) const {
    if (!db.isOpen()) return true;
    if (driver_ == Driver::SQLite || driver_ == Driver::None) return false; // a file does not go away
    // SQLSTATE class 08 (connection exception), 57P01-57P03 (server shut down)
    if (errorCode.startsWith(QLatin1String("08")) || errorCode.startsWith(QLatin1String("57P0"))) return true;
    if (inTransaction) return false;
    QSqlQuery probe(db);
    return !probe.exec(QStringLiteral("SELECT 1"));
}

// statement_timeout is set in milliseconds; a negative time becomes 0, which the server takes as
// no limit.
void Dialect::applyCommandTimeout(QSqlDatabase& db, int seconds) const {
    if (driver_ != Driver::PostgreSQL) return; // the others are limited per statement
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, seconds) * 1000));
}

// Returns whether a limit was set: false for servers it cannot limit, or when there is no SQLite
// handle. SQLite's busy time-out is clamped to int range, and every server gets at least 1 ms.
bool Dialect::limitLockWait(QSqlDatabase& db, QSqlQuery* query, qint64 ms) const {
    ms = qMax<qint64>(1, ms);
    if (driver_ == Driver::SQLite) {
        sqlite3* handle = db.driver() ? nativeHandle<sqlite3*>(db.driver()->handle(), "sqlite3*") : nullptr;
        if (!handle) return false;
        sqlite3_busy_timeout(handle, int(qMin<qint64>(ms, std::numeric_limits<int>::max())));
        return true;
    }
    if (!reachesPostgres()) return false;
    if (driver_ == Driver::Odbc && query && query->result()) {
        // psqlODBC sets the session's statement time-out to the statement's
        // own before running it: with none on the statement it leaves ours
        const SQLHANDLE stmt = nativeHandle<SQLHANDLE>(query->result()->handle(), "SQLHANDLE");
        // ODBC takes an integer attribute in the pointer argument: 0 is none
        if (stmt) SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, nullptr, 0);
    }
    // The server's lock_timeout starts afresh for each lock a statement waits
    // for; its statement time-out covers all of them.
    QSqlQuery q(db);
    // The result is whether the server accepted the new statement_timeout.
    return q.exec(QStringLiteral("SET statement_timeout = %1").arg(ms));
}

// Undoes limitLockWait. SQLite goes back to the busy wait, PostgreSQL goes back to the command
// time-out, and ODBC to PostgreSQL resets to the server default, since the ODBC driver sets its
// own per-statement limit.
void Dialect::restoreLockWait(QSqlDatabase& db, int commandSeconds, int busyMs) const {
    if (driver_ == Driver::SQLite) {
        limitLockWait(db, nullptr, busyMs);
    } else if (driver_ == Driver::PostgreSQL) {
        applyCommandTimeout(db, commandSeconds);
    } else if (reachesPostgres()) {
        // ODBC limits each statement on its handle (the driver sets the
        // session's limit from it when it differs); the session's own is the server's default
        QSqlQuery q(db);
        q.exec(QStringLiteral("RESET statement_timeout"));
    }
}

// SQLite gives the same busy code here as in lockWaitEnded, so both checks hold for one SQLite
// failure.
bool Dialect::statementTimedOut(const QString& errorState) const {
    if (driver_ == Driver::SQLite) return errorState == QString::number(kSQLiteBusy);
    // query_canceled, which the statement time-out gives
    return reachesPostgres() && errorState == QLatin1String("57014");
}

// Returns an empty StatementLimit when nothing needs putting back. The PostgreSQL restore action
// captures this Dialect, so the returned limit must not outlive it.
StatementLimit Dialect::limitStatement(QSqlDatabase& db, QSqlQuery& query, int seconds,
                                       int connectionSeconds) const {
    seconds = qMax(0, seconds);
    switch (driver_) {
    case Driver::PostgreSQL: {
        // Already the session's limit: setting it again would only cost a round trip.
        if (seconds == qMax(0, connectionSeconds)) return {};
        applyCommandTimeout(db, seconds);
        return StatementLimit(
            [this, db, connectionSeconds]() mutable { applyCommandTimeout(db, connectionSeconds); });
    }
    // Needs a prepared query, since until then there is no handle and the limit is silently
    // skipped. A limit of 0 means none.
    case Driver::Odbc: {
        // the statement handle exists once the query is prepared
        const SQLHANDLE stmt =
            query.result() ? nativeHandle<SQLHANDLE>(query.result()->handle(), "SQLHANDLE") : nullptr;
        // ODBC takes an integer attribute in the pointer argument
        if (stmt)
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>( // NOLINT(performance-no-int-to-ptr)
                               static_cast<SQLULEN>(seconds)),
                           0);
        return {};
    }
    case Driver::SQLite: {
        if (seconds == 0 || !db.driver()) return {};
        sqlite3* handle = nativeHandle<sqlite3*>(db.driver()->handle(), "sqlite3*");
        if (!handle) return {};
        using Clock = std::chrono::steady_clock;
        // The deadline lives on the heap and is captured by the returned action, so the pointer
        // SQLite holds stays valid until that action removes the handler.
        auto deadline = std::make_shared<Clock::time_point>(Clock::now() + std::chrono::seconds(seconds));
        // SQLite calls this every 1000 virtual machine steps; a nonzero return once the deadline
        // has passed interrupts the statement.
        sqlite3_progress_handler(
            handle, 1000,
            [](void* arg) -> int { return Clock::now() > *static_cast<Clock::time_point*>(arg) ? 1 : 0; },
            deadline.get());
        return StatementLimit([handle, deadline] { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
    }
    case Driver::None:
        break;
    }
    return {};
}

namespace {

// The length is in bytes, as ODBC returns it; NULL data or a length of 0 or less gives an empty
// string.
QString fromWide(const SQLWCHAR* text, SQLLEN length) {
    if (length == SQL_NULL_DATA || length <= 0) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length / qsizetype(sizeof(SQLWCHAR)));
}

// Only the first record's message is kept, up to 511 characters so the terminator fits; an empty
// string when none can be read.
QString odbcDiagnostic(SQLSMALLINT kind, SQLHANDLE handle) {
    SQLWCHAR state[6] = {};
    SQLWCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(kind, handle, 1, state, &native, text, 511, &length))) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The ODBC catalogue call for the procedure's columns; an empty list when the
// driver knows no procedure of that name.
bool odbcProcedureColumns(SQLHANDLE dbc, const QString& name, QList<ProcedureColumn>& columns,
                          QString& error) {
    SQLHANDLE stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
        error = odbcDiagnostic(SQL_HANDLE_DBC, dbc);
        return false;
    }
    // Frees the statement handle on every return path below, failed ones included.
    const std::unique_ptr<void, void (*)(void*)> guard(stmt,
                                                       [](void* h) { SQLFreeHandle(SQL_HANDLE_STMT, h); });
    // The UTF-16 copy must outlive the catalogue call, which reads the name from it.
    std::u16string wide = name.toStdU16String();
    if (!SQL_SUCCEEDED(SQLProcedureColumnsW(stmt, nullptr, 0, nullptr, 0,
                                            reinterpret_cast<SQLWCHAR*>(wide.data()),
                                            static_cast<SQLSMALLINT>(wide.size()), nullptr, 0))) {
        error = odbcDiagnostic(SQL_HANDLE_STMT, stmt);
        return false;
    }
    while (true) {
        const SQLRETURN r = SQLFetch(stmt);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) {
            error = odbcDiagnostic(SQL_HANDLE_STMT, stmt);
            return false;
        }
        SQLWCHAR columnName[256] = {};
        SQLLEN nameLength = 0;
        SQLSMALLINT columnType = 0, dataType = 0;
        SQLINTEGER size = 0;
        SQLLEN ind = 0;
        // The catalogue's result columns are 4 (name), 5 (parameter kind), 6 (SQL data type) and 8
        // (size).
        SQLGetData(stmt, 4, SQL_C_WCHAR, columnName, sizeof(columnName), &nameLength);
        SQLGetData(stmt, 5, SQL_C_SSHORT, &columnType, 0, &ind);
        SQLGetData(stmt, 6, SQL_C_SSHORT, &dataType, 0, &ind);
        // A size that cannot be read, or is NULL, counts as 0.
        if (!SQL_SUCCEEDED(SQLGetData(stmt, 8, SQL_C_SLONG, &size, 0, &ind)) || ind == SQL_NULL_DATA)
            size = 0;
        ProcedureColumn c;
        c.name = fromWide(columnName, nameLength);
        // A leading '@' is dropped, so "@id" becomes "id".
        if (c.name.startsWith(QLatin1Char('@'))) c.name.remove(0, 1);
        c.odbcType = dataType;
        c.size = size;
        switch (columnType) {
        case SQL_PARAM_INPUT:
            c.mode = ProcedureColumn::Mode::Input;
            break;
        case SQL_PARAM_INPUT_OUTPUT:
            c.mode = ProcedureColumn::Mode::InputOutput;
            break;
        case SQL_PARAM_OUTPUT:
            c.mode = ProcedureColumn::Mode::Output;
            break;
        case SQL_RETURN_VALUE:
            c.mode = ProcedureColumn::Mode::ReturnValue;
            break;
        default: // columns of a result set are no parameters
            continue;
        }
        columns.append(c);
    }
    return true;
}

} // namespace

// The output list is cleared first. On failure it returns false with a message in error.
// PostgreSQL matches the name case-insensitively in the current schema, in parameter order; any
// mode but OUT or INOUT counts as input, and no ODBC type or size is filled in. Drivers other than
// PostgreSQL and ODBC always fail.
bool Dialect::describeProcedure(QSqlDatabase& db, const QString& name, QList<ProcedureColumn>& columns,
                                QString& error) const {
    columns.clear();
    if (driver_ == Driver::PostgreSQL) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "SELECT p.parameter_name, p.parameter_mode, p.data_type FROM information_schema.routines r "
            "JOIN information_schema.parameters p ON p.specific_name = r.specific_name "
            "WHERE lower(r.routine_name) = lower(?) AND r.specific_schema = current_schema() "
            "ORDER BY p.ordinal_position"));
        q.addBindValue(name);
        if (!q.exec()) {
            error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            const QString mode = q.value(1).toString().toUpper();
            ProcedureColumn c;
            c.name = q.value(0).toString();
            c.mode = mode == QLatin1String("OUT")     ? ProcedureColumn::Mode::Output
                     : mode == QLatin1String("INOUT") ? ProcedureColumn::Mode::InputOutput
                                                      : ProcedureColumn::Mode::Input;
            columns.append(c);
        }
        return true;
    }
    if (driver_ == Driver::Odbc && db.driver()) {
        const SQLHANDLE dbc = nativeHandle<SQLHANDLE>(db.driver()->handle(), "SQLHANDLE");
        if (!dbc) {
            error = QStringLiteral("The ODBC connection has no handle.");
            return false;
        }
        // catalogues keep unquoted names in one letter case or the other
        for (const QString& n : {name, name.toLower(), name.toUpper()}) {
            if (!odbcProcedureColumns(dbc, n, columns, error)) return false;
            if (!columns.isEmpty()) break;
        }
        return true;
    }
    error = QStringLiteral("The provider cannot describe the parameters of ") + name;
    return false;
}

// On ODBC, name "f" with two inputs and a return gives "{? = call f(?, ?)}". On PostgreSQL it
// gives "SELECT * FROM f(?, ?)", and hasReturn has no effect.
QString Dialect::procedureCall(const QString& name, int inputCount, bool hasReturn) const {
    QStringList marks;
    for (int i = 0; i < inputCount; ++i)
        marks << QStringLiteral("?");
    if (driver_ == Driver::PostgreSQL)
        return QStringLiteral("SELECT * FROM ") + name + QLatin1Char('(') + marks.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    return QStringLiteral("{") + (hasReturn ? QStringLiteral("? = ") : QString()) + QStringLiteral("call ") +
           name + QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QStringLiteral(")}");
}

// Braces a connection string value that contains ';', '{' or '}', or that has outer spaces,
// doubling each '}'. For example, "a;b" gives "{a;b}" and "x}y " gives "{x}}y }".
QString Dialect::odbcValue(const QString& v) {
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
        v != v.trimmed())
        return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QStringLiteral("}}")) +
               QLatin1Char('}');
    return v;
}

} // namespace sql
