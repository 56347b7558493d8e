#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace sql {
class Connection;
class Recordset;
} // namespace sql

// The shared connection gCnn, the other ways to open a connection, and the
// SQL dialect globals every statement builder reads.

// Opens gCnn from the connection string and password kept in the settings
// store under the application key (APID when empty) and sets the dialect;
// true when open. When no connection can be made it shows "連線失敗!" and
// ends the program itself.
bool InitGCNT(const QString& appKey = {});
// Sets the five dialect globals (gvDBType, gvNowFunc, ...) from the
// connection's provider (gCnn when none), or from the key when given.
// A failure is logged under "basADODB_SetDBType" and leaves them as they were.
void SetDBType(const std::shared_ptr<sql::Connection>& connection = {}, const QString& key = {});
// Puts a new connection into `connection` and opens it with the text
// (connection time-out 10 s, no command time-out); false, logged quietly
// under "ConnectADO", when it does not open.
bool ConnectADO(const QString& connectionString, std::shared_ptr<sql::Connection>& connection);
// The same for a catalogue-style database file; false, with the error shown
// under "ConnectMDB", when it is missing or does not open.
bool ConnectMDB(const QString& path, std::shared_ptr<sql::Connection>& connection);
// Replaces gCnn by a connection opened with the text; false, with the error
// shown under "ConnectADB", when it does not open (gCnn is then unopened).
bool ConnectADB(const QString& connectionString);
// Opens a SQL Server connection from its four parts; false, with the error
// shown under "ConnectSQL" + server + "-" + database, when it does not open.
bool ConnectSQL(const QString& server, const QString& database, const QString& userId,
                const QString& password, std::shared_ptr<sql::Connection>& connection);
// Open gCnn with [PARAM] GCNT of the settings file, asking for a password it
// lacks (SetINIGCNT always, InitINIgCNT for SQL Server strings only); true
// when open, false with the failure logged otherwise.
bool SetINIGCNT();
bool InitINIgCNT();
// The server's current date and time; null when unknown or when the query
// fails (logged under "GetDBServerDate").
QVariant GetDBServerDate();
// Shows the connection's error list in one error box, passwords masked;
// nothing when the list is empty. Never fails.
void ShowADOErrors(const std::shared_ptr<sql::Connection>& connection);

// Runs a statement that only reads on threadCnn(). When the statement finds
// a connection that reopens itself (gCnn) lost (the server restarted or ended
// its session since the last statement), it runs once more on the reopened
// connection, as on a connection opened for it: a read changes nothing, so
// running it again is safe. Never for a statement that writes: one that met
// the loss may have been done. Throws Failure.
std::shared_ptr<sql::Recordset> executeRead(const QString& sqlText);

// The connection string with the database password added the way the suite
// keeps it apart (Jet's own key for Access files); unchanged when the string
// carries a password of its own.
QString addDBPwd(const QString& connectionString, const QString& password);

// The dialect key of a provider name and connection string, as SetDBType works it out.
QString dialectKey(const QString& providerName, const QString& connectionString);

// The texts (SQL expressions) joined in the current dialect's way ("||" or
// "+"), a NULL among them counting as the empty text.
QString sqlConcat(const QStringList& parts);
