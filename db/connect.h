#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace sql {
class Connection;
}

// The shared connection gCnn, the other ways to open a connection, and the
// SQL dialect globals every statement builder reads.

bool InitGCNT(const QString& appKey = {});
void SetDBType(const std::shared_ptr<sql::Connection>& connection = {}, const QString& key = {});
bool ConnectADO(const QString& connectionString, std::shared_ptr<sql::Connection>& connection);
bool ConnectMDB(const QString& path, std::shared_ptr<sql::Connection>& connection);
bool ConnectADB(const QString& connectionString);
bool ConnectSQL(const QString& server, const QString& database, const QString& userId,
                const QString& password, std::shared_ptr<sql::Connection>& connection);
bool SetINIGCNT();
bool InitINIgCNT();
// The server's current date and time; null when unknown.
QVariant GetDBServerDate();
void ShowADOErrors(const std::shared_ptr<sql::Connection>& connection);

// The connection string with the database password added the way the suite
// keeps it apart (Jet's own key for Access files); unchanged when the string
// carries a password of its own.
QString addDBPwd(const QString& connectionString, const QString& password);

// The dialect key of a provider name and connection string, as SetDBType works it out.
QString dialectKey(const QString& providerName, const QString& connectionString);

// The texts (SQL expressions) joined in the current dialect's way ("||" or
// "+"), a NULL among them counting as the empty text.
QString sqlConcat(const QStringList& parts);
