#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace sql {
class Connection;
class Recordset;
} // namespace sql

// The suite's common record layer on gCnn: rows by condition, key or record
// number RNo, deletes the same ways, row counts and value texts. Each reports
// a failure under its own label and returns its failure value.

bool getRst(const QString& sqlText, std::shared_ptr<sql::Recordset>& rows);
bool getRec(const QString& table, const QString& condition, std::shared_ptr<sql::Recordset>& rows);
bool getRecByRNo(const QString& table, long long rno, std::shared_ptr<sql::Recordset>& rows);
// keyLiteral goes into the statement as it stands: the caller supplies a ready literal.
bool QryByKey(const QString& table, const QString& keyColumn, const QString& keyLiteral,
              std::shared_ptr<sql::Recordset>& rows);
bool QryByKeyText(const QString& table, const QString& keyColumn, const QVariant& keyText,
                  std::shared_ptr<sql::Recordset>* rows = nullptr);
bool DelByKey(const QString& table, const QString& keyColumn, const QVariant& keyText);
// The key keeps its blanks; a caller inside its own transaction passes its connection.
bool DelByPKey(const QString& table, const QString& keyColumn, const QString& keyText,
               const std::shared_ptr<sql::Connection>& connection = {});
// True only when exactly one row went.
bool DelByRNo(const QString& table, long long rno);
bool DelTable(const QString& table, const QString& condition,
              const std::shared_ptr<sql::Connection>& connection = {});
long GetRecCount(const QString& sqlText);
QString FieldDscp(const QVariant& value);

// A text literal of the text exactly as given (apostrophes doubled, blanks
// kept), for values that must match stored text character for character.
QString quotExact(const QString& text);

// gCnn, or a failure when it is not open.
sql::Connection& sharedConnection();
