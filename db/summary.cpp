/*
 * Creates, drops, inspects and checks the monthly summary table SinMonth, which triggers on Sin
 * keep up to date, on SQLite and PostgreSQL only. Create and drop open their own connection and
 * read the statements from the provider's summary script. Create runs every statement in one
 * immediate transaction; drop runs only the statements that begin with "DROP ".
 * monthlySummaryState asks the catalogue for the table, its triggers, a filled state row and lines
 * with no month, and returns at the first condition that fails. checkMonthlySummary reads the kept
 * rows and the fill's own grouping of Sin in one transaction, turns counts and sums into one exact
 * text form, and lists every key missing on either side or holding different numbers.
 */
#include "db/summary.h"

#include "db/schema.h"
#include "platform/core/decimal.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"

#include <QElapsedTimer>
#include <QMap>

namespace {

using Driver = sql::Dialect::Driver;

// Both catalogue queries fold names to lower case, so their results are compared with the
// lower-case names below whatever case the script used.
const QString kSqliteTables = QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table' AND "
                                             "lower(name) IN ('sinmonth', 'sinmonthstate')");
// SQLite needs three triggers, one per event, and only those on Sin count.
const QString kSqliteTriggers =
    QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = 'sin' "
                   "AND lower(name) IN ('sinmonth_ins', 'sinmonth_upd', 'sinmonth_del')");
// Every one of these must appear in the trigger query's result; monthlySummaryState reports the
// first one that is missing.
const QStringList kSqliteTriggerNames{QStringLiteral("sinmonth_ins"), QStringLiteral("sinmonth_upd"),
                                      QStringLiteral("sinmonth_del")};
// Only the current schema is searched, and tablename is matched as stored, so a table created
// under a quoted mixed-case name is not found.
const QString kPgTables =
    QStringLiteral("SELECT lower(tablename) FROM pg_tables WHERE schemaname = current_schema() "
                   "AND tablename IN ('sinmonth', 'sinmonthstate')");
// The one row trigger after INSERT, UPDATE and DELETE (tgtype: row 1, insert
// 4, delete 8, update 16; before 2 must not be set), and not disabled.
const QString kPgTriggers = QStringLiteral(
    "SELECT lower(t.tgname) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relname = 'sin' "
    "AND t.tgname = 'sinmonth_sync' AND NOT t.tgisinternal AND t.tgenabled <> 'D' AND (t.tgtype & 31) = 29");
// PostgreSQL uses one trigger for all three events, so one name is enough.
const QStringList kPgTriggerNames{QStringLiteral("sinmonth_sync")};
// The fill writes this row last, so no row means the fill never finished.
const QString kStateRows = QStringLiteral("SELECT COUNT(*) FROM SinMonthState");
// Lines whose date the table cannot place in a month (see the schema files).
const QString kUnplaced = QStringLiteral("SELECT COUNT(*) FROM SinMonth WHERE SumMonth = '?'");
// readSums reads by position: month, store, supplier, item, count, quantity, amount. The fill's
// SELECT returned by linesGrouped must give the same order.
const QString kSummaryRows =
    QStringLiteral("SELECT SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt FROM SinMonth");
const QString kLineCount = QStringLiteral("SELECT COUNT(*) FROM Sin");

// The create, drop and check entry points call this before doing any work, so nothing runs on
// another database; the Failure names the provider.
Driver driverOf(sql::Connection& cn) {
    const Driver d = cn.dialect().driver();
    if (d != Driver::SQLite && d != Driver::PostgreSQL)
        throw Failure(FailNo::Unsupported,
                      QStringLiteral("The monthly summary is kept on SQLite and PostgreSQL only, not on ") +
                          cn.provider());
    return d;
}

// Collects the first column of each row as text; gives an empty list when there are no rows.
QStringList column(sql::Connection& cn, const QString& statement) {
    QStringList out;
    for (auto rs = cn.execute(statement); !rs->eof(); rs->moveNext())
        out << rs->text(0);
    return out;
}

// Gives the first column of the first row as a number; no row gives 0, and so does text that
// toLongLong cannot read.
qint64 count(sql::Connection& cn, const QString& statement) {
    auto rs = cn.execute(statement);
    return rs->eof() ? 0 : rs->text(0).toLongLong();
}

// The summary script for this connection's provider, in the order it runs; create, drop and
// linesGrouped all read it.
QStringList statements(sql::Connection& cn) {
    return schemaStatements(SchemaKind::Summary, cn.provider());
}

