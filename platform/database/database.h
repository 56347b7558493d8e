#pragma once

#include "platform/database/database_dialect.h"
#include "platform/database/db_connstr.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QSqlError;
class QSqlQuery;

// Database access for the whole suite: connection, result set and command in
// the shape the suite's code was written against, over Qt SQL. Every failing
// call throws Failure (platform/core/failure.h) and fills the connection's error
// list; nothing here shows a box.
namespace sql {

// Field type codes, numbered as the suite's stored code expects them.
namespace type {
inline constexpr int Empty = 0;
inline constexpr int SmallInt = 2;
inline constexpr int Integer = 3;
inline constexpr int Single = 4;
inline constexpr int Double = 5;
inline constexpr int Currency = 6;
inline constexpr int Date = 7;
inline constexpr int BSTR = 8;
inline constexpr int Boolean = 11;
inline constexpr int Decimal = 14;
inline constexpr int BigInt = 20;
inline constexpr int Binary = 128;
inline constexpr int Char = 129;
inline constexpr int WChar = 130;
inline constexpr int Numeric = 131;
inline constexpr int DBDate = 133;
inline constexpr int DBTime = 134;
inline constexpr int DBTimeStamp = 135;
inline constexpr int VarChar = 200;
inline constexpr int LongVarChar = 201;
inline constexpr int VarWChar = 202;
inline constexpr int LongVarWChar = 203;
inline constexpr int VarBinary = 204;
inline constexpr int LongVarBinary = 205;
} // namespace type

// Throws failure 3704, "Operation is not allowed when the object is closed.",
// what every operation on a connection or result set that is not open gives.
[[noreturn]] void throwNotOpen();

bool isDateType(int code);
bool isTextType(int code);
bool isNumberType(int code);

// One entry of a connection's error list.
struct Error {
    long number = 0;
    QString description;
    QString source;
    QString sqlState;
    long nativeError = 0;
};

class Recordset;
class Transaction;
struct ConnectionInternals;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionTimeout(int seconds);
    int connectionTimeout() const { return connectTimeout_; }
    // How long a statement waits for a record or file another session holds
    // before it fails as a lock wait: as many rounds of the connection time-out
    // on every server (about a minute for the suite's 10 seconds).
    static constexpr int kLockWaitRounds = 6;
    int lockWaitSeconds() const {
        return lockWaitSeconds_ > 0 ? lockWaitSeconds_ : qMax(1, connectTimeout_) * kLockWaitRounds;
    }
    // A lock wait of its own instead of the one the time-out gives (0: that
    // one again); an open connection takes it from its next statement on.
    void setLockWaitSeconds(int seconds);
    void setCommandTimeout(int seconds);
    int commandTimeout() const { return commandTimeout_; }

    // Provider plus named properties ("Data Source", "Initial Catalog",
    // "User ID", "Password") as an alternative to a connection string.
    void setProvider(const QString& provider);
    void setProperty(const QString& name, const QString& value);
    // A property of the open connection, e.g. "Data Source".
    QString property(const QString& name) const;

    // Opens with the text, or with the provider and properties when empty.
    // A missing SQLite file is a failure, never a new empty database.
    void open(const QString& connectionString = {});
    // As open(), but creates a missing SQLite file (for the tools that create databases).
    void openCreating(const QString& connectionString);
    void close();
    bool isOpen() const;

    QString provider() const { return providerName_; }
    QString connectionString() const { return connectionString_; }
    QString driverName() const;
    // What the driver and the server behind it do differently (set when opened).
    const Dialect& dialect() const { return dialect_; }

    // Runs a statement. A query gives an open result set positioned on its first
    // row; other statements give a closed one and their count in recordsAffected.
    std::shared_ptr<Recordset> execute(const QString& sqlText, long* recordsAffected = nullptr);

    // A connection that reopens itself, with the text it was opened with, on
    // the next statement after it was found broken (the server restarted, the
    // backend was ended); the statement that found it broken fails with the
    // real reason. Never inside a transaction, which would be lost unseen.
    void setReopenWhenBroken(bool on) { reopens_ = on; }
    bool reopensWhenBroken() const { return reopens_; }
    bool isBroken() const { return broken_; }

