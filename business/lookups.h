/*
 * Declares the master-data lookups. Each returns false when its query throws, and whether a
 * missing record also gives false differs per lookup. Trailing outputs default to nullptr so
 * callers take only what they need.
 */
#pragma once

#include <QString>

// Names and attributes of master-data records by their codes, read on gCnn.
// Optional outputs are pointers: nullptr leaves them out.

bool GetSuppName(const QString& suppNo, QString& suppName);
// True is returned for an unknown stock number too, with texts cleared and price, InTax and DUnit
// set to 0.
bool GetSTKDscp(const QString& stkNo, QString& stkName, QString& stkDscp, QString& stkNoS,
                QString* unit = nullptr, QString* price = nullptr, double* minBuy = nullptr,
                QString* inTax = nullptr, QString* dUnit = nullptr);
bool GetSTKUnit(const QString& stkNo, QString& stkName, QString* unit = nullptr, double* uQty = nullptr);
bool GetDeptName(const QString& compNo, QString& deptName);
bool GetAcctName(const QString& acctNo, QString& acctName);
bool GetCUSTName(const QString& custNo, QString& custName, QString* cSales = nullptr);
bool GetCUSTSName(const QString& custNo, QString& custSName, QString* cSales = nullptr);
bool GetPerName(const QString& perNo, QString& pName);
bool GetTITLE(const QString& perNo, QString& title);
bool GetBankName(const QString& bankNo, QString& bankSName);
bool GetWageName(const QString& wageNo, QString& wageName, QString* pUnit = nullptr, double* pPrice = nullptr,
                 QString* remark = nullptr);
