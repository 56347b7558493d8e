/*
 * Reads and writes rows of xxPARAM and xxCODE on gCnn, building each statement in gvSQL with
 * quoted literals. Where the dialect compares keys with case, lookups also accept an upper-cased
 * match. On failure each function logs under its own name, closes any recordset it opened, and
 * returns an empty or false result.
 */
#include "db/params.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/literals.h"
#include "platform/database/database.h"

namespace {

// True for a dialect whose key comparisons respect case; the lookups then add or use an
// upper-cased match.
bool isPg() {
    return gDialect && gDialect->keysCompareWithCase();
}

sql::Connection& shared() {
    // Unlike sharedConnection, this checks only that gCnn exists, not that it is open.
    if (!gCnn) sql::throwNotOpen();
    return *gCnn;
}

} // namespace

bool getParamValue(const QString& name, QString& value) {
    std::shared_ptr<sql::Recordset> rs;
    try {
        gvSQL = QStringLiteral("Select * ") + QStringLiteral(" from xxPARAM") +
                QStringLiteral(" WHERE ParamID = ") + QuotText(name);
        // Only the literal side is upper-cased: name "abc" also finds a row stored as "ABC", but
        // not one stored as "Abc".
        if (isPg()) gvSQL += QStringLiteral(" or upper(ParamID) = ") + QuotText(name.toUpper());
        rs = shared().execute(gvSQL);
        bool found = false;
        if (!rs->eof()) {
            value = rs->text(QStringLiteral("ParamValue"));
            // A row with an empty ParamValue counts as not found, even though value has been set
            // to empty.
            found = !value.isEmpty();
        }
        rs->close();
        return found;
    } catch (...) {
        WriteErrQuiet(QStringLiteral("getParamValue"));
        if (rs) rs->close();
        return false;
    }
}

QString ParamValue(const QString& name) {
    std::shared_ptr<sql::Recordset> rs;
    try {
        gvSQL = QStringLiteral("Select * ") + QStringLiteral(" from xxPARAM") +
                QStringLiteral(" WHERE ParamID = ") + QuotStr(name);
        rs = shared().execute(gvSQL);
        QString value;
        if (!rs->eof()) value = rs->text(QStringLiteral("ParamValue"));
        rs->close();
        return value;
    } catch (...) {
        WriteErr(QStringLiteral("ParamValue"));
        if (rs) rs->close();
        return {};
    }
}

bool SetParamValue(const QString& name, const QString& value) {
    try {
        gvSQL = QStringLiteral("Update xxPARAM ") + QStringLiteral(" Set ParamValue = ") + QuotStr(value) +
                QStringLiteral(" , UpdDate = ") + gvNowFunc + QStringLiteral(" WHERE ParamID = ") +
                QuotStr(name);
        if (isPg()) gvSQL += QStringLiteral(" or upper(ParamID) = ") + QuotText(name.toUpper());
        long affected = 0;
        shared().execute(gvSQL, &affected);
        // No row updated means the parameter is new, so it is inserted. With the upper-case
        // alternative, one call can update several rows.
        if (affected >= 1) return true;
        // The insert fills FileDate, while the update above sets UpdDate.
        gvSQL = QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) ") +
                QStringLiteral(" VALUES ( ") + QuotText(name) + QStringLiteral(" , ") + QuotText(value) +
                QStringLiteral(" , ") + gvNowFunc + QLatin1Char(')');
        shared().execute(gvSQL, &affected);
        return affected >= 1;
    } catch (...) {
        WriteErr(QStringLiteral("SetParamValue"));
        return false;
    }
}

bool getCodeDscp(const QString& codeType, const QString& code, QString& dscp) {
    std::shared_ptr<sql::Recordset> rs;
    bool found = false;
    try {
        gvSQL = QStringLiteral("Select * ") + QStringLiteral(" from xxCODE ");
        // Where keys compare with case, both sides are upper-cased, so codes match whatever their
        // case.
        if (!isPg())
            gvSQL += QStringLiteral(" WHERE CodeType = ") + QuotText(codeType) +
                     QStringLiteral("   AND Code = ") + QuotText(code);
        else
            gvSQL += QStringLiteral(" WHERE upper(CodeType) = ") + QuotText(codeType.toUpper()) +
                     QStringLiteral("   AND upper(Code) = ") + QuotText(code.toUpper());
        rs = shared().execute(gvSQL);
        if (!rs->eof()) {
            dscp = rs->text(QStringLiteral("Dscp"));
            found = true;
        }
        rs->close();
        return found;
    } catch (...) {
        WriteErr(QStringLiteral("getCodeDscp"));
        if (rs) rs->close();
        // found is returned even from the catch, so a failure after the row was read, such as in
        // close, still reports true with dscp filled.
        return found;
    }
}
