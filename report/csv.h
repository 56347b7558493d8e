#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Comma-separated text as the report windows save it: one CR LF ended line
// per row, a cell quoted (inner quotes doubled) only when it holds a comma, a
// quote, CR or LF, so amounts such as 1,234.00 stay one field.
QString csvField(const QString& cell);
QString csvText(const QList<QStringList>& rows);

// Writes the rows as a Big5 file, replacing an existing one. Characters Big5
// cannot hold are written as "?"; they are returned, each once, so the caller
// can tell the user. Throws Failure when the file cannot be written.
// progress, when given, is told the rows written of all (every few hundred
// and at the last); it may throw to stop, and the target then stays as it was.
QString writeCsvFile(const QString& path, const QList<QStringList>& rows,
                     const std::function<void(int done, int total)>& progress = {});
// The same for rows asked for one at a time (row(0) .. row(count - 1)): a
// long table is written without a copy of it whole.
QString writeCsvFile(const QString& path, int count, const std::function<QStringList(int row)>& row,
                     const std::function<void(int done, int total)>& progress = {});
