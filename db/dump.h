#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace sql {
class Connection;
}

// Whole tables to and from text files (Big5, CR LF).

// Every row of the table, tab-separated, no header. A NULL is the empty text in
// every column. Characters Big5 cannot hold are written as "?" and named, with
// their row and column, in the trace log. elapsedDays receives the time taken.
bool DumpTable(const std::shared_ptr<sql::Connection>& connection, const QString& table,
               const QString& fileName, double* elapsedDays = nullptr);

// Inserts the rows of a comma-separated file whose first line names the
// columns. Each value must be an SQL literal form (number, 'text' with doubled
// apostrophes, #date#, or empty for NULL); values are bound as parameters,
// never pasted into the statement. A line that is none of these is refused
// whole, naming its line number and value; rows before it stay. So is a line
// holding bytes that are not Big5, a number no double can hold (1e309), and a
// value for a date column (by its declared type) that is no date: a date in
// apostrophes or between "#" reaches the database in the storage form.
bool LoadTextToDB(const QString& fileName, const QString& table, long& rowCount);

QString StripQuotes(const QString& text);

// The steps of LoadTextToDB that read the text, on their own so that they can
// be checked without a database. Each throws Failure naming the line it refuses.
// The lines of the file as bytes, CR LF or LF removed; nothing after the last
// line end is no line. A line end never falls inside a Big5 character.
QList<QByteArray> importLines(const QByteArray& content);
// A line decoded from Big5; refused when it holds bytes that are not Big5.
QString importText(const QByteArray& line, int lineNo);
// The column names of the header line (line 1): trimmed, quotes stripped,
// each a plain identifier.
QStringList importColumns(const QString& header);
// The values of a data line to bind, column by column: NULL for an empty
// value, a number as its text, a text without its quotes, a date as
// "yyyy/MM/dd HH:mm:ss". In the columns marked in dateColumns a value in
// apostrophes must be a date too and is given in the same form.
QVariantList importRow(const QString& line, int lineNo, qsizetype columnCount,
                       const QList<bool>& dateColumns = {});
