#include "platform/database/database.h"
#include "platform/database/connection_cancel.h"
#include "platform/database/database_private.h"
#include "platform/database/field_types.h"

#include "platform/core/failure.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <dlfcn.h>
#include <sql.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace sql {
namespace {

// Some drivers hold the connection until a forward-only result is read to the
// end, so a lookup run while a result is being read would lose that result.
// Reading the whole result at once keeps several result sets open on one
// connection, as every caller expects.
bool readsForwardOnly(const sql::Connection& cn) {
    return !cn.dialect().readsWholeResults();
}

constexpr long kConnectFailed = -2147467259; // what the providers report for a failed open
constexpr long kCommandFailed = -2147217900; // and for a rejected statement
constexpr long kNotOpen = 3704;              // operation not allowed when the object is closed
constexpr long kIsOpen = 3705;               // and when it is open
constexpr long kNoCurrentRecord = 3021;
constexpr long kNotUpdatable = 3251;
constexpr long kItemNotFound = 3265;

// The providers' own texts, which callers and the error log show. constexpr,
// so that a text defined by mistake from itself is refused by every compiler
// instead of running as an empty description.
constexpr QStringView kMsgNotOpen = u"Operation is not allowed when the object is closed.";
constexpr QStringView kMsgIsOpen = u"Operation is not allowed when the object is open.";
constexpr QStringView kMsgNoCurrentRecord =
    u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
    u"current record.";
constexpr QStringView kMsgNotUpdatable = u"Current Recordset does not support updating. This may be a "
                                         u"limitation of the provider, or of the selected locktype.";

QAtomicInt g_counter;

QString nextName() {
    return QStringLiteral("mtl-sql-%1").arg(g_counter.fetchAndAddRelaxed(1) + 1);
}

int codeOfMetaType(int id) {
    switch (id) {
    case QMetaType::QDate:
        return type::DBDate;
    case QMetaType::QDateTime:
        return type::DBTimeStamp;
    case QMetaType::QTime:
        return type::DBTime;
    case QMetaType::Int:
    case QMetaType::UInt:
        return type::Integer;
    case QMetaType::Short:
    case QMetaType::UShort:
        return type::SmallInt;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return type::BigInt;
    case QMetaType::Double:
        return type::Double;
    case QMetaType::Float:
        return type::Single;
    case QMetaType::Bool:
        return type::Boolean;
    case QMetaType::QByteArray:
        return type::LongVarBinary;
    default:
        return type::VarWChar;
    }
}

// Declared column types of SQLite, read the way SQLite gives them affinity.
std::optional<int> codeOfDeclared(QString decl) {
    decl = decl.trimmed().toUpper();
    if (decl.isEmpty()) return std::nullopt;
    if (decl == QLatin1String("DATE")) return type::DBDate;
    if (decl.contains(QLatin1String("DATE")) || decl.contains(QLatin1String("TIMESTAMP")))
        return type::DBTimeStamp;
    if (decl == QLatin1String("TIME")) return type::DBTime;
    if (decl.contains(QLatin1String("BIGINT"))) return type::BigInt;
    if (decl.contains(QLatin1String("SMALLINT"))) return type::SmallInt;
    if (decl.contains(QLatin1String("INT"))) return type::Integer;
    if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("CLOB")))
        return decl.startsWith(QLatin1String("N")) || decl.startsWith(QLatin1String("VAR")) ? type::VarWChar
                                                                                            : type::WChar;
    if (decl.contains(QLatin1String("TEXT"))) return type::LongVarWChar;
    if (decl.contains(QLatin1String("BLOB"))) return type::LongVarBinary;
    if (decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA")) ||
        decl.contains(QLatin1String("DOUB")))
        return type::Double;
    if (decl.contains(QLatin1String("NUMERIC")) || decl.contains(QLatin1String("DECIMAL")))
        return type::Numeric;
    if (decl.contains(QLatin1String("BOOL"))) return type::Boolean;
    return std::nullopt;
}

std::optional<int> codeOfPgOid(int oid) {
    switch (oid) {
    case 16:
        return type::Boolean;
    case 17:
        return type::LongVarBinary;
    case 20:
        return type::BigInt;
    case 21:
        return type::SmallInt;
    case 23:
        return type::Integer;
    case 25:
        return type::LongVarWChar;
    case 700:
        return type::Single;
    case 701:
        return type::Double;
    case 790:
        return type::Currency;
    case 1042:
        return type::WChar;
    case 1043:
        return type::VarWChar;
    case 1082:
        return type::DBDate;
    case 1083:
        return type::DBTime;
    case 1114:
    case 1184:
        return type::DBTimeStamp;
    case 1700:
        return type::Numeric;
    default:
        return std::nullopt;
    }
}

std::optional<int> codeOfOdbcType(int t) {
    switch (t) {
    case 1:
        return type::Char;
    case 12:
        return type::VarChar;
    case -1:
        return type::LongVarChar;
    case -8:
        return type::WChar;
    case -9:
        return type::VarWChar;
    case -10:
        return type::LongVarWChar;
    case 2:
        return type::Numeric;
    case 3:
        return type::Decimal;
    case 4:
        return type::Integer;
    case 5:
    case -6:
        return type::SmallInt;
    case -5:
        return type::BigInt;
    case 6:
    case 8:
        return type::Double;
    case 7:
        return type::Single;
    case -7:
        return type::Boolean;
    case 9:
    case 91:
        return type::DBDate;
    case 10:
    case 92:
        return type::DBTime;
    case 11:
    case 93:
        return type::DBTimeStamp;
    case -2:
        return type::Binary;
    case -3:
        return type::VarBinary;
    case -4:
        return type::LongVarBinary;
    default:
        return std::nullopt;
    }
}

