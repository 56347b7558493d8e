/*
 * Looks up master-data records by their codes. Each lookup joins a fixed select, a where clause
 * and the quoted code into gvSQL, runs it on the thread's connection and copies columns of the
 * first row into the caller's outputs. Any exception is caught, logged under a fixed label by
 * WriteErr and turned into false. A record that is not found is handled per lookup: some leave
 * outputs untouched, some clear them, and three clear or default them yet still return true.
 */
#include "business/lookups.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/literals.h"
#include "platform/core/text.h"
#include "platform/database/database.h"

namespace {

// Builds the statement in gvSQL and runs it on the shared connection (or the
// one a long query's thread has of its own).
std::shared_ptr<sql::Recordset> query(const QString& select, const QString& where, const QString& code) {
    // gvSQL is set before the connection is checked, so it holds the attempted statement even when
    // running it fails.
    gvSQL = select + where + QuotStr(code);
    const auto& cn = threadCnn();
    // A missing connection throws Failure 3704, which each caller's catch logs and turns into
    // false.
    if (!cn) throw Failure(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    return cn->execute(gvSQL);
}

QString col(const sql::Recordset& rs, const char* column) {
    return rs.text(QLatin1String(column));
}
// Numeric columns are read as text and converted by text::Val.
double number(const sql::Recordset& rs, const char* column) {
    return text::Val(rs.text(QLatin1String(column)));
}

// Optional outputs are skipped when the caller passes nullptr.
template <typename T> void put(T* out, const T& value) {
    if (out) *out = value;
}

// Stands in for price, InTax and DUnit when no stock record is found, rather than empty text.
const QString kZero = QStringLiteral("0");

} // namespace

// The labels name program MTL210 and the statements keep their odd spacing:
// both are kept as the suite's other programs and their error logs expect them.
bool GetSuppName(const QString& suppNo, QString& suppName) {
    try {
        auto rs = query(QStringLiteral(" Select SuppName ,taxrate From Supp "),
                        QStringLiteral(" Where SuppNo  = "), suppNo);
        // When the record is not found, this returns false and leaves suppName as it was.
        if (rs->eof()) return false;
        suppName = col(*rs, "SuppName");
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL210_GetSuppName"));
        return false;
    }
}

bool GetSTKDscp(const QString& stkNo, QString& stkName, QString& stkDscp, QString& stkNoS, QString* unit,
                QString* price, double* minBuy, QString* inTax, QString* dUnit) {
    try {
        auto rs = query(
            QStringLiteral("Select STKNo_S , STKName , STKDscp , Unit ,buyprice as price, MinBuy , InTax  , "
                           "DUnit From STK "),
            QStringLiteral(" Where STKNo = "), stkNo);
        // A missing record still returns true, with texts cleared, unit empty and the other
        // outputs zero, so callers cannot tell a missing record by the result.
        if (rs->eof()) {
            stkName.clear();
            stkDscp.clear();
            stkNoS.clear();
            put(unit, QString());
            put(price, kZero);
            put(minBuy, 0.0);
            put(inTax, kZero);
            put(dUnit, kZero);
            return true;
        }
        stkName = col(*rs, "STKName");
        stkDscp = col(*rs, "STKDscp");
        stkNoS = col(*rs, "STKNo_S");
        put(unit, col(*rs, "Unit"));
        put(price, col(*rs, "price"));
        put(minBuy, number(*rs, "MinBuy"));
        put(inTax, col(*rs, "InTax"));
        put(dUnit, col(*rs, "DUnit"));
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL210_GetSTKDscp"));
        return false;
    }
}

bool GetSTKUnit(const QString& stkNo, QString& stkName, QString* unit, double* uQty) {
    try {
        // Selects every column, though only STKName, UQty and Unit are read.
        auto rs = query(QStringLiteral("Select *  From STK "), QStringLiteral(" Where STKNo = "), stkNo);
        if (rs->eof()) {
            stkName.clear();
            put(unit, QString());
            put(uQty, 1.0);
            return true;
        }
        stkName = col(*rs, "STKName");
        double q = number(*rs, "UQty");
        // A unit quantity below 1, such as 0.5 or 0, is taken as 1; an unknown record also gives
        // 1.
        if (q < 1) q = 1;
        put(unit, col(*rs, "Unit"));
        put(uQty, q);
        return true;
    } catch (...) {
        // GetSTKDscp's label, kept as other programs of the suite expect it.
        WriteErr(QStringLiteral("fmMTL210_GetSTKDscp"));
        return false;
    }
}

bool GetDeptName(const QString& compNo, QString& deptName) {
    try {
        // When the dialect compares keys with case, both the column and the code are upper-cased
        // so the match ignores case. Without a dialect the plain comparison is used.
        const bool pg = gDialect && gDialect->keysCompareWithCase();
        auto rs =
            pg ? query(QStringLiteral(" Select * From Corp "), QStringLiteral(" Where upper(CompNO) = "),
                       compNo.toUpper())
               : query(QStringLiteral(" Select * From Corp "), QStringLiteral(" Where CompNo  = "), compNo);
        if (rs->eof()) {
            deptName.clear();
            return false;
        }
        // The short name and department number are joined with no separator: CompSName A and
        // DeptNo 01 give A01.
        deptName = col(*rs, "CompSName") + col(*rs, "DeptNo");
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL210_GetDeptName"));
        return false;
    }
}

bool GetAcctName(const QString& acctNo, QString& acctName) {
    try {
        auto rs = query(QStringLiteral(" Select * From Acct "), QStringLiteral(" Where AcctNo  = "), acctNo);
        // A missing account clears acctName and returns false.
        if (rs->eof()) {
            acctName.clear();
            return false;
        }
        acctName = col(*rs, "AcctName");
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL210_GetAcctName"));
        return false;
    }
}

bool GetCUSTName(const QString& custNo, QString& custName, QString* cSales) {
    try {
        auto rs = query(QStringLiteral(" Select CUSTNAME , CSales From CUST "),
                        QStringLiteral(" Where CUSTNO  = "), custNo);
        // When the record is not found, this returns false with custName and cSales unchanged.
        if (rs->eof()) return false;
        custName = col(*rs, "CUSTNAME");
        put(cSales, col(*rs, "CSales"));
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL210_GetCUSTName"));
        return false;
    }
}

bool GetCUSTSName(const QString& custNo, QString& custSName, QString* cSales) {
    try {
        auto rs = query(QStringLiteral(" Select CUSTSNAME , CSales From CUST "),
                        QStringLiteral(" Where CUSTNO  = "), custNo);
        if (rs->eof()) return false;
        custSName = col(*rs, "CUSTSNAME");
        put(cSales, col(*rs, "CSales"));
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL210_GetCUSTSName"));
        return false;
    }
}

bool GetPerName(const QString& perNo, QString& pName) {
    try {
        auto rs =
            query(QStringLiteral(" Select PName  From PSTAFF "), QStringLiteral(" Where PerNo = "), perNo);
        if (rs->eof()) return false;
        pName = col(*rs, "PName");
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_GetPerName"));
        return false;
    }
}

bool GetTITLE(const QString& perNo, QString& title) {
    try {
        auto rs = query(QStringLiteral(" Select  * From PSTAFF "), QStringLiteral(" Where PERNO  = "), perNo);
        // Unlike GetPerName, a missing staff record clears the output.
        if (rs->eof()) {
            title.clear();
            return false;
        }
        title = col(*rs, "Title");
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmWGE218_GetTITLE"));
        return false;
    }
}

bool GetBankName(const QString& bankNo, QString& bankSName) {
    try {
        auto rs =
            query(QStringLiteral("Select BankSName From Bank "), QStringLiteral(" Where  BankNo = "), bankNo);
        if (rs->eof()) {
            bankSName.clear();
            return false;
        }
        bankSName = col(*rs, "BankSName");
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_GetBankName"));
        return false;
    }
}

bool GetWageName(const QString& wageNo, QString& wageName, QString* pUnit, double* pPrice, QString* remark) {
    try {
        auto rs = query(QStringLiteral(" Select WageName, PUnit , PPrice , Remark From PItem "),
                        QStringLiteral(" Where WageNo = "), wageNo);
        // As with stock, a missing wage item gives cleared outputs, a zero price and true.
        if (rs->eof()) {
            wageName.clear();
            put(pUnit, QString());
            put(pPrice, 0.0);
            put(remark, QString());
            return true;
        }
        wageName = col(*rs, "WageName");
        put(pUnit, col(*rs, "PUnit"));
        put(pPrice, number(*rs, "PPrice"));
        put(remark, col(*rs, "Remark"));
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_GetWageName"));
        return false;
    }
}
