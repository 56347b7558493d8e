#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Connection strings: reading them, masking their passwords, and what they
// open on this platform.
namespace sql {

// The suite's "key=value;" connection strings.
// Keys compare without letter case; values may be quoted with " or ' (the
// mark doubled inside stands for itself) or in braces (}} for }).
struct ConnectionEntry {
    QString key;                            // lower case, blanks simplified
    QString value;                          // unquoted
    qsizetype valueStart = 0, valueEnd = 0; // the value as written, quotes included
};
QList<ConnectionEntry> readConnectionString(const QString& connectionString);
QMap<QString, QString> parseConnectionString(const QString& connectionString);
// The value as it must be written into such a string to be read back unchanged.
QString quoteConnectionValue(const QString& value);
// The text with the values of Password=, PWD= and Jet OLEDB:Database Password=
// replaced by asterisks, for everything that is shown or logged. Values are
// found by the same reader that opens connections.
QString maskPasswords(const QString& text);

// What a connection string opens: the Qt driver, its settings and the
// provider name the connection reports.
struct Target {
    QString driver;       // QSQLITE, QPSQL, QODBC
    QString providerName; // SQLite, PostgreSQL, SQLOLEDB.1, MSDASQL.1, MSDAORA.1, Microsoft.Jet.OLEDB.4.0
    QString databaseName; // file, database, or the ODBC connection text
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options; // driver connect options
};
// Throws Failure for a provider this platform cannot reach.
Target translate(const QString& connectionString, int connectTimeoutSeconds = 15);

// True when the file starts with the SQLite header.
bool isSQLiteFile(const QString& path);

} // namespace sql
