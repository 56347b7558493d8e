#pragma once

#include "platform/database/database.h"

#include <QString>

// The column that identifies one record of a table by a text, as the database
// itself declares it: the table's primary key when that is a single column
// other than the record number RNo, otherwise its one single-column unique
// index other than RNo (partial and expression indexes do not count). The
// name comes back ready to be written into a statement. Empty when the table
// has no such column, has several, or the database cannot be asked (only
// SQLite and PostgreSQL are). Throws Failure when the catalogue query fails.
QString declaredKeyColumn(sql::Connection& cn, const QString& table);
