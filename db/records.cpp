/*
 * Runs record-level statements on the shared connection: reads that hand back an open recordset,
 * deletes by key, by RNo or by condition, a row counter, and a value-to-text formatter. Reads and
 * deletes go through readRows and runDelete. These put the statement in gvSQL, run it, and on any
 * exception log it under the caller's label and return false. Table names, column names and
 * conditions are pasted in as given; only key values are quoted here.
 */
#include "db/records.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/literals.h"
#include "platform/core/decimal.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <QDateTime>

namespace {

// The error number the Failure carries when FieldDscp is given a null.
constexpr long kInvalidUseOfNull = 94;

// Uses the given connection, otherwise gCnn once sharedConnection has confirmed it is open. That
// check throws, so runDelete's catch logs a closed connection.
std::shared_ptr<sql::Connection> connectionOr(const std::shared_ptr<sql::Connection>& given) {
    if (given) return given;
    sharedConnection(); // fails when gCnn is not open
    return gCnn;
}

// Runs the statement and hands the result to rows; true when it has a row.
bool readRows(const QString& label, const QString& statement, std::shared_ptr<sql::Recordset>* rows) {
    try {
        gvSQL = statement;
        auto rs = sharedConnection().execute(gvSQL);
        const bool found = !rs->eof();
        // When rows is given, the recordset stays open for the caller even when it has no row;
        // otherwise it is closed here.
        if (rows)
            *rows = rs;
        else
            rs->close();
        return found;
    } catch (...) {
        WriteErr(label);
        return false;
    }
}

bool runDelete(const QString& label, const QString& statement,
               const std::shared_ptr<sql::Connection>& given) {
    try {
        gvSQL = statement;
        connectionOr(given)->execute(gvSQL);
        return true;
    } catch (...) {
        WriteErr(label);
        return false;
    }
}

} // namespace

sql::Connection& sharedConnection() {
    // Missing or closed gCnn throws through sql::throwNotOpen; the callers in this file catch it
    // and log it.
    if (!gCnn || !gCnn->isOpen()) sql::throwNotOpen();
    return *gCnn;
}

// Doubles apostrophes but, unlike QuotStr, keeps leading and trailing blanks: " A'B " gives ' A''B
// '.
QString quotExact(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool getRst(const QString& sqlText, std::shared_ptr<sql::Recordset>& rows) {
    return readRows(QStringLiteral("getRst"), sqlText, &rows);
}

bool getRec(const QString& table, const QString& condition, std::shared_ptr<sql::Recordset>& rows) {
    return readRows(QStringLiteral("getRec"),
                    QStringLiteral("Select * ") + QStringLiteral(" From ") + table +
                        QStringLiteral(" Where ") + condition,
                    &rows);
}

bool getRecByRNo(const QString& table, long long rno, std::shared_ptr<sql::Recordset>& rows) {
    return readRows(QStringLiteral("getRecByRNo"),
                    QStringLiteral("Select * ") + QStringLiteral(" From ") + table +
                        QStringLiteral(" Where RNo = ") + QString::number(rno),
                    &rows);
}

bool QryByKey(const QString& table, const QString& keyColumn, const QString& keyLiteral,
              std::shared_ptr<sql::Recordset>& rows) {
    // keyLiteral goes in unquoted, so the caller must pass a finished literal, such as a number or
    // QuotStr's output.
    return readRows(QStringLiteral("QryByKey"),
                    QStringLiteral("SELECT * from ") + table + QStringLiteral(" WHERE ") + keyColumn +
                        QStringLiteral(" = ") + keyLiteral,
                    &rows);
}

bool QryByKeyText(const QString& table, const QString& keyColumn, const QVariant& keyText,
                  std::shared_ptr<sql::Recordset>* rows) {
    // QuotText trims both ends of the key, so " K1 " finds K1. A null rows pointer only tests
    // whether a row exists.
    return readRows(QStringLiteral("QryByKeyText"),
                    QStringLiteral("SELECT * from ") + table + QStringLiteral(" WHERE ") + keyColumn +
                        QStringLiteral(" = ") + QuotText(keyText),
                    rows);
}

bool DelByKey(const QString& table, const QString& keyColumn, const QVariant& keyText) {
    // An empty connection pointer makes runDelete use gCnn.
    return runDelete(QStringLiteral("DelByKey"),
                     QStringLiteral("DELETE From ") + table + QStringLiteral(" WHERE ") + keyColumn +
                         QStringLiteral(" = ") + QuotStr(keyText),
                     {});
}

bool DelByPKey(const QString& table, const QString& keyColumn, const QString& keyText,
               const std::shared_ptr<sql::Connection>& connection) {
    // The key is written whole, blanks included, but always as one literal: an
    // apostrophe in it (O'Neil) must neither break the statement nor widen it.
    return runDelete(QStringLiteral("DelByPKey"),
                     QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyColumn +
                         QStringLiteral(" = ") + quotExact(keyText) + QLatin1Char(' '),
                     connection);
}

bool DelByRNo(const QString& table, long long rno) {
    // An RNo of 0 or less returns false without touching the database.
    if (rno < 1) return false; // never names a row
    try {
        gvSQL =
            QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE RNo = ") + QString::number(rno);
        long affected = 0;
        sharedConnection().execute(gvSQL, &affected);
        // True only when exactly one row was deleted. None, because the row is already gone, or
        // several rows give false.
        return affected == 1;
    } catch (...) {
        WriteErr(QStringLiteral("DelByRNo"));
        return false;
    }
}

bool DelTable(const QString& table, const QString& condition,
              const std::shared_ptr<sql::Connection>& connection) {
    QString statement = QStringLiteral("DELETE From ") + table;
    // An empty condition deletes every row of the table.
    if (!condition.isEmpty()) statement += QStringLiteral(" WHERE ") + condition;
    return runDelete(QStringLiteral("DelTable"), statement, connection);
}

long GetRecCount(const QString& sqlText) {
    try {
        gvSQL = sqlText;
        auto rs = sharedConnection().execute(gvSQL);
        long count = 0;
        // Counts by stepping through every row, so the cost grows with the result. 0 means either
        // no rows or a failure.
        for (; !rs->eof(); rs->moveNext())
            ++count;
        rs->close();
        return count;
    } catch (...) {
        WriteErr(QStringLiteral("basADODB_GetRecCount"));
        return 0;
    }
}

QString FieldDscp(const QVariant& value) {
    try {
        // A null or invalid value throws into the catch, which logs it and returns the empty text.
        if (!value.isValid() || value.isNull())
            throw Failure(kInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return plainNumber(value.toDouble());
        case QMetaType::QDateTime:
            // Seconds are kept but milliseconds are dropped; a plain date gets no time part.
            return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        default:
            if (!value.canConvert<QString>())
                throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
            return value.toString();
        }
    } catch (...) {
        WriteErr(QStringLiteral("basADODB_FieldDscp"));
        return {};
    }
}
