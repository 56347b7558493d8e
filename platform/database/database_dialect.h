#pragma once

#include <QString>
#include <QStringList>

#include <QList>

#include <functional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// What differs between the databases the suite reaches, in one place. Each
// open connection carries one Dialect: the Qt driver's quirks (how results are
// read, how rows are locked, how stored procedures are called and described,
// how time-outs are applied, how connection values are quoted) and the SQL
// forms of the server behind it (the suite's dialect table: date literals,
// current time, identity query, text concatenation). New differences go here,
// never into a comparison of driver or provider names at the caller.
namespace sql {

// One row of the suite's dialect table.
struct SqlForms {
    const char* key;         // the dialect key ("POSTGRE", "SQLOLED", ...; "" for any other)
    const char* dbType;      // gvDBType
    const char* nowFunc;     // gvNowFunc
    const char* likeChar;    // gvLikeChar
    const char* dateQuote;   // gvDateQuote
    const char* identitySQL; // gvIdentitySQL
    const char* concat;      // operator joining texts: "||" or "+"
};

// One parameter of a stored procedure as the server describes it.
struct ProcedureColumn {
    enum class Mode { Input, Output, InputOutput, ReturnValue };
    QString name; // without a leading @
    Mode mode = Mode::Input;
    int odbcType = 0; // SQL data type code when the driver gives one
    int size = 0;
};

// Lifts a limit set on one statement when it goes.
class StatementLimit {
public:
    StatementLimit() = default;
    explicit StatementLimit(std::function<void()> lift) : lift_(std::move(lift)) {}
    StatementLimit(StatementLimit&& o) noexcept : lift_(std::move(o.lift_)) { o.lift_ = nullptr; }
    StatementLimit(const StatementLimit&) = delete;
    StatementLimit& operator=(const StatementLimit&) = delete;
    ~StatementLimit() {
        if (lift_) lift_();
    }

private:
    std::function<void()> lift_;
};

class Dialect {
    static constexpr long kSQLiteBusy = 5; // SQLITE_BUSY

public:
    enum class Driver { None, SQLite, PostgreSQL, Odbc };

    Dialect() = default;
    // The dialect of a connection opened through the Qt driver, with the
    // provider name it reports and the connection string it was opened with.
    static Dialect of(const QString& qtDriver, const QString& providerName, const QString& connectionString);

    // The suite's dialect key: "POSTGRE" when the connection string names
    // PostgreSQL at position 2 or later, else the first seven characters of the
    // provider name in upper case.
    static QString keyOf(const QString& providerName, const QString& connectionString);
    // The dialect table's row for a key (keys compare exactly; an unknown key
    // gives the row for any other provider).
    static const SqlForms& formsOf(const QString& key);
    // The SQL forms of a dialect key alone, for statement builders that know
    // the key but not the connection.
    static Dialect ofKey(const QString& key);
    // The same by the dialect name SetDBType gives (gvDBType); SQL Server's
    // forms for an unknown name, as the suite's statements are written for it.
    static Dialect ofDbType(const QString& dbType);

    Driver driver() const { return driver_; }
    QString key() const { return QString::fromLatin1(forms_->key); }

    // Asks the open connection which server it reaches: ODBC drivers say so
    // themselves (SQL_DBMS_NAME), whatever the connection string names.
    void identifyServer(QSqlDatabase& db);
    // The server's own name as its driver gives it ("PostgreSQL", "Microsoft SQL Server", ...).
    QString serverName() const { return serverName_; }
    // True when the server is PostgreSQL, through its own driver or through ODBC.
    bool reachesPostgres() const;
    const SqlForms& forms() const { return *forms_; }

    // --- SQL of the server
    // The texts (SQL expressions) joined into one text; a NULL among them
    // counts as the empty text.
    QString concat(const QStringList& parts) const;
    // Document numbers come from the server's own procedure getNoNext.
    bool numbersOnServer() const;
    // "INSERT ... ON CONFLICT DO NOTHING" lets one of two racing inserts of
    // the same key win without an error.
    bool insertsIgnoringConflicts() const;
    // Text keys compare with letter case, so a lookup the other servers match
    // in any case compares upper case.
    bool keysCompareWithCase() const;
    // Dates are written as TO_DATE('...', '...') instead of between delimiters.
    bool writesDatesWithToDate() const;

