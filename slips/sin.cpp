/*
 * Writes SIN purchase-slip lines by building INSERT and UPDATE statement text from a SINRec. Each
 * field becomes an SQL literal by its column's kind: text through QuotText, dates through
 * QuotDate, numbers through num(). Both writers require an open connection, keep the statement in
 * gvSQL before running it, and turn any exception into a WriteErr entry under their own name and a
 * false result. ADD_SIN then reads the new record number back on the same connection with
 * gvIdentitySQL. FileDate gets gvNowFunc on insert and keeps its stored value on update, while
 * UpdDate gets gvNowFunc.
 */
#include "slips/sin.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/literals.h"
#include "platform/core/decimal.h"
#include "platform/core/failure.h"
#include "platform/core/text.h"
#include "platform/database/database.h"

#include <QStringList>

namespace {

QString txt(const QVariant& v) {
    return QuotText(v);
}

// The leading number of the value's text exactly as written, in plain
// decimal form, 0 when there is none: the column rounds it once to its own
// places, as it would the typed value (a four-place reading first would round
// it twice). More whole digits than a number column of the suite holds is an
// overflow, as it always was.
QString num(const QVariant& v) {
    // As the code reads it, the number is digits × 10^exponent, and whole counts its digits before
    // the point; 16 or more throws Overflow.
    constexpr qint64 kMostWholeDigits = 15;
    // a value this small is 0 in every column, whatever its digits
    constexpr qint64 kMostLeadingZeros = 30;
    const LeadingNumber n = leadingNumber(text::Str(v));
    // Example: digits "125" with exponent -1 gives whole 2 and "12.5"; with exponent -4, whole is
    // -1 and the result is "0.0125"; with exponent 2 it is "12500".
    const qint64 whole = n.digits.size() + n.exponent;
    // A number with more than 30 zeros after the point, before its first digit, is written as
    // plain 0.
    if (n.isZero() || whole < -kMostLeadingZeros) return QStringLiteral("0");
    if (whole > kMostWholeDigits) throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
    const QString sign = n.negative ? QStringLiteral("-") : QString();
    if (n.exponent >= 0) return sign + n.digits + QString(n.exponent, QLatin1Char('0'));
    if (whole > 0) return sign + n.digits.left(whole) + QLatin1Char('.') + n.digits.mid(whole);
    return sign + QStringLiteral("0.") + QString(-whole, QLatin1Char('0')) + n.digits;
}

QString day(const QVariant& v) {
    return QuotDate(v);
}

// A null or closed connection throws failure 3704, which the writer's catch logs.
sql::Connection& open(const std::shared_ptr<sql::Connection>& connection) {
    if (!connection || !connection->isOpen())
        throw Failure(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    return *connection;
}

} // namespace

bool ADD_SIN(SINRec& rec, const std::shared_ptr<sql::Connection>& connection) {
    try {
        sql::Connection& cn = open(connection);
        QString s = QStringLiteral("INSERT INTO SIN ( ");
        // Column order must match the value list below; FileDate is last and takes gvNowFunc
        // rather than a record field.
        for (const char* column :
             {" SPODate, ", " SInDate, ",   " SinNo, ",    " DeptNo, ",   " SuppNo, ", " SlipType, ",
              " TaxRate, ", " Paid, ",      " ItemNo, ",   " STKNo, ",    " InQty, ",  " Unit, ",
              " DUnit, ",   " DSpec, ",     " InPrice, ",  " InAmt, ",    " InvNo, ",  " UQty, ",
              " UUnit, ",   " STKFlag, ",   " LTYPE, ",    " QryQty, ",   " RcvQty, ", " Remark, ",
              " UserID, ",  " UpdUserID, ", " SlipDate, ", " SendDate, ", " FileDate "})
            s += QLatin1String(column);
        s += QStringLiteral(" ) VALUES ( ");
        const QStringList values{day(rec.SPODate), day(rec.SInDate),   txt(rec.SinNo),    txt(rec.DeptNo),
                                 txt(rec.SuppNo),  txt(rec.SlipType),  num(rec.TaxRate),  txt(rec.Paid),
                                 num(rec.ItemNo),  txt(rec.STKNo),     num(rec.InQty),    txt(rec.Unit),
                                 txt(rec.DUnit),   txt(rec.DSpec),     num(rec.InPrice),  num(rec.InAmt),
                                 txt(rec.InvNo),   num(rec.UQty),      txt(rec.UUnit),    txt(rec.STKFlag),
                                 txt(rec.LTYPE),   num(rec.QryQty),    num(rec.RcvQty),   txt(rec.Remark),
                                 txt(rec.UserID),  txt(rec.UpdUserID), day(rec.SlipDate), day(rec.SendDate)};
        for (const QString& v : values)
            s += v + QStringLiteral(", ");
        s += gvNowFunc + QStringLiteral(") ");
        // gvSQL keeps the last statement even when execute throws.
        gvSQL = s;
        cn.execute(gvSQL);
        // The identity query answers for this connection only, so no insert of
        // another workstation can come in between.
        auto rs = cn.execute(gvIdentitySQL);
        // No row back from the identity query is a failure, and rec.RNo is left as it was.
        if (rs->eof()) throw Failure(3021, QStringLiteral("No record number came back for the new row."));
        const QString rno = rs->text(0);
        rs->close();
        // An empty record number is treated as a null.
        if (rno.isEmpty()) throw Failure(94, QStringLiteral("Invalid use of Null"));
        rec.RNo = rno.toLongLong();
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("ADD_SIN"));
        return false;
    }
}

