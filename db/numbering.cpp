#include "db/numbering.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/aplog.h"
#include "db/literals.h"
#include "db/records.h"
#include "platform/core/failure.h"
#include "platform/core/text.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace {

// The dialects whose servers number with the procedure "getNoNext".
bool numbersOnServer() {
    return gDialect && gDialect->numbersOnServer();
}

// Reads NoNext of the counter row, locking it until the transaction ends.
bool readCounter(const QString& statement, long long& next) {
    sql::Recordset rs;
    rs.open(statement, gCnn, sql::Recordset::Mode::Update);
    const bool found = !rs.eof();
    if (found) next = static_cast<long long>(text::Val(rs.text(QStringLiteral("NoNext"))));
    rs.close();
    return found;
}

} // namespace

QString formatDocNo(const QString& noBy, long long number) {
    if (number <= 999)
        return noBy + QLatin1Char('-') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    return noBy + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

bool getXXNo(const QString& noCode, const QString& noBy, long long& number, QString& formatted) {
    try {
        const bool ok = numbersOnServer() ? getNoNext(noCode, noBy, formatted, &number)
                                          : getNoMDB(noCode, noBy, number, &formatted);
        if (ok) return true;
        gvPrompt = QStringLiteral("編號程序錯誤-") + QStringLiteral("NoCode:") + noCode +
                   QStringLiteral("/NoBy:") + noBy;
        WriteAPLog(QStringLiteral("BASADODB"), gvPrompt, QString());
        // No number was given out: the caller must not go on as if it had one.
        return false;
    } catch (...) {
        WriteErr(QStringLiteral("basADODB_getXXNo"));
        return false;
    }
}

bool getNoMDB(const QString& noCode, const QString& noBy, long long& number, QString* formatted) {
    try {
        sql::Connection& cn = sharedConnection();
        // Workstations queue for the counter row: the whole call waits no
        // longer than one lock wait, however often it moves up the queue.
        const sql::LockWaitBound bound(cn);
        sql::Transaction tx(cn, sql::Transaction::Kind::Immediate);
        const QString now = QuotDate(QDateTime::currentDateTime());
        const QString where = QStringLiteral(" Where NoCode = ") + QuotStr(noCode) +
                              QStringLiteral("   And NoBy = ") + QuotStr(noBy);
        const QString select = QStringLiteral("Select * From xxNO") + where;
        long long given = 0;
        gvSQL = select;
        bool found = readCounter(select, given);
        if (!found) {
            // A new counter: of two workstations creating it at once, the unique
            // key lets one insert; the other reads the row the first one made.
            gvSQL = QStringLiteral("INSERT INTO xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate) VALUES (") +
                    QuotStr(noCode) + QStringLiteral(", ") + QuotStr(noBy) + QStringLiteral(", 2, ") + now +
                    QStringLiteral(", ") + now + QLatin1Char(')');
            if (gDialect && gDialect->insertsIgnoringConflicts())
                gvSQL += QStringLiteral(" ON CONFLICT (NoCode, NoBy) DO NOTHING");
            long affected = 0;
            cn.execute(gvSQL, &affected);
            if (affected == 1) {
                given = 1;
            } else {
                gvSQL = select;
                if (!readCounter(select, given))
                    throw Failure(FailNo::Generic,
                                  QStringLiteral("編號資料不存在: ") + noCode + QLatin1Char('/') + noBy);
                found = true;
            }
        }
        if (found) {
            if (given >= std::numeric_limits<long long>::max())
                throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
            gvSQL = QStringLiteral("UPDATE xxNO SET NoNext = ") + QString::number(given + 1) +
                    QStringLiteral(", UpdDate = ") + now + where;
            cn.execute(gvSQL);
        }
        tx.commit();
        number = given;
        if (formatted) *formatted = formatDocNo(noBy, given);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("getNoMDB"));
        return false;
    }
}

bool getNoNext(const QString& noCode, const QString& noBy, QString& formatted, long long* number) {
    try {
        const sql::LockWaitBound bound(sharedConnection());
        sql::Command cmd;
        cmd.setActiveConnection(gCnn);
        cmd.setCommandText(QStringLiteral("getNoNext"));
        cmd.setStoredProcedure(true);
        cmd.refreshParameters();
        // Position 0 is the return value on SQL Server.
        cmd.setParameterValue(1, noCode);
        cmd.setParameterValue(2, noBy);
        cmd.execute();
        const QString text = text::Str(cmd.parameter(QStringLiteral("@pNoStr")).value);
        const QVariant next = cmd.parameter(QStringLiteral("@pNoNext")).value;
        formatted = text;
        if (number) *number = static_cast<long long>(text::Val(text::Str(next)));
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("getNoNext"));
        return false;
    }
}

// Kept silent and lock-free as the suite's callers expect: two workstations
// asking at once get the same number. Tables that need unique record numbers
// under concurrent inserts take them from their identity column instead.
long GetNextRNo(const QString& table) {
    long result = 0;
    try {
        gvSQL = QStringLiteral("Select Max(RNo) + 1 NewRNo From ") + table;
        auto rs = sharedConnection().execute(gvSQL);
        if (!rs->eof()) {
            const QString text = rs->text(QStringLiteral("NewRNo"));
            // A whole number is taken as it is: through a double, numbers
            // above 2^53 would round onto the one the table already holds.
            bool whole = false;
            const long exact = text.toLong(&whole);
            if (whole) {
                result = exact;
            } else {
                const double v = std::round(text::Val(text));
                // 2^63 is exact as a double, where the largest long is not:
                // comparing with it keeps every value left in range of long.
                constexpr double kLimit = 9223372036854775808.0;
                if (!(v < kLimit && v >= -kLimit))
                    throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
                result = static_cast<long>(v);
            }
        }
        rs->close();
    } catch (...) {
        // callers take 0 as "no number": they ask again or report it themselves
    }
    return result;
}