    // immediate: SQLite takes its write lock at once, so that a read inside the
    // transaction already excludes other writers (other servers lock rows read FOR UPDATE).
    void beginTrans(bool immediate = false);
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return inTransaction_; }

    // Stops the statement running on this connection, from any thread, with
    // the database's own cancel (SQLite's interrupt, PostgreSQL's cancel
    // request, ODBC's SQLCancel on the running statement): the statement, and every later one
    // until resetCancel, fails at once with FailNo::Cancelled and kCancelled.
    void cancel();
    bool cancelRequested() const;
    void resetCancel();
    static inline const QString kCancelled = QStringLiteral("查詢已取消");

    const QList<Error>& errors() const { return errors_; }
    void clearErrors() { errors_.clear(); }

private:
    // The access layer's own classes fail through these, so that every failure
    // lands in the error list before it is thrown.
    friend class Recordset;
    friend class Command;
    friend class Transaction;
    friend struct ConnectionInternals;

    friend class LockWaitBound;
    friend class BoundStatement;

    void openWith(const QString& connectionString, bool mayCreate);
    // What a lock wait may still last: what is left of the LockWaitBound in
    // force, else the connection's whole lock wait.
    qint64 lockWaitLeftMs() const {
        return lockBounds_ > 0 ? qMax<qint64>(0, lockWaitLeftMs_) : qint64(lockWaitSeconds()) * 1000;
    }
    // How long one try of a statement waits for an SQLite file another
    // connection writes (the driver's busy time-out, set when it opens).
    int busyWaitMs() const { return qMax(1, connectTimeout_) * 1000; }
    // Puts the session's waits back to the connection's own after a LockWaitBound.
    void restoreLockWait();
    // True when the statement's state says it ended because its wait for a
    // lock ran out: the server's lock wait, or the end of a LockWaitBound.
    bool endedAsLockWait(const QString& errorState) const;
    // Reopens a broken connection when it may (see setReopenWhenBroken).
    void reopenIfBroken();
    // Fails with the statement's error, noting first whether the connection is
    // gone or the statement waited too long for a lock (raiseLockWait).
    // The query, when given, is asked for the state the driver left (ODBC's SQLSTATE).
    [[noreturn]] void raiseStatementError(const QSqlError& error, QSqlQuery* query = nullptr);
    // Fails with what a user can act on when another session held the record
    // past the wait: the transaction open on the connection is rolled back, so
    // that nothing half done stays and its locks go, and its commit fails too.
    // The failure's number is FailNo::RecordLocked.
    [[noreturn]] void raiseLockWait(const Error& cause);
    // Adds the error to the list and throws it as a Failure.
    [[noreturn]] void raise(const Error& error);

    QString name_;
    QString providerName_;
    QString connectionString_;
    QMap<QString, QString> properties_;
    QString setProvider_;
    Dialect dialect_;
    int connectTimeout_ = 15;
    int commandTimeout_ = 30;
    QList<Error> errors_;
    bool open_ = false;
    bool inTransaction_ = false;
    bool reopens_ = false;
    bool broken_ = false;
    QString brokenReason_;
    QString lostTransaction_; // why the transaction was rolled back under its owner
    // what cancel() reaches from other threads: its lock, what it calls and
    // whether it was asked (connection_cancel.h, private to this room)
    struct Cancel;
    std::unique_ptr<Cancel> cancel_;
    int lockWaitSeconds_ = 0;
    // the LockWaitBound in force: how many are nested, what its statements
    // may still wait (ms), and whether the last statement's limit was that
    int lockBounds_ = 0;
    qint64 lockWaitLeftMs_ = 0;
    bool limitedByBound_ = false;
    bool sessionLimitLowered_ = false; // the session's limit must be put back when the bound ends
    // the server ended the transaction itself (a lock wait): its owner's
    // rollback has nothing left to send
    bool transactionEnded_ = false;
};

