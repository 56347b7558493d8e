#pragma once

#include <QString>

// Document numbers from the counters of xxNO (code + group), and the next
// record number of a table.
//
// Across workstations every number is handed out once: on SQL Server and
// Oracle the server procedure "getNoNext" (db/schema/getNoNext.mssql.sql)
// counts in one call; elsewhere getNoMDB reads and rewrites the counter row in
// one transaction that holds it (PostgreSQL SELECT … FOR UPDATE, SQLite a
// write transaction taken before the read), and the counter's unique key lets
// only one of two first requests create the row.

// False when no number was given out; the warning of the failed routine has
// been shown, gvPrompt holds "編號程序錯誤-…" and the activity log has its row.
bool getXXNo(const QString& noCode, const QString& noBy, long long& number, QString& formatted);
bool getNoMDB(const QString& noCode, const QString& noBy, long long& number, QString* formatted = nullptr);
bool getNoNext(const QString& noCode, const QString& noBy, QString& formatted, long long* number = nullptr);
long GetNextRNo(const QString& table);

// The group followed by the number: "-000" up to 999, "0000" above.
QString formatDocNo(const QString& noBy, long long number);