// The fill's own grouping of the lines, so that the check sums them exactly
// as the fill and the triggers do.
QString linesGrouped(sql::Connection& cn) {
    // Takes the first statement that starts "INSERT INTO SinMonth " and keeps it from its first
    // SELECT on. For example, "INSERT INTO SinMonth (...) SELECT ... GROUP BY ..." gives "SELECT
    // ... GROUP BY ...". When indexOf finds no SELECT it returns -1, and the statement is skipped.
    for (const QString& s : statements(cn)) {
        if (!s.startsWith(QLatin1String("INSERT INTO SinMonth "))) continue;
        const qsizetype select = s.indexOf(QLatin1String("SELECT"));
        if (select > 0) return s.mid(select);
    }
    // Reached only when the script has no fill statement with a SELECT.
    throw Failure(FailNo::Unsupported, QStringLiteral("The summary's schema has no fill statement"));
}

// An exact number as text in one form: "-", digits without leading or
// trailing zeros, "e" and the exponent, so that 2.5000 and 2.5 compare equal.
QString exactForm(const QString& text) {
    // Each trailing zero moves from the digits into the exponent. For example, digits 25000 with
    // exponent e become 25 with exponent e+3, which is the same result 25 with e+3 gives. Any zero
    // becomes "0", so its sign does not matter.
    LeadingNumber n = leadingNumber(text);
    if (n.isZero()) return QStringLiteral("0");
    while (n.digits.endsWith(QLatin1Char('0'))) {
        n.digits.chop(1);
        ++n.exponent;
    }
    return (n.negative ? QStringLiteral("-") : QString()) + n.digits + QLatin1Char('e') +
           QString::number(n.exponent);
}

// A NULL code gives an empty key part, and any value, even empty text, gives "=" followed by the
// value. So a NULL code and an empty code are different keys.
QString codeKey(const sql::Field& f) {
    return f.isNull() ? QString() : QLatin1Char('=') + f.text();
}

// The listing keeps the same difference: NULL is shown bare and values are shown in quotes.
QString codeShown(const sql::Field& f) {
    return f.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + f.text() + QLatin1Char('\'');
}

// One row from either side. The exact forms are used for comparison, and the texts as read are
// used in the listing, so a difference shows the database's own numbers.
struct Sums {
    QString shownKey; // month, store, supplier, item as a person reads them
    QString lines, qty, amount;
    QString linesText, qtyText, amountText; // as read, for the listing
};

// Keys join the month and the three codes with U+001F, so "A" followed by "BC" never matches "AB"
// followed by "C". A key met a second time is added to duplicates, and the later row replaces the
// earlier one.
QMap<QString, Sums> readSums(sql::Connection& cn, const QString& statement, bool inUnits,
                             QStringList& duplicates) {
    QMap<QString, Sums> out;
    for (auto rs = cn.execute(statement); !rs->eof(); rs->moveNext()) {
        const QString key = rs->text(0) + QChar(0x1f) + codeKey(rs->field(1)) + QChar(0x1f) +
                            codeKey(rs->field(2)) + QChar(0x1f) + codeKey(rs->field(3));
        Sums s;
        s.shownKey =
            QStringLiteral("%1 門市 %2 廠商 %3 料號 %4")
                .arg(rs->text(0), codeShown(rs->field(1)), codeShown(rs->field(2)), codeShown(rs->field(3)));
        s.linesText = rs->text(4);
        s.lines = exactForm(s.linesText);
        s.qtyText = rs->text(5);
        s.amountText = rs->text(6);
        s.qty = exactForm(s.qtyText);
        s.amount = exactForm(s.amountText);
        // Only the displayed texts get the label; both sides are read with the same flag and
        // compared on their raw values.
        if (inUnits) {
            // integers of ten-thousandths, shown as the amounts they are
            for (QString* t : {&s.qtyText, &s.amountText})
                *t = QStringLiteral("%1 (萬分之一)").arg(*t);
        }
        // the key the triggers add to is one row: a second one would be
        // read by the query and never kept by the triggers
        if (out.contains(key)) duplicates << s.shownKey + QStringLiteral("：彙總表重複");
        out.insert(key, s);
    }
    return out;
}

QString sumsShown(const Sums& s) {
    return QStringLiteral("%1 筆, 數量 %2, 金額 %3").arg(s.linesText, s.qtyText, s.amountText);
}

} // namespace

