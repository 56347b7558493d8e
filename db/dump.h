#pragma once

#include <QString>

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
// whole, naming its line number and value; rows before it stay.
bool LoadTextToDB(const QString& fileName, const QString& table, long& rowCount);

QString StripQuotes(const QString& text);
