#pragma once

#include <QString>

// Advisory edit locks kept in the record itself (EditInfo = holder, EditTime =
// server time), seen alike by every workstation on the same database.
//
// Taking a lock is one conditional update: it succeeds only while EditInfo
// still holds what the check read (free, or the holder the user agreed to
// take over from). When another workstation got in between, the record is
// read again and the user is asked again about the new holder, so two
// workstations never both receive true for the same record.

bool TXChkLock(const QString& table, long long rno);
bool TXUnLock(const QString& table, long long rno);

// The key variants address a record by the text of its table's unique key
// column (lockKeyColumn) and record the user as holder. A key that matches no
// row gives "ErrorKey".
bool TXChkLockByKey(const QString& table, const QString& key);
bool TXUnLockByKEY(const QString& table, const QString& key);

// The column of the table that a key text addresses, as the database
// declares it (declaredKeyColumn: a single-column primary key or unique
// index other than RNo); for the suite's own tables (Supp → SuppNo, STK →
// STKNo, …) the known column when the database cannot tell. Empty for a table
// without one; the key variants refuse such a table.
QString lockKeyColumn(const QString& table);