// Returns at the first failed condition. A missing table or another database gives present false
// and no reason; a missing trigger, state row or month gives present true, usable false and one
// reason.
MonthlySummaryState monthlySummaryState(sql::Connection& cn) {
    MonthlySummaryState state;
    const Driver d = cn.dialect().driver();
    // Unlike driverOf, this does not throw, so callers on other databases simply see no summary.
    if (d != Driver::SQLite && d != Driver::PostgreSQL) return state;
    const bool pg = d == Driver::PostgreSQL;
    const QStringList tables = column(cn, pg ? kPgTables : kSqliteTables);
    if (!tables.contains(QLatin1String("sinmonth"))) return state;
    state.present = true;
    const QStringList triggers = column(cn, pg ? kPgTriggers : kSqliteTriggers);
    for (const QString& name : pg ? kPgTriggerNames : kSqliteTriggerNames) {
        if (!triggers.contains(name)) {
            state.reason = QStringLiteral("月彙總表缺少觸發程序 %1").arg(name);
            return state;
        }
    }
    // Because of the || the count is not run when the state table is missing, since counting a
    // table that does not exist would fail.
    if (!tables.contains(QLatin1String("sinmonthstate")) || count(cn, kStateRows) < 1) {
        state.reason = QStringLiteral("月彙總表尚未填妥");
        return state;
    }
    if (count(cn, kUnplaced) > 0) {
        state.reason = QStringLiteral("有進貨日期無法歸入月份");
        return state;
    }
    state.usable = true;
    return state;
}

QString createMonthlySummary(const QString& connectionString) {
    sql::Connection cn;
    cn.open(connectionString);
    // The return value is not used; the call is there to throw on an unsupported database before
    // any statement runs.
    driverOf(cn);
    QElapsedTimer t;
    t.start();
    {
        // SQLite's write lock from the start: no line is written between the
        // fill and the triggers (PostgreSQL's script locks Sin itself)
        sql::Transaction tx(cn, sql::Transaction::Kind::Immediate);
        for (const QString& s : statements(cn))
            cn.execute(s);
        tx.commit();
    }
    // Both counts are taken after the commit, outside the transaction, so they can include lines
    // written since.
    const qint64 rows = count(cn, QStringLiteral("SELECT COUNT(*) FROM SinMonth"));
    const qint64 lines = count(cn, kLineCount);
    cn.close();
    return QStringLiteral("summary %1 created and filled: %2 rows from %3 lines, triggers on Sin (%4 s)")
        .arg(kSummaryTable)
        .arg(rows)
        .arg(lines)
        .arg(static_cast<double>(t.elapsed()) / 1000.0, 0, 'f', 1);
}

QString dropMonthlySummary(const QString& connectionString) {
    sql::Connection cn;
    cn.open(connectionString);
    driverOf(cn);
    // Read before the drops so the message can say whether there was anything to remove.
    const bool was = monthlySummaryState(cn).present;
    {
        sql::Transaction tx(cn, sql::Transaction::Kind::Immediate);
        for (const QString& s : statements(cn))
            if (s.startsWith(QLatin1String("DROP "))) cn.execute(s);
        tx.commit();
    }
    cn.close();
    return was ? QStringLiteral("summary %1 dropped with its triggers and state").arg(kSummaryTable)
               : QStringLiteral("no summary here: nothing changed");
}

QStringList checkMonthlySummary(const QString& connectionString) {
    sql::Connection cn;
    cn.open(connectionString);
    // SQLite keeps quantity and amount as integers of ten-thousandths, and this flag also chooses
    // whether the isolation statement below is sent.
    const bool inUnits = driverOf(cn) == Driver::SQLite;
    const MonthlySummaryState state = monthlySummaryState(cn);
    if (!state.present) {
        cn.close();
        return {QStringLiteral("沒有月彙總表 %1").arg(kSummaryTable)};
    }
    QStringList differences;
    // An unusable summary is still compared, so the reason comes first and is followed by any row
    // differences.
    if (!state.usable) differences << state.reason;
    QMap<QString, Sums> kept, lines;
    {
        // one snapshot of both (SQLite: one read transaction; PostgreSQL:
        // repeatable read), so that a writer between the two reads is no
        // difference
        sql::Transaction tx(cn);
        // On PostgreSQL the isolation level must be set before the first query of the transaction,
        // so this statement comes straight after it opens.
        if (!inUnits) cn.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        kept = readSums(cn, kSummaryRows, inUnits, differences);
        lines = readSums(cn, linesGrouped(cn), inUnits, differences);
        tx.commit();
    }
    cn.close();
    // Keys that exist in the lines but are missing from the summary, or that differ in count,
    // quantity or amount. QMap keeps its keys ordered, so the list follows month and codes.
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        const auto k = kept.constFind(it.key());
        if (k == kept.constEnd()) {
            differences << QStringLiteral("%1：彙總表沒有，明細 %2").arg(it->shownKey, sumsShown(*it));
        } else if (k->lines != it->lines || k->qty != it->qty || k->amount != it->amount) {
            differences
                << QStringLiteral("%1：彙總表 %2，明細 %3").arg(it->shownKey, sumsShown(*k), sumsShown(*it));
        }
    }
    // Summary rows that no line produces any more.
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        if (!lines.contains(it.key()))
            differences << QStringLiteral("%1：彙總表 %2，明細沒有").arg(it->shownKey, sumsShown(*it));
    return differences;
}