// While one lives, the statements run on the connection wait for locks no
// longer than the connection's lock wait all together. A server's own limit
// starts afresh for every lock a statement queues for (PostgreSQL's
// lock_timeout: a waiter that moves up to the head of a row's queue waits
// anew for the holder), and for every statement, so an operation of several
// statements could wait several times the limit. Time spent between the
// statements (a question to the user) does not count. A statement stopped
// because the bound ran out fails as a lock wait (FailNo::RecordLocked), as a
// statement the server's own limit stops does. Nested bounds share the
// outermost one's time.
class LockWaitBound {
public:
    explicit LockWaitBound(Connection& connection);
    ~LockWaitBound();
    LockWaitBound(const LockWaitBound&) = delete;
    LockWaitBound& operator=(const LockWaitBound&) = delete;

private:
    Connection& cn_;
};

// A value as the suite reads it as text: NULL gives "", numbers their plain
// decimal form with every digit and no exponent, dates "YYYY/MM/DD hh:mm:ss".
QString valueText(const QVariant& value);

struct Field {
    QString name;
    QVariant value; // null for NULL; dates as QDateTime (or QDate)
    int type = type::Empty;
    // The value as the suite reads it: NULL gives "", dates "YYYY/MM/DD hh:mm:ss".
    QString text() const;
    bool isNull() const { return !value.isValid() || value.isNull(); }
};

class Recordset {
public:
    enum class Mode { ReadOnly, Update };

    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Opens a query. Mode::Update locks the rows read (FOR UPDATE where the
    // server has it), inside the caller's transaction when one is open, else
    // inside one of its own that update() commits and close() rolls back.
    void open(const QString& sqlText, const std::shared_ptr<Connection>& connection,
              Mode mode = Mode::ReadOnly);
    bool isOpen() const;
    void close();

    bool eof() const;
    void moveNext();

    int fieldCount() const;
    Field field(int index) const;
    Field field(const QString& name) const;    // throws Failure when there is no such field
    int fieldIndex(const QString& name) const; // -1 when missing
    QVariant value(const QString& name) const { return field(name).value; }
    QVariant value(int index) const { return field(index).value; }
    QString text(const QString& name) const { return field(name).text(); }
    QString text(int index) const { return field(index).text(); }

    // Writing through a result set opened with Mode::Update: either addNew()
    // and set the fields of a new row, or set fields of the current row; then update().
    void addNew();
    void setValue(const QString& name, const QVariant& value);
    void update();

private:
    friend class Connection;
    friend class Command;
    friend QList<int> fieldTypes(Recordset& rs);
    struct Impl;
    Impl& impl() { return *d_; }
    std::unique_ptr<Impl> d_;
};

enum class Direction { Input, Output, InputOutput, ReturnValue };

struct Parameter {
    QString name;
    int type = type::VarWChar;
    Direction direction = Direction::Input;
    int size = 0;
    QVariant value;
};

class Command {
public:
    Command();
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void setActiveConnection(const std::shared_ptr<Connection>& connection);
    std::shared_ptr<Connection> activeConnection() const { return connection_; }
    void setCommandText(const QString& text);
    QString commandText() const { return text_; }
    void setCommandTimeout(int seconds) { timeout_ = seconds; }
    int commandTimeout() const { return timeout_; }
    void setStoredProcedure(bool on) { storedProcedure_ = on; }
    bool isStoredProcedure() const { return storedProcedure_; }

    static Parameter createParameter(const QString& name, int type, Direction direction, int size,
                                     const QVariant& value = {});
    void appendParameter(const Parameter& parameter);
    // Asks the server for the stored procedure's parameters (PostgreSQL functions).
    void refreshParameters();
    int parameterCount() const { return static_cast<int>(params_.size()); }
    Parameter& parameter(int index);
    Parameter& parameter(const QString& name); // throws Failure when missing
    void setParameterValue(int index, const QVariant& value) { parameter(index).value = value; }

    // Runs the statement (once prepared, then reused) with the parameters' values.
    std::shared_ptr<Recordset> execute(long* recordsAffected = nullptr);

private:
    std::shared_ptr<Connection> connection_;
    QString text_;
    int timeout_ = 30;
    bool storedProcedure_ = false;
    QList<Parameter> params_;
    struct Prepared;
    std::shared_ptr<Prepared> prepared_;
};

} // namespace sql