    // --- the driver's quirks
    // A forward-only result holds the connection until it is read to the end
    // (PostgreSQL): such results are read whole so that several stay open.
    bool readsWholeResults() const { return driver_ == Driver::PostgreSQL; }
    // Databases that are files: a missing file is a failure, never a new database.
    bool opensFiles() const { return driver_ == Driver::SQLite; }
    // True when the driver's native error says another connection holds the
    // database file for writing, so that trying again later may succeed.
    bool fileBusy(long nativeError) const { return driver_ == Driver::SQLite && nativeError == kSQLiteBusy; }
    // The driver's connect options with the connection time-out added where
    // the driver takes it as an option.
    QString connectOptions(const QString& options, int connectTimeoutSeconds) const;
    // What opening rows for update adds to the query, and how its own
    // transaction begins.
    QString lockClause() const;
    QString beginForUpdate() const;
    // Statements run right after the connection opens, so that the session
    // never depends on the server's defaults: string literals read backslashes
    // as plain characters, as the literal routines assume, and a wait for a
    // row another session holds ends after lockWaitSeconds.
    QStringList sessionSetup(int lockWaitSeconds) const;
    // The state a failed statement left: the SQLSTATE that ODBC keeps on the
    // statement (Qt passes on only the driver's native number), else the code
    // Qt's driver gives (PostgreSQL's SQLSTATE, SQLite's result code).
    QString errorState(QSqlQuery* query, const QSqlError& error) const;
    // True when the statement failed because its wait for a lock ran out.
    bool lockWaitEnded(const QString& errorState) const;
    // True when the statement failed because the connection itself is gone.
    // Probes the server when the error does not say, except inside a
    // transaction (where a failed statement makes every probe fail too).
    bool connectionLost(QSqlDatabase& db, const QString& errorCode, bool inTransaction) const;
    // Makes statements run on the connection give up after the seconds (0: no limit).
    void applyCommandTimeout(QSqlDatabase& db, int seconds) const;
    // What a LockWaitBound does to the session: the next statement (query,
    // when it is prepared already) gives up after ms, until restoreLockWait
    // puts back the connection's own limits (its command time-out, and the
    // busy wait of an SQLite file). False where the server has no such limit.
    bool limitLockWait(QSqlDatabase& db, QSqlQuery* query, qint64 ms) const;
    void restoreLockWait(QSqlDatabase& db, int commandSeconds, int busyMs) const;
    // True when the statement was stopped by the limit of its time (SQLite's
    // busy wait, the server's statement time-out).
    bool statementTimedOut(const QString& errorState) const;
    // Makes the next execution of the query give up after the seconds (0: no
    // limit), where the connection's own setting does not already do it; the
    // limit lasts as long as the returned guard.
    // True when the limit applies only to a prepared statement (ODBC sets it on the statement handle).
    bool limitsPreparedStatements() const { return driver_ == Driver::Odbc; }
    StatementLimit limitStatement(QSqlDatabase& db, QSqlQuery& query, int seconds,
                                  int connectionSeconds) const;

    // Stored procedures: how the call is written and where output values come back.
    QString procedureCall(const QString& name, int inputCount, bool hasReturn) const;
    bool bindsReturnValue() const { return driver_ == Driver::Odbc; }
    bool bindsOutputs() const { return driver_ != Driver::PostgreSQL; }
    bool describesProcedures() const { return driver_ == Driver::PostgreSQL || driver_ == Driver::Odbc; }
    // Asks the server for the procedure's parameters in order; false with the
    // reason when the server cannot be asked.
    bool describeProcedure(QSqlDatabase& db, const QString& name, QList<ProcedureColumn>& columns,
                           QString& error) const;

    // A value written into the driver's own connection text (ODBC wants values
    // holding ; { } or blanks at the ends in braces).
    static QString odbcValue(const QString& value);

private:
    Driver driver_ = Driver::None;
    const SqlForms* forms_ = &formsOf(QString());
    QString serverName_;
};

} // namespace sql