QDateTime parseStoredDate(const QString& s) {
    static const char* const formats[] = {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd",       "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd",          "yyyy/MM/dd HH:mm", "yyyy-MM-ddTHH:mm:ss"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s.trimmed(), QLatin1String(f));
        if (dt.isValid()) return dt;
    }
    return {};
}

QSqlDatabase databaseOf(const Connection& c) {
    if (!c.isOpen()) throwNotOpen();
    return QSqlDatabase::database(ConnectionInternals::qtConnectionName(c), false);
}

// A NUL would cut the statement short in the client libraries; refuse it
// instead of running what is left of it. SQLite gives U+FFFE, U+FFFF and
// a lone surrogate back as U+FFFD, so a text is sent as it will be read:
// otherwise a condition naming a text as read (a lock's holder) never
// matches the row again.
QString sendable(Connection& c, const QString& text) {
    if (text.contains(QChar(0)))
        ConnectionInternals::raise(
            c,
            Error{kCommandFailed, QStringLiteral("The statement contains a NUL character and was not run."),
                  c.provider(), QStringLiteral("22021"), 0});
    if (c.dialect().driver() != Dialect::Driver::SQLite) return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (u == 0xFFFE || u == 0xFFFF || QChar::isSurrogate(u)) out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

Error errorOf(const QSqlError& e, const QString& source, bool connecting) {
    Error out;
    out.description = e.databaseText().trimmed();
    if (out.description.isEmpty()) out.description = e.driverText().trimmed();
    if (out.description.isEmpty()) out.description = QStringLiteral("Unspecified error");
    out.source = source;
    bool numeric = false;
    const long native = e.nativeErrorCode().toLong(&numeric);
    if (numeric)
        out.nativeError = native;
    else
        out.sqlState = e.nativeErrorCode();
    out.number = out.nativeError != 0 ? out.nativeError : (connecting ? kConnectFailed : kCommandFailed);
    return out;
}

QString tableOf(const QString& sqlText) {
    static const QRegularExpression re(QStringLiteral(R"(\bfrom\s+([A-Za-z_][\w.]*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sqlText);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString bareName(QString n) {
    if (n.startsWith(QLatin1Char('@'))) n.remove(0, 1);
    return n.toLower();
}

} // namespace

void throwNotOpen() {
    throw Failure(kNotOpen, kMsgNotOpen.toString());
}

// ------------------------------------------------------------ lock waits

namespace {

// What a statement may still wait once its bound is used up: enough for a
// statement that finds its row already held by its own transaction.
constexpr qint64 kLeastWaitMs = 250;

} // namespace

// Around one statement that may wait for a lock: while a LockWaitBound lives,
// the statement may wait no longer than what is left of it, and what it takes
// is counted against it.
class BoundStatement {
public:
    // ownSeconds: the statement's own time limit (0: none), which stays in
    // force when it is the shorter one; query, when the statement is prepared
    // already (a driver may keep its limit on the statement).
    BoundStatement(Connection& cn, QSqlDatabase& db, QSqlQuery* query = nullptr, int ownSeconds = 0)
        : cn_(cn), db_(db) {
        if (cn_.lockBounds_ == 0) {
            // a bound whose end could not put the session back
            if (cn_.sessionLimitLowered_) cn_.restoreLockWait();
            return;
        }
        qint64 limit = qMax(cn_.lockWaitLeftMs_, kLeastWaitMs);
        if (cn_.dialect_.driver() == Dialect::Driver::SQLite) {
            // Each try of an SQLite statement waits as long as the connection's
            // time-out at most. The wait is the file's, not the session's, so it
            // is put back at once: a commit between the statements waits as
            // long as it always does for readers to let go.
            limit = qMin(limit, qint64(cn_.busyWaitMs()));
            ownSeconds = 0;
            perStatement_ = true;
        }
        cn_.limitedByBound_ = ownSeconds <= 0 || limit < qint64(ownSeconds) * 1000;
        if (!cn_.limitedByBound_) limit = qint64(ownSeconds) * 1000;
        if (cn_.dialect_.limitLockWait(db, query, limit) && !perStatement_) cn_.sessionLimitLowered_ = true;
        timer_.start();
    }
    ~BoundStatement() {
        if (!timer_.isValid()) return;
        cn_.lockWaitLeftMs_ -= timer_.elapsed();
        if (perStatement_) cn_.dialect_.restoreLockWait(db_, cn_.commandTimeout_, cn_.busyWaitMs());
    }
    BoundStatement(const BoundStatement&) = delete;
    BoundStatement& operator=(const BoundStatement&) = delete;

private:
    Connection& cn_;
    QSqlDatabase& db_;
    QElapsedTimer timer_;
    bool perStatement_ = false;
};

LockWaitBound::LockWaitBound(Connection& connection) : cn_(connection) {
    if (cn_.lockBounds_++ == 0) {
        cn_.lockWaitLeftMs_ = qint64(cn_.lockWaitSeconds()) * 1000;
        cn_.limitedByBound_ = false;
    }
}

LockWaitBound::~LockWaitBound() {
    if (--cn_.lockBounds_ > 0) return;
    cn_.limitedByBound_ = false;
    try {
        if (cn_.sessionLimitLowered_) cn_.restoreLockWait();
    } catch (...) {
        // the next statement tries again (BoundStatement)
    }
}

void Connection::restoreLockWait() {
    if (!open_) {
        sessionLimitLowered_ = false;
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    dialect_.restoreLockWait(db, commandTimeout_, busyWaitMs());
    sessionLimitLowered_ = false;
}

bool Connection::endedAsLockWait(const QString& errorState) const {
    if (!open_) return false;
    if (dialect_.lockWaitEnded(errorState)) return true;
    return lockBounds_ > 0 && limitedByBound_ && dialect_.statementTimedOut(errorState);
}

void Connection::setLockWaitSeconds(int seconds) {
    lockWaitSeconds_ = qMax(0, seconds);
    if (!open_) return;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    for (const QString& statement : dialect_.sessionSetup(lockWaitSeconds())) {
        QSqlQuery q(db);
        if (!q.exec(statement)) raiseStatementError(q.lastError(), &q);
    }
}

bool isDateType(int code) {
    return code == type::Date || code == type::DBDate || code == type::DBTimeStamp || code == type::DBTime;
}
bool isTextType(int code) {
    return code == type::BSTR || code == type::Char || code == type::WChar || code == type::VarChar ||
           code == type::LongVarChar || code == type::VarWChar || code == type::LongVarWChar;
}
bool isNumberType(int code) {
    switch (code) {
    case type::SmallInt:
    case type::Integer:
    case type::Single:
    case type::Double:
    case type::Currency:
    case type::Decimal:
    case type::BigInt:
    case type::Numeric:
        return true;
    default:
        return false;
    }
}

QString valueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // every digit of the number, never an exponent ("1000000", not "1e+06")
        const double d = value.toDouble();
        if (!std::isfinite(d)) return value.toString();
        QString s = QString::number(d, 'f', QLocale::FloatingPointShortest);
        if (s == QLatin1String("-0")) s = QStringLiteral("0");
        return s;
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

QString Field::text() const {
    if (isNull()) return {};
    return valueText(value);
}

// ---------------------------------------------------------------- Connection

namespace {

// Connections held in globals outlive the application object, and Qt SQL's
// own bookkeeping is gone by the time static objects are destroyed: every
// connection still open is closed while the application object goes down.
// Connections are made and destroyed on more than one thread (a long query's
// own on its worker), so the list is kept behind a lock, as Qt SQL keeps its
// own list of connections.
class LiveConnections {
public:
    void add(Connection* c) MTL_EXCLUDES(lock_) {
        threadsafe::Locker locked(lock_);
        if (!closesAtEnd_ && QCoreApplication::instance()) {
            qAddPostRoutine(closeAll);
            closesAtEnd_ = true;
        }
        live_.insert(c);
    }
    void remove(Connection* c) MTL_EXCLUDES(lock_) {
        threadsafe::Locker locked(lock_);
        live_.erase(c);
    }
    std::set<Connection*> all() MTL_EXCLUDES(lock_) {
        threadsafe::Locker locked(lock_);
        return live_;
    }

    static LiveConnections& instance() {
        // never destroyed: global connections leave it during static destruction
        static auto* live = new LiveConnections;
        return *live;
    }

private:
    // Closed outside the lock: a connection's close may take Qt SQL's own.
    static void closeAll() {
        for (Connection* c : instance().all()) {
            try {
                c->close();
            } catch (...) {
                // the program is ending: a connection that fails to close is gone anyway
            }
        }
    }

    threadsafe::Mutex lock_;
    std::set<Connection*> live_ MTL_GUARDED_BY(lock_);
    bool closesAtEnd_ MTL_GUARDED_BY(lock_) = false;
};

} // namespace

Connection::Connection() : name_(nextName()), cancel_(std::make_unique<Cancel>()) {
    LiveConnections::instance().add(this);
}

Connection::~Connection() {
    LiveConnections::instance().remove(this);
    try {
        close();
    } catch (...) {
        // a destructor must not throw; the server drops the session with the socket
    }
}

void Connection::setConnectionTimeout(int seconds) {
    connectTimeout_ = seconds;
}

void Connection::setCommandTimeout(int seconds) {
    commandTimeout_ = seconds;
    if (open_) {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        dialect_.applyCommandTimeout(db, seconds);
    }
}

void Connection::setProvider(const QString& provider) {
    setProvider_ = provider;
}

void Connection::setProperty(const QString& name, const QString& value) {
    properties_.insert(name.simplified().toLower(), value);
}

QString Connection::property(const QString& name) const {
    const auto parsed = parseConnectionString(connectionString_);
    return parsed.value(name.simplified().toLower(), properties_.value(name.simplified().toLower()));
}

QString Connection::driverName() const {
    if (!open_) return {};
    return QSqlDatabase::database(name_, false).driverName();
}

bool Connection::isOpen() const {
    return open_;
}

void Connection::open(const QString& connectionString) {
    openWith(connectionString, false);
}

void Connection::openCreating(const QString& connectionString) {
    openWith(connectionString, true);
}

namespace {

// libpq's cancel request, from the library the PostgreSQL driver loaded (the
// program is built without libpq's headers; these are its stable C calls).
struct PgCancel;
using PQgetCancelFn = PgCancel* (*)(void*);
using PQcancelFn = int (*)(PgCancel*, char*, int);
using PQfreeCancelFn = void (*)(PgCancel*);

std::function<void()> pgInterrupt(void* pgconn) {
    void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return {};
    auto getCancel = reinterpret_cast<PQgetCancelFn>(dlsym(lib, "PQgetCancel"));
    auto sendCancel = reinterpret_cast<PQcancelFn>(dlsym(lib, "PQcancel"));
    auto freeCancel = reinterpret_cast<PQfreeCancelFn>(dlsym(lib, "PQfreeCancel"));
    dlclose(lib); // still loaded by the driver
    if (!getCancel || !sendCancel || !freeCancel) return {};
    PgCancel* raw = getCancel(pgconn);
    if (!raw) return {};
    std::shared_ptr<PgCancel> request(raw, freeCancel);
    return [request, sendCancel] {
        char reason[256];
        sendCancel(request.get(), reason, int(sizeof reason));
    };
}

// The driver's statement handle (SQLHANDLE is a void*, and Qt names it so).
SQLHANDLE odbcHandle(const QVariant& h) {
    if (!h.isValid() || (qstrcmp(h.typeName(), "SQLHANDLE") != 0 && qstrcmp(h.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(h.constData());
}

// What stops the statement running on the connection, from another thread;
// empty for a driver without a way to.
std::function<void()> interruptOf(const QSqlDatabase& db, Dialect::Driver driver) {
    const QVariant h = db.driver()->handle();
    if (!h.isValid()) return {};
    switch (driver) {
    case Dialect::Driver::SQLite:
        if (qstrcmp(h.typeName(), "sqlite3*") == 0) {
            sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
            return [handle] { sqlite3_interrupt(handle); };
        }
        break;
    case Dialect::Driver::PostgreSQL:
        // the driver's handle is libpq's PGconn, by its struct's name
        if (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)
            return pgInterrupt(*static_cast<void* const*>(h.constData()));
        break;
    default:
        // ODBC cancels a statement through the statement's own handle (the
        // connection's handle stops only a connect in progress): see
        // Connection::execute; the other drivers have no way to
        break;
    }
    return {};
}

} // namespace

void Connection::cancel() {
    cancel_->cancelled = true;
    threadsafe::Locker lock(cancel_->lock);
    if (cancel_->interrupt) cancel_->interrupt();
    if (cancel_->statementInterrupt) cancel_->statementInterrupt();
}

bool Connection::cancelRequested() const {
    return cancel_->cancelled.load();
}

void Connection::resetCancel() {
    cancel_->cancelled = false;
}

void Connection::openWith(const QString& connectionString, bool mayCreate) {
    errors_.clear();
    if (open_) raise(Error{kIsOpen, kMsgIsOpen.toString(), {}, {}, 0});
    QString text = connectionString;
    if (text.trimmed().isEmpty()) {
        if (setProvider_.isEmpty())
            raise(Error{
                kConnectFailed, QStringLiteral("No connection string and no provider given."), {}, {}, 0});
        text = QStringLiteral("Provider=") + setProvider_ + QLatin1Char(';');
        for (auto it = properties_.constBegin(); it != properties_.constEnd(); ++it)
            text += it.key() + QLatin1Char('=') + quoteConnectionValue(it.value()) + QLatin1Char(';');
    }
    Target t;
    try {
        t = translate(text, connectTimeout_);
    } catch (const Failure& f) {
        raise(Error{f.number(), f.description(), QStringLiteral("Connection"), {}, 0});
    }
    Dialect dialect = Dialect::of(t.driver, t.providerName, text);
    if (!QSqlDatabase::isDriverAvailable(t.driver))
        raise(Error{kConnectFailed,
                    QStringLiteral("The database driver %1 is not installed.").arg(t.driver),
                    t.providerName,
                    {},
                    0});
    if (dialect.opensFiles() && !mayCreate) {
        const QFileInfo info(t.databaseName);
        if (!info.isFile())
            raise(Error{kConnectFailed,
                        QStringLiteral("Could not find file '%1'.").arg(t.databaseName),
                        t.providerName,
                        {},
                        14});
        if (info.size() > 0 && !isSQLiteFile(t.databaseName))
            raise(Error{kConnectFailed,
                        QStringLiteral("'%1' is not a database file.").arg(t.databaseName),
                        t.providerName,
                        {},
                        26});
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(t.driver, name_);
        db.setDatabaseName(t.databaseName);
        if (!t.host.isEmpty()) db.setHostName(t.host);
        if (t.port > 0) db.setPort(t.port);
        if (!t.user.isEmpty()) db.setUserName(t.user);
        if (!t.password.isEmpty()) db.setPassword(t.password);
        db.setConnectOptions(dialect.connectOptions(t.options, connectTimeout_));
        if (!db.open()) {
            const Error e = errorOf(db.lastError(), t.providerName, true);
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            raise(e);
        }
        dialect.identifyServer(db);
        for (const QString& statement : dialect.sessionSetup(lockWaitSeconds())) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                const Error e = errorOf(q.lastError(), t.providerName, true);
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name_);
                raise(e);
            }
        }
    }
    {
        threadsafe::Locker lock(cancel_->lock);
        cancel_->interrupt = interruptOf(QSqlDatabase::database(name_, false), dialect.driver());
    }
    open_ = true;
    broken_ = false;
    brokenReason_.clear();
    dialect_ = dialect;
    providerName_ = t.providerName;
    connectionString_ = text;
    if (commandTimeout_ > 0) setCommandTimeout(commandTimeout_);
}

void Connection::close() {
    if (!open_) return;
    {
        threadsafe::Locker lock(cancel_->lock);
        cancel_->interrupt = nullptr;
    }
    open_ = false;
    inTransaction_ = false;
    transactionEnded_ = false;
    sessionLimitLowered_ = false;
    broken_ = false;
    dialect_ = Dialect();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void Connection::raise(const Error& given) {
    // whatever the stopped statement reports, it was stopped on purpose; the
    // driver's own word stays in the list before it
    Error error = given;
    if (cancel_->cancelled && given.number != FailNo::Cancelled) {
        errors_.append(given);
        error = Error{FailNo::Cancelled, kCancelled, given.source, {}, 0};
    }
    errors_.append(error);
    throw Failure(error.number, error.description, error.source);
}

void Connection::reopenIfBroken() {
    if (!broken_) return;
    if (!reopens_ || inTransaction_) {
        // what every later statement would meet is the same lost connection
        raise(Error{kConnectFailed,
                    QStringLiteral("The connection to the database was lost: ") + brokenReason_,
                    providerName_,
                    {},
                    0});
    }
    const QString text = connectionString_;
    close();
    name_ = nextName(); // results still held keep the old connection's name
    try {
        openWith(text, false);
    } catch (...) {
        broken_ = true; // try again on the next statement
        connectionString_ = text;
        throw;
    }
    broken_ = false;
    brokenReason_.clear();
}

void Connection::raiseStatementError(const QSqlError& error, QSqlQuery* query) {
    const Error e = errorOf(error, providerName_, false);
    if (endedAsLockWait(dialect_.errorState(query, error))) raiseLockWait(e);
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (open_ && dialect_.connectionLost(db, error.nativeErrorCode(), inTransaction_)) {
        broken_ = true;
        brokenReason_ = e.description;
    }
    raise(e);
}

void Connection::raiseLockWait(const Error& cause) {
    if (inTransaction_) {
        inTransaction_ = false;
        transactionEnded_ = true;
        lostTransaction_ = cause.description;
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.rollback();
    }
    raise(Error{FailNo::RecordLocked,
                QStringLiteral("此筆記錄正被其他工作站使用中(鎖定), 請稍後再試 [%1]").arg(cause.description),
                cause.source, cause.sqlState, cause.nativeError});
}

void Connection::beginTrans(bool immediate) {
    lostTransaction_.clear();
    transactionEnded_ = false;
    QSqlDatabase db = databaseOf(*this);
    if (immediate && dialect_.driver() == Dialect::Driver::SQLite) {
        QSqlQuery q(db);
        bool ok = false;
        {
            const BoundStatement bounded(*this, db);
            ok = q.exec(dialect_.beginForUpdate());
        }
        if (!ok) raise(errorOf(q.lastError(), providerName_, false));
    } else if (!db.transaction()) {
        raise(errorOf(db.lastError(), providerName_, false));
    }
    inTransaction_ = true;
}

void Connection::commitTrans() {
    QSqlDatabase db = databaseOf(*this);
    if (!inTransaction_ && !lostTransaction_.isEmpty()) {
        // the work of the transaction is gone: its owner must not think it kept
        const QString why = lostTransaction_;
        lostTransaction_.clear();
        raise(Error{FailNo::RecordLocked,
                    QStringLiteral("交易已因等候其他工作站鎖定的記錄逾時而取消 [%1]").arg(why),
                    providerName_,
                    {},
                    0});
    }
    if (!db.commit()) raise(errorOf(db.lastError(), providerName_, false));
    inTransaction_ = false;
}

void Connection::rollbackTrans() {
    QSqlDatabase db = databaseOf(*this);
    inTransaction_ = false;
    lostTransaction_.clear();
    // rolled back already when its lock wait ended: a second ROLLBACK would
    // only make the server warn that no transaction is in progress
    if (transactionEnded_) {
        transactionEnded_ = false;
        return;
    }
    if (!db.rollback()) raise(errorOf(db.lastError(), providerName_, false));
}

// ----------------------------------------------------------------- Recordset

struct Recordset::Impl {
    std::shared_ptr<Connection> connection;
    std::shared_ptr<QSqlQuery> query;
    bool open = false;
    bool atEnd = true;
    QSqlRecord columns;
    QList<int> types;
    QList<QVariant> row;
    // writing
    Recordset::Mode mode = Recordset::Mode::ReadOnly;
    QString table;
    bool ownTransaction = false;
    bool adding = false;
    QMap<QString, QVariant> changes; // lower-case field name -> value
    QMap<QString, QString> realNames;

    Connection& cn() {
        if (!connection) throwNotOpen();
        return *connection;
    }

    void fail(const QSqlError& e, QSqlQuery* q = nullptr) {
        if (q) cn().raiseStatementError(e, q); // a write may wait for a record another session holds
        cn().raise(errorOf(e, connection->provider(), false));
    }

    void readTypes() {
        columns = query->record();
        types.clear();
        const Dialect::Driver driver = connection->dialect().driver();
        sqlite3_stmt* stmt = nullptr;
        if (driver == Dialect::Driver::SQLite) {
            const QVariant h = query->result()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
                stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
        }
        for (int i = 0; i < columns.count(); ++i) {
            const QSqlField f = columns.field(i);
            std::optional<int> code;
            if (stmt)
                code = codeOfDeclared(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
            else if (driver == Dialect::Driver::PostgreSQL)
                code = codeOfPgOid(f.typeID());
            else if (driver == Dialect::Driver::Odbc)
                code = codeOfOdbcType(f.typeID());
            types.append(code ? *code : codeOfMetaType(f.metaType().id()));
        }
    }

    void fetch() {
        atEnd = !query->next();
        row.clear();
        if (atEnd) {
            // a row that could not be read (the statement interrupted by a
            // cancel, a page that cannot be read) is no end of the rows: the
            // rows so far would pass for the whole result
            if (query->lastError().isValid()) fail(query->lastError(), query.get());
            return;
        }
        for (int i = 0; i < columns.count(); ++i) {
            QVariant v = query->value(i);
            if (isDateType(types[i]) && !v.isNull() && v.typeId() == QMetaType::QString) {
                const QDateTime dt = parseStoredDate(v.toString());
                if (dt.isValid()) v = dt;
            }
            row.append(v);
        }
    }

    void start(const std::shared_ptr<QSqlQuery>& q, const std::shared_ptr<Connection>& c) {
        connection = c;
        query = q;
        open = true;
        readTypes();
        fetch();
    }

    int index(const QString& name) const {
        const int i = columns.indexOf(name);
        if (i >= 0) return i;
        for (int k = 0; k < columns.count(); ++k)
            if (columns.fieldName(k).compare(name, Qt::CaseInsensitive) == 0) return k;
        return -1;
    }

    void endTransaction(bool commit) {
        if (!ownTransaction) return;
        ownTransaction = false;
        QSqlDatabase db = databaseOf(cn());
        QSqlQuery q(db);
        q.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        if (commit && q.lastError().isValid()) fail(q.lastError());
    }
};

Recordset::Recordset() : d_(std::make_unique<Impl>()) {}

Recordset::~Recordset() {
    try {
        close();
    } catch (...) {
        // a destructor must not throw; close() already rolled back what it could
    }
}

void Recordset::open(const QString& given, const std::shared_ptr<Connection>& connection, Mode mode) {
    close();
    d_->connection = connection;
    Connection& cn = d_->cn();
    cn.reopenIfBroken();
    QSqlDatabase db = databaseOf(cn);
    const QString sqlText = sendable(cn, given);
    QString text = sqlText;
    d_->mode = mode;
    if (mode == Mode::Update) {
        d_->table = tableOf(sqlText);
        if (d_->table.isEmpty())
            cn.raise(Error{
                kCommandFailed, QStringLiteral("No table to update in: ") + sqlText, cn.provider(), {}, 0});
        if (!cn.inTransaction()) {
            QSqlQuery begin(db);
            bool begun = false;
            {
                const BoundStatement bounded(cn, db);
                begun = begin.exec(cn.dialect().beginForUpdate());
            }
            if (!begun) d_->fail(begin.lastError(), &begin);
            d_->ownTransaction = true;
        }
        text += cn.dialect().lockClause();
    }
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(readsForwardOnly(cn));
    bool ok = false;
    {
        const BoundStatement bounded(cn, db);
        ok = q->exec(text);
    }
    if (!ok) {
        const QSqlError e = q->lastError();
        // ended with the statement's own state still in its handle
        const bool lockWait = cn.endedAsLockWait(cn.dialect().errorState(q.get(), e));
        try {
            d_->endTransaction(false);
        } catch (...) {
            // the statement's own error below is the one to report
        }
        if (lockWait) cn.raiseLockWait(errorOf(e, cn.provider(), false));
        cn.raiseStatementError(e);
    }
    d_->start(q, connection);
}

bool Recordset::isOpen() const {
    return d_->open;
}

void Recordset::close() {
    if (d_->ownTransaction && d_->connection && d_->connection->isOpen()) {
        try {
            d_->endTransaction(false);
        } catch (...) {
            // a rollback that fails leaves nothing kept: the server ends the transaction
        }
    }
    d_->ownTransaction = false;
    if (d_->query) d_->query->finish();
    d_->query.reset();
    d_->open = false;
    d_->atEnd = true;
    d_->row.clear();
    d_->changes.clear();
    d_->adding = false;
}

bool Recordset::eof() const {
    if (!d_->open) throwNotOpen();
    return d_->atEnd;
}

void Recordset::moveNext() {
    if (!d_->open) throwNotOpen();
    if (d_->atEnd) throw Failure(kNoCurrentRecord, kMsgNoCurrentRecord.toString());
    d_->changes.clear();
    d_->fetch();
}

int Recordset::fieldCount() const {
    if (!d_->open) throwNotOpen();
    return d_->columns.count();
}

int Recordset::fieldIndex(const QString& name) const {
    return d_->open ? d_->index(name) : -1;
}

Field Recordset::field(int index) const {
    if (!d_->open) throwNotOpen();
    if (index < 0 || index >= d_->columns.count())
        throw Failure(
            kItemNotFound,
            QStringLiteral(
                "Item cannot be found in the collection corresponding to the requested name or ordinal."));
    Field f;
    f.name = d_->columns.fieldName(index);
    f.type = d_->types[index];
    const QString key = f.name.toLower();
    if (d_->changes.contains(key))
        f.value = d_->changes.value(key);
    else if (d_->adding)
        f.value = QVariant();
    else if (d_->atEnd)
        throw Failure(kNoCurrentRecord, kMsgNoCurrentRecord.toString());
    else
        f.value = d_->row[index];
    return f;
}

Field Recordset::field(const QString& name) const {
    if (!d_->open) throwNotOpen();
    const int i = d_->index(name);
    if (i < 0)
        throw Failure(
            kItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                           "ordinal: ") +
                name);
    return field(i);
}

void Recordset::addNew() {
    if (!d_->open || d_->mode != Mode::Update) throw Failure(kNotUpdatable, kMsgNotUpdatable.toString());
    d_->adding = true;
    d_->changes.clear();
}

void Recordset::setValue(const QString& name, const QVariant& value) {
    if (!d_->open || d_->mode != Mode::Update) throw Failure(kNotUpdatable, kMsgNotUpdatable.toString());
    const int i = d_->index(name);
    if (i < 0)
        throw Failure(
            kItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                           "ordinal: ") +
                name);
    if (!d_->adding && d_->atEnd) throw Failure(kNoCurrentRecord, kMsgNoCurrentRecord.toString());
    d_->changes.insert(d_->columns.fieldName(i).toLower(), value);
    d_->realNames.insert(d_->columns.fieldName(i).toLower(), d_->columns.fieldName(i));
}

void Recordset::update() {
    if (!d_->open || d_->mode != Mode::Update) throw Failure(kNotUpdatable, kMsgNotUpdatable.toString());
    Connection& cn = d_->cn();
    QSqlDatabase db = databaseOf(cn);
    QSqlQuery q(db);
    QList<QVariant> values;
    QString text;
    if (d_->adding) {
        QStringList cols, marks;
        for (auto it = d_->changes.constBegin(); it != d_->changes.constEnd(); ++it) {
            cols << d_->realNames.value(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        text = QStringLiteral("INSERT INTO ") + d_->table + QStringLiteral(" (") +
               cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else if (!d_->changes.isEmpty()) {
        if (d_->atEnd) throw Failure(kNoCurrentRecord, kMsgNoCurrentRecord.toString());
        QStringList sets, where;
        for (auto it = d_->changes.constBegin(); it != d_->changes.constEnd(); ++it) {
            sets << d_->realNames.value(it.key()) + QStringLiteral(" = ?");
            values << it.value();
        }
        QSqlIndex key = db.primaryIndex(d_->table);
        QStringList keyCols;
        for (int i = 0; i < key.count(); ++i)
            keyCols << key.fieldName(i);
        if (keyCols.isEmpty() && d_->index(QStringLiteral("RNo")) >= 0) keyCols << QStringLiteral("RNo");
        if (keyCols.isEmpty())
            cn.raise(Error{kCommandFailed,
                           QStringLiteral("The table %1 has no key to update by.").arg(d_->table),
                           cn.provider(),
                           {},
                           0});
        for (const QString& k : keyCols) {
            const int i = d_->index(k);
            if (i < 0)
                cn.raise(Error{kCommandFailed,
                               QStringLiteral("The key column %1 was not read.").arg(k),
                               cn.provider(),
                               {},
                               0});
            where << k + QStringLiteral(" = ?");
            values << d_->row[i];
        }
        text = QStringLiteral("UPDATE ") + d_->table + QStringLiteral(" SET ") +
               sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
               where.join(QStringLiteral(" AND "));
    }
    if (!text.isEmpty()) {
        if (!q.prepare(text)) d_->fail(q.lastError());
        for (const QVariant& v : values)
            q.addBindValue(v);
        bool ok = false;
        {
            const BoundStatement bounded(cn, db, &q);
            ok = q.exec();
        }
        if (!ok) d_->fail(q.lastError(), &q);
    }
    if (d_->adding) {
        d_->adding = false;
    } else {
        for (auto it = d_->changes.constBegin(); it != d_->changes.constEnd(); ++it)
            d_->row[d_->index(it.key())] = it.value();
    }
    d_->changes.clear();
    d_->endTransaction(true);
}

namespace {

bool readsOnly(const QString& sqlText) {
    const QString t = sqlText.trimmed();
    return t.startsWith(QLatin1String("select"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}

} // namespace

std::shared_ptr<Recordset> Connection::execute(const QString& given, long* recordsAffected) {
    errors_.clear();
    if (cancel_->cancelled) raise(Error{FailNo::Cancelled, kCancelled, providerName_, {}, 0});
    reopenIfBroken();
    QSqlDatabase db = databaseOf(*this);
    const QString sqlText = sendable(*this, given);
    std::shared_ptr<QSqlQuery> q;
    // SQLite keeps a new reader out while a writer finishes its commit, and its
    // wait favours newcomers: a query outside a transaction tries again, as a
    // writer taking its lock does, for as long as a lock wait may last.
    const QDeadlineTimer busyDeadline(lockWaitLeftMs());
    for (;;) {
        q = std::make_shared<QSqlQuery>(db);
        q->setForwardOnly(readsForwardOnly(*this));
        // a driver that limits each statement needs the statement prepared first
        bool ok = false;
        if (dialect_.limitsPreparedStatements()) {
            ok = q->prepare(sqlText);
            const StatementLimit limit = dialect_.limitStatement(db, *q, commandTimeout_, commandTimeout_);
            const BoundStatement bounded(*this, db, q.get(), commandTimeout_);
            const SQLHANDLE stmt = dialect_.driver() == Dialect::Driver::Odbc && q->result()
                                       ? odbcHandle(q->result()->handle())
                                       : nullptr;
            if (stmt) {
                threadsafe::Locker lock(cancel_->lock);
                cancel_->statementInterrupt = [stmt] { SQLCancel(stmt); };
            }
            // a cancel that came before the statement's handle was known
            const bool cancelledBefore = cancel_->cancelled;
            ok = ok && !cancelledBefore && q->exec();
            if (stmt) {
                threadsafe::Locker lock(cancel_->lock);
                cancel_->statementInterrupt = nullptr;
            }
            if (cancelledBefore) raise(Error{FailNo::Cancelled, kCancelled, providerName_, {}, 0});
        } else {
            const StatementLimit limit = dialect_.limitStatement(db, *q, commandTimeout_, commandTimeout_);
            const BoundStatement bounded(*this, db, nullptr, commandTimeout_);
            ok = q->exec(sqlText);
        }
        if (ok) break;
        const QSqlError error = q->lastError();
        if (!inTransaction_ && readsOnly(sqlText) && dialect_.fileBusy(error.nativeErrorCode().toLong()) &&
            !busyDeadline.hasExpired())
            continue;
        raiseStatementError(error, q.get());
    }
    auto rs = std::make_shared<Recordset>();
    if (q->isSelect()) {
        // A connection not held by a shared pointer lends itself without ownership.
        std::shared_ptr<Connection> self = weak_from_this().lock();
        if (!self) self = std::shared_ptr<Connection>(std::shared_ptr<Connection>(), this);
        rs->impl().start(q, self);
        if (recordsAffected) *recordsAffected = -1;
    } else if (recordsAffected) {
        *recordsAffected = q->numRowsAffected();
    }
    return rs;
}

// ------------------------------------------------------------------- Command

struct Command::Prepared {
    std::shared_ptr<QSqlQuery> query;
    QString connectionName;
    QString text;
};

Command::Command() = default;
Command::~Command() = default;

void Command::setActiveConnection(const std::shared_ptr<Connection>& connection) {
    connection_ = connection;
    prepared_.reset();
}

void Command::setCommandText(const QString& text) {
    text_ = text;
    prepared_.reset();
}

Parameter Command::createParameter(const QString& name, int type, Direction direction, int size,
                                   const QVariant& value) {
    return Parameter{name, type, direction, size, value};
}

void Command::appendParameter(const Parameter& parameter) {
    params_.append(parameter);
    prepared_.reset();
}

Parameter& Command::parameter(int index) {
    if (index < 0 || index >= params_.size())
        throw Failure(
            kItemNotFound,
            QStringLiteral(
                "Item cannot be found in the collection corresponding to the requested name or ordinal."));
    return params_[index];
}

Parameter& Command::parameter(const QString& name) {
    for (Parameter& p : params_)
        if (bareName(p.name) == bareName(name)) return p;
    throw Failure(
        kItemNotFound,
        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                       "ordinal: ") +
            name);
}

void Command::refreshParameters() {
    if (!connection_ || !connection_->isOpen()) throwNotOpen();
    const Dialect& dialect = connection_->dialect();
    QList<ProcedureColumn> columns;
    QString error;
    QSqlDatabase db = databaseOf(*connection_);
    if (!dialect.describesProcedures() || !dialect.describeProcedure(db, text_, columns, error))
        connection_->raise(
            Error{dialect.describesProcedures() ? kCommandFailed : long(FailNo::Unsupported),
                  error.isEmpty() ? QStringLiteral("The provider cannot describe the parameters of ") + text_
                                  : error,
                  connection_->provider(),
                  {},
                  0});
    if (columns.isEmpty())
        connection_->raise(Error{kCommandFailed,
                                 QStringLiteral("Could not find stored procedure '%1'.").arg(text_),
                                 connection_->provider(), QStringLiteral("42883"), 0});
    QList<Parameter> found;
    // the return value comes first, as the suite's callers count positions
    const bool reportsReturn = std::any_of(columns.cbegin(), columns.cend(), [](const ProcedureColumn& c) {
        return c.mode == ProcedureColumn::Mode::ReturnValue;
    });
    if (!reportsReturn && !dialect.bindsReturnValue())
        found.append(
            Parameter{QStringLiteral("@RETURN_VALUE"), type::Integer, Direction::ReturnValue, 0, {}});
    for (const ProcedureColumn& c : columns) {
        const Direction dir = c.mode == ProcedureColumn::Mode::Output        ? Direction::Output
                              : c.mode == ProcedureColumn::Mode::InputOutput ? Direction::InputOutput
                              : c.mode == ProcedureColumn::Mode::ReturnValue ? Direction::ReturnValue
                                                                             : Direction::Input;
        const std::optional<int> code = c.odbcType != 0 ? codeOfOdbcType(c.odbcType) : std::nullopt;
        const QString name =
            c.name.isEmpty() && dir == Direction::ReturnValue ? QStringLiteral("RETURN_VALUE") : c.name;
        found.append(Parameter{QLatin1Char('@') + name, code.value_or(type::VarWChar), dir, c.size, {}});
    }
    params_ = found;
    prepared_.reset();
}

std::shared_ptr<Recordset> Command::execute(long* recordsAffected) {
    if (connection_) connection_->reopenIfBroken();
    if (!connection_ || !connection_->isOpen()) throwNotOpen();
    Connection& cn = *connection_;
    cn.clearErrors();
    const Dialect& dialect = cn.dialect();
    QList<int> bound; // positions of params_ bound, in order
    QString text = text_;
    if (storedProcedure_) {
        int marks = 0;
        bool hasReturn = false;
        for (int i = 0; i < params_.size(); ++i) {
            const Direction d = params_[i].direction;
            if (d == Direction::ReturnValue) {
                hasReturn = true;
                if (dialect.bindsReturnValue()) bound << i;
                continue;
            }
            if (!dialect.bindsOutputs() && d == Direction::Output) continue;
            ++marks;
            bound << i;
        }
        text = dialect.procedureCall(text_, marks, hasReturn && dialect.bindsReturnValue());
    } else {
        for (int i = 0; i < params_.size(); ++i)
            bound << i;
    }
    text = sendable(cn, text);
    // The prepared statement is reused only while nothing else can see it and
    // nothing it was prepared for changed: no result set still reads from it
    // (use_count), the same Qt connection (a reopened connection has a new
    // name and the old handle is dead), and the same text. Anything else
    // prepares afresh, so a result handed out earlier is never re-executed
    // under its reader.
    const QString connName = cn.name_;
    if (!prepared_ || prepared_->query.use_count() > 1 || prepared_->connectionName != connName ||
        prepared_->text != text) {
        auto p = std::make_shared<Prepared>();
        p->query = std::make_shared<QSqlQuery>(databaseOf(cn));
        p->query->setForwardOnly(readsForwardOnly(cn));
        p->connectionName = connName;
        p->text = text;
        if (!p->query->prepare(text)) cn.raise(errorOf(p->query->lastError(), cn.provider(), false));
        prepared_ = p;
    }
    QSqlQuery& q = *prepared_->query;
    for (int k = 0; k < bound.size(); ++k) {
        const Parameter& p = params_[bound[k]];
        QSql::ParamType dir = QSql::In;
        if (p.direction == Direction::Output || p.direction == Direction::ReturnValue)
            dir = QSql::Out;
        else if (p.direction == Direction::InputOutput)
            dir = QSql::InOut;
        QVariant v = p.value;
        if (v.isNull() && dir != QSql::In)
            v = QVariant(QMetaType(isNumberType(p.type) ? QMetaType::Int : QMetaType::QString));
        if (v.typeId() == QMetaType::QString) v = sendable(cn, v.toString());
        q.bindValue(k, v, dir);
    }
    {
        QSqlDatabase db = databaseOf(cn);
        const StatementLimit limit = dialect.limitStatement(db, q, timeout_, cn.commandTimeout());
        bool ok = false;
        {
            const BoundStatement bounded(cn, db, &q, timeout_);
            ok = q.exec();
        }
        if (!ok) cn.raiseStatementError(q.lastError(), &q);
    }
    auto rs = std::make_shared<Recordset>();
    if (storedProcedure_ && dialect.bindsOutputs()) {
        for (int k = 0; k < bound.size(); ++k)
            if (params_[bound[k]].direction != Direction::Input) params_[bound[k]].value = q.boundValue(k);
    }
    if (q.isSelect()) {
        rs->impl().start(prepared_->query, connection_);
        // a function reached through ODBC may give its outputs as a row too
        if (storedProcedure_ && !rs->eof()) {
            for (Parameter& p : params_) {
                if (p.direction == Direction::Input) continue;
                const int i = rs->fieldIndex(bareName(p.name));
                if (i >= 0) p.value = rs->value(i);
            }
        }
        if (recordsAffected) *recordsAffected = -1;
    } else if (recordsAffected) {
        *recordsAffected = q.numRowsAffected();
    }
    return rs;
}

QList<int> fieldTypes(Recordset& rs) {
    const auto& d = rs.impl();
    if (!d.open) throwNotOpen();
    return d.types;
}

} // namespace sql