bool UPD_SIN(const SINRec& rec, const std::shared_ptr<sql::Connection>& connection) {
    try {
        sql::Connection& cn = open(connection);
        // QryQty and UserID are not in the list, so an update keeps their stored values; FileDate
        // is set to itself.
        const QStringList sets{
            QStringLiteral(" SPODate = ") + day(rec.SPODate),
            QStringLiteral(" SInDate = ") + day(rec.SInDate),
            QStringLiteral(" SinNo = ") + txt(rec.SinNo),
            QStringLiteral(" DeptNo = ") + txt(rec.DeptNo),
            QStringLiteral(" SuppNo = ") + txt(rec.SuppNo),
            QStringLiteral(" SlipType = ") + txt(rec.SlipType),
            QStringLiteral(" TaxRate = ") + num(rec.TaxRate),
            QStringLiteral(" Paid = ") + txt(rec.Paid),
            QStringLiteral(" ItemNo = ") + num(rec.ItemNo),
            QStringLiteral(" STKNo = ") + txt(rec.STKNo),
            QStringLiteral(" InQty = ") + num(rec.InQty),
            QStringLiteral(" Unit = ") + txt(rec.Unit),
            QStringLiteral(" DUnit = ") + txt(rec.DUnit),
            QStringLiteral(" DSpec = ") + txt(rec.DSpec),
            QStringLiteral(" InPrice = ") + num(rec.InPrice),
            QStringLiteral(" InAmt = ") + num(rec.InAmt),
            QStringLiteral(" InvNo = ") + txt(rec.InvNo),
            QStringLiteral(" UQty = ") + num(rec.UQty),
            QStringLiteral(" UUnit = ") + txt(rec.UUnit),
            QStringLiteral(" STKFlag = ") + txt(rec.STKFlag),
            QStringLiteral(" LTYPE = ") + txt(rec.LTYPE),
            QStringLiteral(" RcvQty = ") + num(rec.RcvQty),
            QStringLiteral(" Remark = ") + txt(rec.Remark),
            QStringLiteral(" UpdUserID = ") + txt(rec.UpdUserID),
            QStringLiteral(" FileDate =  FileDate "),
            QStringLiteral(" UpdDate =  ") + gvNowFunc,
            QStringLiteral(" SlipDate = ") + day(rec.SlipDate),
            QStringLiteral(" SendDate = ") + day(rec.SendDate),
        };
        // The row is chosen with num(rec.RNo), so an RNo with no leading number selects RNo = 0.
        gvSQL = QStringLiteral("UPDATE SIN SET ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE RNo = ") + num(rec.RNo);
        cn.execute(gvSQL);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("UPD_SIN"));
        return false;
    }
}
